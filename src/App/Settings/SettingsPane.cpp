/*
 * Maps each settings pane to its stored text, translated title, glyph name and tile colour, with
 * one switch for each. fromRawValue() walks all() and compares with rawValue(), so both directions
 * share the same strings. A new pane needs an entry in all() as well as a case in the switches.
 */
#include "App/Settings/SettingsPane.h"

#include "App/Settings/SettingsStyle.h"

#include <QCoreApplication>

namespace SettingsPanes {

const std::array<SettingsPane, 4>& all()
{
    // SettingsWindow fills its sidebar in this order and uses a pane's index as its row: privacy
    // is at index 2, so selecting it selects row 2.
    static const std::array<SettingsPane, 4> panes = {SettingsPane::general, SettingsPane::history,
                                                      SettingsPane::privacy, SettingsPane::about};
    return panes;
}

QString rawValue(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general: return QStringLiteral("general");
    case SettingsPane::history: return QStringLiteral("history");
    case SettingsPane::privacy: return QStringLiteral("privacy");
    case SettingsPane::about: return QStringLiteral("about");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<SettingsPane> fromRawValue(const QString& raw)
{
    for (SettingsPane pane : all()) {
        // The match is exact and case-sensitive: "history" gives the history pane, "History" gives
        // none.
        if (rawValue(pane) == raw)
            return pane;
    }
    return std::nullopt;
}

QString title(SettingsPane pane)
{
    switch (pane) {
    // The literals stand inside the translate() calls, where Qt's lupdate can collect them.
    case SettingsPane::general: return QCoreApplication::translate("SettingsPane", "General");
    case SettingsPane::history: return QCoreApplication::translate("SettingsPane", "History");
    case SettingsPane::privacy: return QCoreApplication::translate("SettingsPane", "Privacy");
    case SettingsPane::about: return QCoreApplication::translate("SettingsPane", "About");
    }
    return {};
}

QString symbol(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general: return QStringLiteral("gearshape.fill");
    case SettingsPane::history: return QStringLiteral("clock.fill");
    case SettingsPane::privacy: return QStringLiteral("hand.raised.fill");
    case SettingsPane::about: return QStringLiteral("info");
    }
    return {};
}

QColor tileColor(SettingsPane pane, const QPalette& palette)
{
    using SettingsStyle::SystemColor;
    switch (pane) {
    case SettingsPane::general: return SettingsStyle::system(SystemColor::gray, palette);
    case SettingsPane::history: return SettingsStyle::system(SystemColor::orange, palette);
    case SettingsPane::privacy: return SettingsStyle::system(SystemColor::blue, palette);
    case SettingsPane::about: return SettingsStyle::secondaryText(palette);
    }
    return {};
}

} // namespace SettingsPanes
