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
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sqlite3.h>

#include "Store/ClipStore.h"
#include "Support/ViewTesting.h"
#include "Support/X11ClipboardOwner.h"
#include "Support/Xclip.h"

namespace {

class TavrixAppX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"home", "config", "data", "cache", "runtime"})
            QDir().mkpath(root.filePath(folder));
        QFile::setPermissions(root.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A returning user: the first-run window would be the window in front, and copies made while
        // Tavrix's own window is in front are not recorded.
        QSettings conf(root.filePath("config/Tavrix/Tavrix.conf"), QSettings::IniFormat);
        conf.setValue("hasCompletedOnboarding", true);
    }
    void TearDown() override
    {
        for (QProcess* process : {&app, &helper}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        env.insert("XDG_DATA_HOME", root.filePath("data"));
        env.insert("XDG_CACHE_HOME", root.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("TAVRIX_FETCH_POLICY", "off");
        return env;
    }
    QString socketPath() const { return root.filePath("runtime/Tavrix/instance"); }
    LibraryPaths library() const { return LibraryPaths{root.filePath("data/Tavrix")}; }

    // Starts the application and waits until it answers later launches (its launch has finished).
    void launch(const QStringList& arguments = {})
    {
        QFile::remove(socketPath());
        app.setProcessEnvironment(environment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(TAVRIX_PROGRAM, arguments);
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socketPath()) || app.state() == QProcess::NotRunning; }, 20000));
        ASSERT_EQ(app.state(), QProcess::Running);
    }

    // A later launch: its exit status and what it said on stderr.
    std::pair<int, QString> launchAgain(const QStringList& arguments)
    {
        helper.setProcessEnvironment(environment());
        helper.start(TAVRIX_PROGRAM, arguments);
        if (!helper.waitForFinished(20000))
            return {-1, {}};
        return {helper.exitCode(), QString::fromUtf8(helper.readAllStandardError())};
    }

    // The texts of the library's items, read as another process would (none when it cannot be read).
    QStringList storedTexts() const
    {
        QStringList texts;
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(library().databaseFile());
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* statement = nullptr;
            const int prepared = sqlite3_prepare_v2(db, "SELECT text FROM items ORDER BY created_at, rowid", -1, &statement, nullptr);
            if (prepared != SQLITE_OK)
                ADD_FAILURE() << "library not readable: " << sqlite3_errmsg(db);
            if (prepared == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW)
                    texts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return texts;
    }

    bool libraryIsSound() const
    {
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(library().databaseFile());
        bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        sqlite3_stmt* statement = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW
            && QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (!ok)
            return false;
        try {
            ClipStore store(library());
            return store.count() == storedTexts().size();
        } catch (const std::exception&) {
            return false;
        }
    }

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

    bool waitForText(const QString& text, int milliseconds)
    {
        const bool found = waitUntil([&] { return storedTexts().contains(text); }, milliseconds);
        if (!found)
            ADD_FAILURE() << "not stored: " << text.toStdString() << "; the application "
                          << (app.state() == QProcess::Running ? "runs" : "ended with " + std::to_string(app.exitCode()))
                          << "; stored: " << storedTexts().join(", ").toStdString() << "; files: " << QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(" ").toStdString() << " / " << QDir(root.filePath("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(" ").toStdString();
        return found;
    }

    QTemporaryDir root;
    QProcess app;
    QProcess helper;
    QElapsedTimer terminatedClock;
    qint64 endedAfter = -1;
};

} // namespace

namespace {

QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A visible window of Tavrix whose width is within the bounds.
QString tavrixWindow(int minimumWidth, int maximumWidth)
{
    for (const QString& window : xdotool({"search", "--onlyvisible", "--classname", "tavrix"}).split('\n', Qt::SkipEmptyParts)) {
        const QString geometry = xdotool({"getwindowgeometry", "--shell", window});
        const qsizetype at = geometry.indexOf("WIDTH=");
        const int width = at >= 0 ? geometry.mid(at + 6).section('\n', 0, 0).toInt() : -1;
        if (width >= minimumWidth && width <= maximumWidth)
            return window;
    }
    return {};
}

// The tray icon: Tavrix's small window inside the tray.
QString trayIconWindow()
{
    return tavrixWindow(1, 64);
}

// The panel: the wide floating window.
QString panelWindow()
{
    return tavrixWindow(500, 100000);
}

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
        QTest::qWait(1000); // three polls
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


TEST_F(TavrixAppX11Test, WithATrayTheMenuPausesAndResumesCapture)
{
    QProcess tray;
    tray.start("trayer", {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "120", "--height", "32"});
    ASSERT_TRUE(tray.waitForStarted());
    QTest::qWait(800);
    launch();
    QString icon;
    ASSERT_TRUE(waitUntil([&] { return !(icon = trayIconWindow()).isEmpty(); }, 10000));

    // Open the menu with a click (its picture for people to look at), then Open Clipboard, Pause
    // Capture ▸ For 15 minutes.
    xdotool({"mousemove", "--window", icon, "8", "8", "click", "1"});
    QTest::qWait(600);
    ViewTesting::dump(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 420, 360).toImage(), "status-item", "tray-menu");
    xdotool({"key", "--delay", "150", "Down", "Down", "Right", "Return"});
    ASSERT_TRUE(waitUntil([&] {
        QFile settings(root.filePath("config/Tavrix/Tavrix.conf"));
        return settings.open(QIODevice::ReadOnly) && settings.readAll().contains("pausedUntil=");
    }, 5000));
    ASSERT_TRUE(Xclip::copy("while paused"));
    QTest::qWait(1200);

    // Open Clipboard, Resume Capture.
    xdotool({"mousemove", "--window", icon, "8", "8", "click", "1"});
    QTest::qWait(600);
    xdotool({"key", "--delay", "150", "Down", "Down", "Return"});
    QTest::qWait(600);
    ASSERT_TRUE(Xclip::copy("after resuming"));
    EXPECT_TRUE(waitForText("after resuming", 3000));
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
    ASSERT_TRUE(waitUntil([&] { return !panelWindow().isEmpty(); }, 5000));
    QTest::qWait(500);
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
