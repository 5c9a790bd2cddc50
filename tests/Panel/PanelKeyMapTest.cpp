/*
 * Tests the panel's keyboard handling in two stages. `keyPressFromQt` turns a Qt key, its
 * modifiers and a scan code into a `KeyPress`, and `command` turns that press plus a `Context`
 * into a command or nothing. Large tables cover each stage alone, a loop tries every context
 * against the Control and Option guard, and a last test joins the stages. Nothing means the press
 * is left to the search field or the system, so a wrong `none` matters as much as a wrong command.
 */
#include <gtest/gtest.h>

#include "Panel/PanelKeyMap.h"

using namespace PanelKeyMap;
using K = PanelCommand::Kind;

namespace {

// After the Qt translation, Ctrl arrives as `command`, Alt as `option` and Super as `control`, so
// a CMD row below describes a Ctrl shortcut on this platform.
constexpr uint32_t CMD = Modifier::command;
constexpr uint32_t OPT = Modifier::option;
constexpr uint32_t CTL = Modifier::control;
constexpr uint32_t SHIFT = Modifier::shift;
// Arrow keys arrive with the numeric-pad (and function) bits, which the map never examines.
constexpr uint32_t ARROW = Modifier::numericPad | (1u << 23);

// Contexts spelled as flags: q = queryIsEmpty, e = caretIsAtEnd, p = previewIsVisible, x = expandedIsVisible,
// t = isTyping, m = isComposing.
Context ctx(const char* flags)
{
    // The order of letters in the string is free, but the initialiser must follow the field order
    // of `Context`: two swapped bools still compile and would test the wrong state. For example,
    // "qep" gives {true, true, true, false, false, false}.
    const QString f = QString::fromLatin1(flags);
    return Context{f.contains('q'), f.contains('e'), f.contains('p'), f.contains('x'), f.contains('t'),
        f.contains('m')};
}

struct Case {
    const char* label;
    KeyPress press;
    const char* context;
    // A plain kind converts to a `PanelCommand` by itself; quick paste also carries a row number,
    // so its rows call `quickPaste(n)`.
    std::optional<PanelCommand> expected;
};

// Kept above the tables that copy it, because namespace-scope objects that need dynamic
// initialisation are set up in order of definition within a file.
const std::optional<PanelCommand> none = std::nullopt;

// Special keys are recognised by `code`, so `chars` may stay empty for them. Letters and digits
// are recognised by `chars`, whatever their code.
KeyPress key(uint16_t code, uint32_t flags = 0, const char* chars = "")
{
    return KeyPress{code, flags, QString::fromUtf8(chars)};
}

// The context decides between commands that share a key. Left collapses the expanded card even
// while typing, closes a side preview when not typing, and otherwise stays with the field. Space
// follows the same pattern but gives way to Command. Right needs the caret at the end, and Command
// with Delete needs an empty query, since otherwise both edit or move within the text. Composing
// overrides all of this, even for Escape, so that an input method keeps its keys.
const Case cases[] = {
    // Guard: composing, Control (Super here) and Option (Alt) leave every key alone.
    {"return confirms a composition", key(Key::returnKey), "qem", none},
    {"space picks a conversion", key(Key::space), "qepm", none},
    {"escape cancels a composition", key(Key::escape), "qem", none},
    {"up walks candidates", key(Key::up, ARROW), "qem", none},
    {"down walks candidates", key(Key::down, ARROW), "qem", none},
    {"cmd-c while composing", key(8, CMD, "c"), "qem", none},
    {"option-space", key(Key::space, OPT, " "), "qep", none},
    {"option-left moves by word", key(Key::left, OPT | ARROW), "qep", none},
    {"option-delete edits a word", key(Key::deleteKey, OPT), "qe", none},
    {"control-return", key(Key::returnKey, CTL), "qe", none},
    {"control-c", key(8, CTL, "c"), "qe", none},
    {"control-cmd-1", key(18, CTL | CMD, "1"), "qe", none},

    // Return and keypad Enter.
    {"return pastes", key(Key::returnKey), "qe", K::paste},
    {"shift-return pastes", key(Key::returnKey, SHIFT), "qe", K::paste},
    {"return pastes from the expanded card", key(Key::returnKey), "qepx", K::paste},
    {"cmd-return pastes plain text", key(Key::returnKey, CMD), "qe", K::pastePlainText},
    {"keypad enter pastes", key(Key::keypadEnter, Modifier::numericPad), "et", K::paste},
    {"cmd-keypad enter pastes plain text", key(Key::keypadEnter, CMD), "et", K::pastePlainText},

    // Space matrix.
    {"space types while the preview is closed", key(Key::space, 0, " "), "qe", none},
    {"space types while typing, preview open", key(Key::space, 0, " "), "ept", none},
    {"space expands the side preview", key(Key::space, 0, " "), "qep", K::toggleExpanded},
    {"space returns from expanded", key(Key::space, 0, " "), "qepx", K::toggleExpanded},
    {"space returns from expanded even while typing", key(Key::space, 0, " "), "epxt", K::toggleExpanded},
    {"cmd-space with preview", key(Key::space, CMD, " "), "qep", none},
    {"cmd-space expanded", key(Key::space, CMD, " "), "qepx", none},
    {"cmd-space closed", key(Key::space, CMD, " "), "qe", none},

    // Delete (backspace).
    {"cmd-delete deletes with an empty query", key(Key::deleteKey, CMD), "qep", K::deleteItem},
    {"cmd-delete edits a non-empty query", key(Key::deleteKey, CMD), "e", none},
    {"plain delete edits the query", key(Key::deleteKey), "e", none},
    {"plain delete with empty query", key(Key::deleteKey), "qe", none},

    // Escape, with or without Command.
    {"escape is always handled", key(Key::escape), "e", K::escape},
    {"escape peels the layers", key(Key::escape), "qepx", K::escape},
    {"cmd-escape is escape", key(Key::escape, CMD), "t", K::escape},

    // Left and Right.
    {"left is the field's while the preview is closed", key(Key::left, ARROW), "qe", none},
    {"left closes an open preview", key(Key::left, ARROW), "qep", K::closePreview},
    {"left while typing with the preview open", key(Key::left, ARROW), "ept", none},
    {"left collapses expanded", key(Key::left, ARROW), "qepx", K::collapsePreview},
    {"left collapses expanded while typing", key(Key::left, ARROW), "pxt", K::collapsePreview},
    {"cmd-left acts as left", key(Key::left, CMD | ARROW), "qep", K::closePreview},
    {"right opens the preview at the end", key(Key::right, ARROW), "qe", K::openPreview},
    {"right opens even when already open", key(Key::right, ARROW), "eptx", K::openPreview},
    {"right mid-text is the field's", key(Key::right, ARROW), "p", none},
    {"cmd-right acts as right", key(Key::right, CMD | ARROW), "e", K::openPreview},

    // Up and Down.
    {"down moves", key(Key::down, ARROW), "qe", K::moveDown},
    {"up moves", key(Key::up, ARROW), "qepx", K::moveUp},
    {"shift-up moves", key(Key::up, SHIFT | ARROW), "e", K::moveUp},
    {"cmd-up jumps to the top", key(Key::up, CMD | ARROW), "t", K::moveToTop},
    {"cmd-down jumps to the bottom", key(Key::down, CMD | ARROW), "t", K::moveToBottom},

    // Command with characters.
    {"cmd-3 pastes the third row", key(20, CMD, "3"), "e", PanelCommand::quickPaste(3)},
    {"cmd-1", key(18, CMD, "1"), "t", PanelCommand::quickPaste(1)},
    {"cmd-9", key(25, CMD, "9"), "", PanelCommand::quickPaste(9)},
    {"cmd-0 is nothing", key(29, CMD, "0"), "e", none},
    {"cmd-shift-1 gives ! and nothing", key(18, CMD | SHIFT, "!"), "e", none},
    {"digits need command", key(20, 0, "3"), "e", none},
    {"a failed number skips the letters", key(0, CMD, "5x"), "e", none},
    {"cmd-c copies", key(8, CMD, "c"), "e", K::copy},
    {"cmd-shift-c is nothing", key(8, CMD | SHIFT, "C"), "e", none},
    {"cmd-p pins", key(35, CMD, "p"), "e", K::togglePin},
    {"cmd-o opens", key(31, CMD, "o"), "e", K::open},
    {"cmd-y expands", key(16, CMD, "y"), "e", K::toggleExpanded},
    {"cmd-y expands even while typing", key(16, CMD, "y"), "ept", K::toggleExpanded},
    {"cmd-w dismisses", key(13, CMD, "w"), "", K::dismiss},
    {"cmd-period dismisses", key(47, CMD, "."), "t", K::dismiss},
    {"cmd-v is the field's", key(9, CMD, "v"), "e", none},
    {"cmd-a is the field's", key(0, CMD, "a"), "e", none},
    {"unknown key with command and no characters", key(0, CMD, ""), "e", none},
    {"plain letter types", key(8, 0, "c"), "e", none},
};

} // namespace

