// Libraries written by earlier versions, kept frozen as SQL dumps in Fixtures/: each is loaded into a real
// SQLite file and opened as a user's library would be.
#include "Store/ClipStoreFixture.h"
#include "Support/ClipStoreInternals.h"
#include "Support/LogCapture.h"
#include "Support/QtPrinters.h"

#include <QFile>
#include <algorithm>

namespace {

const QString textID = QStringLiteral("0A6F3C1E-7B2D-4E58-9C41-1D2E3F405A61");
const QString codeID = QStringLiteral("1B7A4D2F-8C3E-4F69-AD52-2E3F40516B72");
const QString linkID = QStringLiteral("2C8B5E3A-9D4F-4A7A-BE63-3F4051627C83");
const QString imageID = QStringLiteral("3D9C6F4B-AE5A-4B8B-8F74-405162738D94");
const QString workID = QStringLiteral("9E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B");

// The four items every fixture holds, as they read back.
std::vector<ClipItem> fixtureItems()
{
    ClipItem text;
    text.id = textID;
    text.kind = ItemKind::text;
    text.createdAt = 1700000010.5;
    text.updatedAt = 1700000011.0;
    text.lastAccessedAt = 1700000050.25;
    text.text = "alpha words";
    text.source = {"Editor", "org.example.Editor", std::nullopt, std::nullopt, "notes.txt - Editor"};
    text.uti = "public.utf8-plain-text";
    text.byteSize = 11;
    text.isSaved = true;
    text.contentHash = QString("a1").repeated(32);

    ClipItem code;
    code.id = codeID;
    code.kind = ItemKind::code;
    code.createdAt = code.updatedAt = 1700000020.0;
    code.text = "beta code();";
    code.source = {"Terminal", "org.example.Terminal", std::nullopt, std::nullopt, std::nullopt};
    code.uti = "public.utf8-plain-text";
    code.byteSize = 12;
    code.contentHash = QString("b2").repeated(32);
    code.metadata = {{"language", "swift"}};

    ClipItem link;
    link.id = linkID;
    link.kind = ItemKind::link;
    link.createdAt = 1700000030.0;
    link.updatedAt = 1700000031.0;
    link.title = "Quarterly figures";
    link.text = "https://example.org/page";
    link.source = {"Browser", "org.example.Browser", "https://example.org/page", "example.org", "Quarterly figures - Example"};
    link.uti = "public.url";
    link.byteSize = 24;
    link.contentHash = QString("c3").repeated(32);
    link.enrichment = EnrichmentState({EnrichmentState::linkMetadata});

    ClipItem image;
    image.id = imageID;
    image.kind = ItemKind::image;
    image.createdAt = 1700000040.0;
    image.updatedAt = 1700000042.0;
    image.ocrText = "receipt total";
    image.source = {"Viewer", "org.example.Viewer", std::nullopt, std::nullopt, std::nullopt};
    image.blobPath = "Blobs/3d/3D9C6F4B.png";
    image.thumbnailPath = "Thumbnails/3d/3D9C6F4B.jpg";
    image.uti = "public.png";
    image.byteSize = 2048;
    image.isSaved = true;
    image.contentHash = QString("d4").repeated(32);
    image.enrichment = EnrichmentState({EnrichmentState::thumbnail, EnrichmentState::ocr});
    return {text, code, link, image};
}

QStringList ids(const std::vector<ClipItem>& items)
{
    QStringList list;
    for (const ClipItem& item : items)
        list << item.id;
    return list;
}

// Every schema object with its statement (the items table by its columns: dropping a column rewrites
// its statement's text), a line each, so two libraries compare equal exactly when their schemas are.
std::string schema(Database& db)
{
    QStringList lines;
    for (const Row& row : db.query("SELECT type, name, sql FROM sqlite_master WHERE name != 'items' ORDER BY name"))
        lines << row.value("type").textValue().value_or("") + " " + row.value("name").textValue().value_or("") + ": "
                + row.value("sql").textValue().value_or("");
    for (const Row& row : db.query("SELECT name, type, \"notnull\" AS required, dflt_value, pk FROM pragma_table_info('items')"))
        lines << QString("column %1 %2 %3 %4 %5")
                     .arg(row.value("name").textValue().value_or(""), row.value("type").textValue().value_or(""))
                     .arg(row.value("required").intValue().value_or(-1))
                     .arg(row.value("dflt_value").textValue().value_or("-"))
                     .arg(row.value("pk").intValue().value_or(-1));
    return lines.join('\n').toStdString();
}

qint64 dataVersion(Database& db)
{
    return db.query("PRAGMA data_version").at(0).value("data_version").intValue().value_or(-1);
}

// Loads a frozen library into the fixture's library folder and opens it, with a read-only connection of
// the test's own beside the store's to look at the file.
class FrozenLibraryFixture : public ClipStoreFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        paths = LibraryPaths{dir.filePath("library")};
        paths.createDirectories();
    }

    void TearDown() override
    {
        inspector.reset();
        ClipStoreFixture::TearDown();
    }

    void load(const QString& fixture)
    {
        QFile dump(QStringLiteral(TAVRIX_STORE_FIXTURES "/") + fixture);
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly)) << dump.fileName().toStdString();
        Database(paths.databaseFile()).execute(QString::fromUtf8(dump.readAll()));
        inspector = std::make_unique<Database>(paths.databaseFile(), Database::Access::readOnly);
    }

    // Opens the library as the application does; answers how often it rebuilt the full-text rows.
    int openCountingRebuilds()
    {
        LogCapture log("app.tavrix.store");
        open();
        return int(log.lines().filter("rebuilding the full-text rows").size());
    }

    qint64 tiedFullTextRows()
    {
        return inspector
            ->scalarInt("SELECT COUNT(*) AS count FROM items_fts f JOIN items i ON i.rowid = f.rowid AND i.id = f.item_id")
            .value_or(-1);
    }

    std::unique_ptr<Database> inspector;
};

