#include "App/Onboarding/ReadyControls.h"

#include "App/Onboarding/OnboardingButton.h"
#include "App/Onboarding/OnboardingModel.h"
#include "App/Onboarding/SetupRow.h"
#include "App/Onboarding/ToggleSwitch.h"

#include <QSignalBlocker>

QString ReadyControls::pasteDetail(bool granted)
{
    return granted ? tr("Allowed. Tavrix can paste into the app you came from.")
                   : tr("Optional — without it, Tavrix copies and you press Ctrl+V.");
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
    pasteRow_ = new SetupRow(QStringLiteral("command"), tr("Let Tavrix paste for you"),
                             pasteDetail(model.accessibilityGranted()), model.accessibilityGranted(), appearance, this);
    loginRow_ = new SetupRow(QStringLiteral("power"), tr("Open Tavrix at login"),
                             loginDetail(model.loginItemNeedsApproval()), false, appearance, this);
    loginSwitch_ = new ToggleSwitch(appearance);
    loginSwitch_->setAccessibleName(tr("Open Tavrix at login"));
    {
        const QSignalBlocker blocker(loginSwitch_);
        loginSwitch_->setChecked(model.launchAtLogin());
    }
    loginRow_->setAccessory(loginSwitch_);
    showTrust(model.accessibilityGranted());

    // Only the user's click writes; the model's answer then sets what the switch shows.
    connect(loginSwitch_, &ToggleSwitch::clicked, this, [this](bool on) { model_.setLaunchAtLogin(on); });
    connect(&model, &OnboardingModel::launchAtLoginChanged, this, [this] {
        // A change the model turned back leaves the switch where the model put it.
        const QSignalBlocker blocker(loginSwitch_);
        loginSwitch_->setChecked(model_.launchAtLogin());
    });
    connect(&model, &OnboardingModel::loginItemNeedsApprovalChanged, this, [this](bool needsApproval) {
        loginRow_->setDetail(loginDetail(needsApproval));
        relayout();
    });
    connect(&model, &OnboardingModel::accessibilityGrantedChanged, this, &ReadyControls::showTrust);
}

OnboardingButton* ReadyControls::allowButton() const
{
    return qobject_cast<OnboardingButton*>(pasteRow_->accessory());
}

void ReadyControls::showTrust(bool granted)
{
    pasteRow_->setDetail(pasteDetail(granted));
    pasteRow_->setDone(granted);
    if (granted) {
        pasteRow_->setAccessory(nullptr);
    } else if (!allowButton()) {
        auto* allow = new OnboardingButton(tr("Allow…"), OnboardingButton::Style::small, appearance_);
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
    pasteRow_->setGeometry((width() - paste.width()) / 2, int(topPadding), paste.width(), paste.height());
    loginRow_->setGeometry((width() - login.width()) / 2, int(topPadding + paste.height() + rowSpacing),
                           login.width(), login.height());
    updateGeometry();
}
