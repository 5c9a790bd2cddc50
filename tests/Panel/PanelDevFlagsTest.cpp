/*
 * Feeds argument lists to the launch-flag parser and compares every resulting field with the
 * expected value. One test reads the script part alone through `Script::of`; the other uses the
 * `PanelDevFlags` constructor, which fills the plain switches and the nested script from the same
 * arguments. Both wrap the list in `LaunchOptions`, with the program's name as its first element.
 */
#include <gtest/gtest.h>

#include "Panel/PanelDevFlags.h"
#include "Support/QtPrinters.h"
#include "Util/LaunchOptions.h"

TEST(PanelDevFlagsTest, TheScriptOfTheArguments)
{
    using Args = std::vector<std::string>;
    const struct {
        const char* label;
        Args args;
        // Absent and empty differ: a missing option gives `nullopt`, while `--query ""` gives an
        // engaged `QString("")` and makes the script non-empty.
        std::optional<QString> typed, keys, query;
        // `empty` follows the three values above and ignores the switches, so `--preview
        // --expanded` alone still leaves it true.
        bool preview, expanded, empty;
    } table[] = {
        {"nothing", {"tavrix"}, {}, {}, {}, false, false, true},
        {"--type as the last argument is absent", {"tavrix", "--keys", "ab", "--type"}, {}, QString("ab"), {}, false,
            false, false},
        {"an empty value counts", {"tavrix", "--query", ""}, {}, {}, QString(""), false, false, false},
        {"the value is taken as it stands", {"tavrix", "--query", "--preview"}, {}, {}, QString("--preview"), true,
            false, false},
        {"the first occurrence", {"tavrix", "--type", "a", "--type", "b"}, QString("a"), {}, {}, false, false, false},
        {"switches without a query", {"tavrix", "--preview", "--expanded"}, {}, {}, {}, true, true, true},
    };
    for (const auto& row : table) {
        const PanelDevFlags::Script s = PanelDevFlags::Script::of(LaunchOptions(row.args));
        EXPECT_EQ(s.typed, row.typed) << row.label;
        EXPECT_EQ(s.keys, row.keys) << row.label;
        EXPECT_EQ(s.query, row.query) << row.label;
        EXPECT_EQ(s.preview, row.preview) << row.label;
        EXPECT_EQ(s.expanded, row.expanded) << row.label;
        EXPECT_EQ(s.isEmpty(), row.empty) << row.label;
    }
}

TEST(PanelDevFlagsTest, TheFlagsOfALaunch)
{
    EXPECT_FALSE(PanelDevFlags().sticky); // a panel given no flags has none set
    const PanelDevFlags flags(LaunchOptions({"tavrix", "--sticky", "--trace-resize", "--query", "x", "--preview"}));
    EXPECT_TRUE(flags.sticky);
    EXPECT_TRUE(flags.traceResize);
    EXPECT_FALSE(flags.externalDisplay);
    EXPECT_FALSE(flags.builtinDisplay);
    EXPECT_EQ(flags.script.query, QString("x"));
    EXPECT_TRUE(flags.script.preview);
}
