#pragma once

#include <QString>
#include <functional>

#include "Store/LibraryRecovery.h"

// What the user is told of a repair of the library (LibraryRecovery): the alert's message and detail.
namespace RecoveryNotice {

struct Text {
    QString message;
    QString detail;
};

Text of(const LibraryRecovery::Outcome& outcome);
// Of a library file another program replaced while Tavrix ran (ClipStore::tellWhenReplaced).
Text ofReplaced(const QString& file);
// Says it through `alert` (message, detail).
void tell(const std::function<void(const QString&, const QString&)>& alert, const LibraryRecovery::Outcome& outcome);

} // namespace RecoveryNotice
