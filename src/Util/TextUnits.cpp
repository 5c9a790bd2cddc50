#include "Util/TextUnits.h"

#include <QTextBoundaryFinder>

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
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    while (count < limit && (end = finder.toNextBoundary()) != -1)
        ++count;
    return end == -1 ? text : text.left(end);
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
