#pragma once

#include <QString>
#include <optional>

class LaunchOptions;

// Developer switches of the panel, read once from the launch's options and handed to the panel.
struct PanelDevFlags {
    bool sticky = false;          // --sticky: the panel stays when it loses focus
    bool externalDisplay = false; // --external-display: prefer an external screen
    bool builtinDisplay = false;  // --builtin-display: prefer the built-in screen
    bool traceResize = false;     // --trace-resize: one "[resize]" line per frame request and animation step

    // The scripted input that a summon plays (see PanelController::applyDevQuery).
    struct Script {
        // The argument after the first "--type", "--keys" or "--query"; none when the switch is missing or last.
        std::optional<QString> typed;
        bool clearAfterTyping = false; // --clear-after-type: with --type, the query is cleared afterwards
        std::optional<QString> keys;
        std::optional<QString> query;
        bool preview = false;     // --preview: with --query, the side preview opens after a summon
        bool expanded = false;    // --expanded: with --query and --preview, the preview expands
        bool expandCycle = false; // --expand-cycle: as --expanded, then switching between side and expanded

        bool isEmpty() const { return !typed && !keys && !query; }
        // The script of a launch's switches.
        static Script of(const LaunchOptions& options);
    };
    Script script;

    // No switch set.
    PanelDevFlags() = default;
    explicit PanelDevFlags(const LaunchOptions& options);
};
