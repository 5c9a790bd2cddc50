#include <gtest/gtest.h>

#include <QProcess>

#include "App/PlatformServices.h"
#include "Platform/Portal/PortalRemoteDesktop.h"
#include "Platform/UserDefaults.h"
#include "Support/FakeRemoteDesktopPortal.h"
#include "Support/Xclip.h"

// On mutter, which gives no program a keyboard: the paste is typed through the desktop portal's remote
// desktop, here a portal of the test's own on the session's private bus (dbus-run-session).
namespace {

QString doctor()
{
    QProcess tavrix;
    tavrix.start(QStringLiteral(TAVRIX_PROGRAM), {QStringLiteral("--doctor")});
    // The portal answers the doctor from this event loop.
    waitUntil([&] { return tavrix.state() == QProcess::NotRunning; }, 60000);
    return QString::fromUtf8(tavrix.readAllStandardOutput());
}

void forgetAnswer()
{
    UserDefaults defaults;
    defaults.remove(QString::fromLatin1(PortalRemoteDesktop::answerKey));
    defaults.remove(QString::fromLatin1(PortalRemoteDesktop::restoreTokenKey));
}

} // namespace

TEST(RemoteDesktopMutterTest, ThePasteIsTypedThroughThePortalOnceAllowedAndTheDoctorSaysSo)
{
    forgetAnswer();
    FakeRemoteDesktopPortal portal(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
    ASSERT_TRUE(portal.isValid());

    QString said = doctor();
    EXPECT_TRUE(said.contains("copy only until the user allows typing through the desktop portal "
                              "(org.freedesktop.portal.RemoteDesktop)")) << said.toStdString();
    EXPECT_TRUE(said.contains("NOT yet: the desktop portal types once the user allows it")) << said.toStdString();

    // The services as the application makes them in this session.
    std::shared_ptr<Accessibility> access = PlatformServices::accessibility();
    std::unique_ptr<KeySynth> keys = PlatformServices::keySynth();
    ASSERT_TRUE(waitUntil([&] { return access->access() == Accessibility::Access::portal; }));
    EXPECT_FALSE(keys->sendPaste(PasteKey::controlV));
    EXPECT_TRUE(portal.sessions.isEmpty());
    access->request(); // Allow…, in the first-run window or Settings
    ASSERT_TRUE(waitUntil([&] { return access->access() == Accessibility::Access::portalGranted; }));
    ASSERT_EQ(portal.selected.size(), 1u);
    EXPECT_EQ(portal.selected[0].value("types").toUInt(), PortalRemoteDesktop::keyboardDevice);
    EXPECT_TRUE(keys->sendPaste(PasteKey::controlV));
    ASSERT_TRUE(waitUntil([&] { return portal.keysyms.size() == 4; }));
    EXPECT_EQ(portal.keysyms.front(), std::make_pair(PortalRemoteDesktop::controlKeysym, 1u));

    said = doctor();
    EXPECT_TRUE(said.contains("allowed by the user, kept by the portal")) << said.toStdString();
    EXPECT_TRUE(said.contains("available (Wayland, typed through the desktop portal")) << said.toStdString();
    forgetAnswer();
}
