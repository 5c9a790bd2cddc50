#pragma once

#include <QString>
#include <functional>

#include "Store/LibraryRecovery.h"

// What the user is told of a repair of the library (LibraryRecovery): the alert's message and detail.
namespace RecoveryNotice {

struct Text {
    QString message;
    QString detail;
    QString action; // the title of a button that repairs the library now; none when empty
};

Text of(const LibraryRecovery::Outcome& outcome);
// Of a library file another program replaced while Tavrix ran (ClipStore::tellWhenReplaced).
Text ofReplaced(const QString& file);
// Says it through `alert` (message, detail), or through `offer` (message, detail, the button's title
// and what it does: `repair`) where a button repairs the library.
void tell(const std::function<void(const QString&, const QString&)>& alert,
    const std::function<void(const QString&, const QString&, const QString&, std::function<void()>)>& offer,
    const LibraryRecovery::Outcome& outcome, std::function<void()> repair);

} // namespace RecoveryNotice
