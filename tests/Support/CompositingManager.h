#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A compositing manager run on the test's display for the life of the object: started, waited for until
// it owns the screen's compositing selection, and stopped again (waited for until it has let go).
class CompositingManager {
public:
    struct Kind {
        const char* name;   // for test names and PNG file names
        QString program;
        QStringList arguments;
        QStringList environment; // added to the test's own, as NAME=value
    };
    // The two that draw shadows around windows: client-side shadows, and shadows on the render backend.
    static Kind shadowingXcompmgr();
    static Kind shadowingPicom();

    explicit CompositingManager(const Kind& kind);
    ~CompositingManager();
    CompositingManager(const CompositingManager&) = delete;
    CompositingManager& operator=(const CompositingManager&) = delete;

    bool isRunning() const { return running_; }
    QString errorOutput() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
    bool running_ = false;
};
