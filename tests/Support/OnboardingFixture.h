#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "App/Onboarding/OnboardingModel.h"
#include "Store/Settings.h"
#include "Support/FakeAccessibility.h"
#include "Support/FakeLoginItem.h"

// Settings in a folder of their own, a login item kept in memory and a trust the test sets.
class OnboardingFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<OnboardingModel> makeModel(const QStringList& arguments = {QStringLiteral("tavrix")});
    // A model that starts on `step`.
    std::unique_ptr<OnboardingModel> makeModel(OnboardingStep step);
    bool completedFlag() const;

    QTemporaryDir root;
    QString previousRoot;
    std::unique_ptr<Settings> settings;
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeAccessibility> accessibility = std::make_shared<FakeAccessibility>();
};
