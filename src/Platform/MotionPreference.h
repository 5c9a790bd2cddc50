#pragma once

#include <QDBusConnection>
#include <functional>

// Whether the desktop asks applications to keep animations off: GNOME's "enable-animations" read
// through the desktop settings portal, or KDE's animation speed set to instant in kdeglobals.
namespace MotionPreference {

// Answers at once, on the main thread: KDE's setting, else GNOME's as the portal last answered (animations
// on until it has). Nothing here waits for the session bus.
bool desktopReducesMotion();
// Asks the portal for GNOME's setting without waiting; `answered` runs on the main thread once the answer
// has changed what `desktopReducesMotion` says.
void askDesktop(QDBusConnection bus, std::function<void()> answered);

} // namespace MotionPreference