struct FrozenLibrary {
    const char* file;
    bool fullTextRebuilt; // its full-text table or rows are not this version's and are rebuilt once
    bool hasSiteIcons;
};

void PrintTo(const FrozenLibrary& library, std::ostream* os)
{
    *os << library.file;
}

// "version-1-with-shelf.sql" prints as "version_1_with_shelf".
std::string nameOf(const ::testing::TestParamInfo<FrozenLibrary>& info)
{
    std::string name = QString::fromLatin1(info.param.file).chopped(4).toStdString();
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class ClipStoreMigration : public FrozenLibraryFixture, public ::testing::WithParamInterface<FrozenLibrary> {};

} // namespace

TEST_P(ClipStoreMigration, OpensWithEveryItemPinCollectionAndSearchOfTheOldLibrary)
{
    load(GetParam().file);
    EXPECT_EQ(openCountingRebuilds(), GetParam().fullTextRebuilt ? 1 : 0);

    EXPECT_EQ(inspector->userVersion(), ClipStore::schemaVersion);
    // The older library's new indexes are made on its queue after the opening: once that is done.
    ClipStoreInternals::database(*store).locked([] {});
    {
        const LibraryPaths freshPaths{dir.filePath("fresh")};
        const ClipStore fresh(freshPaths);
        Database freshFile(freshPaths.databaseFile(), Database::Access::readOnly);
        EXPECT_EQ(schema(*inspector), schema(freshFile));
    }

    const std::vector<ClipItem> expected = fixtureItems();
    for (const ClipItem& item : expected)
        EXPECT_EQ(store->item(item.id), item) << item.id.toStdString();
    EXPECT_EQ(ids(store->items()), (QStringList{imageID, linkID, codeID, textID}));
    EXPECT_EQ(ids(store->items(savedOnly())), (QStringList{imageID, textID}));
    ClipStore::Filter inWork;
    inWork.collectionID = workID;
    EXPECT_EQ(ids(store->items(inWork)), (QStringList{linkID, textID}));
    EXPECT_EQ(store->collections(), (std::vector<ClipStore::Collection>{{workID, "Work", 1700000001.0, 2}}));
    EXPECT_EQ(store->collectionIDs(textID), QSet<QString>{workID});
    std::map<QString, QString> icons;
    if (GetParam().hasSiteIcons)
        icons["example.org"] = "Favicons/example.org.png"; // the host whose icon was never found has none
    EXPECT_EQ(store->favicons(), icons);

    // One full-text row per item, under its item's rowid, found by each of its columns and by prefixes.
    EXPECT_EQ(tiedFullTextRows(), 4);
    EXPECT_EQ(inspector->scalarInt("SELECT COUNT(*) AS count FROM items_fts"), 4);
    const struct {
        const char* query;
        QString found;
    } searches[] = {
        {"alpha", textID}, {"a", textID}, {"editor", textID}, {"bet", codeID}, {"quart", linkID},
        {"exa", linkID}, {"receipt", imageID}, {"viewer", imageID},
    };
    for (const auto& search : searches)
        EXPECT_EQ(ids(store->search(search.query)), QStringList{search.found}) << search.query;

    // The migration and the rebuild ran once: the next opening writes nothing at all.
    const qint64 before = dataVersion(*inspector);
    EXPECT_EQ(openCountingRebuilds(), 0);
    EXPECT_EQ(dataVersion(*inspector), before);
    EXPECT_EQ(store->item(textID), expected.front());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ClipStoreMigration,
    ::testing::Values(FrozenLibrary{"version-1-with-shelf.sql", true, false},
        FrozenLibrary{"version-2-without-site-icons.sql", true, false},
        FrozenLibrary{"version-3-without-prefix-index.sql", true, true},
        FrozenLibrary{"version-3-two-letter-prefixes.sql", true, true},
        FrozenLibrary{"version-3-three-letter-prefixes.sql", true, true},
        FrozenLibrary{"version-3-four-letter-prefixes.sql", true, true},
        FrozenLibrary{"version-3-current.sql", false, true},
        FrozenLibrary{"version-3-items-without-full-text-rows.sql", true, true},
        FrozenLibrary{"version-3-full-text-rows-without-items.sql", true, true}),
    nameOf);

