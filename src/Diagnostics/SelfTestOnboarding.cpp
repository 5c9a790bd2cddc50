// The first-run onboarding's rules: its screens, their texts and buttons, how the model moves between
// them, notices the panel shortcut and remembers completion.
#include "Diagnostics/SelfTest.h"

#include <QFile>
#include <QStringList>
#include <QUuid>
#include <memory>

#include "App/Onboarding/LoginItemControl.h"
#include "App/Onboarding/OnboardingModel.h"
#include "App/Onboarding/OnboardingPage.h"
#include "App/Onboarding/OnboardingView.h"
#include "App/PlatformServices.h"
#include "Platform/UserDefaults.h"
#include "Store/Settings.h"
#include "Util/NotificationHub.h"
#include "Util/MainQueue.h"
#include "Util/LaunchOptions.h"

namespace SelfTest {

// Works on the caller's own defaults, so the completion flag is read first, cleared for the run
// and written back at the end. A return added in between would leave the flag changed.
void onboardingChecks(Settings& settings)
{
    heading(QStringLiteral("Onboarding"));
    UserDefaults& defaults = settings.defaults();
    const QString key = QString::fromLatin1(Settings::hasCompletedOnboardingKey);
    const bool remembered = defaults.boolForKey(key);
    {
        // Settings as a fresh install has them: nothing stored yet, only what is registered.
        const auto fresh = std::make_shared<UserDefaults>(QStringLiteral("selftest.fresh.") + QUuid::createUuid().toString(QUuid::Id128));
        const bool welcomed = Settings(fresh).hasCompletedOnboarding();
        // The randomly named store is needed for a single read, so its file goes before the check
        // reports.
        QFile::remove(fresh->path());
        expect(!welcomed, QStringLiteral("a fresh install has not been welcomed"));
    }
    defaults.setBool(key, false);
    // The flag was written straight to the defaults, past Settings, so Settings has to be told.
    settings.notifyChanged();

    const auto& steps = OnboardingSteps::all();
    expect(steps.size() >= 4, QStringLiteral("there are at least four screens"));
    expect(!OnboardingSteps::previous(steps.front()), QStringLiteral("the first screen has nothing before it"));
    expect(!OnboardingSteps::next(steps.back()), QStringLiteral("the last screen has nothing after it"));
    // One flag gathers the result for the whole list, so one screen without a title or body fails
    // the check.
    bool described = true;
    for (const OnboardingStep step : steps) {
        const OnboardingPage::Texts texts = OnboardingPage::texts(step);
        described = described && !texts.title.isEmpty() && !texts.body.isEmpty();
    }
    expect(described, QStringLiteral("every screen says what it is and why"));
    expect(OnboardingView::primaryTitle(steps.back()) != OnboardingView::primaryTitle(steps.front()),
        QStringLiteral("the last button is not another Next"));

    {
        OnboardingModel model(settings, LoginItemControl::system(), PlatformServices::accessibility(), LaunchOptions());
        expect(!model.shortcutWasPressed(), QStringLiteral("the shortcut is not claimed to work before it is pressed"));
        NotificationHub::shared().postPanelSummoned();
        // Runs the main loop briefly so that the posted notice can reach the model before it is
        // asked again.
        MainQueue::runFor(0.05);
        expect(model.shortcutWasPressed(), QStringLiteral("pressing the shortcut is noticed"));
        expect(model.goingForward(), QStringLiteral("the first move is a forward one"));
        // One call more than is needed: with four screens, three moves reach the last and the
        // fourth must leave the model there.
        for (size_t i = 0; i < steps.size(); ++i)
            model.advance();
        expect(model.step() == steps.back(), QStringLiteral("advancing stops at the last screen"));
        model.back();
        expect(!model.goingForward(), QStringLiteral("going back is marked as backwards, so the page slides that way"));
        // Overshoots the start as well: with four screens the model is on the third here, so two
        // of the four calls find nothing before them.
        for (size_t i = 0; i < steps.size(); ++i)
            model.back();
        expect(model.step() == steps.front(), QStringLiteral("going back returns to the first"));
        model.advance();
        expect(model.goingForward(), QStringLiteral("and forwards again after that"));
        model.markComplete();
    }
    // Read from the defaults after the model is gone, so the answer cannot come from the model's
    // own state.
    expect(defaults.boolForKey(key), QStringLiteral("finishing is remembered"));
    defaults.setBool(key, remembered);
    settings.notifyChanged();
}

} // namespace SelfTest
