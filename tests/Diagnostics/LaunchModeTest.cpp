/*
 * Pins which diagnostic mode a command line selects: the list of modes decides, not the position
 * of the flags, and a flag counts only when it is a whole argument.
 */
#include <gtest/gtest.h>

#include "Diagnostics/LaunchMode.h"
#include "Util/LaunchOptions.h"

TEST(LaunchModeTest, TheFirstModeInTheFixedOrderRunsAndOnlyWholeArgumentsCount)
{
    // In the row with --dmg-background before --seed-demo the latter wins, since it stands earlier
    // in the list of modes.
    const struct { std::vector<std::string> arguments; const char* expected; } cases[] = {
        {{"tavrix"}, nullptr},
        {{"tavrix", "--open"}, nullptr},
        {{"tavrix", "--doctor", "--selftest"}, "--selftest"},
        {{"tavrix", "--dmg-background", "out.png", "--seed-demo"}, "--seed-demo"},
        {{"tavrix", "--load-test", "500", "--doctor"}, "--doctor"},
        {{"tavrix", "--dmg-background", "out.png"}, "--dmg-background"},
        {{"tavrix", "--load-test"}, "--load-test"},
        {{"tavrix", "--selftest=1"}, nullptr},
        {{"tavrix", "-selftest", "selftest", "--SELFTEST"}, nullptr},
        {{"--doctor"}, nullptr}, // the program's own name is not an argument
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.arguments)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const auto mode = LaunchMode::find(LaunchOptions(c.arguments));
        // No mode and a null expectation both become an empty string, because building a
        // std::string from a null pointer is undefined.
        EXPECT_EQ(mode ? std::string(mode->flag) : std::string(), c.expected ? std::string(c.expected) : std::string());
    }
}

TEST(LaunchModeTest, ModesAreLookedForInTheirOrder)
{
    std::vector<std::string> flags;
    for (const auto& mode : LaunchMode::all())
        flags.push_back(mode.flag);
    EXPECT_EQ(flags, (std::vector<std::string>{"--selftest", "--seed-demo", "--doctor", "--load-test", "--dmg-background"}));
}
