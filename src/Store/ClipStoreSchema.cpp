// Opening: the schema, its migration from earlier versions, and the tie between item and full-text rows.
#include "Store/ClipStore.h"
#include "Store/DamageRepair.h"
#include "Store/ReadError.h"
#include "Store/SearchTokenizer.h"

#include "Util/Log.h"

namespace {

const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS items (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  created_at REAL NOT NULL,
  updated_at REAL NOT NULL,
  last_accessed_at REAL,
  title TEXT,
  text TEXT,
  ocr_text TEXT,
  source_app TEXT,
  source_bundle_id TEXT,
  source_url TEXT,
  source_domain TEXT,
  source_title TEXT,
  blob_path TEXT,
  thumb_path TEXT,
  file_name TEXT,
  uti TEXT,
  byte_size INTEGER,
  is_saved INTEGER NOT NULL DEFAULT 0,
  content_hash TEXT,
  enrichment INTEGER NOT NULL DEFAULT 0,
  metadata_json TEXT
);
CREATE INDEX IF NOT EXISTS idx_items_created ON items(created_at DESC);
CREATE INDEX IF NOT EXISTS idx_items_saved ON items(is_saved, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_items_hash ON items(content_hash, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_items_kind ON items(kind, created_at DESC);
%FULLTEXT%
CREATE TABLE IF NOT EXISTS collections (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS collection_items (
  collection_id TEXT NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  item_id TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  added_at REAL NOT NULL,
  PRIMARY KEY (collection_id, item_id)
);
)SQL";

// The prefix index of one- to four-letter prefixes keeps the first letters of a search fast: without it
// FTS5 merges the entries of every word that begins with them, twice for the ranking (once for its
// statement, once for its walk). The last column keeps the runs of scripts written without spaces a
// letter at a time (UnspacedRuns). A full-text table without either is replaced once, at the first
// opening by a build that has both.
const char* const kPrefixOption = "prefix = '1 2 3 4'";
const char* const kUnspacedColumn = "unspaced,";

const char* const kFullTextTable = R"SQL(CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5(
  item_id UNINDEXED,
  title,
  body,
  ocr,
  url,
  app,
  unspaced,
  tokenize = '%TOKENIZE%',
  %PREFIX%
);)SQL";

QString fullTextTable()
{
    return QString::fromLatin1(kFullTextTable)
        .replace(QStringLiteral("%TOKENIZE%"), QLatin1String(SearchTokenizer::kTokenize))
        .replace(QStringLiteral("%PREFIX%"), QLatin1String(kPrefixOption));
}

QString schemaScript()
{
    return QString::fromLatin1(kSchema).replace(QStringLiteral("%FULLTEXT%"), fullTextTable());
}

const char* const kFavicons =
    "CREATE TABLE IF NOT EXISTS favicons (host TEXT PRIMARY KEY, path TEXT, attempted_at REAL NOT NULL);";

const char* const kLegacyShelfColumns[] = {"is_in_shelf", "shelf_x", "shelf_y", "shelf_w", "shelf_h", "shelf_z"};

} // namespace

void ClipStore::migrate()
{
    if (db_.userVersion() > schemaVersion) {
        Log::info(Log::store(), "the library has schema version %lld, newer than %lld: opened unchanged",
                  static_cast<long long>(db_.userVersion()), static_cast<long long>(schemaVersion));
        return;
    }
    if (db_.userVersion() < 1) {
        db_.execute(schemaScript());
        db_.setUserVersion(1);
    }
    if (db_.userVersion() < 2) {
        // The index goes first: a column that an index uses cannot be dropped.
        QStringList statements{QStringLiteral("DROP INDEX IF EXISTS idx_items_shelf;")};
        for (const char* column : kLegacyShelfColumns)
            statements << QStringLiteral("ALTER TABLE items DROP COLUMN %1;").arg(QLatin1String(column));
        for (const QString& statement : statements) {
            try {
                db_.execute(statement);
            } catch (const SQLiteError&) {
                // A library that never had the shelf lacks these columns.
            }
        }
        db_.setUserVersion(2);
    }
    if (db_.userVersion() <= 2) {
        db_.execute(QString::fromLatin1(kFavicons));
        db_.setUserVersion(3);
    }
}

