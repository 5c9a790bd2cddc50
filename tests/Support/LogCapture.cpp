/*
 * Replaces Qt's message handler for the object's lifetime and keeps the messages of one category;
 * the others are dropped.
 */
#include "Support/LogCapture.h"

#include <mutex>

namespace {
// Shared state, since Qt's handler is a plain function without an object. The lock is needed as
// messages may come from several threads.
std::mutex lock;
QByteArray capturedCategory;
QStringList captured;
} // namespace

LogCapture::LogCapture(const QByteArray& category)
{
    {
        std::lock_guard guard(lock);
        capturedCategory = category;
        captured.clear();
    }
    previous_ = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous_);
}

QStringList LogCapture::lines() const
{
    std::lock_guard guard(lock);
    return captured;
}

void LogCapture::handle(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard guard(lock);
    if (context.category && capturedCategory == context.category)
        captured << message;
}
