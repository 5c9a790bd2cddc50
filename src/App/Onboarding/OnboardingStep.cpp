#include "App/Onboarding/OnboardingStep.h"

#include <QRegularExpression>

namespace OnboardingSteps {

const std::array<OnboardingStep, 5>& all()
{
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
    return fromRawValue(int(step) + 1);
}

std::optional<OnboardingStep> previous(OnboardingStep step)
{
    return fromRawValue(int(step) - 1);
}

std::optional<OnboardingStep> fromArguments(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--onboarding-step"));
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    // QString::toInt would accept surrounding white space; only a sign and digits are a number here.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString& text = arguments[at + 1];
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return fromRawValue(value);
}

} // namespace OnboardingSteps
