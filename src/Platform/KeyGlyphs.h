#pragma once

#include <QString>

// Every key name the windows show beside an action, in one table. Inside Tavrix's windows the command
// key is Ctrl, so a command-key shortcut reads "Ctrl+Y".
namespace KeyGlyphs {

inline const QString space = QStringLiteral("Space");
inline const QString left = QStringLiteral("\u2190");
inline const QString right = QStringLiteral("\u2192");
inline const QString upDown = QStringLiteral("\u2191\u2193");
inline const QString returnKey = QStringLiteral("\u21b5");

// The command key with a key: "Ctrl+Y", "Ctrl+C".
QString command(const QString& key);
// The command key with a row number: "Ctrl+3".
QString commandNumber(long long number);
// A shortcut as a tooltip suffix: " (Ctrl+O)".
QString tooltipSuffix(const QString& key);

} // namespace KeyGlyphs
