/*
 * Checks that program paths can be written as an Exec value and read back unchanged. The first
 * test compares the exact written form and then decodes it; the second gives decode values written
 * by hand, with field codes, odd spacing and broken quoting.
 */
#include <gtest/gtest.h>

#include "Platform/DesktopExec.h"
#include "Support/QtPrinters.h"

TEST(DesktopExecTest, ProgramPathsSurviveTheRoundTrip)
{
    // Escaping happens in two layers: a quote inside quotes becomes \" and its backslash is then
    // doubled, giving \\", so a literal backslash ends up as four. A percent sign is doubled but
    // needs no quotes.
    const struct { QString path; QString written; } cases[] = {
        {"/usr/bin/tavrix", "/usr/bin/tavrix"},
        {"/opt/My Apps/tavrix", R"("/opt/My Apps/tavrix")"},
        {"/opt/100%/tavrix", "/opt/100%%/tavrix"},
        {"/opt/50% off/tavrix", R"("/opt/50%% off/tavrix")"},
        {R"(/opt/say "hi"/tavrix)", R"("/opt/say \\"hi\\"/tavrix")"},
        {R"(/opt/back\slash/tavrix)", R"("/opt/back\\\\slash/tavrix")"},
        {"/opt/$HOME/`id`/tavrix", R"("/opt/\\$HOME/\\`id\\`/tavrix")"},
        {"/opt/it's (new)/tavrix", R"("/opt/it's (new)/tavrix")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(DesktopExec::encode({c.path}), c.written);
        EXPECT_EQ(DesktopExec::decode(DesktopExec::encode({c.path})), QStringList{c.path});
    }
}

TEST(DesktopExecTest, WrittenCommandLinesAreSplitIntoTheirArguments)
{
    // The \s escape turns into a space before the split, so it stays inside a quoted argument but
    // separates /c from d outside one.
    const struct { QString value; QStringList arguments; } cases[] = {
        {"tavrix", {"tavrix"}},
        {"  tavrix   --open  ", {"tavrix", "--open"}},
        {"tavrix %U", {"tavrix"}},
        {"tavrix --ratio=100%%", {"tavrix", "--ratio=100%"}},
        {R"("/a b/tavrix" "" x)", {"/a b/tavrix", "", "x"}},
        {R"("/a\sb/tavrix" /c\sd)", {"/a b/tavrix", "/c", "d"}},
        {R"("/unterminated/tavrix)", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(DesktopExec::decode(c.value), c.arguments);
    }
}
