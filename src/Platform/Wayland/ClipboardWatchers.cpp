#include "Platform/Wayland/ClipboardWatchers.h"

#include <QFile>
#include <QStringList>

namespace {

// The names as /proc gives them (at most 15 bytes).
const QStringList kWatchers = {
    QStringLiteral("wl-paste"),        // wl-clipboard's, alone or with --watch
    QStringLiteral("wl-clip-persist"),
};

QByteArray readProcFile(pid_t pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

pid_t parentOf(pid_t pid)
{
    // "pid (name) state ppid …": the name may hold spaces and parentheses, so read after the last ')'.
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(end + 1).simplified().split(' ');
    return fields.size() > 1 ? pid_t(fields[1].toInt()) : 0;
}

} // namespace

namespace ClipboardWatchers {

QString processName(pid_t pid)
{
    if (pid <= 0)
        return {};
    return QString::fromUtf8(readProcFile(pid, "comm")).trimmed();
}

bool isWatcher(pid_t pid)
{
    if (pid <= 0)
        return false;
    if (kWatchers.contains(processName(pid)))
        return true;
    const pid_t parent = parentOf(pid);
    return parent > 1 && kWatchers.contains(processName(parent));
}

} // namespace ClipboardWatchers