// What keeps the full-text rows in step with the items, and what can still part them:
// - Every write of this build changes an item row and its full-text row in one transaction (insert,
//   update, delete), so neither a failure nor an unclean end (power loss, a kill) leaves one without the
//   other: SQLite commits a transaction whole or not at all.
// - A batch insert that keeps items whose full-text row could not be written (insertAll) parts them: it
//   forgets the tie's record in the same transaction, and the next opening checks the whole library.
// - A schema change by anyone (this build's migration or new full-text table, another program's DDL)
//   and a VACUUM, which may renumber the items' rowids, change SQLite's schema cookie: the record names
//   the cookie it was taken at, so the next opening checks the whole library.
// - A library never checked by this build (made or last opened by an earlier one) has no record.
// - Another program that adds or removes items without their full-text rows, or the reverse, leaves the
//   newest rows of the two tables apart (new rows take the next rowid), which every opening compares.
//   Such a change followed by an insert of ours, before the next opening, is not seen by the opening;
//   the application reads every row once it is up (readEveryRowAside), which catches it then. Searches
//   never show a full-text row without an item, and an item without one is only unsearchable.
// So an opening of a library in step reads a few pages, whatever its size. (The application's read of
// every row, beside its launch, is also what finds a damaged page that the opening did not read.)
namespace {

const QString kTieKey = QStringLiteral("fullTextTied");

const char* const kStateTable = "CREATE TABLE IF NOT EXISTS library_state (key TEXT PRIMARY KEY, value);";

} // namespace

std::optional<qint64> ClipStore::recordedFullTextTie()
{
    // None also when the table is not there yet.
    return db_.scalarInt(QStringLiteral("SELECT value FROM library_state WHERE key = ?1"), {kTieKey});
}

qint64 ClipStore::schemaCookie()
{
    return db_.query(QStringLiteral("PRAGMA schema_version;")).at(0).value(QStringLiteral("schema_version")).intValue().value_or(-1);
}

void ClipStore::recordFullTextTie()
{
    db_.run(QStringLiteral("INSERT OR REPLACE INTO library_state (key, value) VALUES (?1, ?2)"), {kTieKey, schemaCookie()});
}

bool ClipStore::newestRowsTied()
{
    // Both tables' newest rows by rowid: equal rowids and ids, or both tables empty.
    const auto rows = db_.query(QStringLiteral(
        "SELECT (SELECT rowid FROM items ORDER BY rowid DESC LIMIT 1) AS item_rowid, "
        "(SELECT id FROM items ORDER BY rowid DESC LIMIT 1) AS item_id, "
        "(SELECT rowid FROM items_fts ORDER BY rowid DESC LIMIT 1) AS text_rowid, "
        "(SELECT item_id FROM items_fts ORDER BY rowid DESC LIMIT 1) AS text_item"));
    return !rows.empty() && rows.front().value("item_rowid") == rows.front().value("text_rowid")
        && rows.front().value("item_id") == rows.front().value("text_item");
}

bool ClipStore::hasLibraryState()
{
    return db_.scalarInt(QStringLiteral("SELECT COUNT(*) AS count FROM sqlite_master WHERE name = 'library_state'")).value_or(0) > 0;
}

void ClipStore::forgetFullTextTie()
{
    // Inside the caller's transaction, so the record goes exactly when what parted the rows commits.
    if (hasLibraryState())
        db_.run(QStringLiteral("DELETE FROM library_state WHERE key = ?1"), {kTieKey});
}

bool ClipStore::everyRowTied(Database& connection)
{
    const auto rows = connection.query(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM items) AS a, (SELECT COUNT(*) FROM items_fts) AS b, "
        "(SELECT COUNT(*) FROM items_fts f WHERE NOT EXISTS "
        "(SELECT 1 FROM items i WHERE i.rowid = f.rowid AND i.id = f.item_id)) AS bad"));
    return !rows.empty() && rows.front().value("a") == rows.front().value("b") && rows.front().value("bad") == SQLValue(0);
}

