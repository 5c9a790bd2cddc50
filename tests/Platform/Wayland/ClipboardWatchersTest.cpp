/*
 * Checks how ClipboardWatchers tells a watcher, using real processes. Two shells run through links
 * with chosen names and each reports its child's id. Those ids are then looked up while the
 * processes live, and one again after its process is killed.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

#include "Platform/Wayland/ClipboardWatchers.h"

namespace {

// A shell started under `name` (as `wl-paste --watch` starts the command it runs), which starts a
// child of its own and says the child's process id.
struct NamedProcess {
    QProcess shell;
    pid_t child = 0;

    NamedProcess(const QTemporaryDir& dir, const QString& name)
    {
        const QString program = dir.filePath(name);
        // Linux takes a process's comm name from the path executed, so the link's name shows, not
        // sh.
        QFile::link(QStringLiteral("/bin/sh"), program);
        // The closing wait keeps the shell alive as the child's parent and reaps the child when it
        // dies.
        shell.start(program, {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!; wait")});
        if (shell.waitForStarted(10000) && shell.waitForReadyRead(10000))
            child = pid_t(shell.readLine().trimmed().toInt());
    }
    ~NamedProcess()
    {
        // With 0, kill would signal the test's own process group.
        if (child > 0)
            ::kill(child, SIGKILL);
        shell.kill();
        shell.waitForFinished(10000);
    }
};

} // namespace

TEST(ClipboardWatchersTest, AWatcherIsToldByItsNameOrThatOfTheProgramThatStartedIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NamedProcess watcher(dir, QStringLiteral("wl-paste"));
    NamedProcess editor(dir, QStringLiteral("mousepad"));
    ASSERT_GT(watcher.child, 0);
    ASSERT_GT(editor.child, 0);
    EXPECT_EQ(ClipboardWatchers::processName(pid_t(watcher.shell.processId())), QStringLiteral("wl-paste"));

    // Both children are named sleep, so only the parent's name separates them.
    const struct {
        const char* what;
        pid_t pid;
        bool watcher;
    } cases[] = {
        {"wl-paste itself", pid_t(watcher.shell.processId()), true},
        {"the command wl-paste --watch runs", watcher.child, true},
        {"an editor", pid_t(editor.shell.processId()), false},
        {"a process an editor started", editor.child, false},
        {"no process seen", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipboardWatchers::isWatcher(c.pid), c.watcher) << c.what;

    const pid_t gone = watcher.child;
    ::kill(gone, SIGKILL);
    // Keeps the destructor from killing a reused id.
    watcher.child = 0;
    // A killed child keeps its /proc entry until the shell reaps it; this waits about 2 s at most
    // (200 × 10 ms).
    for (int i = 0; i < 200 && QFile::exists(QStringLiteral("/proc/%1/comm").arg(gone)); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(ClipboardWatchers::isWatcher(gone)) << "a process gone";
}
