#pragma once

#include "Model/ClipItem.h"
#include "Paste/ItemActions.h"
#include "Platform/WindowFocus.h"
#include "Util/Lifetime.h"
#include "Util/SerialQueue.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Accessibility;
class DesktopEntryIndex;
class KeySynth;
class Pasteboard;
class PasteboardContents;
class MonotonicClock;

// Pastes a stored item into the window that was in front before the panel: writes it to the clipboard,
// marks it used, brings that window back, types its paste key into it (Ctrl+V, or Ctrl+Shift+V in a
// terminal; none in a terminal without one, which leaves the item copied only) and, once the paste is
// over, puts back what the clipboard held before unless something else has changed it meanwhile. The
// paste is over when the window has read the item and then read nothing more for `readQuiet` (never
// sooner than `restoreFloor` after the keystroke), or when it never asked for the item in `unreadWait`.
// The keystroke is only typed once the window has the keyboard focus and no modifier key is held; when
// that does not happen in time, or typing is not possible here, the item stays on the clipboard and the
// outcome says so.
// Main thread only; another application's earlier contents are read on the "app.tavrix.paste" queue, so
// that however slow or large their owner, the interface never waits for them.
class Paster : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        pasted,             // the keystroke was typed into the window (or is on its way, see `paste`)
        needsAccessibility, // copied only: this desktop cannot be typed into (an X server without XTEST, a
                            // Wayland compositor that gives no program a keyboard)
        needsPermission,    // copied only: the desktop types once the user allows it, which they have not
        copiedOnly,         // copied only: no window to return to, or it closed
        focusNotTaken,      // copied only: the window did not take the focus in time (or lost it again)
        keysHeld,           // copied only: modifier keys stayed down, so the paste key would be another
        keysNotTyped,       // copied only: the paste keys could not be typed
        noPasteKey,         // copied only: the window is a terminal with no key that pastes the clipboard
        imageNotTaken,      // copied only: the keys were typed, but the window read none of the image's formats
                            // (it read nothing, or only text)
        notCopied,          // nothing changed: the clipboard did not take the item (another program holds it)
    };

    // What the clipboard held before a paste: every format the owner handed over, in order, with a flag
    // telling whether every one it listed could be read. A format the owner refuses is simply not there;
    // one that timed out or was too large leaves the snapshot incomplete.
    struct Snapshot {
        std::vector<std::pair<QString, QByteArray>> contents;
        bool complete = true;

        // A read that takes `slowRead` or more ends it, incomplete, after that format: a slow owner must
        // not hold up a paste for seconds, format after format. Once `stop` is set (from any thread) no
        // further format is read.
        static Snapshot take(const PasteboardContents& contents, const MonotonicClock& clock,
            const std::atomic<bool>* stop = nullptr);
        // Nothing at all for an empty snapshot; otherwise every format, in order, as Tavrix's own write.
        void restore(Pasteboard& pasteboard) const;
    };

    // The platform services a paste uses.
    struct Services {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<WindowFocus> focus;
        std::shared_ptr<KeySynth> keys;
        Pasteboard* pasteboard = nullptr;
        std::shared_ptr<MonotonicClock> clock;
        // The installed applications, which tell terminals by their category; none: by name only.
        const DesktopEntryIndex* desktopEntries = nullptr;
    };

    // For the window to take the focus, as its window manager settles on it. Measured with openbox on
    // Xvfb, from the activation request to the focus settled: at most 0.15 s with 64 spinning processes
    // on 8 cores, 0.66 s with 224 (load average 180); 0.5 s was too short there. Three times the worst.
    static constexpr double activationWait = 2.0;
    static constexpr double modifierWait = 1.0;   // for held modifier keys to be released
    // From the keystroke to putting the earlier contents back when the window pasted into never asks
    // for the item (it had no text field, or ignored the keys). A window that asks gets them back once it
    // has finished reading, however late. Measured with Mousepad and a Qt field on Xvfb: asked within
    // 0.12 s on an idle machine, up to 1.18 s after the keystroke at load average 180 (0.4 s, the old
    // fixed delay, gave the earlier contents to 3 of 10 pastes at load 40). Four times the worst.
    static constexpr double unreadWait = 5.0;
    // A window reads the item in steps (which formats there are, then one or more of them, each a round
    // trip through the display server), so it has finished only once no read came for this long after
    // its last one. Measured on sway, quiet: a GTK 3 field read once, Mousepad on XWayland two or three
    // times within 0.07 s. On Wayland, where readers are not named, a clipboard watcher's late read
    // counts as well: this spell is also what the target's first read may lag behind such a read.
    static constexpr double readQuiet = 0.5;
    // How often a paste due to end looks again whether a reader is still reading the item (Wayland tells
    // when a reader has let go of its pipe). Measured on sway with 32 busy processes: a GTK 3 field let
    // go of its first read more than 0.5 s after asking, then dropped it for the earlier contents put
    // back meanwhile and pasted those (2 of 5 pastes).
    static constexpr double readingCheck = 0.05;
    // The earliest the earlier contents come back after the keystroke, however soon the window read.
    static constexpr double restoreFloor = 0.4;
    // The latest, however the reads go on: a program that reads the clipboard over and over must not keep
    // them away for good.
    static constexpr double readingLimit = 2 * unreadWait;
    static constexpr double pollInterval = 0.01;
    static constexpr double slowRead = 1.0; // one read of the earlier contents that ends their snapshot
    // The longest a paste waits for the earlier contents read aside; past it the item is pasted and
    // nothing is put back afterwards.
    static constexpr double snapshotWait = 1.0;

    Paster(ItemActions actions, Services services, QObject* parent = nullptr);
    // With services made at the first paste: the real ones open a second X connection and take the clipboard.
    Paster(ItemActions actions, std::function<Services()> makeServices, QObject* parent = nullptr);
    ~Paster() override;

    // `completion` runs exactly once with the final outcome: before `paste` returns when the item can only
    // be copied, or when the window already had the focus and nobody else's contents had to be read
    // first; else once the keystroke was typed or given up; for an image, once the paste is over (only
    // then is it known whether the window took it: one that did not keeps it on the clipboard). The answer is the final outcome when it is
    // already known, else `pasted` (on its way). Another application's earlier contents are read before
    // the item is written, for at most `snapshotWait`, so `written` may come after `paste` returns.
    // `written` runs once the item is on the clipboard and Tavrix holds it, before the target gets the
    // keyboard back: the panel hides there, since a focus change may make another program (XWayland's
    // window manager) take the clipboard with a newer time than the key press that asked for the paste.
    // It does not run when the write did not take (`notCopied`).
    Outcome paste(const ClipItem& item, std::optional<WindowFocus::WindowId> target, bool plainText,
        std::function<void(Outcome)> completion = {}, std::function<void()> written = {});

    // The keys that paste into `target`: its own (Ctrl+Shift+V in a terminal, none in one without), Ctrl+V
    // when there is none or it is gone.
    PasteKey pasteKeyOf(std::optional<WindowFocus::WindowId> target);

    // The clipboard contents for the item: all its formats, or only its plain text (its text, else its
    // recognised text, else its title).
    std::unique_ptr<QMimeData> objects(const ClipItem& item, bool plainText) const;

    const ItemActions& actions() const { return actions_; }