void ClipStore::readEveryRow()
{
    if (db_.userVersion() <= schemaVersion) {
        tieFullTextRows(true);
        return;
    }
    try {
        everyRowTied(db_); // a later version's rows are read, never repaired
    } catch (const SQLiteError& e) {
        if (e.isCorrupt())
            throw;
    }
}

void ClipStore::readEveryRowAside()
{
    stopReadingAside();
    if (interim_)
        return; // new, and the repair reads every page of the damaged file
    stopAsideRead_ = false;
    const QString file = databaseFile();
    asideReader_ = std::thread([this, file] {
        bool tied = true;
        try {
            Database reader(file, Database::Access::readOnly);
            // Each page is read once: a cache of a few pages is enough.
            reader.execute(QStringLiteral("PRAGMA cache_size=-256;"));
            tied = reader.read([&] { return everyRowTied(reader); }, &stopAsideRead_);
        } catch (const SQLiteError& e) {
            if (stopAsideRead_)
                return;
            // A page the disk cannot read is said as such; the full-text tables call it malformed.
            const std::optional<ReadError> unreadable =
                e.isCorrupt() || e.isIOError() ? ReadError::find(file) : std::nullopt;
            if (unreadable) {
                DamageRepair::tellReadError(*this, unreadable->description());
                return;
            }
            if (!e.isCorrupt()) {
                Log::error(Log::store(), "could not read every row of the library: %s", e.what());
                return;
            }
            // The reader's connection is closed by now, before the file can move.
            Log::error(Log::store(), "the library is damaged: %s", e.what());
            handOverDamage(damage_);
            return;
        }
        if (!tied) {
            try {
                tieFullTextRows(true);
            } catch (const SQLiteError&) {
                // Only damage comes this far, and the library's connection has handed it over itself.
            }
        }
    });
}

void ClipStore::stopReadingAside()
{
    stopAsideRead_ = true;
    if (asideReader_.joinable())
        asideReader_.join();
}

void ClipStore::tieFullTextRows(bool readingEveryRow)
{
    // A later version's full-text rows may follow rules this build does not know.
    if (db_.userVersion() > schemaVersion)
        return;
    try {
        // Libraries made before the current full-text table get a new one, whether their rows were found
        // tied or not.
        const auto table = db_.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'items_fts'"));
        const QString sql = table.empty() ? QString() : table.front().value("sql").textValue().value_or(QString());
        const bool current = sql.contains(QLatin1String(kPrefixOption)) && sql.contains(QLatin1String(kUnspacedColumn));
        const bool recorded = recordedFullTextTie() == schemaCookie();
        if (current && recorded && !readingEveryRow && newestRowsTied())
            return;
        bool tied = current;
        if (current)
            tied = everyRowTied(db_);
        if (tied && recorded)
            return;
        db_.write([&] {
            if (!tied) {
                Log::info(Log::store(), "rebuilding the full-text rows of %lld items", static_cast<long long>(count()));
                if (current) {
                    db_.execute(QStringLiteral("DELETE FROM items_fts;"));
                } else {
                    db_.execute(QStringLiteral("DROP TABLE IF EXISTS items_fts;"));
                    db_.execute(fullTextTable());
                }
                // One bulk copy: each row costs one step of one prepared statement.
                db_.copyRows(QStringLiteral("SELECT rowid AS item_rowid, * FROM items"), kFullTextInsert,
                    [](const Row& row) { return fullTextValues(row.value(QStringLiteral("item_rowid")), decode(row)); });
            }
            // Recorded after every schema statement, under the cookie they leave.
            db_.execute(QString::fromLatin1(kStateTable));
            if (!tied || !db_.scalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM items) AS value")).value_or(1))
                noteLettersCurrent(); // rows written just now, or none
            recordFullTextTie();
        });
    } catch (const SQLiteError& e) {
        if (e.isCorrupt())
            throw; // a damaged file is not opened: it is replaced (LibraryRecovery)
        // The library stays usable; its search may miss items until the next opening.
        Log::error(Log::store(), "could not check the full-text rows: %s", e.what());
    }
}
