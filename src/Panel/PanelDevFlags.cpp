/*
 * Copies the launch's options into plain values once: the constructor takes the four display and
 * debugging switches and leaves the scripted input to Script::of.
 */
#include "Panel/PanelDevFlags.h"

#include "Util/LaunchOptions.h"

namespace {

// An option given as an empty string stays present, so Script::isEmpty still counts it as input;
// only an absent one becomes nullopt.
std::optional<QString> text(const std::optional<std::string>& value)
{
    return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
}

} // namespace

PanelDevFlags::PanelDevFlags(const LaunchOptions& options) :
    sticky(options.sticky()), externalDisplay(options.externalDisplay()), builtinDisplay(options.builtinDisplay()),
    traceResize(options.traceResize()), script(Script::of(options))
{
}

PanelDevFlags::Script PanelDevFlags::Script::of(const LaunchOptions& options)
{
    Script s;
    s.typed = text(options.typed());
    s.clearAfterTyping = options.clearAfterTyping();
    s.keys = text(options.keys());
    s.query = text(options.query());
    s.preview = options.preview();
    s.expanded = options.expanded();
    s.expandCycle = options.expandCycle();
    return s;
}
