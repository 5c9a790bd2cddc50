/*
 * Spinning shells start in the constructor and are killed and waited for in the destructor; the
 * load average comes from the kernel's own file.
 */
#include "Support/CpuLoad.h"

#include <QFile>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

CpuLoad::CpuLoad(int perCore)
{
    const int count = perCore * QThread::idealThreadCount();
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<QProcess>();
        child->setStandardOutputFile(QProcess::nullDevice());
        child->setStandardErrorFile(QProcess::nullDevice());
        // Gone with the test process, however it ends: a crashed test must not leave the machine busy.
        child->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        child->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        // A shell that does not start is dropped, so processes() can be less than perCore times
        // the cores.
        if (child->waitForStarted())
            children_.push_back(std::move(child));
    }
}

CpuLoad::~CpuLoad()
{
    // Kills them all before waiting for the first, so that they end together and none spins
    // through another's wait.
    for (auto& child : children_)
        child->kill();
    for (auto& child : children_)
        child->waitForFinished();
}

QString CpuLoad::loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).trimmed();
}