TEST(PanelKeyMap, CommandTable)
{
    for (const Case& c : cases) {
        const auto got = command(c.press, ctx(c.context));
        // `got` may be empty, so its name is read only after the check; the label identifies the
        // row in a failure.
        EXPECT_EQ(got, c.expected) << c.label << ": got " << (got ? got->name().toStdString() : "nothing");
    }
}

// The guard has to come before the per-key rules. Without it, Option with Left would close an open
// preview instead of moving by a word.
TEST(PanelKeyMap, ControlOrOptionWithAnySpecialKeyInEveryContextIsNothing)
{
    const uint16_t codes[] = {Key::returnKey, Key::keypadEnter, Key::space, Key::deleteKey, Key::escape, Key::left,
        Key::right, Key::down, Key::up};
    for (uint16_t code : codes)
        for (uint32_t mods : {CTL, OPT, CTL | OPT, CTL | CMD, OPT | CMD})
            for (int bits = 0; bits < 64; ++bits) {
                // Six bits enumerate all 64 contexts, in the field order that `ctx` uses; bits =
                // 5, for instance, sets the first and third fields. With nine keys and five
                // modifier sets this makes 2,880 presses.
                const Context c{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16),
                    bool(bits & 32)};
                // Every key carries a space as its text, which matches what the Space key sends
                // and has no effect on the others. The three numbers in the message are enough to
                // rebuild a failing press.
                EXPECT_EQ(command(key(code, mods, " "), c), none) << code << " " << mods << " " << bits;
            }
}

