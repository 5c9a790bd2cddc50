#pragma once

#include <QString>
#include <cstdint>

#include "Platform/Accessibility.h"
#include "Platform/HotKeys.h"
#include "Platform/ModifierKeys.h"

// What Settings says about the desktop it runs on, in words: how the summon shortcut is set there,
// whether choosing an item pastes, and what the list of excluded apps can apply to. Beside
// `SessionSummary`, which says how the session works for `--doctor`; made from plain facts, so that
// every kind of desktop can be described in a test.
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

// The note under the excluded apps: where the desktop does not tell which app copied
// (`desktopTellsSources` false), the list applies to X11 windows only; `howTold`, where worth saying, how
// it is told or why not, goes first.
QString excludedApps(bool desktopTellsSources, const QString& howTold = {});

} // namespace SessionWording
