#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

// The X11 test programs run on a private X server with a window manager; other processes share it.
TEST(Display, RunsOnARealXServerSharedWithOtherProcesses)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-i"});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write("from another process");
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished());
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (int i = 0; i < 50 && clipboard->text() != "from another process"; ++i)
        QSignalSpy(clipboard, &QClipboard::changed).wait(100);
    EXPECT_EQ(clipboard->text(), "from another process");
}
