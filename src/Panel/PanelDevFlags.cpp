#include "Panel/PanelDevFlags.h"

#include "Util/ProcessArguments.h"

namespace PanelDevFlags {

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

} // namespace PanelDevFlags
