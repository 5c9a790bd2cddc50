#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// A test helper program run as a process of its own (another application on the test's display), with
// its output read line by line. Killed when the object goes.
class HelperProcess {
public:
    HelperProcess(const QString& program, const QStringList& arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // The rest of the first line starting with `prefix`, waiting for it (while the event loop runs).
    std::optional<QByteArray> waitForLine(const QByteArray& prefix, int ms = 10000);
    // The next text the paste target reports ("text <percent-encoded>"), waiting for it.
    std::optional<QString> nextText(int ms = 5000);

    QProcess process;
    QList<QByteArray> lines;
};
