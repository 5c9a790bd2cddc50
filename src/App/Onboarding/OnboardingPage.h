#pragma once

#include <optional>

#include "App/Onboarding/OnboardingStep.h"
#include "App/Onboarding/TrayPlace.h"
#include "Model/Shortcut.h"
#include "Platform/Appearance.h"
#include "Platform/HotKeys.h"

#include <QWidget>
#include <functional>
#include <optional>

class OnboardingButton;
class OnboardingModel;
class OnboardingText;
class Staggered;

// One onboarding screen: its picture, title, body and controls, which enter one after another. Built
// afresh for every visit, so its entrances play again.
class OnboardingPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr double heroTop = 34;
    static constexpr double heroHeight = 250;
    static constexpr double wordsInset = 36;
    static constexpr double wordsTopPadding = 4;
    static constexpr double wordsSpacing = 9;
    static constexpr double bodyMaxWidth = 400;
    static constexpr double minimumSpacer = 8;

    struct Texts {
        QString title;
        QString body;
    };
    static Texts texts(OnboardingStep step);
    // The last screen's words: where Tavrix lives, and without a tray how to get back in: from the app
    // menu, or, for a program the app menu does not list, by running it at its path.
    static QString readyBody(TrayPlace place, const std::optional<QString>& uninstalledProgram = std::nullopt);
    // This program's path when no desktop entry lists it (run from where it was built); none when one does.
    static std::optional<QString> uninstalledProgram();
    // The summon screen's words where the desktop's own settings must bind the shortcut: what to run, and
    // the configuration line for `compositor` where it is known.
    static QString desktopShortcutBody(const Shortcut& shortcut, const QString& compositor);
    // The summon screen's words where the desktop was asked for the shortcut and gave it no keys (or took
    // them away); none elsewhere.
    static std::optional<QString> unboundBody(const HotKeyBinding& binding);

    OnboardingPage(OnboardingStep step, OnboardingModel& model, const Appearance& appearance,
                   std::function<void()> explainPaste, QWidget* parent = nullptr);

    OnboardingStep step() const { return step_; }
    QWidget* hero() const { return hero_; }
    OnboardingText* title() const { return title_; }
    OnboardingText* body() const { return body_; }
    QWidget* controls() const { return controls_; }
    // The summon screen's offer to record another shortcut, where another program holds this one.
    OnboardingButton* recordButton() const { return recordButton_; }
    // Every part settled, no entrance left to play.
    void finishEntrances();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHero(OnboardingModel& model);
    QWidget* makeControls(OnboardingModel& model, std::function<void()> explainPaste);
    void relayout();

    OnboardingStep step_;
    Appearance appearance_;
    QWidget* hero_ = nullptr;
    OnboardingText* title_ = nullptr;
    OnboardingText* body_ = nullptr;
    QWidget* controls_ = nullptr;
    OnboardingButton* recordButton_ = nullptr;
    QList<Staggered*> entrances_;
};
