#pragma once

#include <QString>

#include "Store/LibraryRecovery.h"

class ClipStore;

// The repair of a library found damaged (ClipStore::recoverFromDamage): the new library is built on a
// thread of its own while the store goes on with the damaged one (found while it is open) or an interim
// one (found at opening), and swapped in there with the copies made meanwhile; the outcome is told on
// the main thread.
class DamageRepair {
public:
    // Main thread, when damage has been handed over.
    static void start(ClipStore& store);
    // Tells of a part of the library the disk cannot read, once, as a repair's failure: nothing is
    // repaired or moved. Any thread.
    static void tellReadError(ClipStore& store, const QString& description);
    // Ends a repair under way (it is begun again at the next start) and waits for its thread.
    static void stop(ClipStore& store);

private:
    // What changed in the store since the repair began (`first`) or since the last call.
    static LibraryRecovery::Meanwhile meanwhile(ClipStore& store, double since, bool first);
    static void swapIn(ClipStore& store, LibraryRecovery::Outcome& outcome, double since,
        const LibraryRecovery::Progress& progress);
    static void end(ClipStore& store, const LibraryRecovery::Outcome& outcome);
};
