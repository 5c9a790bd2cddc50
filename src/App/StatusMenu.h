#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "Model/Shortcut.h"

class QMenu;

// The status item's menu, as data: one pure function of what it shows (whether pasting works here,
// whether capture is paused, the number of items), and one function that fills a menu from it.
namespace StatusMenu {

enum class Command { none, togglePanel, requestAccessibility, resumeCapture, pauseCapture, openSettings, quit };

struct Entry {
    enum class Kind { action, separator, submenu };
    Kind kind = Kind::action;
    QString title;
    QString keyHint; // shown beside the title; menus of the status item take no keys of their own
    Command command = Command::none;
    bool enabled = true;
    std::optional<double> pauseSeconds; // for pauseCapture: none pauses until resumed
    std::vector<Entry> children;
    bool operator==(const Entry&) const = default;
};

// With `shortcutRegistered` false, a disabled line under the first item says the shortcut is taken; with
// a `connectionProblem`, one says that Wayland copies and paste do not work yet, and why (that Tavrix is
// connecting, while `connecting`: the compositor has not answered yet). The first item
// names `shortcut` only where its keys open the panel (none: they do not).
std::vector<Entry> entries(bool trusted, bool paused, long long count, bool shortcutRegistered = true,
                           const std::optional<Shortcut>& shortcut = Shortcut::defaultShortcut(),
                           const QString& connectionProblem = {}, bool connecting = false);

// "1 item", else the count in plain digits and " items".
QString countText(long long count);

// Empties `menu` and adds `entries`; an action's trigger calls `perform` with its command and entry.
void fill(QMenu& menu, const std::vector<Entry>& entries, const std::function<void(const Entry&)>& perform);

} // namespace StatusMenu
