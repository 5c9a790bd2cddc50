/*
 * A button that records a key combination. A click starts a recording and puts an event filter on
 * the application; eventFilter() hands each press to handlePress(), where pressFromKeyEvent() and
 * decide() turn it into an outcome, and write() or stop() ends the recording. The filter outlives
 * the recording until the deciding key is released, so that the rest of that key press does
 * nothing else. The rule to keep is that the filter is installed while isRecording_ or
 * drainingScanCode_ is set, and filtering_ says whether it is.
 */
#include "App/Settings/ShortcutRecorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <cmath>
#include <numbers>

#include "App/Settings/SettingsStyle.h"
#include "App/Settings/StyledFocusRing.h"

namespace {

// X keycodes are the kernel's input-event codes plus 8.
constexpr quint32 evdevOffset = 8;

} // namespace

ShortcutRecorder::Decision ShortcutRecorder::decide(std::optional<std::uint16_t> keyCode, std::uint64_t modifiers)
{
    // Escape and Backspace are tested before the modifiers, so neither can ever be recorded.
    if (keyCode == escapeKey)
        return {Outcome::cancel, std::nullopt};
    if (keyCode == backspaceKey)
        return {Outcome::reset, Shortcut::defaultShortcut()};
    // Accepting takes a known key code, at least one required modifier and a key that keyName()
    // can name. Modifier bits outside the mask are dropped, so they do not make two equal
    // combinations differ.
    if (keyCode && (modifiers & Shortcut::requiredModifiers) && Shortcut::keyName(*keyCode))
        return {Outcome::accept, Shortcut{*keyCode, modifiers & Shortcut::deviceIndependentMask}};
    return {Outcome::refuse, std::nullopt};
}

ShortcutRecorder::Press ShortcutRecorder::pressFromKeyEvent(quint32 nativeScanCode, int qtKey,
                                                            Qt::KeyboardModifiers modifiers)
{
    Press press;
    // Ctrl on the way to Ctrl+K sends a press of its own; the mark lets handlePress() pass over it
    // instead of showing a refusal.
    switch (qtKey) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt: case Qt::Key_AltGr:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
        press.modifierOnly = true;
        break;
    default:
        break;
    }
    // The K key has evdev code 37 and arrives as 45, so 45 - 8 = 37 is looked up. Without a usable
    // scan code, Escape and Backspace are still told by their Qt key, so a recording can be
    // cancelled or reset.
    if (nativeScanCode > evdevOffset)
        press.keyCode = Shortcut::keyCodeForEvdev(static_cast<std::uint16_t>(nativeScanCode - evdevOffset));
    else if (qtKey == Qt::Key_Escape)
        press.keyCode = escapeKey;
    else if (qtKey == Qt::Key_Backspace)
        press.keyCode = backspaceKey;
    // The global grab's mapping, not the one inside Tavrix's windows: a recorded Ctrl+Shift+K is grabbed
    // as Ctrl+Shift+K.
    press.modifiers = Shortcut::flagsFor(modifierKeysFromQt(modifiers));
    return press;
}

double ShortcutRecorder::shakeOffset(double value)
{
    // Two sine periods of 5 pixels to each side: 0.125 gives 5 * sin(0.5 * pi) = 5 and 0.375 gives
    // -5. Both 0 and 1 give practically zero, so the label starts and ends in its place.
    return 5.0 * std::sin(value * 4.0 * std::numbers::pi);
}

ShortcutRecorder::ShortcutRecorder(const Shortcut& shortcut, QWidget* parent)
    : QPushButton(parent)
    , shortcut_(shortcut)
{
    setFont(SettingsStyle::font(13));
    setFocusPolicy(Qt::StrongFocus);
    StyledFocusRing::follow(*this);
    refusalTimer_.setSingleShot(true);
    refusalTimer_.setInterval(refusalMilliseconds);
    // Only the hint ends here; the recording goes on.
    connect(&refusalTimer_, &QTimer::timeout, this, [this] { setRejected(false); });
    // The refusal's shake: two periods within the hint's time.
    shake_.setStartValue(0.0);
    shake_.setEndValue(1.0);
    shake_.setDuration(360);
    connect(&shake_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QPushButton::clicked, this, &ShortcutRecorder::clicked);
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    if (filtering_)
        qApp->removeEventFilter(this);
}

