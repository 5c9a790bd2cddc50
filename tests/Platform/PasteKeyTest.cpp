/*
 * Runs choosePasteKey over a table of window names, first with an index of three desktop entries
 * written to a temporary folder, then with a null index. The table mixes windows recognised by
 * name alone, windows recognised through their entry, and windows that nothing marks as terminals,
 * which get Ctrl+V.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Platform/DesktopEntryIndex.h"
#include "Platform/PasteKey.h"
#include "Support/TestApplications.h"

// The key a window pastes the clipboard with: Ctrl+V in ordinary programs, Ctrl+Shift+V in terminals,
// and nothing at all in a terminal that has no key for the clipboard, on Wayland and X11 alike.
TEST(PasteKey, TerminalsPasteWithShiftAndSomeNotAtAll)
{
    QTemporaryDir apps;
    const auto entry = [&](const char* file, const QByteArray& body) {
        TestApplications::writeFile(apps.filePath(file), "[Desktop Entry]\nType=Application\n" + body);
    };
    // The name is not a known one: with a null index the same window gets controlV at the end.
    // StartupWMClass ties the X11 window "exsh" to this entry, whose file name does not contain
    // that word.
    entry("org.example.Shell.desktop", "Name=Shell\nCategories=System;TerminalEmulator;\nStartupWMClass=exsh\n");
    entry("org.example.Editor.desktop", "Name=Editor\nCategories=Utility;TextEditor;\n");
    // It has the same TerminalEmulator category as Shell, yet the table expects none for
    // "debian-xterm", so the rule for xterm has to win over the category.
    entry("debian-xterm.desktop", "Name=XTerm\nExec=xterm\nCategories=System;TerminalEmulator;\n");
    // Built after the three files are written, so they are there whenever the index reads the
    // folder.
    const DesktopEntryIndex index({apps.path()});

    using Key = PasteKey;
    const struct {
        const char* label;
        // Going by the labels, the first string is the name seen on Wayland and the next two are
        // the X11 window's names. Either side may be empty, and the KWin cases fill all three.
        WindowApplication application;
        Key key;
    } cases[] = {
        {"an editor on Wayland", {"org.xfce.mousepad", {}, {}}, Key::controlV},
        {"an editor on X11", {{}, "mousepad", "Mousepad"}, Key::controlV},
        {"a window nothing names", {}, Key::controlV},
        {"an ordinary program's entry", {"org.example.Editor", {}, {}}, Key::controlV},
        {"foot", {"foot", {}, {}}, Key::controlShiftV},
        {"foot's server", {"footclient", {}, {}}, Key::controlShiftV},
        {"kitty", {"kitty", {}, {}}, Key::controlShiftV},
        {"Alacritty", {"Alacritty", {}, {}}, Key::controlShiftV},
        {"GNOME Terminal on Wayland", {"org.gnome.Terminal", {}, {}}, Key::controlShiftV},
        {"GNOME Terminal on X11", {{}, "gnome-terminal-server", "Gnome-terminal"}, Key::controlShiftV},
        {"Konsole", {"org.kde.konsole", {}, {}}, Key::controlShiftV},
        {"Konsole on X11", {{}, "konsole", "konsole"}, Key::controlShiftV},
        {"Konsole as KWin's scripting names it", {"org.kde.konsole", "konsole", "org.kde.konsole"}, Key::controlShiftV},
        {"Yakuake", {"org.kde.yakuake", "yakuake", "org.kde.yakuake"}, Key::controlShiftV},
        {"xfce4-terminal", {{}, "xfce4-terminal", "Xfce4-terminal"}, Key::controlShiftV},
        {"WezTerm", {"org.wezfurlong.wezterm", {}, {}}, Key::controlShiftV},
        {"Tilix", {"com.gexperts.Tilix", {}, {}}, Key::controlShiftV},
        {"terminator", {{}, "terminator", "Terminator"}, Key::controlShiftV},
        {"GNOME Console", {"org.gnome.Console", {}, {}}, Key::controlShiftV},
        {"Ghostty", {"com.mitchellh.ghostty", {}, {}}, Key::controlShiftV},
        {"a terminal known by its entry's category", {"org.example.Shell", {}, {}}, Key::controlShiftV},
        {"that terminal's X11 window", {{}, "exsh", "Exsh"}, Key::controlShiftV},
        {"that terminal with the file's suffix", {"org.example.Shell.desktop", {}, {}}, Key::controlShiftV},
        {"xterm", {{}, "xterm", "XTerm"}, Key::none},
        {"xterm on XWayland, as the compositor lists it", {"XTerm", {}, {}}, Key::none},
        {"xterm's entry, though a terminal", {"debian-xterm", {}, {}}, Key::none},
        {"urxvt", {{}, "urxvt", "URxvt"}, Key::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choosePasteKey(c.application, &index), c.key) << c.label;

    // Without the installed entries, the known names still tell.
    EXPECT_EQ(choosePasteKey({"foot", {}, {}}, nullptr), Key::controlShiftV);
    EXPECT_EQ(choosePasteKey({{}, "xterm", "XTerm"}, nullptr), Key::none);
    // With the index this window gets controlShiftV. Without one its category cannot be looked up,
    // so it is treated as an ordinary program.
    EXPECT_EQ(choosePasteKey({"org.example.Shell", {}, {}}, nullptr), Key::controlV);
}
