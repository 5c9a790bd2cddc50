#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "Util/LaunchOptions.h"
#include <iostream>

#include "Store/Settings.h"
#include "Diagnostics/SelfTest.h"
#include "Platform/UserDefaults.h"
#include "Store/ClipStore.h"
#include "Support/TemporaryFolderOverride.h"
#include "Support/TestApplications.h"

namespace {

class SelfTestRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_shared<UserDefaults>("selftest." + QUuid::createUuid().toString(QUuid::Id128));
        settings = std::make_unique<Settings>(defaults);
    }
    void TearDown() override { QFile::remove(defaults->path()); }

    int run(const std::vector<SelfTest::Group>& groups)
    {
        printed.clear();
        QTextStream out(&printed);
        const int status = SelfTest::runGroups(groups, *settings, out);
        out.flush();
        return status;
    }

    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<Settings> settings;
    QString printed;
};

TEST_F(SelfTestRun, CountsChecksAndAnswersTheExitStatus)
{
    QStringList roots;
    const SelfTest::Group passing = [&](SelfTest::Context& c) {
        roots << c.store->paths().root;
        SelfTest::heading("One");
        SelfTest::expect(c.store->count() == 0, "a fresh library");
        SelfTest::expect(true, "second");
    };
    EXPECT_EQ(run({passing}), 0);
    EXPECT_EQ(printed, "\nOne\n  ✓ a fresh library\n  ✓ second\n\n2/2 checks passed\n");

    const SelfTest::Group failing = [](SelfTest::Context&) { SelfTest::expect(false, "broken rule"); };
    EXPECT_EQ(run({passing, failing}), 1);
    EXPECT_TRUE(printed.endsWith("  ✗ broken rule\n\n2/3 checks passed\n")) << printed.toStdString();
    // Each run has a library of its own, and none is left behind. Only this test's own folders are
    // looked at: other test processes make and remove theirs in the same temporary folder meanwhile.
    ASSERT_EQ(roots.size(), 2);
    EXPECT_NE(roots[0], roots[1]);
    for (const QString& root : roots)
        EXPECT_FALSE(QFileInfo::exists(root)) << root.toStdString();
}

TEST_F(SelfTestRun, AnUnopenableLibraryIsOneFailedCheck)
{
    QTemporaryDir dir;
    const TemporaryFolderOverride override(TemporaryFolderOverride::tooDeepForAScratchName(dir));
    bool ran = false;
    const int status = run({[&](SelfTest::Context&) { ran = true; }});
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(printed.startsWith("✗ could not open store: ")) << printed.toStdString();
    EXPECT_TRUE(printed.endsWith("\n\n0/1 checks passed\n"));
    EXPECT_EQ(printed.count('\n'), 3);
}

// Without scratch settings no check runs (they would touch the user's own), and the report still closes
// with its count.
TEST(SelfTestMode, ScratchSettingsThatCannotBeMadeStillEndWithTheCount)
{
    QTemporaryDir dir;
    const TemporaryFolderOverride override(TemporaryFolderOverride::tooDeepForAScratchName(dir));
    QString printed;
    QTextStream out(&printed);
    EXPECT_EQ(SelfTest::run(LaunchOptions({"tavrix", "--selftest"}), out), 1);
    out.flush();
    EXPECT_TRUE(printed.startsWith("✗ could not make scratch settings")) << printed.toStdString();
    EXPECT_TRUE(printed.endsWith("\n\n0/1 checks passed\n")) << printed.toStdString();
}

TEST_F(SelfTestRun, EveryGroupPassesOnAFreshLibrary)
{
    TestApplications::install(); // a default browser and a default text editor, as a desktop has
    EXPECT_EQ(run(SelfTest::groups()), 0) << printed.toStdString();
    EXPECT_FALSE(printed.contains("✗")) << printed.toStdString();
    if (qEnvironmentVariableIsSet("SELFTEST_SHOW")) std::cout << printed.toStdString();
    // The summary counts exactly the check lines printed.
    const qsizetype lines = printed.count(QStringLiteral("\n  ✓ ")) + printed.count(QStringLiteral("\n  ✗ "));
    EXPECT_TRUE(printed.endsWith(QStringLiteral("\n\n%1/%1 checks passed\n").arg(lines))) << printed.toStdString();
    for (const char* title : {"Store", "Search", "Collections", "Retention", "Classification", "Capture", "Privacy",
             "Thumbnails", "Pipeline", "Link metadata parsing", "Resilience"})
        EXPECT_TRUE(printed.contains(QStringLiteral("\n\n%1\n").arg(title)) || printed.startsWith(QStringLiteral("\n%1\n").arg(title)))
            << title;
    // The privacy checks put the exclusions and the pause back as they found them.
    EXPECT_EQ(settings->excludedBundleIDs(), Settings::defaultExclusions());
    EXPECT_FALSE(settings->isPaused());
}

} // namespace
