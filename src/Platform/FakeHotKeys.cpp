/*
 * Keeps hot-key grabs in a list instead of asking a window system, and press() reports a press for
 * the grabs that match.
 */
#include "Platform/FakeHotKeys.h"

bool FakeHotKeys::grab(HotKeyID id, const Shortcut& shortcut, int* status)
{
    ++grabCalls_;
    if (heldElsewhere_.contains(shortcut) || !shortcut.isValid()) {
        if (status)
            *status = shortcut.isValid() ? 10 : -1;
        return false;
    }
    grabs_.append({id, shortcut});
    return true;
}

void FakeHotKeys::ungrab(HotKeyID id)
{
    grabs_.removeIf([&](const Grab& g) { return g.id == id; });
}

bool FakeHotKeys::press(const Shortcut& shortcut)
{
    bool any = false;
    // Walks a copy, so a handler that grabs or ungrabs during the report does not disturb the
    // loop.
    for (const Grab& g : QList<Grab>(grabs_)) {
        if (g.shortcut == shortcut) {
            reportPress(g.id);
            any = true;
        }
    }
    return any;
}
