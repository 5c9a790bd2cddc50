#pragma once

#include <QString>
#include <QStringList>

// Text measured the way people read it: lengths in user-perceived characters (grapheme clusters) and
// lines split at every Unicode line break.
namespace TextUnits {

int graphemeCount(const QString& text);
// True when `text` has fewer than `limit` grapheme clusters; counts only when the code-unit size cannot decide.
bool hasFewerGraphemes(const QString& text, int limit);
// The first `limit` grapheme clusters of `text` (all of it when it has no more).
QString graphemePrefix(const QString& text, int limit);
// Splits at LF, VT, FF, CR, CRLF (one break), U+0085, U+2028 and U+2029, dropping empty lines.
QStringList nonEmptyLines(const QString& text);
// The text with its first grapheme cluster in upper case, the rest unchanged.
QString uppercasingFirst(const QString& text);

} // namespace TextUnits
