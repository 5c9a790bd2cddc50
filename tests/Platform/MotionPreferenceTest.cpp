#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

#include "Platform/MotionPreference.h"
#include "Support/FakePortal.h"
#include "Support/PrivateSessionBus.h"
#include "Support/Xclip.h"

namespace {

// Writes the test's own kdeglobals (the test process has its own config folder) and removes it after.
class KdeGlobals {
public:
    explicit KdeGlobals(const QByteArray& content)
        : path_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kdeglobals")
    {
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    ~KdeGlobals() { QFile::remove(path_); }

private:
    QString path_;
};

// A settings portal that holds every Read until the test lets it answer, as one still starting does.
class HeldSettingsPortal : public FakePortal {
public:
    using FakePortal::FakePortal;

    bool holds()
    {
        std::lock_guard guard(mutex_);
        return held_.has_value();
    }
    void answerAnimations(bool enabled)
    {
        std::lock_guard guard(mutex_);
        const QVariant inner = QVariant::fromValue(QDBusVariant(enabled));
        connection_.send(held_->createReply(QVariant::fromValue(QDBusVariant(inner))));
        held_.reset();
    }

protected:
    bool handlePortalMessage(const QDBusMessage& message) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Settings"))
            return refuseUnknown(message);
        message.setDelayedReply(true);
        std::lock_guard guard(mutex_);
        held_ = message;
        return true;
    }

private:
    std::mutex mutex_;
    std::optional<QDBusMessage> held_;
};

} // namespace

// The portal used to be asked on the main thread, waiting up to a quarter of a second for it at the
// launch and at every change of the palette.
TEST(MotionPreference, GnomesSettingArrivesWithoutAnyoneWaitingForThePortal)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isValid());
    HeldSettingsPortal portal(bus.connect("portal"));
    ASSERT_TRUE(portal.isValid());
    int answered = 0;
    MotionPreference::askDesktop(bus.connect("client"), [&] { ++answered; });
    ASSERT_TRUE(waitUntil([&] { return portal.holds(); })) << "the portal was never asked";
    EXPECT_FALSE(MotionPreference::desktopReducesMotion()) << "animations stay on until the desktop answers";
    portal.answerAnimations(false);
    ASSERT_TRUE(waitUntil([&] { return answered == 1; }));
    EXPECT_TRUE(MotionPreference::desktopReducesMotion());

    // The desktop turns animations back on, as the other tests of this process expect them.
    MotionPreference::askDesktop(bus.connect("again"), [&] { ++answered; });
    ASSERT_TRUE(waitUntil([&] { return portal.holds(); }));
    portal.answerAnimations(true);
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }));
    EXPECT_FALSE(MotionPreference::desktopReducesMotion());
}

TEST(MotionPreference, KdeInstantAnimationsMeanReducedMotion)
{
    const struct { const char* content; bool reduced; } table[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"[KDE]\nAnimationDurationFactor=1\nLookAndFeelPackage=org.kde.breeze\n", false},
    };
    for (const auto& r : table) {
        KdeGlobals file(r.content);
        EXPECT_EQ(MotionPreference::desktopReducesMotion(), r.reduced) << r.content;
    }
}
