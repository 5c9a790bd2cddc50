#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <array>
#include <optional>

// The four panes of the settings window, in sidebar order; each is stored by its raw value.
enum class SettingsPane { general, history, privacy, about };

namespace SettingsPanes {

const std::array<SettingsPane, 4>& all();
QString rawValue(SettingsPane pane);
// None for any text that is not a raw value.
std::optional<SettingsPane> fromRawValue(const QString& raw);
QString title(SettingsPane pane);
// The glyph on the pane's sidebar tile, and the tile's colour.
QString symbol(SettingsPane pane);
QColor tileColor(SettingsPane pane, const QPalette& palette);

} // namespace SettingsPanes
