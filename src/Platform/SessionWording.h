#pragma once

#include <QString>
#include <cstdint>

#include "Platform/Accessibility.h"
#include "Platform/HotKeys.h"
#include "Platform/ModifierKeys.h"

// What Settings says about the desktop it runs on, in words: how the summon shortcut is set there and
// whether choosing an item pastes. Beside `SessionSummary`, which says how the session works for
// `--doctor`; made from plain facts, so that every kind of desktop can be described in a test.
namespace SessionWording {

// The shortcut row's description.
struct Shortcut {
    std::uint16_t keyCode = 0;
    ModifierKeys modifiers;
    bool isDefault = false;  // the shortcut Tavrix starts with
    bool registered = false; // the key grab was had (X11)
    HotKeyBinding binding;
    QString compositor; // as its own configuration is named ("sway"), or the Wayland compositor's name
};
QString shortcut(const Shortcut& facts);

// The paste row's description, by what this desktop lets Tavrix do; `failure` says why the desktop's
// portal could not start typing, `asksAtEachStart` that it keeps no permission between starts.
QString paste(Accessibility::Access access, const QString& failure = {}, bool asksAtEachStart = false);

} // namespace SessionWording
