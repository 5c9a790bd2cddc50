/*
 * Runs shortcuts, key codes paired with modifier bits, through display, validation, parsing from
 * plain numbers and the key table. The tests share no state and mostly compare answers with
 * literals. Display is the lenient side, since it prints "?" for a key without a name, while
 * validation and parsing refuse one or more parts they can't use. The table test checks that the
 * lookups in both directions agree with the table's rows.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "Model/Shortcut.h"

namespace {
constexpr std::uint64_t all = Shortcut::control | Shortcut::option | Shortcut::shift | Shortcut::command;
}

TEST(Shortcut, DisplayStringNamesModifiersThenKey)
{
    const struct { Shortcut shortcut; const char* shown; } cases[] = {
        {Shortcut::defaultShortcut(), "Super+Shift+V"},
        {Shortcut{49, all}, "Super+Ctrl+Alt+Shift+Space"},
        {Shortcut{0, Shortcut::option}, "Alt+A"},
        {Shortcut{36, Shortcut::control | Shortcut::shift}, "Ctrl+Shift+↩"},
        {Shortcut{52, Shortcut::command}, "Super+?"},
        // Bits other than the four modifiers show nothing.
        {Shortcut{113, Shortcut::command | 0x800000 | 0x1}, "Super+F15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shortcut.displayString(), QString::fromUtf8(c.shown)) << c.shown;
}

TEST(Shortcut, ValidityNeedsANamedKeyAndANonShiftModifier)
{
    // Both conditions must hold together: key 9 with shift alone fails for its modifiers, key 52
    // with command because keyName has no name for it.
    const struct { Shortcut shortcut; bool valid; } cases[] = {
        {Shortcut::defaultShortcut(), true},
        {Shortcut{9, Shortcut::shift}, false},
        {Shortcut{9, 0}, false},
        {Shortcut{0, Shortcut::option}, true},
        {Shortcut{126, Shortcut::control}, true},
        {Shortcut{10, Shortcut::command}, false},
        {Shortcut{52, Shortcut::command}, false},
        {Shortcut{60, Shortcut::command}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shortcut.isValid(), c.valid) << c.shortcut.keyCode << " " << c.shortcut.modifiers;
}

TEST(Shortcut, FromNumbersChecksRangesAndKeepsDeviceIndependentFlags)
{
    // The low bits 0x108 are dropped and 0x120000 stays, so the result equals a shortcut built
    // without them.
    EXPECT_EQ(Shortcut::fromNumbers(9, 0x120000 | 0x108), (Shortcut{9, 0x120000}));
    EXPECT_EQ(Shortcut::fromNumbers(0, 0x80000), (Shortcut{0, 0x80000}));
    EXPECT_EQ(Shortcut::fromNumbers(9, 0x20000), std::nullopt);
    EXPECT_EQ(Shortcut::fromNumbers(70000, 0x100000), std::nullopt);
    // 65545 would become key code 9 if cut to 16 bits, so the range has to be checked before any
    // narrowing.
    EXPECT_EQ(Shortcut::fromNumbers(65536 + 9, 0x100000), std::nullopt);
    EXPECT_EQ(Shortcut::fromNumbers(-1, 0x100000), std::nullopt);
    // Converted to unsigned, -1 would have its high bits set and pass for a full set of modifiers.
    EXPECT_EQ(Shortcut::fromNumbers(9, -1), std::nullopt);
    // Only lower, device-dependent bits besides shift: not a shortcut.
    EXPECT_EQ(Shortcut::fromNumbers(9, 0x2010C), std::nullopt);
}

TEST(Shortcut, KeyNames)
{
    for (int code : {10, 52, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 127, 200, 65535})
        EXPECT_EQ(Shortcut::keyName(code), std::nullopt) << code;
    const struct { int code; const char* name; } named[] = {
        {0, "A"}, {9, "V"}, {42, "\\"}, {49, "Space"}, {53, "⎋"}, {71, "⌧"}, {76, "↩"}, {113, "F15"},
        {114, "Help"}, {126, "↑"},
    };
    for (const auto& n : named)
        EXPECT_EQ(Shortcut::keyName(n.code), QString::fromUtf8(n.name)) << n.code;
}

TEST(Shortcut, TheKeyTableHas95UniqueKeysWithUniqueEvdevCodes)
{
    const auto keys = Shortcut::keys();
    ASSERT_EQ(keys.size(), 95u);
    // A duplicate code would collapse in its set and leave it with fewer than 95 entries.
    QSet<int> codes, evdev;
    for (const auto& key : keys) {
        codes.insert(key.keyCode);
        evdev.insert(key.evdevCode);
        EXPECT_EQ(Shortcut::evdevCode(key.keyCode), key.evdevCode);
        EXPECT_EQ(Shortcut::keyCodeForEvdev(key.evdevCode), key.keyCode);
    }
    EXPECT_EQ(codes.size(), 95);
    EXPECT_EQ(evdev.size(), 95);
    // Positions, not characters: V is evdev KEY_V, F13 is KEY_F13, the keypad Clear key is Num Lock.
    EXPECT_EQ(Shortcut::evdevCode(9), 47);
    EXPECT_EQ(Shortcut::evdevCode(105), 183);
    EXPECT_EQ(Shortcut::evdevCode(71), 69);
    EXPECT_EQ(Shortcut::evdevCode(52), std::nullopt);
}

