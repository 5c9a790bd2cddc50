/*
 * Starts a program and polls its output line by line until one begins with a wanted prefix. Each
 * line read on the way also goes into `lines`.
 */
#include "Support/HelperProcess.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QUrl>

HelperProcess::HelperProcess(const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    process.waitForStarted();
}

HelperProcess::~HelperProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

std::optional<QByteArray> HelperProcess::waitForLine(const QByteArray& prefix, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            lines.append(line);
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        // Runs the event loop, through which QProcess can take in new output, and spares a busy
        // loop.
        QTest::qWait(10);
    }
    return std::nullopt;
}

std::optional<QString> HelperProcess::nextText(int ms)
{
    // "text a%20b" gives "a b".
    if (auto text = waitForLine("text ", ms))
        return QUrl::fromPercentEncoding(*text);
    return std::nullopt;
}
