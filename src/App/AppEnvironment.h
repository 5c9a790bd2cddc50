#pragma once

#include <QThreadPool>
#include <memory>
#include <optional>

#include "Store/LibraryPaths.h"
#include "Store/LibraryRecovery.h"

class CaptureService;
class ClipStore;
class ClipboardMonitor;
class EnrichmentPipeline;
class Settings;

// The composition root: the library store and the services over it, created once in this order and
// destroyed in the reverse one, the store last. Destruction waits for the work still running on them.
// Main thread.
class AppEnvironment {
    // Before the store: opening it fills this in.
    std::optional<LibraryRecovery::Outcome> recovery_;

public:
    // Opens the library at `paths` (LibraryRecovery: a damaged database file is repaired beside the
    // running application, which goes on with an interim library meanwhile); throws what opening it
    // throws, and then nothing else exists.
    AppEnvironment(Settings& settings, const LibraryPaths& paths);
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // Starts the clipboard poll, queues the enrichment backfill of the newest items and prunes expired
    // history once.
    void startCapturing();
    // Schedules one prune of the items older than "historyRetentionDays" (read now) on the background
    // queue; none below 1 day.
    void pruneExpiredHistory();
    // Finishes, on the background queue, a clearing of the history that a kill or a crash cut short;
    // `told` then hears how many more items it deleted, on the main thread.
    void finishClearingCutShort(std::function<void(qint64 deleted)> told);
    // A repair an earlier run finished that the user has not been told of.
    const std::optional<LibraryRecovery::Outcome>& recovery() const { return recovery_; }
    // The queue of the prune: one thread, lowest priority.
    QThreadPool& backgroundQueue() { return background_; }

    const std::shared_ptr<ClipStore> store;
    Settings& settings;
    const std::unique_ptr<CaptureService> capture;
    const std::unique_ptr<EnrichmentPipeline> enrichment;
    const std::unique_ptr<ClipboardMonitor> clipboard;

private:
    QThreadPool background_;
};
