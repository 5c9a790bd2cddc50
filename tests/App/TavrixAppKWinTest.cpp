#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include "Platform/Wayland/KWinActiveWindow.h"
#include "Support/TavrixAppFixture.h"
#include "Support/Xclip.h"

// The application on KWin, as a user starts and quits it.
namespace {

class TavrixAppKWinTest : public TavrixAppFixture {
protected:
    TavrixAppKWinTest() : TavrixAppFixture(TAVRIX_PROGRAM) {}

    // Whether KWin holds a script under the application's plugin name; none when it did not answer.
    static std::optional<bool> scriptLoaded()
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
            "isScriptLoaded");
        call.setArguments({QString::fromLatin1(KWinActiveWindow::pluginName)});
        QDBusPendingCallWatcher pending(QDBusConnection::sessionBus().asyncCall(call, 20000));
        if (!waitUntil([&] { return pending.isFinished(); }, 30000) || pending.isError())
            return std::nullopt;
        return pending.reply().arguments().value(0).toBool();
    }
};

} // namespace

// The script the application loads into KWin to be told the window in front goes when it quits.
TEST_F(TavrixAppKWinTest, TheScriptGoesWhenTheApplicationQuits)
{
    // This test program made the process's watcher at its start, under the same plugin name.
    if (const auto own = KWinActiveWindow::shared())
        own->stop();
    ASSERT_TRUE(waitUntil([] { return scriptLoaded() == false; }, 60000));
    launch();
    EXPECT_TRUE(waitUntil([] { return scriptLoaded() == true; }, 60000));
    app.terminate();
    ASSERT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(waitUntil([] { return scriptLoaded() == false; }, 30000));
}
