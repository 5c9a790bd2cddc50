/*
 * Pins down how a command line is read: which argument is reported as unknown, which value a
 * switch gets and which switches the help names. The argument lists start with the program name,
 * as in main().
 */
#include <gtest/gtest.h>

#include "Util/LaunchOptions.h"

// A switch that takes a value swallows the next argument, so "--library --open" leaves nothing
// unknown. In "--load-test 12 13" the 12 is the count and 13 is left over. Case matters, and of
// two unknown arguments the first is reported.
TEST(LaunchOptionsTest, TheFirstArgumentThatIsNoSwitchValueOrQtOptionIsUnknown)
{
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> unknown;
    } cases[] = {
        {{"tavrix"}, std::nullopt},
        {{"tavrix", "--open", "--settings", "--onboarding"}, std::nullopt},
        {{"tavrix", "--library", "--open"}, std::nullopt}, // a value, whatever it looks like
        {{"tavrix", "--library"}, std::nullopt},           // the value left out: the switch does nothing
        {{"tavrix", "--query", "word", "--keys", "down"}, std::nullopt},
        {{"tavrix", "--load-test"}, std::nullopt},
        {{"tavrix", "--load-test", "500"}, std::nullopt},
        {{"tavrix", "--load-test", "--screenshots", "dir"}, std::nullopt}, // the count may be left out
        {{"tavrix", "-platform", "offscreen", "--open"}, std::nullopt},  // Qt's own options
        {{"tavrix", "--platform", "xcb", "-reverse", "-style=fusion"}, std::nullopt},
        {{"tavrix", "--opne"}, "--opne"},
        {{"tavrix", "--library=dir"}, "--library=dir"},
        {{"tavrix", "--open", "word"}, "word"},
        {{"tavrix", "-selftest"}, "-selftest"},
        {{"tavrix", "--SELFTEST", "--nope"}, "--SELFTEST"},
        {{"tavrix", "--load-test", "12", "13"}, "13"},
    };
    for (const auto& c : cases) {
        // Names the last argument of the case, which need not be the unknown one: "--nope" stands
        // for the case that expects "--SELFTEST".
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(LaunchOptions::firstUnknown(c.arguments), c.unknown);
    }
}

TEST(LaunchOptionsTest, AValueIsTheArgumentAfterTheFirstOccurrence)
{
    // The second "--library" must not replace "one". A switch at the end without its value gives
    // no value, not an empty one.
    const LaunchOptions options({"tavrix", "--appearance", "dark", "--library", "one", "--library", "two", "--open"});
    EXPECT_EQ(options.appearance(), "dark");
    EXPECT_EQ(options.library(), "one");
    EXPECT_TRUE(options.open());
    EXPECT_FALSE(options.settings());
    EXPECT_EQ(LaunchOptions({"tavrix", "--appearance"}).appearance(), std::nullopt);
}

TEST(LaunchOptionsTest, HelpListsTheSwitchesForUsersOnly)
{
    const QString usage = LaunchOptions::usage();
    // Looks for each text anywhere in the help, so the placeholders such as DIR and [N] are
    // checked too.
    for (const char* listed : {"--open", "--settings", "--onboarding", "--library DIR", "--selftest", "--doctor",
                               "--dump-list", "--load-test [N]", "--seed-demo", "--dmg-background FILE.png",
                               "--preview-benchmark", "--scroll-benchmark", "--help", "--version"})
        EXPECT_TRUE(usage.contains(QLatin1String(listed))) << listed;
    EXPECT_FALSE(usage.contains("--sticky"));
}
