#include "Panel/PanelDevFlags.h"

#include "Util/LaunchOptions.h"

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
    return LaunchOptions::shared().sticky();
}

bool externalDisplay()
{
    return LaunchOptions::shared().externalDisplay();
}

bool builtinDisplay()
{
    return LaunchOptions::shared().builtinDisplay();
}

bool traceResize()
{
    return LaunchOptions::shared().traceResize();
}

bool preview()
{
    return LaunchOptions::shared().has("--preview");
}

bool expanded()
{
    return LaunchOptions::shared().has("--expanded");
}

bool expandCycle()
{
    return LaunchOptions::shared().has("--expand-cycle");
}

bool clearAfterTyping()
{
    return LaunchOptions::shared().has("--clear-after-type");
}

std::optional<QString> typed()
{
    return valueIn(LaunchOptions::shared().arguments(), "--type");
}

std::optional<QString> keys()
{
    return valueIn(LaunchOptions::shared().arguments(), "--keys");
}

std::optional<QString> query()
{
    return valueIn(LaunchOptions::shared().arguments(), "--query");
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
