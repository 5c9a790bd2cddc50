/*
 * Checks the order of the onboarding screens and how a launch argument picks one. Both tests run a
 * table of cases through OnboardingSteps and compare the optional step that comes back, where
 * nullopt means no such step. The second wraps each argument list in LaunchOptions first, so it
 * covers the path from raw command line to step.
 */
#include <gtest/gtest.h>

#include "App/Onboarding/OnboardingStep.h"
#include "Util/LaunchOptions.h"

using Step = OnboardingStep;

TEST(OnboardingStepTest, NextAndPreviousFollowTheRawValues)
{
    const struct {
        Step step;
        std::optional<Step> next;
        std::optional<Step> previous;
    } cases[] = {
        {Step::welcome, Step::summon, std::nullopt},
        {Step::summon, Step::preview, Step::welcome},
        {Step::preview, Step::privacy, Step::summon},
        {Step::privacy, Step::ready, Step::preview},
        {Step::ready, std::nullopt, Step::privacy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.step));
        EXPECT_EQ(OnboardingSteps::next(c.step), c.next);
        EXPECT_EQ(OnboardingSteps::previous(c.step), c.previous);
    }
    // A wrong size ends the test here, before the loop indexes up to 4.
    ASSERT_EQ(OnboardingSteps::all().size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(int(OnboardingSteps::all()[i]), i);
}

TEST(OnboardingStepTest, CommandLineChoosesAScreenOnlyWithASignedDecimalInRange)
{
    const QString flag = QStringLiteral("--onboarding-step");
    // The value must be an argument of its own, digits with an optional sign: "4" is ready, the
    // last raw value, so "5" is out of range, while "-0" still reads as 0, welcome.
    const struct {
        QStringList arguments;
        std::optional<Step> expected;
    } cases[] = {
        {{"tavrix", flag, "4"}, Step::ready},
        {{"tavrix", flag, "+2"}, Step::preview},
        {{"tavrix", flag, "0"}, Step::welcome},
        {{"tavrix", flag, "-0"}, Step::welcome},
        {{"tavrix", "--onboarding", flag, "3", flag, "1"}, Step::privacy}, // the first occurrence counts
        {{"tavrix", flag, "5"}, std::nullopt},
        {{"tavrix", flag, "-1"}, std::nullopt},
        {{"tavrix", flag, " 2"}, std::nullopt},
        {{"tavrix", flag, "2 "}, std::nullopt},
        {{"tavrix", flag, "two"}, std::nullopt},
        {{"tavrix", flag, "0x2"}, std::nullopt},
        {{"tavrix", flag, ""}, std::nullopt},
        {{"tavrix", flag, "99999999999999999999"}, std::nullopt},
        {{"tavrix", flag}, std::nullopt},
        {{"tavrix", "--onboarding-step=2"}, std::nullopt},
        {{"tavrix"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        std::vector<std::string> launch;
        for (const QString& argument : c.arguments)
            launch.push_back(argument.toStdString());
        // This moves from launch, which is why each case builds its own.
        EXPECT_EQ(OnboardingSteps::fromOptions(LaunchOptions(std::move(launch))), c.expected);
    }
}
