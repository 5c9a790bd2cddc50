/*
 * Makes the base name and the extension for an item's document file. forItem() replaces the
 * separators first, then trims, cuts to length and trims again, and only then checks whether
 * anything is left.
 */
#include "Paste/DocumentName.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace {

constexpr int maxCharacters = 60;

QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes, so "a.tar.gz" becomes "a.tar"; a dot in first place does not
    // count, so ".profile" stays whole.
    return dot > 0 ? name.left(dot) : name;
}

QString firstGraphemes(const QString& text, int limit)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Cutting at a grapheme boundary keeps an emoji or accented letter made of several UTF-16
    // units in one piece.
    while (graphemes.toNextBoundary() != -1)
        if (++count == limit)
            return text.left(graphemes.position());
    return text;
}

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

namespace DocumentName {

QString forItem(const ClipItem& item)
{
    QString name = item.fileName ? withoutExtension(*item.fileName) : item.displayTitle();
    for (QChar separator : {u'/', u':', u'\\', u'\n', u'\r', u'\t'})
        name.replace(separator, QLatin1Char(' '));
    // The cut can fall right after a space, so blanks at the ends are removed once more.
    name = trimSpacesAndTabs(firstGraphemes(trimmed(name), maxCharacters));
    return name.isEmpty() ? ItemKinds::word(item.kind) : name;
}

QString extensionFor(const ClipItem& item)
{
    switch (item.kind) {
    case ItemKind::text:
    case ItemKind::code:
        return QStringLiteral("txt");
    case ItemKind::image:
    case ItemKind::screenshot: {
        const QString suffix = item.blobPath ? QFileInfo(*item.blobPath).suffix() : QString();
        return suffix.isEmpty() ? QStringLiteral("png") : suffix;
    }
    default:
        return {};
    }
}

} // namespace DocumentName