void ShortcutRecorder::setShortcut(const Shortcut& shortcut)
{
    // A shortcut set from outside emits no shortcutChanged(); that is left to write().
    shortcut_ = shortcut;
    refresh();
}

void ShortcutRecorder::setConflict(bool conflict)
{
    conflict_ = conflict;
    refresh();
}

QString ShortcutRecorder::label() const
{
    if (!isRecording_)
        return shortcut_.displayString();
    return rejected_ ? tr("Needs Super, Ctrl or Alt") : tr("Press keys…");
}

QString ShortcutRecorder::toolTipText() const
{
    return isRecording_ ? tr("Press a combination, or Escape to cancel")
                        : tr("Click to record a new shortcut");
}

ShortcutRecorder::Tone ShortcutRecorder::tone() const
{
    // A refusal covers a standing conflict, which shows again when the hint ends.
    if (rejected_)
        return Tone::refused;
    return conflict_ ? Tone::conflict : Tone::primary;
}

QColor ShortcutRecorder::foreground() const
{
    switch (tone()) {
    case Tone::refused:
        return SettingsStyle::system(SettingsStyle::SystemColor::red, palette());
    case Tone::conflict:
        return SettingsStyle::system(SettingsStyle::SystemColor::orange, palette());
    case Tone::primary:
        break;
    }
    return palette().color(QPalette::ButtonText);
}

void ShortcutRecorder::refresh()
{
    setToolTip(toolTipText());
    // sizeHint() measures label(), which changes with the state, so a repaint alone could leave
    // the text too wide for the button.
    updateGeometry();
    update();
}

void ShortcutRecorder::clicked()
{
    if (isRecording_)
        stop();
    else
        start();
}

void ShortcutRecorder::start()
{
    isRecording_ = true;
    // A key still draining from the last recording is given up, as the new one takes all keys. Its
    // filter may still be installed, which the flag below tells.
    drainingScanCode_.reset();
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    refresh();
    Q_EMIT recordingStarted();
}

