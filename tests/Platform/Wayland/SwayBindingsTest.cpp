/*
 * Runs small sway configurations, written as strings, through SwayBindings::openingThePanel and
 * compares the bindings it returns with the expected ones. Each row of one table pairs a
 * configuration with its result, and a single loop checks them all, so the rows share no state and
 * their order does not matter. A result holds the keys as a user would read them and the
 * configuration line they came from. When a row fails, both lists are printed as text beside the
 * row's label.
 */
#include <gtest/gtest.h>

#include "Platform/Wayland/SwayBindings.h"

namespace {

// Gives one line for each binding, such as "Super+V <- bindsym Mod4+v exec tavrix --open", in the
// order of the list. An empty list gives an empty string, so nothing then stands under its heading
// in the failure message.
std::string described(const std::vector<SwayBindings::Binding>& bindings)
{
    std::string out;
    for (const SwayBindings::Binding& b : bindings)
        out += b.keys.toStdString() + " <- " + b.line.toStdString() + "\n";
    return out;
}

} // namespace

// Which bindings of a sway configuration show the panel, and the keys they are named by.
TEST(SwayBindings, FindsTheBindingsThatShowThePanel)
{
    const struct {
        const char* label;
        // Newlines and tabs in the string count as they would in a real file, and a doubled
        // backslash before \n is a line continuation.
        const char* config;
        // Variables are replaced in the keys but not in the line: "$mod+Shift+v" with $mod set to
        // Mod4 is named "Super+Shift+V", while its line still says $mod. The line is not always a
        // verbatim copy: a continued line is joined with one space, a block's entry gets "bindsym
        // " put before it, and leading blanks go while inner tabs stay. {} expects no binding at
        // all.
        std::vector<SwayBindings::Binding> expected;
    } cases[] = {
        {"the line Tavrix suggests", "set $mod Mod4\nbindsym $mod+Shift+v exec tavrix --open\n",
            {{"Super+Shift+V", "bindsym $mod+Shift+v exec tavrix --open"}}},
        {"no binding", "set $mod Mod4\nbindsym $mod+Return exec foot\n", {}},
        {"an empty configuration", "", {}},
        {"a bare tavrix opens Settings, not the panel", "bindsym Mod4+v exec tavrix\n", {}},
        {"another program's --open", "bindsym Mod4+v exec nottavrix --open\n", {}},
        {"the program by its path, with --no-startup-id", "bindsym Mod4+v exec --no-startup-id /usr/local/bin/tavrix --open\n",
            {{"Super+V", "bindsym Mod4+v exec --no-startup-id /usr/local/bin/tavrix --open"}}},
        {"the command quoted", "bindsym Ctrl+Mod1+v exec \"tavrix --open\"\n",
            {{"Ctrl+Alt+V", "bindsym Ctrl+Mod1+v exec \"tavrix --open\""}}},
        {"flags before the keys", "bindsym --release --locked --to-code Mod4+Shift+v exec tavrix --open\n",
            {{"Super+Shift+V", "bindsym --release --locked --to-code Mod4+Shift+v exec tavrix --open"}}},
        {"a bindcode", "bindcode Mod4+55 exec tavrix --open\n", {{"Super+key code 55", "bindcode Mod4+55 exec tavrix --open"}}},
        {"modifiers named in Tavrix's order", "bindsym Shift+Control+super+Insert exec tavrix --open\n",
            {{"Super+Ctrl+Shift+Insert", "bindsym Shift+Control+super+Insert exec tavrix --open"}}},
        {"a variable for the command", "set $mod Mod4\nset $clips tavrix --open\nbindsym $mod+c exec $clips\n",
            {{"Super+C", "bindsym $mod+c exec $clips"}}},
        {"the longest variable name wins", "set $mod Mod1\nset $mod4 Mod4\nbindsym $mod4+v exec tavrix --open\n",
            {{"Super+V", "bindsym $mod4+v exec tavrix --open"}}},
        {"a variable used before it is set is left as written", "bindsym $mod+v exec tavrix --open\nset $mod Mod4\n",
            {{"$mod+V", "bindsym $mod+v exec tavrix --open"}}},
        {"a comment", "# bindsym Mod4+v exec tavrix --open\n", {}},
        {"a continued line", "bindsym Mod4+v \\\n    exec tavrix --open\n", {{"Super+V", "bindsym Mod4+v exec tavrix --open"}}},
        {"one command of a list", "bindsym Mod4+v exec tavrix --open; mode default\n",
            {{"Super+V", "bindsym Mod4+v exec tavrix --open; mode default"}}},
        {"a bindsym block", "bindsym {\n    Mod4+v exec tavrix --open\n    Mod4+Return exec foot\n}\n",
            {{"Super+V", "bindsym Mod4+v exec tavrix --open"}}},
        {"a mode's binding needs the mode first", "mode \"clips\" {\n    bindsym v exec tavrix --open\n}\n", {}},
        {"the default mode after a mode block", "mode \"resize\" {\n  bindsym Escape mode default\n}\nbindsym Mod4+v exec tavrix --open\n",
            {{"Super+V", "bindsym Mod4+v exec tavrix --open"}}},
        {"a later binding of the same keys replaces it", "bindsym Mod4+v exec tavrix --open\nbindsym Mod4+v exec foot\n", {}},
        {"a later binding of other keys does not", "bindsym Mod4+v exec tavrix --open\nbindsym Mod4+b exec foot\n",
            {{"Super+V", "bindsym Mod4+v exec tavrix --open"}}},
        {"two bindings, in order", "bindsym Mod4+v exec tavrix --open\nbindsym Ctrl+Alt+h exec tavrix --open\n",
            {{"Super+V", "bindsym Mod4+v exec tavrix --open"}, {"Ctrl+Alt+H", "bindsym Ctrl+Alt+h exec tavrix --open"}}},
        {"indented, with tabs", "\tbindsym\tMod4+v\texec tavrix --open\n", {{"Super+V", "bindsym\tMod4+v\texec tavrix --open"}}},
    };
    for (const auto& c : cases) {
        const std::vector<SwayBindings::Binding> found = SwayBindings::openingThePanel(QString::fromUtf8(c.config));
        // The vectors must agree in length, order and both fields. A mismatch does not stop the
        // loop, so one run reports every failing row.
        EXPECT_EQ(found, c.expected) << c.label << ": found\n" << described(found) << "expected\n" << described(c.expected);
    }
}
