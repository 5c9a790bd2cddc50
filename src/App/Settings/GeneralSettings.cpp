/*
 * Builds the General pane's rows for the summon shortcut, opening at login, pasting permission and
 * missed copies, and keeps them in step with the system. State is cached in members, and the show
 * methods copy it into the widgets. User actions go out through the delegate, the settings or
 * `LoginItem`, and the outcome is read back before the row is redrawn. `refresh()` reads the
 * login, permission and missed-copies state again, while the shortcut row follows the recorder's
 * and delegate's own signals.
 */
#include "App/Settings/GeneralSettings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "Store/Settings.h"
#include "App/Settings/SettingRow.h"
#include "App/Settings/SettingsGlyph.h"
#include "App/Settings/SettingsLabel.h"
#include "App/Settings/SettingsSection.h"
#include "App/Settings/SettingsStyle.h"
#include "App/Settings/StyledFocusRing.h"
#include "App/Settings/ShortcutRecorder.h"
#include "App/Onboarding/ToggleSwitch.h"
#include "Platform/Accessibility.h"
#include "Platform/SessionWording.h"
#include "Platform/SummonHelp.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"

namespace {

// Only an unavailable login item replaces the explanation with its own message; every other kind
// gets the same sentence.
QString loginDescription(const LoginItem::State& state)
{
    if (state.kind() == LoginItem::State::Kind::Unavailable)
        return state.message();
    return GeneralSettings::tr(
        "Tavrix runs in the background, so it needs to start with your session to be there when you need it.");
}

} // namespace

QString GeneralSettings::shortcutDescription(const Shortcut& shortcut, bool registered, const HotKeyBinding& binding,
    const QString& compositor)
{
    return SessionWording::shortcut({shortcut.keyCode, shortcut.modifierKeys(), shortcut == Shortcut::defaultShortcut(),
                                     registered, binding, compositor});
}

// The compositor named by the environment wins; the Wayland session is asked only when that name
// is empty.
QString GeneralSettings::shortcutDescription() const
{
    QString compositor = SummonHelp::compositorFromEnvironment();
    if (compositor.isEmpty())
        compositor = WaylandSession::compositorName();
    return shortcutDescription(shortcut_, shortcutRegistered_, binding_, compositor);
}

// Whether the row is tinted orange. On the desktop route `registered` is ignored and the state
// decides: `asking` and `idle` are still quiet, as is `bound`. On the key-grab route only
// `registered` counts, and with no route at all the answer is always true.
bool GeneralSettings::shortcutNeedsAttention(bool registered, const HotKeyBinding& binding)
{
    switch (binding.route) {
    case HotKeyBinding::Route::none: return true;
    case HotKeyBinding::Route::desktop:
        return binding.state != HotKeyBinding::State::bound && binding.state != HotKeyBinding::State::asking
            && binding.state != HotKeyBinding::State::idle;
    case HotKeyBinding::Route::keyGrab: break;
    }
    return !registered;
}

