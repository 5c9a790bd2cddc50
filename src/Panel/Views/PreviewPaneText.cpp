/*
 * Builds the strings of the preview card and its details popover from a single item. Both titles
 * branch on the item's kind: some kinds use their display title, a link its address, and the rest
 * the place they were copied from. The functions keep no state, and an age is measured against the
 * `now` that is passed in, so a caller has to ask again for the age to move on.
 */
#include "Panel/Views/PreviewPaneText.h"

#include <QCoreApplication>
#include <QLocale>

#include "Model/MetadataKeys.h"
#include "Panel/Views/RowTitle.h"
#include "Util/ByteCount.h"
#include "Util/RelativeTime.h"
#include "Util/TextUnits.h"

namespace PreviewPaneText {

namespace {

// Shared by the header and the footer, so both treat the same kinds alike. A kind missing here,
// other than link, is titled by its source.
bool titledByDisplayTitle(ItemKind kind)
{
    return kind == ItemKind::image || kind == ItemKind::screenshot || kind == ItemKind::file || kind == ItemKind::app;
}

// The page title, else the application, of a text, code or colour item.
std::optional<QString> sourceTitle(const ClipItem& item)
{
    if (auto page = trimmedIfPresent(item.source.pageTitle))
        return page;
    return trimmedIfPresent(item.source.appName);
}

std::optional<QString> metadata(const ClipItem& item, const QString& key)
{
    // A key stored with an empty value still counts as present; only a missing key gives nullopt.
    const auto it = item.metadata.find(key);
    if (it == item.metadata.end())
        return std::nullopt;
    return it->second;
}

// The first letter of every blank-separated word in upper case, the others in lower case.
QString capitalizedWords(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        // Only white space starts a new word: "objective-c" becomes "Objective-c", because the
        // hyphen leaves wordStart false.
        if (wordStart)
            result.replace(i, 1, TextUnits::uppercasingFirst(QString(c)));
        wordStart = false;
    }
    return result;
}

} // namespace

QString headerTitle(const ClipItem& item)
{
    if (titledByDisplayTitle(item.kind))
        return item.displayTitle();
    if (item.kind == ItemKind::link) {
        // The address the link opens and pastes, as the result row shows it.
        return RowTitle::title(item);
    }
    if (auto title = sourceTitle(item))
        return *title;
    return ItemKinds::word(item.kind);
}

std::optional<QString> footerTitle(const ClipItem& item, bool isExpanded)
{
    // Unlike headerTitle, nothing falls back to the kind's word here: a text item with neither
    // page title nor application gets no footer title.
    if (isExpanded || item.kind == ItemKind::link)
        return std::nullopt;
    if (titledByDisplayTitle(item.kind))
        return item.displayTitle();
    return sourceTitle(item);
}

QString ageText(double createdAt, double now)
{
    // Written as a negation so that a difference that is not a number also gives "Just now". 59.9
    // still does; exactly 60 goes on to the phrase.
    if (!(now - createdAt >= 60))
        return QCoreApplication::translate("PreviewPane", "Just now");
    return RelativeTime::phrase(createdAt, now);
}

QString kindAndAge(const ClipItem& item, double now)
{
    return ItemKinds::word(item.kind) + QStringLiteral(" \u00B7 ") + ageText(item.createdAt, now);
}

std::vector<DetailsRow> detailsRows(const ClipItem& item)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("PreviewDetails", text); };
    std::vector<DetailsRow> rows;
    rows.push_back({tr("Kind"), ItemKinds::word(item.kind)});
    const auto width = metadata(item, MetadataKeys::width);
    const auto height = metadata(item, MetadataKeys::height);
    // One side alone gives no row. The stored strings are joined as they stand: "800" and "600"
    // read "800 × 600".
    if (width && height)
        rows.push_back({tr("Dimensions"), *width + QStringLiteral(" \u00D7 ") + *height});
    if (auto language = metadata(item, MetadataKeys::language))
        rows.push_back({tr("Language"), capitalizedWords(*language)});
    // An empty text still gets a row, with a count of 0; an absent one gets none.
    if ((item.kind == ItemKind::text || item.kind == ItemKind::code) && item.text)
        rows.push_back({tr("Characters"), QLocale().toString(TextUnits::graphemeCount(*item.text))});
    // A size of zero is treated like an unknown one and gives no row.
    if (item.byteSize && *item.byteSize > 0)
        rows.push_back({tr("Size"), ByteCount::fileSize(*item.byteSize)});
    // A blank domain names nothing: the application is shown instead.
    if (trimmedIfPresent(item.source.domain))
        rows.push_back({tr("Copied from"), *item.source.domain});
    else if (trimmedIfPresent(item.source.appName))
        rows.push_back({tr("Copied from"), *item.source.appName});
    return rows;
}

} // namespace PreviewPaneText
