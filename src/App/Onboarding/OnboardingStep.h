#pragma once

#include <QStringList>
#include <array>
#include <optional>

class LaunchOptions;

// The onboarding's five screens, in the order they are shown.
enum class OnboardingStep : int { welcome = 0, summon = 1, preview = 2, privacy = 3, ready = 4 };

namespace OnboardingSteps {

const std::array<OnboardingStep, 5>& all();
std::optional<OnboardingStep> next(OnboardingStep step);
std::optional<OnboardingStep> previous(OnboardingStep step);
std::optional<OnboardingStep> fromRawValue(int value);

// The screen chosen by "--onboarding-step N" among the launch's switches: the argument after the first
// "--onboarding-step", read as an optional sign and decimal digits only, when it names a screen.
std::optional<OnboardingStep> fromOptions(const LaunchOptions& options);

} // namespace OnboardingSteps