// Typing mode affects later keys: while it lasts, Space and Left stay with the field when a side
// preview is open. Moving or changing the preview ends it, whereas commands such as copy or pin
// leave it as it was.
TEST(PanelKeyMap, OnlyNavigationAndPreviewCommandsEndTyping)
{
    const K ending[] = {K::moveUp, K::moveDown, K::moveToTop, K::moveToBottom, K::openPreview, K::closePreview,
        K::toggleExpanded, K::collapsePreview};
    const K keeping[] = {K::paste, K::pastePlainText, K::copy, K::togglePin, K::deleteItem, K::open, K::escape,
        K::dismiss};
    for (K k : ending)
        EXPECT_TRUE(PanelCommand(k).endsTyping()) << PanelCommand(k).name().toStdString();
    for (K k : keeping)
        EXPECT_FALSE(PanelCommand(k).endsTyping()) << PanelCommand(k).name().toStdString();
    // Checked apart from the loops because a quick paste cannot be built from a kind alone in
    // these tables.
    EXPECT_FALSE(PanelCommand::quickPaste(1).endsTyping());
    // Pins one number and one name as outside values. The name of `deleteItem` is "delete", so it
    // can't be derived from the enumerator.
    EXPECT_EQ(PanelCommand(K::dismiss).index(), 15);
    EXPECT_EQ(PanelCommand(K::deleteItem).name(), "delete");
}