// Without a delegate the shortcut counts as registered, so the pane opens with no conflict shown.
// `accessibilityGranted_` must be declared after `accessibility_`: members initialise in
// declaration order, and the parameter has already been moved from.
GeneralSettings::GeneralSettings(Settings& settings, SettingsDelegate* delegate,
                                 std::shared_ptr<Accessibility> accessibility, QWidget* parent)
    : SettingsForm(parent)
    , settings_(settings)
    , delegate_(delegate)
    , accessibility_(std::move(accessibility))
    , shortcut_(settings.panelShortcut())
    // The real outcome of the last registration, so a shortcut taken at launch shows as taken.
    , shortcutRegistered_(delegate ? delegate->shortcutIsRegistered() : true)
    , binding_(delegate ? delegate->shortcutBinding() : HotKeyBinding{})
    , loginState_(LoginItem::status())
    , accessibilityGranted_(accessibility_ && accessibility_->isTrusted())
{
    recorder_ = new ShortcutRecorder(shortcut_);
    shortcutRow_ = addSection(tr("Shortcut"))->add(new SettingRow(tr("Open Tavrix"), {}, {}, recorder_));
    // Suspended for the length of a recording. `applyShortcut()` ends the suspension, called from
    // `shortcutChanged()` when the combination changed and from the `recordingEnded` handler when
    // it did not.
    connect(recorder_, &ShortcutRecorder::recordingStarted, this, [this] {
        if (delegate_)
            delegate_->suspendShortcut();
    });
    connect(recorder_, &ShortcutRecorder::shortcutChanged, this, &GeneralSettings::shortcutChanged);
    if (delegate_)
        connect(delegate_, &SettingsDelegate::accessibilityChanged, this, &GeneralSettings::refresh);
    if (delegate_)
        connect(delegate_, &SettingsDelegate::shortcutBindingChanged, this, [this] {
            // The binding can change without any action in this pane, so the cached copy is
            // replaced before the row is drawn.
            binding_ = delegate_->shortcutBinding();
            showShortcut();
        });
    connect(recorder_, &ShortcutRecorder::recordingEnded, this, [this](bool changed) {
        // A recording that changed nothing gives the grab back; a change was grabbed already.
        if (!changed && delegate_) {
            shortcutRegistered_ = delegate_->applyShortcut();
            showShortcut();
        }
    });

    loginToggle_ = makeSwitch();
    loginToggle_->setAccessibleName(tr("Open at login"));
    loginRow_ = addSection(tr("Startup"))->add(new SettingRow(tr("Open at login"), {}, {}, loginToggle_));
    connect(loginToggle_, &ToggleSwitch::clicked, this, &GeneralSettings::loginToggled);

    auto* control = new QWidget;
    auto* controlLayout = new QHBoxLayout(control);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    // The label and the button share one control; `showPaste()` shows exactly one of them.
    allowedLabel_ = new QWidget(control);
    auto* allowedLayout = new QHBoxLayout(allowedLabel_);
    allowedLayout->setContentsMargins(0, 0, 0, 0);
    allowedLayout->setSpacing(4);
    allowedLayout->addWidget(new SettingsGlyph(QStringLiteral("checkmark.circle.fill"), 12,
                                               SettingsStyle::SystemColor::green, allowedLabel_));
    auto* allowed = new SettingsLabel(tr("Allowed"), 12, Fonts::Weight::Regular, SettingsLabel::Tone::primary, allowedLabel_);
    allowed->setColor(SettingsStyle::system(SettingsStyle::SystemColor::green, palette()));
    allowedLayout->addWidget(allowed);
    allowButton_ = new QPushButton(tr("Allow…"), control);
    allowButton_->setAutoDefault(false);
    StyledFocusRing::follow(*allowButton_);
    controlLayout->addWidget(allowedLabel_);
    controlLayout->addWidget(allowButton_);
    SettingsSection* permissions = addSection(tr("Permissions"));
    pasteRow_ = permissions->add(new SettingRow(tr("Paste automatically"), {}, {}, control));
    captureRow_ = permissions->add(new SettingRow(tr("Copies in other windows"), {}, {}, new QWidget));
    // Stays hidden until `setMissedCopies()` supplies a text.
    captureRow_->setVisible(false);
    connect(allowButton_, &QPushButton::clicked, this, [this] {
        // Asks for the live state, not the cached `accessibilityGranted_`, since permission may
        // have been granted after the last refresh.
        if (delegate_ && !(accessibility_ && accessibility_->isTrusted()))
            delegate_->requestAccessibility();
    });

    showShortcut();
    showLogin();
    showPaste();
    // Told on the keeper's thread; shown here.
    connectionHandler_ = WaylandConnectionKeeper::shared().addHandler([self = QPointer<GeneralSettings>(this)] {
        // Queued on the application object, not on the pane, which may be destroyed before the
        // call runs. The `QPointer` is tested only inside the queued call, on the thread that owns
        // the widgets.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->refresh();
        }, Qt::QueuedConnection);
    });
}

