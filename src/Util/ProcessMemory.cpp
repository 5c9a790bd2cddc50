/*
 * Reads this process's memory figures from the kernel's status text and has glibc return free heap
 * memory to the system.
 */
#include "Util/ProcessMemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ProcessMemory {

namespace {

// A "Vm…:  1234 kB" line, in bytes.
int64_t statusField(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon makes the whole field name match, not just the start of a longer one.
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        bool ok = false;
        // "VmRSS:   1234 kB" leaves "1234 kB" after simplified, then 1234, and gives 1263616
        // bytes.
        const int64_t kilobytes = line.mid(prefix.size()).simplified().split(' ').value(0).toLongLong(&ok);
        return ok ? kilobytes * 1024 : 0;
    }
    return 0;
}

} // namespace

int64_t residentBytes() { return statusField("VmRSS"); }
int64_t peakResidentBytes() { return statusField("VmHWM"); }

void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace ProcessMemory