namespace {

// One Qt key event and the press it should become. An empty `expected` means the event is a
// modifier or lock key pressed alone, which yields no press at all.
struct QtCase {
    const char* label;
    int key;
    Qt::KeyboardModifiers mods;
    // Matters when the layout is not Latin: with Ctrl held, scan code 54 turns the Cyrillic letter
    // into "c", so Ctrl+C still works. Without Ctrl the typed letter is kept.
    quint32 scanCode;
    std::optional<KeyPress> expected;
};

// Ordinary keys get code 0 and are told apart by their characters, which Shift turns to upper case
// for letters. Special keys get a code and empty text, except Space, which has both. Keys with
// neither, such as Tab and F5, still give a press, with code 0 and no characters, which no command
// matches.
const QtCase qtCases[] = {
    {"ctrl-c", Qt::Key_C, Qt::ControlModifier, 54, KeyPress{0, CMD, "c"}},
    {"ctrl-shift-c", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 54, KeyPress{0, CMD | SHIFT, "C"}},
    {"ctrl-shift-1", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, KeyPress{0, CMD | SHIFT, "!"}},
    {"ctrl-3", Qt::Key_3, Qt::ControlModifier, 12, KeyPress{0, CMD, "3"}},
    {"keypad 3 with ctrl", Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, 89,
        KeyPress{0, CMD | Modifier::numericPad, "3"}},
    {"ctrl-backspace", Qt::Key_Backspace, Qt::ControlModifier, 22, KeyPress{Key::deleteKey, CMD, ""}},
    {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, 104, KeyPress{Key::keypadEnter, Modifier::numericPad, ""}},
    {"return", Qt::Key_Return, Qt::NoModifier, 36, KeyPress{Key::returnKey, 0, ""}},
    {"keypad left", Qt::Key_Left, Qt::KeypadModifier, 83, KeyPress{Key::left, Modifier::numericPad, ""}},
    {"right", Qt::Key_Right, Qt::NoModifier, 114, KeyPress{Key::right, 0, ""}},
    {"up", Qt::Key_Up, Qt::NoModifier, 111, KeyPress{Key::up, 0, ""}},
    {"down", Qt::Key_Down, Qt::NoModifier, 116, KeyPress{Key::down, 0, ""}},
    {"escape", Qt::Key_Escape, Qt::NoModifier, 9, KeyPress{Key::escape, 0, ""}},
    {"alt-space", Qt::Key_Space, Qt::AltModifier, 65, KeyPress{Key::space, OPT, " "}},
    {"super-c is control", Qt::Key_C, Qt::MetaModifier, 54, KeyPress{0, CTL, "c"}},
    {"altgr is dropped", Qt::Key_At, Qt::GroupSwitchModifier, 24, KeyPress{0, 0, "@"}},
    {"ctrl-period", Qt::Key_Period, Qt::ControlModifier, 60, KeyPress{0, CMD, "."}},
    {"forward delete has no code", Qt::Key_Delete, Qt::ControlModifier, 119, KeyPress{0, CMD, ""}},
    {"tab has no code", Qt::Key_Tab, Qt::NoModifier, 23, KeyPress{0, 0, ""}},
    {"f5 has no characters", Qt::Key_F5, Qt::ControlModifier, 71, KeyPress{0, CMD, ""}},
    {"plain letter", Qt::Key_A, Qt::NoModifier, 38, KeyPress{0, 0, "a"}},
    {"cyrillic es with ctrl reads the key as c", 0x0421, Qt::ControlModifier, 54, KeyPress{0, CMD, "c"}},
    {"cyrillic es without ctrl stays", 0x0421, Qt::NoModifier, 54, KeyPress{0, 0, QString::fromUtf8("с")}},
    {"bare control", Qt::Key_Control, Qt::ControlModifier, 37, std::nullopt},
    {"bare shift", Qt::Key_Shift, Qt::ShiftModifier, 50, std::nullopt},
    {"bare super", Qt::Key_Super_L, Qt::MetaModifier, 133, std::nullopt},
    {"bare alt", Qt::Key_Alt, Qt::AltModifier, 64, std::nullopt},
    {"caps lock", Qt::Key_CapsLock, Qt::NoModifier, 66, std::nullopt},
};

} // namespace

TEST(PanelKeyMap, KeyPressFromQtTable)
{
    for (const QtCase& c : qtCases) {
        const auto got = keyPressFromQt(c.key, c.mods, c.scanCode);
        // A fatal check, because the lines below dereference both optionals. It ends the whole
        // test at the first mismatch, so later rows are not reached.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.label;
        if (!got)
            continue;
        // Fields are compared one by one so that a failure names the part that went wrong.
        EXPECT_EQ(got->keyCode, c.expected->keyCode) << c.label;
        EXPECT_EQ(got->modifierFlags, c.expected->modifierFlags) << c.label;
        EXPECT_EQ(got->characters, c.expected->characters) << c.label;
    }
}

TEST(PanelKeyMap, TranslatedShortcutsReachTheirCommands)
{
    // End to end through the translation: what the user presses on this platform.
    const struct { int key; Qt::KeyboardModifiers mods; std::optional<PanelCommand> expected; } rows[] = {
        {Qt::Key_C, Qt::ControlModifier, K::copy},
        {Qt::Key_Backspace, Qt::ControlModifier, K::deleteItem},
        {Qt::Key_1, Qt::ControlModifier, PanelCommand::quickPaste(1)},
        {Qt::Key_Return, Qt::ControlModifier, K::pastePlainText},
        {Qt::Key_Up, Qt::ControlModifier | Qt::KeypadModifier, K::moveToTop},
        {Qt::Key_Left, Qt::AltModifier, none},  // word movement stays with the field
        {Qt::Key_C, Qt::MetaModifier, none},     // Super shortcuts go to the system
        {Qt::Key_V, Qt::ControlModifier, none},  // Ctrl+V pastes into the search field
    };
    for (const auto& r : rows) {
        // No scan code is passed, so these rows depend on the Qt key alone.
        const auto press = keyPressFromQt(r.key, r.mods);
        ASSERT_TRUE(press);
        // The context "qep" makes the rows telling: the empty query lets Ctrl+Backspace delete the
        // item, and the open preview means Alt+Left would close it if the Option guard failed.
        EXPECT_EQ(command(*press, ctx("qep")), r.expected) << r.key;
    }
}