using ClipStoreLaterLibrary = FrozenLibraryFixture;

// A later version may have its own reasons for its schema and full-text rows: opening writes nothing,
// not even to a full-text table without the prefix index or to rows this version would call untied.
TEST_F(ClipStoreLaterLibrary, OpensWithoutAWrite)
{
    load("version-4-later-build.sql");
    const std::string before = schema(*inspector);
    const qint64 version = dataVersion(*inspector);
    for (int opening = 0; opening < 2; ++opening) {
        EXPECT_EQ(openCountingRebuilds(), 0);
        EXPECT_EQ(dataVersion(*inspector), version) << "opening " << opening;
    }
    EXPECT_EQ(inspector->userVersion(), 4);
    EXPECT_EQ(schema(*inspector), before);
    EXPECT_EQ(tiedFullTextRows(), 0);
    EXPECT_EQ(inspector->scalarInt("SELECT COUNT(*) AS count FROM items_fts"), 4);
    // Its rows still read: the columns this version knows are all there.
    EXPECT_EQ(store->item(textID), fixtureItems().front());
}

using ClipStoreEarlierTable = FrozenLibraryFixture;

// Fixed: a library whose full-text rows an earlier build had found tied kept that build's table, and
// with it words in scripts written without spaces that no search finds.
TEST_F(ClipStoreEarlierTable, IsReplacedEvenWhenItsRowsWereFoundTied)
{
    load("version-3-four-letter-prefixes.sql");
    {
        Database earlier(paths.databaseFile());
        earlier.execute("CREATE TABLE IF NOT EXISTS library_state (key TEXT PRIMARY KEY, value);");
        const qint64 cookie = earlier.query("PRAGMA schema_version;").at(0).value("schema_version").intValue().value_or(-1);
        earlier.run("INSERT OR REPLACE INTO library_state (key, value) VALUES ('fullTextTied', ?1)", {cookie});
    }
    EXPECT_EQ(openCountingRebuilds(), 1);
    const LibraryPaths freshPaths{dir.filePath("fresh")};
    const ClipStore fresh(freshPaths);
    Database freshFile(freshPaths.databaseFile(), Database::Access::readOnly);
    EXPECT_EQ(schema(*inspector), schema(freshFile));
    EXPECT_EQ(tiedFullTextRows(), 4);
    EXPECT_EQ(openCountingRebuilds(), 0);
}
