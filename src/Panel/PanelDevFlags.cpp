#include "Panel/PanelDevFlags.h"

#include "Util/ProcessArguments.h"

#include <algorithm>

namespace PanelDevFlags {

namespace {

std::optional<QString> valueIn(const std::vector<std::string>& arguments, const std::string& flag)
{
    const auto it = std::find(arguments.begin(), arguments.end(), flag);
    if (it == arguments.end() || it + 1 == arguments.end())
        return std::nullopt;
    return QString::fromStdString(*(it + 1));
}

bool containsIn(const std::vector<std::string>& arguments, const std::string& flag)
{
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

} // namespace

bool sticky()
{
    static const bool value = ProcessArguments::contains("--sticky");
    return value;
}

bool externalDisplay()
{
    static const bool value = ProcessArguments::contains("--external-display");
    return value;
}

bool builtinDisplay()
{
    static const bool value = ProcessArguments::contains("--builtin-display");
    return value;
}

bool traceResize()
{
    static const bool value = ProcessArguments::contains("--trace-resize");
    return value;
}

bool preview()
{
    static const bool value = ProcessArguments::contains("--preview");
    return value;
}

bool expanded()
{
    static const bool value = ProcessArguments::contains("--expanded");
    return value;
}

bool expandCycle()
{
    static const bool value = ProcessArguments::contains("--expand-cycle");
    return value;
}

bool clearAfterTyping()
{
    static const bool value = ProcessArguments::contains("--clear-after-type");
    return value;
}

std::optional<QString> typed()
{
    return valueIn(ProcessArguments::all(), "--type");
}

std::optional<QString> keys()
{
    return valueIn(ProcessArguments::all(), "--keys");
}

std::optional<QString> query()
{
    return valueIn(ProcessArguments::all(), "--query");
}

Script script(const std::vector<std::string>& arguments)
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

Script currentScript()
{
    Script s;
    s.typed = typed();
    s.clearAfterTyping = clearAfterTyping();
    s.keys = keys();
    s.query = query();
    s.preview = preview();
    s.expanded = expanded();
    s.expandCycle = expandCycle();
    return s;
}

} // namespace PanelDevFlags