private:
    struct Job;
    Services& services();
    // Reads the earlier contents on the queue; the paste goes on when they are in, or at `snapshotWait`.
    void readEarlierAside(const std::shared_ptr<Job>& job, std::shared_ptr<const PasteboardContents> contents);
    // Writes the item to the clipboard, checks that it took, marks it used and moves on to the keystroke.
    void handOver(const std::shared_ptr<Job>& job);
    void waitForFocus(const std::shared_ptr<Job>& job);
    void checkFocus(const std::shared_ptr<Job>& job, bool fromPoll);
    void waitForModifiers(const std::shared_ptr<Job>& job);
    void typeKeystroke(const std::shared_ptr<Job>& job);
    // Puts the earlier contents back once the paste is over (see the class), or at `unreadWait`.
    void awaitRead(const std::shared_ptr<Job>& job);
    void restoreWhenQuiet(const std::shared_ptr<Job>& job);
    void restoreEarlier(const std::shared_ptr<Job>& job, const char* note = nullptr);
    // At the end of an image's paste: true when the window read none of its image formats, which is
    // said in the log with the formats it read and asked for.
    bool imageNotTaken(const Job& job) const;
    void finish(const std::shared_ptr<Job>& job, Outcome outcome);

    ItemActions actions_;
    Services services_;
    std::function<Services()> makeServices_;
    Lifetime lifetime_;
    SerialQueue earlierReads_{"app.tavrix.paste"}; // destroyed first: its reads end before the rest goes
};
