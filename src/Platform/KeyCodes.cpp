/*
 * Translates key codes to Linux evdev codes and back, and to X keysym names, all from one constant
 * table. Lookups by key code go through hashes built on first use, while the way back from evdev
 * walks the table. The pointers and the span handed out refer to static data, so callers may keep
 * them until the process ends; a code that is not in the table gives null or nullopt.
 */
#include "Platform/KeyCodes.h"

#include <QByteArray>
#include <QHash>
#include <vector>

namespace {

// Key code, display name, Linux evdev code. Keypad keys carry the names of their main-keyboard twins; the
// keypad Clear key sits where PC keyboards have Num Lock, the Help key where they have Insert.
constexpr KeyCodes::Key keyTable[] = {
    {0, "A", 30}, {1, "S", 31}, {2, "D", 32}, {3, "F", 33}, {4, "H", 35}, {5, "G", 34}, {6, "Z", 44},
    {7, "X", 45}, {8, "C", 46}, {9, "V", 47}, {11, "B", 48}, {12, "Q", 16}, {13, "W", 17}, {14, "E", 18},
    {15, "R", 19}, {16, "Y", 21}, {17, "T", 20}, {18, "1", 2}, {19, "2", 3}, {20, "3", 4}, {21, "4", 5},
    {22, "6", 7}, {23, "5", 6}, {24, "=", 13}, {25, "9", 10}, {26, "7", 8}, {27, "-", 12}, {28, "8", 9},
    {29, "0", 11}, {30, "]", 27}, {31, "O", 24}, {32, "U", 22}, {33, "[", 26}, {34, "I", 23}, {35, "P", 25},
    {36, "↩", 28}, {37, "L", 38}, {38, "J", 36}, {39, "'", 40}, {40, "K", 37}, {41, ";", 39}, {42, "\\", 43},
    {43, ",", 51}, {44, "/", 53}, {45, "N", 49}, {46, "M", 50}, {47, ".", 52}, {48, "⇥", 15},
    {49, "Space", 57}, {50, "`", 41}, {51, "⌫", 14}, {53, "⎋", 1}, {65, ".", 83}, {67, "*", 55},
    {69, "+", 78}, {71, "⌧", 69}, {75, "/", 98}, {76, "↩", 96}, {78, "-", 74}, {81, "=", 117}, {82, "0", 82},
    {83, "1", 79}, {84, "2", 80}, {85, "3", 81}, {86, "4", 75}, {87, "5", 76}, {88, "6", 77}, {89, "7", 71},
    {91, "8", 72}, {92, "9", 73}, {96, "F5", 63}, {97, "F6", 64}, {98, "F7", 65}, {99, "F3", 61},
    {100, "F8", 66}, {101, "F9", 67}, {103, "F11", 87}, {105, "F13", 183}, {107, "F14", 184},
    {109, "F10", 68}, {111, "F12", 88}, {113, "F15", 185}, {114, "Help", 110}, {115, "↖", 102},
    {116, "⇞", 104}, {117, "⌦", 111}, {118, "F4", 62}, {119, "↘", 107}, {120, "F2", 60}, {121, "⇟", 109},
    {122, "F1", 59}, {123, "←", 105}, {124, "→", 106}, {125, "↓", 108}, {126, "↑", 103},
};

const KeyCodes::Key* indexedByKeyCode(std::uint16_t keyCode)
{
    // Holds pointers into keyTable rather than copies. Key codes must be unique in the table: of
    // two rows with the same code, the later would replace the earlier.
    static const QHash<std::uint16_t, const KeyCodes::Key*> index = [] {
        QHash<std::uint16_t, const KeyCodes::Key*> map;
        for (const auto& key : keyTable)
            map.insert(key.keyCode, &key);
        return map;
    }();
    return index.value(keyCode, nullptr);
}

} // namespace

std::span<const KeyCodes::Key> KeyCodes::keys()
{
    return keyTable;
}

const KeyCodes::Key* KeyCodes::find(std::uint16_t keyCode)
{
    return indexedByKeyCode(keyCode);
}

std::optional<std::uint16_t> KeyCodes::evdevCode(std::uint16_t keyCode)
{
    if (const Key* key = find(keyCode))
        return key->evdevCode;
    return std::nullopt;
}

std::optional<std::uint16_t> KeyCodes::keyCodeForEvdev(std::uint16_t evdevCode)
{
    // If two rows shared an evdev code, the first would win here, so those codes have to be unique
    // as well for the round trip to hold.
    for (const auto& key : keyTable) {
        if (key.evdevCode == evdevCode)
            return key.keyCode;
    }
    // Absence cannot be reported as 0, because 0 is a real key code: evdev code 30 gives 0, the
    // key "A".
    return std::nullopt;
}

const char* KeyCodes::keysymName(std::uint16_t keyCode)
{
    // Letters and digits are their own lower-case names; the rest by hand.
    static const QHash<std::uint16_t, const char*> names = [] {
        // These keys cannot take their names from the table. Some show a symbol there, and keypad
        // keys show the same text as their main-keyboard twins: 18 and 83 both display "1", but 83
        // has to be "KP_1".
        QHash<std::uint16_t, const char*> map{{24, "equal"}, {27, "minus"}, {30, "bracketright"}, {33, "bracketleft"},
            {36, "Return"}, {39, "apostrophe"}, {41, "semicolon"}, {42, "backslash"}, {43, "comma"}, {44, "slash"},
            {47, "period"}, {48, "Tab"}, {49, "space"}, {50, "grave"}, {51, "BackSpace"}, {53, "Escape"},
            {65, "KP_Decimal"}, {67, "KP_Multiply"}, {69, "KP_Add"}, {71, "Clear"}, {75, "KP_Divide"},
            {76, "KP_Enter"}, {78, "KP_Subtract"}, {81, "KP_Equal"}, {82, "KP_0"}, {83, "KP_1"}, {84, "KP_2"},
            {85, "KP_3"}, {86, "KP_4"}, {87, "KP_5"}, {88, "KP_6"}, {89, "KP_7"}, {91, "KP_8"}, {92, "KP_9"},
            {114, "Help"}, {115, "Home"}, {116, "Prior"}, {117, "Delete"}, {119, "End"}, {121, "Next"},
            {123, "Left"}, {124, "Right"}, {125, "Down"}, {126, "Up"}};
        // The map stores bare pointers into these byte arrays, so they are static too; a local
        // vector would leave the pointers dangling once the lambda returns.
        static std::vector<QByteArray> lowered; // the letters' and digits' names, kept for the process
        // Room for the 51 names added below: 26 letters, 10 digits and F1 to F15.
        lowered.reserve(64);
        for (const Key& key : keyTable) {
            const QByteArray name(key.name);
            // size() counts UTF-8 bytes, so an arrow or other symbol is longer than 1 and is not
            // taken for a letter.
            const bool plain = name.size() == 1 && QChar::isLetterOrNumber(name[0]);
            // The check against the map keeps the hand-written keypad names from being overwritten
            // by the plain digits.
            if (!map.contains(key.keyCode) && (plain || name.startsWith('F'))) {
                // The letter "F" is plain and becomes "f", whereas "F5" keeps its capital, as X
                // keysym names are case-sensitive.
                lowered.push_back(plain ? name.toLower() : name);
                map.insert(key.keyCode, lowered.back().constData());
            }
        }
        return map;
    }();
    return names.value(keyCode, nullptr);
}
