/*
 * Writes a handful of desktop entries into a temporary directory, builds one index over it and
 * looks up a table of application ids. Each entry is shaped so that a particular rule can find it,
 * and nullopt is the expected answer where no entry fits.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Platform/DesktopEntryIndex.h"
#include "Support/TestApplications.h"

// A Wayland application id finds the desktop entry that the exclusions, icons and names go by.
TEST(DesktopEntryIndex, FindsTheEntryOfAWaylandApplicationId)
{
    QTemporaryDir apps;
    // Adds the group header and type that the entries share, so a call gives only the keys that
    // matter to its case.
    const auto entry = [&](const char* file, const QByteArray& body) {
        TestApplications::writeFile(apps.filePath(file), "[Desktop Entry]\nType=Application\n" + body);
    };
    entry("org.gnome.Calculator.desktop", "Name=Calculator\n");
    entry("firefox-esr.desktop", "Name=Firefox ESR\n");
    entry("org.example.Chat.desktop", "Name=Chat\nStartupWMClass=chat-client\n");
    entry("org.xfce.mousepad.desktop", "Name=Mousepad\n");
    entry("kcalc.desktop", "Name=KCalc\n");
    // Neither the file name nor Name contains qview, so only the program in Exec, without its
    // directory and arguments, can lead here.
    entry("org.example.Viewer.desktop", "Name=Viewer\nExec=/opt/qview --new %f\n");
    // This entry and the next both answer to tavrix.test.foot, one by file name and one by
    // StartupWMClass; the file name has to win.
    entry("tavrix.test.foot.desktop", "Name=Exact\n");
    entry("org.example.Foot.desktop", "Name=Claims the class\nStartupWMClass=tavrix.test.foot\n");
    const DesktopEntryIndex index({apps.path()});

    const struct {
        const char* label;
        QString appId;
        std::optional<QString> identity;
    } cases[] = {
        {"exact id", "org.gnome.Calculator", QString("org.gnome.Calculator")},
        {"id with the file's suffix", "org.gnome.Calculator.desktop", QString("org.gnome.Calculator")},
        {"the exact id beats another entry's StartupWMClass", "tavrix.test.foot", QString("tavrix.test.foot")},
        {"without regard to case", "Firefox-ESR", QString("firefox-esr")},
        {"StartupWMClass", "chat-client", QString("org.example.Chat")},
        {"program name for a reverse-domain entry", "mousepad", QString("org.xfce.mousepad")},
        {"reverse-domain id for an entry named by the program", "org.kde.kcalc", QString("kcalc")},
        {"program that Exec runs", "qview", QString("org.example.Viewer")},
        {"unknown", "org.example.Nowhere", std::nullopt},
        {"empty", "", std::nullopt},
        {"blank", "  ", std::nullopt},
    };
    // An identity is the file name without its suffix, spelled as on disk: Firefox-ESR gives
    // firefox-esr.
    for (const auto& c : cases)
        EXPECT_EQ(index.identityForAppId(c.appId), c.identity) << c.label;
}
