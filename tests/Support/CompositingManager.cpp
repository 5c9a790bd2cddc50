#include "Support/CompositingManager.h"

#include "Platform/X11/Compositor.h"
#include "Support/Xclip.h"

CompositingManager::Kind CompositingManager::shadowingXcompmgr()
{
    // xcompmgr reads the mode of a new window before it has set it: on memory it has freed before, what
    // it does with that window depends on what that memory held. Fresh memory filled with one pattern,
    // none handed back without it, makes it the same at every map.
    return {"xcompmgr", QStringLiteral("xcompmgr"), {QStringLiteral("-c")},
        {QStringLiteral("GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.perturb=170")}};
}

CompositingManager::Kind CompositingManager::shadowingPicom()
{
    // No configuration file of the machine's: only what is given here.
    return {"picom", QStringLiteral("picom"),
        {QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--backend"),
            QStringLiteral("xrender"), QStringLiteral("--shadow")},
        {}};
}

CompositingManager::CompositingManager(const Kind& kind)
{
    if (!kind.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : kind.environment)
            environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process_.setProcessEnvironment(environment);
    }
    process_.start(kind.program, kind.arguments);
    if (!process_.waitForStarted(5000))
        return;
    running_ = waitUntil([] { return Compositor::isRunning(); });
}

CompositingManager::~CompositingManager()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
    waitUntil([] { return !Compositor::isRunning(); }, 5000);
}
