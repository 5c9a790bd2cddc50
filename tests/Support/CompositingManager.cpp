#include "Support/CompositingManager.h"

#include "Platform/Compositor.h"
#include "Support/Xclip.h"

CompositingManager::Kind CompositingManager::shadowingXcompmgr()
{
    return {"xcompmgr", QStringLiteral("xcompmgr"), {QStringLiteral("-c")}};
}

CompositingManager::Kind CompositingManager::shadowingPicom()
{
    // No configuration file of the machine's: only what is given here.
    return {"picom", QStringLiteral("picom"),
        {QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--backend"),
            QStringLiteral("xrender"), QStringLiteral("--shadow")}};
}

CompositingManager::CompositingManager(const Kind& kind)
{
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
