#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

// Developer switches of the panel, read from the launch's options.
namespace PanelDevFlags {

bool sticky();           // --sticky: the panel stays when it loses focus
bool externalDisplay();  // --external-display: prefer an external screen
bool builtinDisplay();   // --builtin-display: prefer the built-in screen
bool traceResize();      // --trace-resize: one "[resize]" line per frame request and animation step
bool preview();          // --preview: with --query, the side preview opens after a summon
bool expanded();         // --expanded: with --query and --preview, the preview expands
bool expandCycle();      // --expand-cycle: as --expanded, then switching between side and expanded
bool clearAfterTyping(); // --clear-after-type: with --type, the query is cleared afterwards

// The argument after the first "--type", "--keys" or "--query"; none when the switch is missing or last.
std::optional<QString> typed();
std::optional<QString> keys();
std::optional<QString> query();

// The scripted input that a summon plays (see PanelController::applyDevQuery).
struct Script {
    std::optional<QString> typed;
    bool clearAfterTyping = false;
    std::optional<QString> keys;
    std::optional<QString> query;
    bool preview = false;
    bool expanded = false;
    bool expandCycle = false;

    bool isEmpty() const { return !typed && !keys && !query; }
};
// The script of these arguments (the program path first), or of the process's own.
Script script(const std::vector<std::string>& arguments);
Script currentScript();

} // namespace PanelDevFlags
