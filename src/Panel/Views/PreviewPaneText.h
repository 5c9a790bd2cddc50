#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Model/ClipItem.h"

// The texts of the preview card: its header and footer titles, the item's age and the rows of the
// details popover.
namespace PreviewPaneText {

struct DetailsRow {
    QString label;
    QString value;
    bool operator==(const DetailsRow&) const = default;
};

// The expanded card's header title: the display title of pictures, files and applications; the page
// title or else the application of text, code and colours, else the kind's word; a link's address, else
// its display title.
QString headerTitle(const ClipItem& item);
// The title above the kind and age: none on the expanded card and for links; the display title of
// pictures, files and applications; the page title or application of text, code and colours, if any.
std::optional<QString> footerTitle(const ClipItem& item, bool isExpanded);
// "Just now" within a minute (and for a date in the future), else how long ago in words.
QString ageText(double createdAt, double now);
// The kind's word, " · " and the age.
QString kindAndAge(const ClipItem& item, double now);
// Kind, Dimensions, Language, Characters, Size and Copied from, each only when known.
std::vector<DetailsRow> detailsRows(const ClipItem& item);

} // namespace PreviewPaneText
