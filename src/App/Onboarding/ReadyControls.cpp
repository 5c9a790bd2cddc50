/*
 * Shows the last screen's two setup rows, automatic paste and opening at login, and keeps them in
 * step with the model. The paste row is derived from the current access state: pasteTexts() picks
 * the words and showTrust() applies them and decides on the button, both at construction and on
 * each change of the grant. For the login row a click goes to the model, and the switch then shows
 * what the model reports. Rows are placed by hand, so a change of text ends in relayout().
 */
#include "App/Onboarding/ReadyControls.h"

#include "App/Onboarding/OnboardingButton.h"
#include "App/Onboarding/OnboardingModel.h"
#include "App/Onboarding/SetupRow.h"
#include "App/Onboarding/ToggleSwitch.h"

#include <QSignalBlocker>

// Turns an access state into title, detail and a flag telling whether choosing an item pastes by
// itself. The flag is true for granted, waylandKeyboard and portalGranted alone; showTrust() uses
// it both for the row's done mark and for leaving out the button.
ReadyControls::PasteTexts ReadyControls::pasteTexts(Accessibility::Access access, const QString& compositor)
{
    const QString pastes = tr("Tavrix pastes for you");
    const QString copies = tr("Tavrix copies, you paste");
    using Access = Accessibility::Access;
    // There is no default case, so a compiler that checks switches over enums can point out a
    // state added later without texts.
    switch (access) {
    case Access::granted:
        return {pastes, tr("Nothing to allow on this desktop: choosing an item pastes it into the app you came "
                           "from, typing Ctrl+V there (Ctrl+Shift+V in a terminal, nothing in xterm), then puts back what "
                           "you had copied."), true};
    case Access::waylandKeyboard:
        return {pastes, tr("This desktop lets Tavrix type, with nothing to allow: choosing an item pastes it into "
                           "the app you came from, typing Ctrl+V there (Ctrl+Shift+V in a terminal, nothing in xterm), "
                           "then puts back what you had copied."), true};
    case Access::portalGranted:
        return {pastes, tr("You let Tavrix type on this desktop: choosing an item pastes it into the app you came "
                           "from, typing Ctrl+V there (Ctrl+Shift+V in a terminal, nothing in xterm), then puts back what "
                           "you had copied."), true};
    // The question is still open here, so the title is an invitation instead of one of the two
    // shared statements.
    case Access::portal:
        return {tr("Let Tavrix paste for you"), tr("The desktop asks you once whether Tavrix may type. Until you "
                                                   "allow it, choosing an item copies it and you press Ctrl+V (Ctrl+Shift+V in a terminal)."), false};
    case Access::portalRefused:
        return {copies, tr("You didn't let Tavrix type, so choosing an item copies it and you press Ctrl+V (Ctrl+Shift+V in a terminal). "
                           "Allow it here to be asked again."), false};
    case Access::portalFailed:
        return {copies, tr("The desktop couldn't start typing for Tavrix, so choosing an item copies it and you "
                           "press Ctrl+V (Ctrl+Shift+V in a terminal). Allow it here to try again."), false};
    case Access::wayland:
        // Compared exactly, case included. Any other compositor name gets the general Wayland text
        // below.
        if (compositor == QLatin1String("kwin_wayland"))
            return {copies, tr("KWin lets Tavrix type only when it is started from its installed app entry. Until "
                               "then, choosing an item copies it and you press Ctrl+V (Ctrl+Shift+V in a terminal)."), false};
        return {copies, tr("This desktop lets no app type into other apps' windows, so choosing an item copies it "
                           "and you press Ctrl+V (Ctrl+Shift+V in a terminal)."), false};
    case Access::waylandConnecting:
        return {copies, tr("Tavrix isn't connected to this Wayland desktop yet, so for now choosing an item copies "
                           "it and you press Ctrl+V (Ctrl+Shift+V in a terminal). It keeps trying."), false};
    case Access::noXTest:
        return {copies, tr("This display can't type for apps (its X server has no XTEST), so choosing an item "
                           "copies it and you press Ctrl+V (Ctrl+Shift+V in a terminal)."), false};
    case Access::otherDisplay:
        return {copies, tr("There is no desktop here to type into, so choosing an item copies it and you press "
                           "Ctrl+V."), false};
    }
    // Reached only by a value outside the cases above. It promises no pasting and leaves the
    // detail empty.
    return {copies, QString(), false};
}

QString ReadyControls::loginDetail(bool needsApproval)
{
    return needsApproval ? tr("Approve it in your system settings, under the applications started at login.")
                         : tr("A clipboard you have to remember to launch is one you stop using.");
}

