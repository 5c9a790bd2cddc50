#include "Platform/Workspace.h"

#include <atomic>

#include "Platform/X11Workspace.h"

namespace {

std::atomic<Workspace*> installed{nullptr};

} // namespace

Workspace& Workspace::shared()
{
    if (Workspace* w = installed.load())
        return *w;
    static X11Workspace system;
    return system;
}

void Workspace::setShared(Workspace* workspace)
{
    installed = workspace;
}
