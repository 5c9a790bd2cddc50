// Opening: the schema, its migration from earlier versions, and the tie between item and full-text rows.
#include "Store/ClipStore.h"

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
CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5(
  item_id UNINDEXED,
  title,
  body,
  ocr,
  url,
  app,
  tokenize = 'unicode61 remove_diacritics 2'
);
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

const char* const kFavicons =
    "CREATE TABLE IF NOT EXISTS favicons (host TEXT PRIMARY KEY, path TEXT, attempted_at REAL NOT NULL);";

const char* const kLegacyShelfColumns[] = {"is_in_shelf", "shelf_x", "shelf_y", "shelf_w", "shelf_h", "shelf_z"};

} // namespace

void ClipStore::migrate()
{
    if (db.userVersion() < 1) {
        db.execute(QString::fromLatin1(kSchema));
        db.setUserVersion(1);
    }
    if (db.userVersion() < 2) {
        // The index goes first: a column that an index uses cannot be dropped.
        QStringList statements{QStringLiteral("DROP INDEX IF EXISTS idx_items_shelf;")};
        for (const char* column : kLegacyShelfColumns)
            statements << QStringLiteral("ALTER TABLE items DROP COLUMN %1;").arg(QLatin1String(column));
        for (const QString& statement : statements) {
            try {
                db.execute(statement);
            } catch (const SQLiteError&) {
                // A library that never had the shelf lacks these columns.
            }
        }
        db.setUserVersion(2);
    }
    if (db.userVersion() <= 2) {
        db.execute(QString::fromLatin1(kFavicons));
        db.setUserVersion(3);
    }
}

void ClipStore::tieFullTextRows()
{
    try {
        const auto rows = db.query(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM items) AS a, (SELECT COUNT(*) FROM items_fts) AS b, "
            "(SELECT COUNT(*) FROM items_fts f WHERE NOT EXISTS "
            "(SELECT 1 FROM items i WHERE i.rowid = f.rowid AND i.id = f.item_id)) AS bad"));
        if (rows.empty())
            return;
        const Row& r = rows.front();
        if (r.value("a") == r.value("b") && r.value("bad") == SQLValue(0))
            return;
        Log::info(Log::store(), "rebuilding the full-text rows of %lld items",
            static_cast<long long>(r.value("a").intValue().value_or(0)));
        db.write([&] {
            db.execute(QStringLiteral("DELETE FROM items_fts;"));
            for (const Row& row : db.query(QStringLiteral("SELECT * FROM items")))
                index(decode(row));
        });
    } catch (const SQLiteError& e) {
        // The library stays usable; its search may miss items until the next opening.
        Log::error(Log::store(), "could not check the full-text rows: %s", e.what());
    }
}
