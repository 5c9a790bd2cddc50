#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "Platform/MotionPreference.h"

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

} // namespace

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
