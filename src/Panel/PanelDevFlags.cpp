#include "Panel/PanelDevFlags.h"

#include "Util/LaunchOptions.h"

#include <algorithm>

namespace {

std::optional<QString> valueIn(const std::vector<std::string>& arguments, const std::string& flag)
{
    const std::optional<std::string> value = LaunchOptions::valueIn(arguments, flag);
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

bool containsIn(const std::vector<std::string>& arguments, const std::string& flag)
{
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

} // namespace

PanelDevFlags::PanelDevFlags(const LaunchOptions& options) :
    sticky(options.sticky()), externalDisplay(options.externalDisplay()), builtinDisplay(options.builtinDisplay()),
    traceResize(options.traceResize()), script(Script::of(options.arguments()))
{
}

PanelDevFlags::Script PanelDevFlags::Script::of(const std::vector<std::string>& arguments)
{
    Script s;
    s.typed = valueIn(arguments, "--type");
    s.clearAfterTyping = containsIn(arguments, "--clear-after-type");
    s.keys = valueIn(arguments, "--keys");
    s.query = valueIn(arguments, "--query");
    s.preview = containsIn(arguments, "--preview");
    s.expanded = containsIn(arguments, "--expanded");
    s.expandCycle = containsIn(arguments, "--expand-cycle");
    return s;
}