// Ends further notices to this pane; a call already queued is caught by its `QPointer` test.
GeneralSettings::~GeneralSettings()
{
    WaylandConnectionKeeper::shared().removeHandler(connectionHandler_);
}

void GeneralSettings::setMissedCopies(const std::optional<QString>& text)
{
    setMissedCopies([text] { return text; });
}

// The function is kept and called again at each refresh, so whatever it captures must outlive its
// use here. An empty function, or one that answers none, hides the row.
void GeneralSettings::setMissedCopies(std::function<std::optional<QString>()> text)
{
    missedCopies_ = std::move(text);
    showMissedCopies();
}

void GeneralSettings::showMissedCopies()
{
    const std::optional<QString> text = missedCopies_ ? missedCopies_() : std::nullopt;
    captureRow_->setVisible(text.has_value());
    if (text)
        captureRow_->setDescription(*text);
}

// The combination is stored before `applyShortcut()`, which takes no argument, and the binding is
// read after it so that the row describes the new outcome.
void GeneralSettings::shortcutChanged(const Shortcut& shortcut)
{
    shortcut_ = shortcut;
    settings_.setPanelShortcut(shortcut);
    shortcutRegistered_ = delegate_ ? delegate_->applyShortcut() : true;
    if (delegate_)
        binding_ = delegate_->shortcutBinding();
    showShortcut();
}

// Keeps the result of the attempt, whose message `showLogin()` may display until the next refresh.
void GeneralSettings::loginToggled(bool on)
{
    loginState_ = LoginItem::set(on);
    showLogin();
}

void GeneralSettings::refresh()
{
    accessibilityGranted_ = accessibility_ && accessibility_->isTrusted();
    // A failure shown since the last change gives way to the entry's state as it now reads.
    loginState_ = LoginItem::status();
    showLogin();
    showPaste();
    showMissedCopies();
}

void GeneralSettings::showShortcut()
{
    // Keeps a programmatic `setShortcut()` from coming back through `shortcutChanged()`, which
    // would store and apply the combination again.
    const QSignalBlocker blocker(recorder_);
    recorder_->setShortcut(shortcut_);
    // Attention is wider than conflict: with route `none` the row turns orange, yet the recorder
    // shows no conflict.
    const bool attention = shortcutNeedsAttention(shortcutRegistered_, binding_);
    // Only a combination another program holds is the recorder's conflict; the platform's limits are not.
    recorder_->setConflict(binding_.route == HotKeyBinding::Route::keyGrab && !shortcutRegistered_);
    shortcutRow_->setDescription(shortcutDescription());
    shortcutRow_->setTint(attention ? std::optional(SettingsStyle::system(SettingsStyle::SystemColor::orange, palette()))
                                    : std::nullopt);
}

void GeneralSettings::showLogin()
{
    const QSignalBlocker blocker(loginToggle_);
    // The switch follows the entry's actual status, not `loginState_`, so a change that did not
    // take effect puts it back.
    loginToggle_->setChecked(LoginItem::status().isOn());
    loginToggle_->setEnabled(loginState_.kind() != LoginItem::State::Kind::Unavailable);
    loginRow_->setDescription(loginDescription(loginState_));
}

void GeneralSettings::showPaste()
{
    allowedLabel_->setVisible(accessibilityGranted_);
    allowButton_->setVisible(!accessibilityGranted_);
    // With no accessibility object the granted flag is false too, so the button shows beside the
    // wording for another display.
    if (!accessibility_) {
        pasteRow_->setDescription(SessionWording::paste(Accessibility::Access::otherDisplay));
        return;
    }
    pasteRow_->setDescription(
        SessionWording::paste(accessibility_->access(), accessibility_->failure(), accessibility_->asksAtEachStart()));
}
