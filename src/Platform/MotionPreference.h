#pragma once

// Whether the desktop asks applications to keep animations off: GNOME's "enable-animations" read
// through the desktop settings portal, or KDE's animation speed set to instant in kdeglobals.
namespace MotionPreference {

bool desktopReducesMotion();

} // namespace MotionPreference
