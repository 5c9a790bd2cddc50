#pragma once

#include <QString>
#include <optional>

#include "Model/ClipItem.h"

namespace RowTitle {

// A link's address, one rule wherever it is shown: its own text (trimmed) when that is an address,
// else the page it was copied from, else its text; none when all of them are blank.
std::optional<QString> linkAddress(const ClipItem& item);

// The title a result row shows: a link shows its address (its display title when it has none); every
// other kind shows the display title.
QString title(const ClipItem& item);

} // namespace RowTitle
