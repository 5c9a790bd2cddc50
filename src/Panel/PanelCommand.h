#pragma once

#include <QString>

// What one key press in the panel asks for. The order of the payload-less cases is fixed: the first eight
// (navigation and preview) end typing mode, no other command does.
struct PanelCommand {
    enum class Kind {
        moveUp,
        moveDown,
        moveToTop,
        moveToBottom,
        openPreview,
        closePreview,
        toggleExpanded,
        collapsePreview,
        paste,
        pastePlainText,
        copy,
        togglePin,
        deleteItem, // "delete"
        open,
        escape,
        dismiss,
        quickPaste, // carries `position`
    };

    Kind kind = Kind::moveUp;
    int position = 0; // quickPaste only: the list position, 1 to 9 from the keyboard

    constexpr PanelCommand() = default;
    constexpr PanelCommand(Kind k) : kind(k) {} // NOLINT: a plain case converts implicitly
    static constexpr PanelCommand quickPaste(int n)
    {
        PanelCommand c(Kind::quickPaste);
        c.position = n;
        return c;
    }

    // Index in the fixed order (quickPaste is 16).
    constexpr int index() const { return static_cast<int>(kind); }
    // The navigation and preview commands (indices 0 to 7) end typing mode.
    constexpr bool endsTyping() const { return index() <= static_cast<int>(Kind::collapsePreview); }

    // "moveUp" ... "dismiss", "quickPaste(3)": for logs, the self-checks and test output.
    QString name() const;

    constexpr bool operator==(const PanelCommand&) const = default;
};
