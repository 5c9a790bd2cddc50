// Content files that no row names. A deletion removes its items' files only after its transaction
// commits, so a kill in between leaves them; and a deletion on an interim library leaves its files to
// the library under repair, whose rows may name them too. Once the application is up, and again once a
// repaired library has taken the interim one's place, the files of Blobs/ and Thumbnails/ are checked
// against the rows a few at a time and those nothing names are removed.
#include "Store/ContentFileSweep.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>

#include "Store/ClipStore.h"
#include "Util/Log.h"

namespace {

// Files one step looks at: one query of the references, and as many stat calls.
constexpr qsizetype kSweepFiles = 200;

// What that query looks its files up by, so that it reads the rows that name them and no others. Only
// rows that name a file are in them. The site icon's expression is the one the query asks for.
const struct {
    const char* name;
    const char* definition;
} kPathIndexes[] = {
    {"idx_items_blob_path", "items(blob_path) WHERE blob_path IS NOT NULL"},
    {"idx_items_thumb_path", "items(thumb_path) WHERE thumb_path IS NOT NULL"},
    {"idx_items_favicon_path", "items(json_extract(metadata_json, '$.faviconPath'))"
                               " WHERE json_valid(metadata_json) AND json_extract(metadata_json, '$.faviconPath') IS NOT NULL"},
    {"idx_favicons_path", "favicons(path)"},
};

} // namespace

// The walk through the two folders, carried from one step to the next on the library's queue.
struct ContentFileSweep::Walk {
    QString root;
    QStringList folders; // those still to walk, the current one first
    std::unique_ptr<QDirIterator> files;
    // Only files written before the sweep began: a later one may belong to a capture whose row is
    // still to be written (it holds a lease, but the sweep need not count on it).
    QDateTime began;
    qint64 removed = 0;
};

void ContentFileSweep::indexPaths()
{
    // On the library's queue ahead of any sweep, one index a transaction: an earlier build's library
    // gets them beside the user (about a tenth of a second each at 100,000 items), and later openings
    // find them there. A later version's schema is its own.
    if (store_.db_.userVersion() > ClipStore::schemaVersion)
        return;
    const auto create = [this] {
        Database& db = store_.db_;
        for (const auto& index : kPathIndexes) {
            if (store_.closing_)
                return;
            try {
                if (db.scalarInt(QStringLiteral("SELECT COUNT(*) AS count FROM sqlite_master WHERE type = 'index' AND name = ?1"),
                        {QString::fromLatin1(index.name)}).value_or(0) > 0)
                    continue;
                db.write([&] {
                    // The rows stay tied: the record of the tie follows the schema's new cookie.
                    const bool tied = store_.recordedFullTextTie() == store_.schemaCookie();
                    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2;")
                                   .arg(QLatin1String(index.name), QLatin1String(index.definition)));
                    if (tied)
                        store_.recordFullTextTie();
                });
            } catch (const SQLiteError& e) {
                Log::warning(Log::store(), "could not index the content files' paths: %s", e.what());
                return;
            }
        }
    };
    // A library with no items yet (a new one) gets them at once, so that it is whole when it opens.
    if (store_.db_.scalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM items) AS value")).value_or(1) == 0)
        create();
    else
        store_.db_.later(create);
}

void ContentFileSweep::start()
{
    if (store_.interim_ || sweeping_.exchange(true))
        return;
    auto walk = std::make_shared<Walk>();
    walk->root = store_.paths().root;
    walk->folders = {QStringLiteral("Blobs"), QStringLiteral("Thumbnails")};
    walk->began = QDateTime::currentDateTimeUtc();
    store_.inSteps(sweeping_, [this, walk] {
        step(*walk);
        return !walk->folders.isEmpty();
    });
}

void ContentFileSweep::await()
{
    store_.awaitSteps(sweeping_);
}

void ContentFileSweep::step(Walk& sweep)
{
    // A repair under way sweeps again once it is done (DamageRepair::end).
    if (store_.isRecovering() || store_.interim_) {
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
    sweep.removed += store_.removeUnreferencedFiles(candidates);
    if (sweep.folders.isEmpty() && sweep.removed > 0)
        Log::info(Log::store(), "removed %lld content files that no item named", static_cast<long long>(sweep.removed));
}
