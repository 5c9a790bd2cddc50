// The built application driven as a user would: its own home, settings, library and runtime folders,
// other X clients copying, signals from outside.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QLocalSocket>
#include <QtEndian>
#include <QProcess>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <sqlite3.h>

#include "Support/HangingMount.h"
#include "Support/TavrixAppFixture.h"
#include "Support/ViewTesting.h"
#include "Support/X11ClipboardOwner.h"
#include "Support/Xclip.h"

namespace {

class TavrixAppX11Test : public TavrixAppFixture {
protected:
    TavrixAppX11Test() : TavrixAppFixture(TAVRIX_PROGRAM) {}

    // SIGTERM, as a logout sends it; expectOrderlyEnd() then checks how the application ended.
    void terminate()
    {
        QObject::connect(&app, &QProcess::finished, [this] { endedAfter = terminatedClock.elapsed(); });
        terminatedClock.start();
        ::kill(pid_t(app.processId()), SIGTERM);
    }
    void expectOrderlyEnd()
    {
        ASSERT_TRUE(waitUntil([&] { return endedAfter >= 0; }, 5000));
        EXPECT_LT(endedAfter, 3000);
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_TRUE(libraryIsSound());
    }

    QElapsedTimer terminatedClock;
    qint64 endedAfter = -1;
};

} // namespace

TEST_F(TavrixAppX11Test, CopiesOfOtherClientsAreRecordedAndPasswordManagerCopiesAreNot)
{
    launch();
    QElapsedTimer clock;
    ASSERT_TRUE(Xclip::copy("copied by another client"));
    clock.start();
    ASSERT_TRUE(waitForText("copied by another client", 3000));
    EXPECT_LT(clock.elapsed(), 1000);

    {
        X11ClipboardOwner secret(X11ClipboardOwner::Formats{{"text/plain;charset=utf-8", "hunter2"},
            {"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
        ASSERT_TRUE(secret.isValid());
        // Tavrix has looked at the copy: it asked for the formats, and then for none of the contents.
        ASSERT_TRUE(waitUntil([&] { return secret.formatListRequests() > 0; }, 10000));
        EXPECT_EQ(secret.contentRequests(), 0);
    }
    ASSERT_TRUE(Xclip::copy("after the password"));
    ASSERT_TRUE(waitForText("after the password", 3000));
    EXPECT_EQ(storedTexts(), (QStringList{"copied by another client", "after the password"}));
}

TEST_F(TavrixAppX11Test, ALaterLaunchHandsOverTheSwitchesItMayAndNamesTheRest)
{
    launch();
    EXPECT_TRUE(panelWindow().isEmpty());
    EXPECT_EQ(launchAgain({"--open"}).first, 0);
    EXPECT_TRUE(waitUntil([] { return !panelWindow().isEmpty(); }, 5000)); // the first instance's panel
    EXPECT_EQ(launchAgain({}).first, 0);
    const auto [status, said] = launchAgain({"--open", "--query", "word"});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(said.contains("--query word")) << said.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(TavrixAppX11Test, TerminationDuringABurstOfCopiesIsQuickAndKeepsWhatWasStored)
{
    launch();
    QStringList stored;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(Xclip::copy("burst " + QByteArray::number(i)));
        QTest::qWait(120);
        if (i == 8) {
            stored = storedTexts();
            terminate();
        }
    }
    expectOrderlyEnd();
    EXPECT_FALSE(stored.isEmpty());
    const QStringList after = storedTexts();
    for (const QString& text : stored)
        EXPECT_TRUE(after.contains(text)) << text.toStdString();
}

TEST_F(TavrixAppX11Test, AKilledInstanceLeavesASoundLibraryAndALockThatDoesNotBlock)
{
    launch();
    ASSERT_TRUE(Xclip::copy("before the crash"));
    ASSERT_TRUE(waitForText("before the crash", 3000));
    app.kill();
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("runtime/Tavrix/instance.lock")));
    EXPECT_TRUE(libraryIsSound());
    EXPECT_EQ(storedTexts(), QStringList{"before the crash"});

    launch(); // a new first instance, not a hand-off to the dead one
    ASSERT_TRUE(Xclip::copy("after the crash"));
    EXPECT_TRUE(waitForText("after the crash", 3000));
    EXPECT_EQ(launchAgain({"--open"}).first, 0);
}


// Quitting after a copy of a file whose reads never answer (a FUSE mount whose server hangs) used to
// leave the process behind for as long as the mount hung: a thread reading the file, in the kernel,
// kept it, its library and its instance lock, and a new launch said "Tavrix is already running but does
// not answer." Now only a child process waits on the file: Tavrix ends at once, says which look it
// left, and the next launch starts.
TEST_F(TavrixAppX11Test, QuittingAfterACopyOfAFileWhoseReadsHangEndsAndTheNextLaunchStarts)
{
    HangingMount mount;
    if (mount.unavailable())
        GTEST_SKIP() << mount.unavailable()->toStdString();
    launch({}, true);
    ASSERT_TRUE(Xclip::copy(QUrl::fromLocalFile(mount.file()).toEncoded() + "\r\n", "text/uri-list"));
    ASSERT_TRUE(mount.waitForRead(10000)); // the look at the file waits in its read
    terminate();
    expectOrderlyEnd();
    EXPECT_TRUE(appErrors().contains("quitting without waiting for the look at the copied file " + mount.file()))
        << appErrors().toStdString();

    launch(); // a first instance again, not a hand-off to one that does not answer
    ASSERT_TRUE(Xclip::copy("after the hung file"));
    EXPECT_TRUE(waitForText("after the hung file", 5000));
}

TEST_F(TavrixAppX11Test, WithATrayTheMenuPausesAndResumesCapture)
{
    QProcess tray;
    tray.start("trayer", {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "120", "--height", "32"});
    ASSERT_TRUE(tray.waitForStarted());
    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    launch();
    QString icon;
    ASSERT_TRUE(waitUntil([&] { return !(icon = trayIconWindow()).isEmpty(); }, 10000));
    // The end of the pause as the settings file holds it; -1 while it holds none.
    const auto pausedUntil = [&] {
        return QSettings(root.filePath("config/Tavrix/Tavrix.conf"), QSettings::IniFormat).value("pausedUntil", -1).toDouble();
    };
    const auto openMenu = [&] {
        EXPECT_TRUE(waitUntil([] { return menuWindow().isEmpty(); }, 10000)); // a menu before has gone
        xdotool({"mousemove", "--window", icon, "8", "8", "click", "1"});
        return waitUntil([] { return !menuWindow().isEmpty(); }, 10000);
    };

    // Open the menu with a click (its picture for people to look at), then Open Clipboard, Pause
    // Capture ▸ For 15 minutes.
    ASSERT_TRUE(openMenu());
    ViewTesting::dump(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 420, 360).toImage(), "status-item", "tray-menu");
    xdotool({"key", "--delay", "150", "Down", "Down", "Right", "Return"});
    ASSERT_TRUE(waitUntil([&] { return pausedUntil() > 0; }, 10000));
    ASSERT_TRUE(Xclip::copy("while paused"));

    // Open Clipboard, Resume Capture; what is copied then is recorded, what was copied before is not.
    ASSERT_TRUE(openMenu());
    xdotool({"key", "--delay", "150", "Down", "Down", "Return"});
    ASSERT_TRUE(waitUntil([&] { return pausedUntil() == 0; }, 10000));
    ASSERT_TRUE(Xclip::copy("after resuming"));
    EXPECT_TRUE(waitForText("after resuming", 10000));
    EXPECT_FALSE(storedTexts().contains("while paused"));

    tray.kill();
    tray.waitForFinished(3000);
}

