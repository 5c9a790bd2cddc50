// Content files that no row names. A deletion removes its items' files only after its transaction
// commits, so a kill in between leaves them; and a deletion on an interim library leaves its files to
// the library under repair, whose rows may name them too. Once the application is up, and again once a
// repaired library has taken the interim one's place, the files of Blobs/ and Thumbnails/ are checked
// against the rows a few at a time and those nothing names are removed.
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>

#include "Store/ClipStore.h"
#include "Util/Log.h"

namespace {

// Files one step looks at: one query of the references, and as many stat calls.
constexpr qsizetype kSweepFiles = 200;

} // namespace

// The walk through the two folders, carried from one step to the next on the library's queue.
struct ContentFileSweep {
    QString root;
    QStringList folders; // those still to walk, the current one first
    std::unique_ptr<QDirIterator> files;
    // Only files written before the sweep began: a later one may belong to a capture whose row is
    // still to be written (it holds a lease, but the sweep need not count on it).
    QDateTime began;
    qint64 removed = 0;
};

void ClipStore::sweepContentFiles()
{
    if (interim_ || sweeping_.exchange(true))
        return;
    auto sweep = std::make_shared<ContentFileSweep>();
    sweep->root = paths_->root;
    sweep->folders = {QStringLiteral("Blobs"), QStringLiteral("Thumbnails")};
    sweep->began = QDateTime::currentDateTimeUtc();
    inSteps(sweeping_, [this, sweep] {
        sweepContentFilesStep(*sweep);
        return !sweep->folders.isEmpty();
    });
}

void ClipStore::sweepContentFilesStep(ContentFileSweep& sweep)
{
    // A repair under way sweeps again once it is done (DamageRepair::end).
    if (isRecovering() || interim_) {
        sweep.folders.clear();
        return;
    }
    QStringList candidates;
    while (candidates.size() < kSweepFiles && !sweep.folders.isEmpty()) {
        if (!sweep.files)
            sweep.files = std::make_unique<QDirIterator>(sweep.root + QLatin1Char('/') + sweep.folders.front(),
                QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        if (!sweep.files->hasNext()) {
            sweep.files.reset();
            sweep.folders.removeFirst();
            continue;
        }
        const QFileInfo file = sweep.files->nextFileInfo();
        if (file.lastModified() < sweep.began)
            candidates << file.filePath().mid(sweep.root.size() + 1);
    }
    sweep.removed += removeUnreferencedFiles(candidates);
    if (sweep.folders.isEmpty() && sweep.removed > 0)
        Log::info(Log::store(), "removed %lld content files that no item named", static_cast<long long>(sweep.removed));
}
