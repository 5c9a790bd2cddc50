/*
 * Points the process-wide configuration root at a temporary folder for each test and builds
 * onboarding models over settings and fakes kept there.
 */
#include "Support/OnboardingFixture.h"

#include "Util/LaunchOptions.h"

void OnboardingFixture::SetUp()
{
    ASSERT_TRUE(root.isValid());
    // Kept before the root is changed, since TearDown must put it back for tests that run later in
    // the same process.
    previousRoot = UserDefaults::configRoot();
    UserDefaults::setConfigRoot(root.path());
    settings = std::make_unique<Settings>(std::make_shared<UserDefaults>());
}

void OnboardingFixture::TearDown()
{
    UserDefaults::setConfigRoot(previousRoot);
}

std::unique_ptr<OnboardingModel> OnboardingFixture::makeModel(const QStringList& arguments)
{
    std::vector<std::string> launch;
    for (const QString& argument : arguments)
        launch.push_back(argument.toStdString());
    return std::make_unique<OnboardingModel>(*settings, loginItem, accessibility, LaunchOptions(std::move(launch)));
}

std::unique_ptr<OnboardingModel> OnboardingFixture::makeModel(OnboardingStep step)
{
    // The step travels as a launch argument, the enum's number in decimal, so a step of value 2
    // becomes "--onboarding-step" "2".
    return makeModel({QStringLiteral("tavrix"), QStringLiteral("--onboarding-step"), QString::number(int(step))});
}

bool OnboardingFixture::completedFlag() const
{
    // Asks a UserDefaults of its own, not the `settings` object the models share.
    return UserDefaults().boolForKey(QString::fromLatin1(Settings::hasCompletedOnboardingKey));
}
