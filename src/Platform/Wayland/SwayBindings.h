#pragma once

#include <QString>
#include <vector>

// The key bindings in the text of sway's configuration that show Tavrix's panel (`exec tavrix --open`),
// read as sway reads them: comments and continued lines, blocks (`bindsym { … }`), `set $name value` put
// in place in the lines after it, the `--` flags before the keys, a later binding of the same keys
// replacing an earlier one, and only the default mode's bindings (a `mode "…" { … }` block's need that
// mode first). Pure text: sway's own answer is asked by `SwayIpc`.
namespace SwayBindings {

struct Binding {
    QString keys; // as Tavrix names keys: "Super+Shift+V"; a bindcode's key as "key code 55"
    QString line; // the binding as the configuration writes it, "bindsym $mod+Shift+v exec tavrix --open"
    bool operator==(const Binding&) const = default;
};

// In the order the configuration binds them.
std::vector<Binding> openingThePanel(const QString& config);

} // namespace SwayBindings
