#pragma once

#include <memory>

#include "Paste/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/HotKeys.h"
#include "Platform/KeySynth.h"
#include "Platform/MemoryPressure.h"
#include "Platform/Opener.h"
#include "Platform/WindowFocus.h"

// The one place that constructs the platform's real implementations, chosen for the session Tavrix runs
// in: X11 ones on an X11 display, the compositor's own protocols where a Wayland session offers them,
// otherwise ones that see and do nothing. Everything above the platform layer takes the interfaces, so
// tests can hand it their own.
class LaunchOptions;
class PortalRemoteDesktop;
class WaylandToplevels;

struct PlatformServices {
    // Makes the system clipboard and workspace the process-wide ones (`Pasteboard::general()`,
    // `Workspace::shared()`); each is created on first use. Call once at start, on the main thread, with
    // the launch's options (the program's name among them).
    static void installShared(const LaunchOptions& options);

    static std::unique_ptr<HotKeys> hotKeys();
    static std::unique_ptr<WindowFocus> windowFocus();
    static std::unique_ptr<KeySynth> keySynth();
    static std::unique_ptr<Accessibility> accessibility();
    static std::unique_ptr<Opener> opener();
    // The desktop's reports of memory running short (GIO's memory monitor).
    static std::unique_ptr<MemoryPressure> memoryPressure();
    // What a paste uses: the above over the process's clipboard, on the main loop's clock.
    static Paster::Services pasterServices();

    // The desktop portal's remote desktop, in a Wayland session whose compositor types for nobody (GNOME):
    // the paste is typed through it once the user allows it. Made on first use; none elsewhere.
    static std::shared_ptr<PortalRemoteDesktop> remoteDesktop();

private:
    // The compositor's list of windows, in a Wayland session that offers one to a desktop process.
    static std::shared_ptr<WaylandToplevels> waylandToplevels();
};
