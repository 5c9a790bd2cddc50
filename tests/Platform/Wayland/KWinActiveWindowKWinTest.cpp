#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <sys/stat.h>

#include "Platform/DesktopEntryIndex.h"
#include "Platform/Wayland/KWinActiveWindow.h"
#include "Platform/Wayland/KWinWorkspace.h"
#include "Platform/X11/X11Workspace.h"
#include "Support/Xclip.h"

// KWin (kwin_wayland --virtual) names no window to its clients, but runs the script Tavrix loads into it
// through its scripting interface, which reports each window that becomes the active one.
namespace {

using State = KWinActiveWindow::State;

// A watcher of its own, under a plugin name of its own: the process's shared one (made at start) keeps
// the application's.
class KWinActiveWindowKWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    std::unique_ptr<KWinActiveWindow> started(const QString& plugin = QStringLiteral("app.tavrix.ActiveWindow.test"))
    {
        auto watcher = std::make_unique<KWinActiveWindow>(QDBusConnection::sessionBus(), folder.path(), plugin);
        watcher->start();
        return watcher;
    }

    // KWin's scripting, asked from a connection of the test's own; none when it did not answer.
    static std::optional<QDBusMessage> askScripting(QDBusConnection bus, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method);
        call.setArguments(arguments);
        return answer(bus, call);
    }

    // The answer to `call`, waited for while the event loop runs (the watcher answers on this thread).
    static std::optional<QDBusMessage> answer(QDBusConnection bus, const QDBusMessage& call)
    {
        QDBusPendingCallWatcher pending(bus.asyncCall(call, 20000));
        if (!waitUntil([&] { return pending.isFinished(); }, 30000))
            return std::nullopt;
        return pending.reply();
    }

    static QDBusConnection otherConnection(const QString& name)
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }

    QTemporaryDir folder;
};

// A program started as a Wayland client of the session, ended with the object.
class WaylandProgram {
public:
    WaylandProgram(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "wayland");
        environment.insert("GDK_BACKEND", "wayland");
        environment.insert("NO_AT_BRIDGE", "1");
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, arguments);
        started_ = process_.waitForStarted();
    }
    ~WaylandProgram()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool isStarted() const { return started_; }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
    bool started_ = false;
};

} // namespace

// The script's first report comes at once (no window active yet), then one for each window that becomes
// the active one: a Wayland-native terminal (Konsole), which gets Ctrl+Shift+V, and a GTK text field,
// which gets Ctrl+V; each named by its desktop entry as the workspace gives it to a copy.
TEST_F(KWinActiveWindowKWinTest, TheActiveWindowIsReportedWithItsNames)
{
    const std::unique_ptr<KWinActiveWindow> watcher = started();
    ASSERT_TRUE(waitUntil([&] { return watcher->status().state != State::starting; }, 40000));
    ASSERT_EQ(watcher->status().state, State::reporting) << watcher->status().problem.toStdString();
    // Only this user may read the script KWin runs.
    const QString script = folder.path() + "/app.tavrix.ActiveWindow.test.js";
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(script).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const DesktopEntryIndex& entries = DesktopEntryIndex::shared();
    KWinWorkspace workspace(std::make_unique<X11Workspace>(&entries), std::shared_ptr<KWinActiveWindow>(watcher.get(), [](auto*) {}), &entries);
    const struct {
        const char* label;
        QString program;
        QStringList arguments;
        QString resourceClass;
        PasteKey key;
        QString identity;
    } cases[] = {
        {"Konsole", "konsole", {"-e", "sh", "-c", "sleep 60"}, "org.kde.konsole", PasteKey::controlShiftV, "org.kde.konsole"},
        {"a GTK 3 text field", GTK_ENTRY_PROGRAM, {"3", "tavrix.test.gtk3"}, "tavrix.test.gtk3", PasteKey::controlV,
            "tavrix.test.gtk3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WaylandProgram program(c.program, c.arguments);
        ASSERT_TRUE(program.isStarted());
        ASSERT_TRUE(waitUntil([&] { return watcher->active() && watcher->active()->resourceClass == c.resourceClass; }, 30000))
            << (watcher->active() ? watcher->active()->resourceClass.toStdString() : "none");
        const KWinActiveWindow::Window window = *watcher->active();
        EXPECT_EQ(window.pid, program.pid());
        EXPECT_EQ(window.x11Window, 0u); // Wayland-native
        EXPECT_EQ(watcher->lastOther(), window);
        EXPECT_EQ(choosePasteKey(window.application(), &entries), c.key);
        EXPECT_EQ(workspace.frontmostApplication().identity, c.identity);
        EXPECT_TRUE(workspace.seesEveryApplication());
    }

    // This process's own window (an X11 one, on XWayland) is the one in front, but not the one KWin gives
    // the keyboard back to.
    const KWinActiveWindow::Window before = *watcher->lastOther();
    QWidget own;
    own.setWindowTitle("Tavrix panel");
    own.resize(300, 200);
    own.show();
    own.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return watcher->active() && watcher->active()->pid == QCoreApplication::applicationPid(); }, 30000));
    EXPECT_NE(watcher->active()->x11Window, 0u);
    EXPECT_EQ(watcher->lastOther(), before);
}

