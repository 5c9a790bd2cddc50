#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <cstdint>
#include <optional>

#include "Model/Shortcut.h"

// The button that shows the global shortcut and records a new one. A click starts recording: the next
// key press with Super, Ctrl or Alt on a named key becomes the shortcut, Escape cancels, Backspace
// restores Super+Shift+V, and any other press is refused with a red hint for 0.45 s while recording goes
// on. While it records, every key press and release of the application is swallowed, so no shortcut,
// default button or focus change fires. It only reports; storing and grabbing are the pane's work.
class ShortcutRecorder final : public QPushButton {
    Q_OBJECT

public:
    // What a recorded key press does, decided in this order.
    enum class Outcome { cancel, reset, accept, refuse };
    struct Decision {
        Outcome outcome;
        std::optional<Shortcut> shortcut; // what is written: for reset and accept
        bool operator==(const Decision&) const = default;
    };
    static constexpr std::uint16_t escapeKey = 53;
    static constexpr std::uint16_t backspaceKey = 51;
    static constexpr int refusalMilliseconds = 450;

    // `keyCode` is none for a key without a code in the key table.
    static Decision decide(std::optional<std::uint16_t> keyCode, std::uint64_t modifiers);

    // A press in the shortcut's own terms, with the modifiers as the global grab maps them (Super is
    // command, Ctrl is control, Alt is option). The key comes from the native scan code (evdev + 8), so it
    // is the key's position whatever the layout; without one only Escape and Backspace are known.
    struct Press {
        std::optional<std::uint16_t> keyCode;
        std::uint64_t modifiers = 0;
        bool modifierOnly = false; // a modifier or lock key on its own: neither ends nor refuses
    };
    static Press pressFromKeyEvent(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers modifiers);

    enum class Tone { primary, conflict, refused };

    explicit ShortcutRecorder(const Shortcut& shortcut, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    Shortcut shortcut() const { return shortcut_; }
    // Shows another shortcut without reporting it.
    void setShortcut(const Shortcut& shortcut);
    bool conflict() const { return conflict_; }
    void setConflict(bool conflict);
    bool isRecording() const { return isRecording_; }
    bool isRejected() const { return rejected_; }

    QString label() const;
    QString toolTipText() const;
    Tone tone() const;
    // The horizontal offset of the label: 5 × sin(value × 4π), at rest at 0 and 1.
    static double shakeOffset(double value);
    // Milliseconds until a refusal's hint clears; 0 when none shows.
    int refusalTimeLeft() const { return rejected_ ? std::max(0, refusalTimer_.remainingTime()) : 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void recordingStarted();
    // A recorded or reset shortcut that differs from the one shown.
    void shortcutChanged(const Shortcut& shortcut);
    // After every recording; `changed` when shortcutChanged was emitted by it.
    void recordingEnded(bool changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void clicked();
    void start();
    void stop(bool changed = false);
    // Stops holding back the rest of the key that ended the recording.
    void endDraining();
    void handlePress(const QKeyEvent& event);
    void write(const Shortcut& shortcut);
    void setRejected(bool rejected);
    void refresh();
    QColor foreground() const;

    Shortcut shortcut_;
    bool conflict_ = false;
    bool isRecording_ = false;
    bool filtering_ = false;
    bool rejected_ = false;
    // After a recording ends on a press, its repeats and release are still swallowed.
    std::optional<quint32> drainingScanCode_;
    QTimer refusalTimer_;
    QVariantAnimation shake_;
};