void ShortcutRecorder::stop(bool changed)
{
    // hideEvent() also calls this when nothing is being recorded, and recordingEnded() must not be
    // emitted then.
    const bool wasRecording = isRecording_;
    // With a key left to drain the filter stays, and endDraining() or hideEvent() removes it
    // later.
    if (filtering_ && !drainingScanCode_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    isRecording_ = false;
    refusalTimer_.stop();
    shake_.stop();
    rejected_ = false;
    refresh();
    if (wasRecording)
        Q_EMIT recordingEnded(changed);
}

void ShortcutRecorder::setRejected(bool rejected)
{
    if (rejected == rejected_)
        return;
    rejected_ = rejected;
    if (rejected) {
        // A second refusal within the hint's time does not extend it.
        refusalTimer_.start();
        shake_.start();
    } else {
        shake_.stop();
    }
    refresh();
}

void ShortcutRecorder::write(const Shortcut& shortcut)
{
    // Recording the same combination again counts as no change: shortcutChanged() is not emitted
    // and recordingEnded() carries false. Otherwise shortcutChanged() comes first, while
    // isRecording_ is still set.
    const bool changed = shortcut != shortcut_;
    shortcut_ = shortcut;
    if (changed)
        Q_EMIT shortcutChanged(shortcut);
    stop(changed);
}

void ShortcutRecorder::handlePress(const QKeyEvent& event)
{
    const Press press = pressFromKeyEvent(event.nativeScanCode(), event.key(), event.modifiers());
    if (press.modifierOnly)
        return;
    const Decision decision = decide(press.keyCode, press.modifiers);
    // The recording stays open after a refusal, so the next press is a new try.
    if (decision.outcome == Outcome::refuse) {
        setRejected(true);
        return;
    }
    // The rest of this key (its repeats and its release) must not reach the button or the window.
    if (event.nativeScanCode() > 0)
        drainingScanCode_ = event.nativeScanCode();
    // The draining code must be set by now, because stop(), which write() also ends in, decides by
    // it whether to keep the filter. Reset and accept both carry a shortcut, so it can be
    // dereferenced.
    if (decision.outcome == Outcome::cancel)
        stop();
    else
        write(*decision.shortcut);
}

void ShortcutRecorder::endDraining()
{
    drainingScanCode_.reset();
    if (filtering_ && !isRecording_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
}

bool ShortcutRecorder::eventFilter(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The release of the key that ended a recording may never come here: once the keyboard goes to
    // another window, nothing of the key is held back any more.
    if (!isRecording_ && drainingScanCode_
        && (type == QEvent::WindowDeactivate || type == QEvent::ApplicationDeactivate || type == QEvent::FocusOut)) {
        endDraining();
        return false;
    }
    // Mouse events pass, so a click on the button can still end a recording.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // After Ctrl+K is accepted, K's scan code 45 is drained: its repeats are swallowed, its
    // release is swallowed and removes the filter, and the release of Ctrl, with another code,
    // passes.
    if (!isRecording_) {
        // Only the tail of the press that ended the recording is still swallowed: its repeats and its
        // release. A new press of the same key is the user's again.
        if (!drainingScanCode_ || key.nativeScanCode() != *drainingScanCode_)
            return false;
        // A press that is no repeat, or the ShortcutOverride ahead of it, means the release was
        // missed.
        if (!key.isAutoRepeat() && type != QEvent::KeyRelease) {
            endDraining();
            return false;
        }
        // A held key can also send releases marked as repeats; the draining ends at the real one.
        if (type == QEvent::KeyRelease && !key.isAutoRepeat())
            endDraining();
        return true;
    }
    // Accepting the override keeps the key from triggering a shortcut; the press itself is then swallowed.
    if (type == QEvent::ShortcutOverride)
        event->accept();
    else if (type == QEvent::KeyPress)
        handlePress(key);
    // Releases and refused keys are swallowed too, so Space cannot click the focused button during
    // a recording.
    return true;
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    stop();
    // stop() leaves the filter in place for a draining key, but a hidden button must not go on
    // holding keys back.
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
        drainingScanCode_.reset();
    }
    QPushButton::hideEvent(event);
}

QSize ShortcutRecorder::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QFontMetrics metrics(font());
    // Short labels still get 96 pixels; one of 120 pixels asks for 128. The style then adds its
    // own frame around this.
    const QSize text(std::max(96, metrics.horizontalAdvance(label()) + 8), metrics.height() + 2 * 3);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, text, this);
}

void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the button without text, and the label is drawn below on its own, so it can
    // shake and take its colour while the frame stays still.
    option.text.clear();
    if (isRecording_) {
        // The accent tint, light enough for the label to stay readable.
        const QColor base = option.palette.color(QPalette::Button);
        const QColor tint = SettingsStyle::accent(option.palette);
        // Seven parts button colour to three parts accent: channels of 200 and 100 mix to 140 + 30
        // = 170.
        const auto mix = [&](int a, int b) { return int(a * 0.7 + b * 0.3); };
        option.palette.setColor(QPalette::Button, QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                                                         mix(base.blue(), tint.blue())));
    }
    painter.drawControl(QStyle::CE_PushButton, option);
    const double value = rejected_ && shake_.state() == QAbstractAnimation::Running ? shake_.currentValue().toDouble()
                                                                                   : (rejected_ ? 1.0 : 0.0);
    painter.translate(shakeOffset(value), 0);
    painter.setPen(foreground());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, label());
}
