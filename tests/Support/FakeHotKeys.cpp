/*
 * Keeps grabs in a list that press() searches by shortcut, so several IDs may share one.
 */
#include "Support/FakeHotKeys.h"

bool FakeHotKeys::grab(HotKeyID id, std::uint16_t keyCode, ModifierKeys modifiers, int* status)
{
    const Shortcut shortcut{keyCode, Shortcut::flagsFor(modifiers)};
    // Counted before the checks, so refused grabs count too.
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
    // Walks a copy, since a press handler may grab or ungrab meanwhile.
    for (const Grab& g : QList<Grab>(grabs_)) {
        if (g.shortcut == shortcut) {
            reportPress(g.id);
            any = true;
        }
    }
    return any;
}
