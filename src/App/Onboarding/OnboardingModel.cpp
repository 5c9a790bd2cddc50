/*
 * Keeps the state the onboarding screens follow and changes it through setters that emit only on a
 * real change. Moves between screens go through OnboardingSteps, the login switch through
 * LoginItemControl, and the ability to paste is polled by a timer. Each setter stores its value
 * before it emits, so a slot that reads the model back sees the new one.
 */
#include "App/Onboarding/OnboardingModel.h"

#include "App/Onboarding/LoginItemControl.h"
#include "Store/Settings.h"
#include "Platform/Accessibility.h"
#include "Util/LaunchOptions.h"
#include "Util/NotificationHub.h"

#include <QTimer>

const Spring& OnboardingModel::summonSpring()
{
    static const Spring spring{0.35, 1.0};
    return spring;
}

OnboardingModel::OnboardingModel(Settings& settings, std::shared_ptr<LoginItemControl> loginItem,
                                 std::shared_ptr<Accessibility> accessibility, const LaunchOptions& options)
    : settings_(settings), loginItem_(std::move(loginItem)), accessibility_(std::move(accessibility))
{
    // The starting values go straight into the fields, without signals. Keeping the full access
    // value gives the first poll something to compare with.
    access_ = accessibility_->access();
    accessibilityGranted_ = Accessibility::canType(access_);
    launchAtLogin_ = loginItem_->status().isOn();
    if (const auto chosen = OnboardingSteps::fromOptions(options))
        step_ = *chosen;

    // Connected to this object, so it ends with the model.
    shortcutObserver_ = connect(&NotificationHub::shared(), &NotificationHub::panelSummoned, this, [this] {
        // Only the first summon counts: the flag is never reset, so the signal comes at most once
        // per model.
        if (shortcutWasPressed_)
            return;
        shortcutWasPressed_ = true;
        Q_EMIT shortcutWasPressedChanged(true);
    });

    permissionPoll_ = new QTimer(this);
    permissionPoll_->setInterval(pollIntervalMs);
    connect(permissionPoll_, &QTimer::timeout, this, &OnboardingModel::pollTrust);
    permissionPoll_->start();
}

OnboardingModel::~OnboardingModel()
{
    disconnect(shortcutObserver_);
}

void OnboardingModel::advance()
{
    const auto next = OnboardingSteps::next(step_);
    if (!next) {
        // On the last screen the step stays as it is, and an unset onFinish makes this do nothing.
        if (onFinish)
            onFinish();
        return;
    }
    // The direction first: the screens read it when the step changes.
    setGoingForward(true);
    setStep(*next);
}

void OnboardingModel::back()
{
    const auto previous = OnboardingSteps::previous(step_);
    if (!previous)
        return;
    setGoingForward(false);
    setStep(*previous);
}

void OnboardingModel::markComplete()
{
    // The null pointer is what makes a second call skip this part, and what isPolling() reads.
    if (permissionPoll_) {
        permissionPoll_->stop();
        delete permissionPoll_;
        permissionPoll_ = nullptr;
    }
    settings_.defaults().setBool(QString::fromLatin1(Settings::hasCompletedOnboardingKey), true);
    settings_.notifyChanged();
}

void OnboardingModel::setLaunchAtLogin(bool enabled)
{
    if (enabled == launchAtLogin_)
        return;
    // The switch moves before the entry is written. If turning on fails and the entry reads back
    // as off, listeners therefore get true and then false.
    assignLaunchAtLogin(enabled);
    const LoginItem::State state = loginItem_->set(enabled);
    setLoginItemNeedsApproval(state.kind() == LoginItem::State::Kind::NeedsApproval);
    if (state.kind() != LoginItem::State::Kind::Unavailable)
        return;
    // A failed turn-on may have left half an entry behind: take it away again.
    if (enabled) {
        const LoginItem::State undone = loginItem_->set(false);
        setLoginItemNeedsApproval(undone.kind() == LoginItem::State::Kind::NeedsApproval);
    }
    // Whatever was asked, the switch shows what is set now (a failed turn-off leaves it on).
    assignLaunchAtLogin(loginItem_->status().isOn());
}

void OnboardingModel::setStep(Step step)
{
    if (step == step_)
        return;
    step_ = step;
    Q_EMIT stepChanged(step);
}

void OnboardingModel::setGoingForward(bool forward)
{
    if (forward == goingForward_)
        return;
    goingForward_ = forward;
    Q_EMIT goingForwardChanged(forward);
}

void OnboardingModel::assignLaunchAtLogin(bool enabled)
{
    if (enabled == launchAtLogin_)
        return;
    launchAtLogin_ = enabled;
    Q_EMIT launchAtLoginChanged(enabled);
}

void OnboardingModel::setLoginItemNeedsApproval(bool needsApproval)
{
    if (needsApproval == loginItemNeedsApproval_)
        return;
    loginItemNeedsApproval_ = needsApproval;
    Q_EMIT loginItemNeedsApprovalChanged(needsApproval);
}

void OnboardingModel::pollTrust()
{
    const Accessibility::Access access = accessibility_->access();
    // Compares the full access value, not just whether typing works, so the signal can repeat the
    // same bool when only the reason changed.
    if (access == access_)
        return;
    access_ = access;
    const bool trusted = Accessibility::canType(access);
    accessibilityGranted_ = trusted;
    Q_EMIT accessibilityGrantedChanged(trusted);
}

void OnboardingModel::setTrayPlace(TrayPlace place)
{
    // Unlike setDesktop, which stores without a signal, this announces the change, so a screen
    // already built can follow it.
    if (place == desktop_.trayPlace)
        return;
    desktop_.trayPlace = place;
    Q_EMIT trayPlaceChanged(place);
}
