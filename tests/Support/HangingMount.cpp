/*
 * Runs a FUSE program as a child process on a temporary folder and learns its state from what it
 * prints. The constructor either sees "mounted" or leaves a reason in unavailable_; waitForRead
 * counts the "read" lines gathered in said_, and the destructor kills the child before unmounting.
 */
#include "Support/HangingMount.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>

HangingMount::HangingMount()
{
#ifndef HANGING_FILE_SYSTEM_PROGRAM
    unavailable_ = QStringLiteral("the FUSE test program is not built (libfuse3-dev is missing)");
    return;
#else
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        unavailable_ = QStringLiteral("/dev/fuse is missing: FUSE cannot be mounted here");
        return;
    }
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(QStringLiteral(HANGING_FILE_SYSTEM_PROGRAM), {folder_.path()});
    if (!server_.waitForStarted(5000)) {
        unavailable_ = QStringLiteral("the FUSE test program did not start");
        return;
    }
    // Output can come in pieces, so it is gathered until the word is complete, the program ends or
    // 10 s pass in silence.
    while (!said_.contains("mounted") && server_.state() == QProcess::Running && server_.waitForReadyRead(10000))
        said_ += server_.readAllStandardOutput();
    if (!said_.contains("mounted"))
        unavailable_ = QStringLiteral("FUSE could not be mounted here (not allowed to mount?)");
#endif
}

HangingMount::~HangingMount()
{
    if (server_.state() != QProcess::NotRunning) {
        // Its end aborts the connection: every read still waiting on the file fails at once.
        server_.kill();
        server_.waitForFinished(5000);
    }
    // Runs before folder_ is destroyed, so the directory is no longer a mount point when it is
    // removed.
    QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), folder_.path()});
}

QString HangingMount::file() const
{
    return folder_.filePath(QStringLiteral("photo.png"));
}

bool HangingMount::waitForRead(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (said_.count("read\n") <= readsHeard_ && server_.state() == QProcess::Running && clock.elapsed() < milliseconds) {
        // At least 1, because a negative time would make Qt wait without limit.
        server_.waitForReadyRead(int(std::max<qint64>(1, milliseconds - clock.elapsed())));
        said_ += server_.readAllStandardOutput();
    }
    if (said_.count("read\n") <= readsHeard_)
        return false;
    // Moves on by one per call, so two reads announced together satisfy two calls.
    ++readsHeard_;
    return true;
}
