#include "Support/Xclip.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace Xclip {

namespace {

bool run(const QStringList& arguments, const QByteArray* input)
{
    QProcess xclip;
    // xclip forks a server that outlives this call; keep its output away from our pipes so we do not wait on it.
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start("xclip", arguments);
    if (!xclip.waitForStarted())
        return false;
    if (input)
        xclip.write(*input);
    xclip.closeWriteChannel();
    return xclip.waitForFinished(30000) && xclip.exitCode() == 0;
}

} // namespace

bool copy(const QByteArray& bytes, const QString& target)
{
    QStringList arguments{"-selection", "clipboard", "-i"};
    if (!target.isEmpty())
        arguments << "-t" << target;
    return run(arguments, &bytes);
}

bool copyFile(const QString& path, const QString& target)
{
    return run({"-selection", "clipboard", "-i", "-t", target, path}, nullptr);
}

} // namespace Xclip

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(20);
    }
    return true;
}
