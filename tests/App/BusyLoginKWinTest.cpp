#include <QElapsedTimer>
#include <QFile>
#include <iostream>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Support/CpuLoad.h"
#include "Support/InstalledDesktopEntry.h"
#include "Support/TavrixAppFixture.h"
#include "Support/Xclip.h"

namespace {

// The compositor's process: the far end of a connection to the socket WAYLAND_DISPLAY names.
pid_t compositorProcess()
{
    QString path = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!path.startsWith(u'/'))
        path = qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + path;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= int(sizeof address.sun_path))
        return -1;
    std::copy(name.begin(), name.end(), address.sun_path);
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const bool known = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0;
    close(fd);
    return known ? credentials.pid : -1;
}

// KWin stopped while the object lives (as a compositor busy at login that does not answer), woken when
// it goes, whatever the test did.
class StoppedCompositor {
public:
    explicit StoppedCompositor(pid_t pid) : pid_(pid) { stopped_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0; }
    ~StoppedCompositor() { resume(); }
    bool isStopped() const { return stopped_; }
    void resume()
    {
        if (stopped_)
            kill(pid_, SIGCONT);
        stopped_ = false;
    }

private:
    pid_t pid_;
    bool stopped_ = false;
};

class BusyLoginKWinTest : public TavrixAppFixture {
protected:
    BusyLoginKWinTest() : TavrixAppFixture(QStringLiteral(TAVRIX_PROGRAM)) {}
};

} // namespace

// At a busy login KWin answers Tavrix's first requests tens of seconds late; here it answers nothing for
// 40 s after Tavrix starts. The launch finishes meanwhile and a later launch is answered as at any time;
// a copy made in a Wayland window during the wait is recorded once, when the connection comes up, and
// that is the connection Tavrix opened first.
TEST_F(BusyLoginKWinTest, KWinsHeldFirstAnswerIsWaitedOutWhileEveryCoreIsBusy)
{
    const InstalledDesktopEntry entry(QStringLiteral(TAVRIX_PROGRAM));
    ASSERT_TRUE(entry.isValid());
    const pid_t kwin = compositorProcess();
    ASSERT_GT(kwin, 0);
    const CpuLoad load;
    ASSERT_GT(load.processes(), 0) << CpuLoad::loadAverage().toStdString();

    // Stopped before Tavrix starts, so its first request cannot have been answered.
    StoppedCompositor stopped(kwin);
    ASSERT_TRUE(stopped.isStopped());
    QElapsedTimer held;
    held.start();
    QFile::remove(socketPath());
    app.setProcessEnvironment(environment());
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(TAVRIX_PROGRAM), {});
    ASSERT_TRUE(app.waitForStarted());
    // The launch does not wait for KWin, so it ends well within the time KWin is held (it used to wait
    // 30 s for the first answer).
    const bool launched = waitUntil([&] { return QFileInfo::exists(socketPath()) || app.state() == QProcess::NotRunning; }, 25000);
    EXPECT_TRUE(launched && app.state() == QProcess::Running)
        << "the launch did not end while KWin held its answer: " << appErrors().toStdString();

    // Another Wayland client copies meanwhile: it too waits for KWin, and its copy is made once KWin
    // answers, with Tavrix's own connection.
    QProcess copier;
    copier.setStandardOutputFile(QProcess::nullDevice());
    copier.setStandardErrorFile(QProcess::nullDevice());
    copier.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("copied while KWin held its answer")});
    ASSERT_TRUE(copier.waitForStarted());

    // A later launch is answered, not told that Tavrix does not answer; bounded generously. It opens no
    // window: KWin hands a Wayland copy to XWayland only while an X11 window is active (measured on 5.27),
    // and none is, as when the user copies in a Wayland app.
    QElapsedTimer asked;
    asked.start();
    const auto [status, said] = launchAgain({});
    const qint64 answeredIn = asked.elapsed();
    EXPECT_EQ(status, 0) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("does not answer"))) << said.toStdString();
    EXPECT_LT(answeredIn, 5000) << "the later launch took " << answeredIn << " ms";
    EXPECT_LT(held.elapsed(), 40000) << "the check ran after KWin was woken";

    waitUntil([] { return false; }, int(std::max<qint64>(0, 40000 - held.elapsed())));
    stopped.resume();

    const QString copied = QStringLiteral("copied while KWin held its answer");
    EXPECT_TRUE(waitUntil([&] { return storedTexts().contains(copied); }, 120000)) << appErrors().toStdString();
    // Looked at again a while later: recorded once, not again.
    waitUntil([] { return false; }, 3000);
    EXPECT_EQ(storedTexts().count(copied), 1) << storedTexts().join(u'|').toStdString();

    const QString log = appErrors();
    EXPECT_EQ(log.count(QStringLiteral("the Wayland compositor answered in")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("no Wayland connection"))) << log.toStdString();
    copier.kill();
    copier.waitForFinished(5000);
    std::cout << "load " << CpuLoad::loadAverage().toStdString() << ", later launch answered in " << answeredIn
              << " ms\n";
}
