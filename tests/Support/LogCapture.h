#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

// Collects the messages written to one log category (e.g. "app.tavrix.ui") while it lives. Main thread.
class LogCapture {
public:
    explicit LogCapture(const QByteArray& category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler previous_;
};
