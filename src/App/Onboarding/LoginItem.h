#pragma once

#include <QString>

// Starting Tavrix at login, through the user's XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/app.tavrix.Tavrix.desktop, which overrides an entry of the same name in
// $XDG_CONFIG_DIRS/autostart). The entry on disk is the only state: every answer is read back from it.
// Main thread only.
class LoginItem {
public:
    class State {
    public:
        enum class Kind { Unavailable, On, Off, NeedsApproval };

        // The last change failed; `message` is meant for the user.
        static State unavailable(const QString& message) { return State(Kind::Unavailable, message); }
        static State on() { return State(Kind::On); }
        static State off() { return State(Kind::Off); }
        // Never reported on this platform; kept so that views can show every state.
        static State needsApproval() { return State(Kind::NeedsApproval); }

        Kind kind() const { return kind_; }
        bool isOn() const { return kind_ == Kind::On; }
        QString message() const { return message_; }
        bool operator==(const State&) const = default;

    private:
        explicit State(Kind kind, const QString& message = {}) : kind_(kind), message_(message) {}
        Kind kind_;
        QString message_;
    };

    // Turns starting at login on or off and answers the state read back afterwards; a failed write is
    // logged ("login item register failed: …") and answered as `unavailable` with its message.
    static State set(bool enabled);
    // The same with the entry starting `program` (this program's own path above).
    static State set(bool enabled, const QString& program);
    // On when the effective entry is enabled and starts an existing Tavrix program; otherwise off.
    static State status();

    static QString entryFileName(); // "app.tavrix.Tavrix.desktop"
    static QString userEntryPath();
};
