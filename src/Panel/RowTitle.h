#pragma once

#include <QString>

#include "Model/ClipItem.h"

namespace RowTitle {

// The title a result row shows. A link shows the address it opens and pastes: its own address, else the
// page it was copied from, else its text; a blank address, and every other kind, shows the display title.
QString title(const ClipItem& item);

} // namespace RowTitle
