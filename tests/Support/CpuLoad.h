#pragma once

#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

// A busy machine for as long as the object lives: `perCore` child processes for every core, each a
// shell spinning in an endless loop at ordinary priority, so that the window manager, the X server and
// the applications under test wait their turn for the processor. The children are killed when the
// object goes, or with the test process.
class CpuLoad {
public:
    explicit CpuLoad(int perCore = 1);
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    int processes() const { return int(children_.size()); }
    // The kernel's load averages and runnable processes now (/proc/loadavg), for the test's report.
    static QString loadAverage();

private:
    std::vector<std::unique_ptr<QProcess>> children_;
};
