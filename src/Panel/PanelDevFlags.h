#pragma once

// Developer switches of the panel, each read once from the process arguments on first use.
namespace PanelDevFlags {

bool sticky();          // --sticky: the panel stays when it loses focus
bool externalDisplay(); // --external-display: prefer an external screen
bool builtinDisplay();  // --builtin-display: prefer the built-in screen
bool traceResize();     // --trace-resize: one "[resize]" line per frame request and animation step

} // namespace PanelDevFlags
