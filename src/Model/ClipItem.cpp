#include "Model/ClipItem.h"

#include <QTextBoundaryFinder>
#include <QUuid>

namespace {

bool isPresent(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Spaces and tabs, without line breaks.
bool isSpaceOrTab(QChar c)
{
    return c.isSpace() && !isLineBreak(c.unicode());
}

} // namespace

QString trimmed(const QString& text)
{
    return text.trimmed();
}

std::optional<QString> trimmedIfPresent(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    QString t = trimmed(*value);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QString firstLine(const QString& text, int limit)
{
    // Skip leading white space (line breaks included).
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    if (start == text.size())
        return {};
    // Every line break begins a grapheme cluster, so a scan by code unit finds the line's end.
    qsizetype end = start;
    while (end < text.size() && !isLineBreak(text.at(end).unicode()))
        ++end;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    const QString line = text.mid(start, end - start);

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    int count = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == limit)
            cut = graphemes.position();
        if (count > limit)
            return line.left(cut) + QChar(0x2026);
    }
    return line;
}

QString ClipItem::makeID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

namespace {

std::optional<QUrl> parsedURL(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QUrl> ClipItem::sourceURL() const
{
    // A link is its own address; the page it was copied from is only the fallback for a link whose text
    // is not one.
    if (kind == ItemKind::link)
        if (auto own = parsedURL(text))
            return own;
    return parsedURL(source.url);
}

QString ClipItem::displayTitle() const
{
    if (auto t = trimmedIfPresent(title))
        return *t;
    if (isPresent(fileName))
        return *fileName;

    const QString word = ItemKinds::word(kind);
    switch (kind) {
    case ItemKind::image:
    case ItemKind::screenshot:
        if (auto t = trimmedIfPresent(source.pageTitle))
            return *t;
        if (source.domain)
            return word + " from " + *source.domain;
        if (source.appName)
            return word + " from " + *source.appName;
        return word;
    case ItemKind::color:
        return text ? text->toUpper() : word;
    case ItemKind::link:
        // Never empty: a blank domain or text (an older library may hold one) passes to the next.
        if (auto t = trimmedIfPresent(source.pageTitle))
            return *t;
        if (isPresent(source.domain))
            return *source.domain;
        if (isPresent(text))
            return *text;
        return word;
    case ItemKind::text:
    case ItemKind::code:
    case ItemKind::file:
    case ItemKind::app:
        break;
    }
    if (text) {
        QString line = firstLine(*text, 120);
        if (!line.isEmpty())
            return line;
    }
    if (ocrText) {
        QString line = firstLine(*ocrText, 120);
        if (!line.isEmpty())
            return line;
    }
    if (auto t = trimmedIfPresent(source.pageTitle))
        return *t;
    return word;
}