// Any program on the session bus can call Tavrix's object: a report from a connection that does not own
// org.kde.KWin is refused and changes nothing.
TEST_F(KWinActiveWindowKWinTest, AReportFromAnotherProgramIsIgnored)
{
    const std::unique_ptr<KWinActiveWindow> watcher = started();
    ASSERT_TRUE(waitUntil([&] { return watcher->status().state == State::reporting; }, 40000));
    const std::optional<KWinActiveWindow::Window> before = watcher->active();
    const std::optional<KWinActiveWindow::Window> otherBefore = watcher->lastOther();

    QDBusConnection forger = otherConnection("tavrix-test-forger");
    ASSERT_TRUE(forger.isConnected());
    QDBusMessage forged = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
        KWinActiveWindow::objectPath("app.tavrix.ActiveWindow.test"), "app.tavrix.ActiveWindow", "activated");
    forged.setArguments({QString("org.keepassxc.KeePassXC"), QString("keepassxc"), QString("org.keepassxc.KeePassXC"),
        4242, 0, QString("Passwords")});
    const std::optional<QDBusMessage> reply = answer(forger, forged);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply->errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_EQ(watcher->active(), before);
    EXPECT_EQ(watcher->lastOther(), otherBefore);
    QDBusConnection::disconnectFromBus("tavrix-test-forger");
}

// A script that a killed process left under the plugin name is unloaded before the new one loads (KWin
// refuses a second under a name it holds); the watcher's own goes when it does, with its file.
TEST_F(KWinActiveWindowKWinTest, AStaleScriptIsReplacedAndTheScriptGoesWithTheWatcher)
{
    // KWin 5.27 numbers a new script by how many it holds, so one loaded after an unload takes the
    // number (and the bus path) of the newest one still there: the process's own goes first.
    if (const auto own = KWinActiveWindow::shared())
        own->stop();
    const QString plugin = "app.tavrix.ActiveWindow.stale";
    QDBusConnection other = otherConnection("tavrix-test-other");
    const QString stale = folder.path() + "/stale.js";
    QFile file(stale);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("// left by a process that was killed\n") > 0);
    file.close();
    const std::optional<QDBusMessage> load = askScripting(other, "loadScript", {stale, plugin});
    ASSERT_TRUE(load && load->type() == QDBusMessage::ReplyMessage) << (load ? load->errorMessage().toStdString() : "");
    ASSERT_GE(load->arguments().value(0).toInt(), 0);

    auto watcher = started(plugin);
    ASSERT_TRUE(waitUntil([&] { return watcher->status().state != State::starting; }, 40000));
    EXPECT_EQ(watcher->status().state, State::reporting) << watcher->status().problem.toStdString();
    const QString script = folder.path() + "/" + plugin + ".js";
    EXPECT_TRUE(QFile::exists(script));

    watcher.reset();
    EXPECT_FALSE(QFile::exists(script));
    // Sent on another connection than the question, so it may arrive after it.
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<QDBusMessage> loaded = askScripting(other, "isScriptLoaded", {plugin});
        return loaded && loaded->type() == QDBusMessage::ReplyMessage && !loaded->arguments().value(0).toBool();
    }, 30000));
    QDBusConnection::disconnectFromBus("tavrix-test-other");
}