ReadyControls::ReadyControls(OnboardingModel& model, const Appearance& appearance, std::function<void()> explainPaste,
                             QWidget* parent)
    : QWidget(parent), model_(model), appearance_(appearance), explainPaste_(std::move(explainPaste))
{
    // Gives the row its first texts. showTrust() works them out again below, where the button is
    // added.
    const PasteTexts paste = pasteTexts(model.accessibility()->access(), model.compositor());
    pasteRow_ = new SetupRow(QStringLiteral("doc.on.clipboard"), paste.title, paste.detail, paste.pastes, appearance, this);
    loginRow_ = new SetupRow(QStringLiteral("power"), tr("Open Tavrix at login"),
                             loginDetail(model.loginItemNeedsApproval()), false, appearance, this);
    loginSwitch_ = new ToggleSwitch(appearance);
    loginSwitch_->setAccessibleName(tr("Open Tavrix at login"));
    {
        const QSignalBlocker blocker(loginSwitch_);
        loginSwitch_->setChecked(model.launchAtLogin());
    }
    loginRow_->setAccessory(loginSwitch_);
    // Needs both rows to exist, because it ends in relayout(), which asks each for its size.
    showTrust();

    // Only the user's click writes; the model's answer then sets what the switch shows.
    connect(loginSwitch_, &ToggleSwitch::clicked, this, [this](bool on) { model_.setLaunchAtLogin(on); });
    connect(&model, &OnboardingModel::launchAtLoginChanged, this, [this] {
        // A change the model turned back leaves the switch where the model put it.
        const QSignalBlocker blocker(loginSwitch_);
        // Reads the model, not the value that was clicked: if the user turns the switch on and the
        // model settles on off, it goes back to off.
        loginSwitch_->setChecked(model_.launchAtLogin());
    });
    connect(&model, &OnboardingModel::loginItemNeedsApprovalChanged, this, [this](bool needsApproval) {
        loginRow_->setDetail(loginDetail(needsApproval));
        // The new detail can have another height without this widget being resized, so no resize
        // event would move the rows.
        relayout();
    });
    connect(&model, &OnboardingModel::accessibilityGrantedChanged, this, &ReadyControls::showTrust);
}

OnboardingButton* ReadyControls::allowButton() const
{
    // Null when the row has no accessory or one of another type. showTrust() relies on this to see
    // whether the button is already there, so no second pointer to it has to be kept up to date.
    return qobject_cast<OnboardingButton*>(pasteRow_->accessory());
}

void ReadyControls::showTrust()
{
    // Asks for the state afresh instead of using the signal's argument, because a yes or no can't
    // tell a refused portal from a failed one, and their texts differ.
    const PasteTexts paste = pasteTexts(model_.accessibility()->access(), model_.compositor());
    pasteRow_->setTitle(paste.title);
    pasteRow_->setDetail(paste.detail);
    pasteRow_->setDone(paste.pastes);
    // Where the desktop asks the user itself, the button shows its dialog; elsewhere nothing can be allowed
    // from here, and the button tells where automatic paste works.
    const QString label = Accessibility::canAsk(model_.accessibility()->access()) ? tr("Allow…") : tr("Details…");
    if (paste.pastes) {
        // Once pasting works there is nothing left to allow, so the button goes. A later loss of
        // the grant makes a new one below.
        pasteRow_->setAccessory(nullptr);
    } else if (allowButton()) {
        // The existing button is kept and only relabelled, so its click connection stays and isn't
        // made twice.
        allowButton()->setText(label);
    } else {
        auto* allow = new OnboardingButton(label, OnboardingButton::Style::small, appearance_);
        // The callback may be empty, and calling an empty std::function throws.
        connect(allow, &OnboardingButton::clicked, this, [this] {
            if (explainPaste_)
                explainPaste_();
        });
        pasteRow_->setAccessory(allow);
    }
    relayout();
}

QSize ReadyControls::sizeHint() const
{
    const QSize paste = pasteRow_->sizeHint();
    const QSize login = loginRow_->sizeHint();
    // As wide as the wider row. The height is the same sum that relayout() uses for its positions,
    // so a change to one belongs in the other too.
    return QSize(std::max(paste.width(), login.width()),
                 int(topPadding + paste.height() + rowSpacing + login.height()));
}

void ReadyControls::resizeEvent(QResizeEvent*)
{
    relayout();
}

void ReadyControls::relayout()
{
    const QSize paste = pasteRow_->sizeHint();
    const QSize login = loginRow_->sizeHint();
    // Each row keeps its preferred size and is centred on its own: a row of 440 in a width of 500
    // starts at 30. If the widget is narrower than the row, x turns negative and both sides
    // overhang equally.
    pasteRow_->setGeometry((width() - paste.width()) / 2, int(topPadding), paste.width(), paste.height());
    loginRow_->setGeometry((width() - login.width()) / 2, int(topPadding + paste.height() + rowSpacing),
                           login.width(), login.height());
    // Tells a surrounding layout that the size hint may have changed, which new text in a row can
    // cause.
    updateGeometry();
}