TEST_F(TavrixAppX11Test, TheShortcutShowsThePanelWhereTypingFiltersAndReturnPastesIntoTheWindowBefore)
{
    launch();
    for (const QByteArray text : {"alpha one", "beta two", "gamma three"}) {
        ASSERT_TRUE(Xclip::copy(text));
        ASSERT_TRUE(waitForText(QString::fromUtf8(text), 3000));
    }
    QProcess target;
    target.start(PASTE_TARGET_PROGRAM, {"--field"});
    ASSERT_TRUE(waitUntil([&] { return target.canReadLine() && target.readLine().startsWith("window "); }, 10000));

    xdotool({"key", "super+shift+v"});
    QString panel;
    ASSERT_TRUE(waitUntil([&] { return !(panel = panelWindow()).isEmpty(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return xdotool({"getwindowfocus"}) == panel; }, 10000)); // it has the keyboard
    xdotool({"type", "--delay", "80", "beta"});
    QTest::qWait(800);
    xdotool({"key", "Return"});

    QByteArray pasted;
    ASSERT_TRUE(waitUntil([&] {
        while (target.canReadLine()) {
            const QByteArray line = target.readLine().trimmed();
            if (line.startsWith("text "))
                pasted = QByteArray::fromPercentEncoding(line.mid(5));
        }
        return !pasted.isEmpty();
    }, 8000));
    EXPECT_EQ(pasted, "beta two");
    EXPECT_TRUE(panelWindow().isEmpty()); // the panel went away for the paste
    target.kill();
    target.waitForFinished(3000);
}

TEST_F(TavrixAppX11Test, AMessageOverTheCapIsDroppedAndTheInstanceKeepsAnswering)
{
    launch();
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    ASSERT_TRUE(socket.waitForConnected(3000));
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(1u << 20, message.data()); // announces 1 MiB
    socket.write(message + QByteArray(4096, 'x'));
    ASSERT_TRUE(socket.waitForBytesWritten(3000));
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(socket.readAll(), QByteArray()); // no answer
    EXPECT_EQ(launchAgain({"--settings"}).first, 0);
    EXPECT_TRUE(waitUntil([] { return !xdotool({"search", "--onlyvisible", "--name", "Tavrix Settings"}).isEmpty(); }, 5000));
}

TEST_F(TavrixAppX11Test, TerminationWhileAnImageIsBeingEnrichedIsQuickAndLeavesASoundLibrary)
{
    launch();
    QImage image(1600, 900, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(48);
        painter.setFont(font);
        for (int line = 0; line < 14; ++line)
            painter.drawText(40, 60 + line * 60, "Recognising this text takes the engine a while " + QString::number(line));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    ASSERT_TRUE(Xclip::copy(png, "image/png"));
    ASSERT_TRUE(waitUntil([&] { return !storedTexts().isEmpty(); }, 3000)); // stored; enrichment under way

    terminate();
    expectOrderlyEnd();
}
