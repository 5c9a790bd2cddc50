/*
 * Treats the steps as a row of consecutive numbers starting at 0. Moving forward or back and
 * reading the launch option all end in fromRawValue, whose range check turns anything outside the
 * row into nullopt.
 */
#include "App/Onboarding/OnboardingStep.h"

#include <QRegularExpression>

#include "Util/LaunchOptions.h"

namespace OnboardingSteps {

const std::array<OnboardingStep, 5>& all()
{
    // The order must match the enum's values, because fromRawValue uses the value as an index.
    static const std::array<OnboardingStep, 5> steps{OnboardingStep::welcome, OnboardingStep::summon,
                                                     OnboardingStep::preview, OnboardingStep::privacy,
                                                     OnboardingStep::ready};
    return steps;
}

std::optional<OnboardingStep> fromRawValue(int value)
{
    if (value < 0 || value >= int(all().size()))
        return std::nullopt;
    return all()[value];
}

std::optional<OnboardingStep> next(OnboardingStep step)
{
    // After ready the value is 5, which is out of range, so the last step has no next.
    return fromRawValue(int(step) + 1);
}

std::optional<OnboardingStep> previous(OnboardingStep step)
{
    return fromRawValue(int(step) - 1);
}

std::optional<OnboardingStep> fromOptions(const LaunchOptions& options)
{
    const std::optional<std::string> argument = options.onboardingStep();
    if (!argument)
        return std::nullopt;
    // QString::toInt would accept surrounding white space; only a sign and digits are a number here.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = QString::fromStdString(*argument);
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // The pattern does not limit length: a number too large for int passes it and is rejected
    // here.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return fromRawValue(value);
}

} // namespace OnboardingSteps
