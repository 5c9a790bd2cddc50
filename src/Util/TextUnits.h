#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Text measured the way people read it: lengths in user-perceived characters (grapheme clusters) and
// lines split at every Unicode line break.
namespace TextUnits {

int graphemeCount(const QString& text);
// True when `text` has fewer than `limit` grapheme clusters; counts only when the code-unit size cannot decide.
bool hasFewerGraphemes(const QString& text, int limit);
// The first `limit` grapheme clusters of `text` (all of it when it has no more).
QString graphemePrefix(const QString& text, int limit);
// The length in UTF-16 units of the first `count` grapheme clusters, or none when the text has no more than
// `count` clusters. Reads only as far into the text as it needs, so a huge text costs what its prefix costs.
std::optional<qsizetype> graphemePrefixLength(const QString& text, int count);
// Whether `position` lies between two grapheme clusters; the ends of the text count as boundaries.
bool isGraphemeBoundary(QStringView text, qsizetype position);
// Splits at LF, VT, FF, CR, CRLF (one break), U+0085, U+2028 and U+2029, dropping empty lines.
QStringList nonEmptyLines(const QString& text);
// The text with its first grapheme cluster in upper case, the rest unchanged.
QString uppercasingFirst(const QString& text);

} // namespace TextUnits
