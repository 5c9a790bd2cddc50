#include "Util/TextUnits.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace TextUnits {

namespace {

bool isLineBreak(char16_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool hasFewerGraphemes(const QString& text, int limit)
{
    // A grapheme cluster is at least one UTF-16 unit, so a short string is short in graphemes too.
    if (text.size() < limit)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count >= limit)
            return false;
    }
    return true;
}

QString graphemePrefix(const QString& text, int limit)
{
    if (limit <= 0)
        return QString();
    const auto length = graphemePrefixLength(text, limit);
    return length ? text.left(*length) : text;
}

std::optional<qsizetype> graphemePrefixLength(const QString& text, int count)
{
    // A cluster is at least one unit, so a text of at most `count` units has at most `count` clusters.
    if (count < 0 || text.size() <= count)
        return std::nullopt;
    // Analyse a growing prefix: a boundary inside a prefix depends only on what precedes it, so every
    // boundary short of the prefix's own end is a boundary of the whole text.
    qsizetype length = std::min<qsizetype>(text.size(), qsizetype(count) * 2 + 16);
    for (;;) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), length);
        int seen = 0;
        qsizetype position = 0;
        while (seen < count && (position = finder.toNextBoundary()) != -1)
            ++seen;
        const bool prefixIsWhole = length == text.size();
        if (seen == count && (position < length || prefixIsWhole)) {
            if (position >= text.size())
                return std::nullopt;
            return position;
        }
        if (prefixIsWhole)
            return std::nullopt;
        length = std::min<qsizetype>(text.size(), length * 2);
    }
}

bool isGraphemeBoundary(QStringView text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    // Clusters are short: a window around the position decides, apart from runs of regional indicators,
    // whose pairing is counted from the start of the window (kept long enough for any real flag sequence).
    const qsizetype start = std::max<qsizetype>(0, position - 64);
    const qsizetype end = std::min<qsizetype>(text.size(), position + 8);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + start, end - start);
    finder.setPosition(position - start);
    return finder.isAtBoundary();
}

QStringList nonEmptyLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isLineBreak(c))
            continue;
        if (i > start)
            lines.append(text.mid(start, i - start));
        if (c == 0x0D && i + 1 < n && text.at(i + 1).unicode() == 0x0A)
            ++i;
        start = i + 1;
    }
    if (n > start)
        lines.append(text.mid(start));
    return lines;
}

QString uppercasingFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end).toUpper() + text.mid(end);
}

} // namespace TextUnits
