/*
 * Checks how the library's items become the panel's rows: sections by pin and age, folding of
 * copies, headers and shortcuts, then the selection, heights and thumbnails that depend on those
 * rows. PanelModel::build() and PanelModel::collapse() are static and are also tested directly;
 * the rest goes through a model from makeModel(). Items added after that are looked for in rows()
 * once flushPendingWork() has run, while prepare() fills the list by itself. Ages count from the
 * fixture's fixed clock, so section names such as "December 2023" stay constant.
 */
#include "Panel/PanelModelFixture.h"

#include <QBuffer>
#include <QImage>

TEST_F(PanelModelFixture, BrowseListHasPinnedThenTimeSectionsWithHeadersAndShortcuts)
{
    add("pinned old", at(2023, 6, 1, 9, 0), true);
    add("pinned new", at(2024, 1, 9, 9, 0), true);
    add("ten minutes ago", now - 600);
    add("two hours ago", now - 7200);
    add("yesterday afternoon", at(2024, 1, 9, 15, 0));
    // Sunday 7 January is three days before the fixed Wednesday and still falls under "Earlier
    // this week".
    add("sunday", at(2024, 1, 7, 10, 0));
    add("december", at(2023, 12, 20, 8, 0));
    add("november", at(2023, 11, 5, 8, 0));
    add("november too", at(2023, 11, 4, 8, 0));
    add("october", at(2023, 10, 4, 8, 0));
    auto model = makeModel();

    const struct { const char* text; const char* header; std::optional<int> shortcut; } expected[] = {
        {"pinned new", "Pinned", 1},
        {"pinned old", nullptr, 2},
        {"ten minutes ago", "Recent", 3},
        {"two hours ago", "Earlier today", 4},
        {"yesterday afternoon", "Yesterday", 5},
        {"sunday", "Earlier this week", 6},
        {"december", "December 2023", 7},
        {"november", "November 2023", 8},
        {"november too", nullptr, 9},
        {"october", "October 2023", std::nullopt},
    };
    const auto& rows = model->rows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].item.text, expected[i].text) << i;
        // A null header must become nullopt: a QString built from a null pointer would give an
        // optional that holds an empty string, which isn't equal to no header.
        EXPECT_EQ(rows[i].header, expected[i].header ? std::optional<QString>(expected[i].header) : std::nullopt) << i;
        EXPECT_EQ(rows[i].shortcut, expected[i].shortcut) << i;
        EXPECT_EQ(rows[i].id, rows[i].item.id);
        EXPECT_EQ(model->items()[i], rows[i].item);
    }
    EXPECT_EQ(model->selectedID(), rows[0].id);

    const auto sections = PanelModel::build("", *store);
    QStringList ids;
    for (const auto& s : sections)
        ids << s.id;
    // Sections without items are left out, and rows without a header belong to the section above:
    // ten items give eight sections.
    EXPECT_EQ(ids, QStringList({"pinned", "Recent", "Earlier today", "Yesterday", "Earlier this week",
                       "December 2023", "November 2023", "October 2023"}));
}

TEST_F(PanelModelFixture, OnlyTwentyPinnedAreListedAndNoneOfThemInATimeSection)
{
    addMany(25, "pinned", now - 100, true);
    add("plain", now - 50);
    auto model = makeModel();
    const auto sections = PanelModel::build("", *store);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].id, "pinned");
    ASSERT_EQ(sections[0].items.size(), 20u);
    EXPECT_EQ(sections[0].items.front().text, "pinned 0"); // the newest
    // The five pinned items over the limit are less than half an hour old, yet they don't spill
    // into this section: 20 pinned and 1 plain make the 21 rows.
    ASSERT_EQ(sections[1].items.size(), 1u);
    EXPECT_EQ(sections[1].items[0].text, "plain");
    EXPECT_EQ(model->rows().size(), 21u);
}

TEST_F(PanelModelFixture, CollapsingKeepsTheNewestCopyAndPinnedTwinsFollowTheirAge)
{
    // Three copies of one content and one other item: two rows, the newest copy survives.
    const ClipItem newest = add("same", now - 60, false, QString("H"));
    add("same", now - 120, false, QString("H"));
    add("same", now - 180, false, QString("H"));
    add("other", now - 240);
    auto model = makeModel();
    ASSERT_EQ(model->rows().size(), 2u);
    EXPECT_EQ(model->rows()[0].id, newest.id);
    EXPECT_EQ(model->rows()[0].collapsed.size(), 2u);

    // A pinned copy newer than its unpinned twin: the twin is listed nowhere, and folds into the pinned row.
    const ClipItem pinned = add("twin A", now - 30, true, QString("A"));
    const ClipItem olderTwin = add("twin A", now - 300, false, QString("A"));
    // An unpinned copy newer than the pinned one: both are listed.
    const ClipItem pinnedB = add("twin B", now - 400, true, QString("B"));
    const ClipItem newerB = add("twin B", now - 20, false, QString("B"));
    // The twins were added after the model's first load, so the rows are read only after this
    // flush.
    model->flushPendingWork();
    QStringList ids;
    for (const auto& r : model->rows())
        ids << r.id;
    EXPECT_TRUE(ids.contains(pinned.id));
    EXPECT_FALSE(ids.contains(olderTwin.id));
    EXPECT_TRUE(ids.contains(pinnedB.id));
    EXPECT_TRUE(ids.contains(newerB.id));
    // The contains() checks above ensure that both rows exist; without them this loop could pass
    // having compared nothing.
    for (const auto& r : model->rows()) {
        if (r.id == pinned.id) {
            ASSERT_EQ(r.collapsed.size(), 1u);
            EXPECT_EQ(r.collapsed[0].id, olderTwin.id);
        }
        if (r.id == newerB.id) {
            EXPECT_TRUE(r.collapsed.empty()); // the pinned twin is a row of its own
        }
    }
}

TEST_F(PanelModelFixture, CollapseKeysAreHashThenBlobPathThenTextThenNothing)
{
    auto item = [](const char* id, std::optional<QString> hash, std::optional<QString> blob, std::optional<QString> text) {
        ClipItem i;
        i.id = id;
        i.contentHash = hash;
        i.blobPath = blob;
        i.text = text;
        return i;
    };
    // Each matching pair differs in its lower keys: items 1 and 2 share a hash but neither blob
    // path nor text, so the first key present decides alone.
    const std::vector<ClipItem> list = {
        item("1", QString("h"), QString("Blobs/x"), QString("a")),
        item("2", QString("h"), QString("Blobs/y"), QString("b")), // same hash
        item("3", std::nullopt, QString("Blobs/z"), QString("c")),
        item("4", std::nullopt, QString("Blobs/z"), QString("d")), // same blob path
        item("5", std::nullopt, std::nullopt, QString("e")),
        item("6", std::nullopt, std::nullopt, QString("e")),       // same text
        item("7", std::nullopt, std::nullopt, std::nullopt),
        item("8", std::nullopt, std::nullopt, std::nullopt),       // never collapsed
        item("9", std::nullopt, std::nullopt, QString("h")),       // a text equal to a hash is no match
    };
    // Maps the id of a kept item to the copies dropped in its favour. Three of the nine items
    // fold, which leaves six in their first order.
    std::map<QString, std::vector<ClipItem>> folded;
    QStringList kept;
    for (const auto& i : PanelModel::collapse(list, &folded))
        kept << i.id;
    EXPECT_EQ(kept, QStringList({"1", "3", "5", "7", "8", "9"}));
    EXPECT_EQ(folded["1"].size(), 1u);
    EXPECT_EQ(folded["3"][0].id, "4");
    EXPECT_EQ(folded["5"][0].id, "6");
}

TEST_F(PanelModelFixture, ShortcutsRunAcrossSectionsAndSearchRowsHaveNoHeaders)
{
    addMany(3, "pinned word", now - 100, true);
    // The eight are 10 to 430 seconds old, all within "Recent", so the sections hold 3 and 8 rows
    // and the tenth and eleventh rows have no shortcut.
    addMany(8, "recent word", now - 10);
    auto model = makeModel();
    ASSERT_EQ(model->rows().size(), 11u);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(model->rows()[i].shortcut, i < 9 ? std::optional<int>(int(i) + 1) : std::nullopt) << i;
    EXPECT_EQ(model->rows()[0].header, "Pinned");
    EXPECT_EQ(model->rows()[3].header, "Recent");

    model->setQuery("word");
    model->flushPendingWork();
    ASSERT_EQ(model->rows().size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(model->rows()[i].shortcut, i < 9 ? std::optional<int>(int(i) + 1) : std::nullopt) << i;
        EXPECT_FALSE(model->rows()[i].header) << i;
    }
}

TEST_F(PanelModelFixture, EmptyLibraryAndQueriesWithoutHitsGiveNoSections)
{
    auto model = makeModel();
    EXPECT_TRUE(PanelModel::build("", *store).empty());
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(model->selectedID());

    add("apple", now - 10);
    model->flushPendingWork();
    EXPECT_EQ(model->rows().size(), 1u);
    EXPECT_TRUE(PanelModel::build("zzzz", *store).empty());
    model->setQuery("zzzz");
    model->flushPendingWork();
    EXPECT_TRUE(model->rows().empty());
    EXPECT_TRUE(model->items().empty());
    EXPECT_FALSE(model->selectedID());
}

TEST_F(PanelModelFixture, SelectionSurvivesReloadsByItemAndFallsBackToTheFirstRow)
{
    const auto items = addMany(5, "row", now - 100);
    auto model = makeModel();
    model->setSelectedID(items[2].id);
    add("newer", now - 10);
    model->flushPendingWork();
    EXPECT_EQ(model->rows().front().item.text, "newer");
    EXPECT_EQ(model->selectedID(), items[2].id);
    // The new row on top pushes items[2] from index 2 to 3; the selection is tied to the id, not
    // the position.
    EXPECT_EQ(model->selectedIndex(), 3);

    // Deleted through the store rather than with model->deleteItem(), so no neighbour is chosen
    // and the selection falls to the first row.
    store->deleteItems({items[2].id});
    model->flushPendingWork();
    EXPECT_EQ(model->selectedID(), model->rows().front().id);

    model->setQuery("nothing matches this");
    model->flushPendingWork();
    EXPECT_FALSE(model->selectedID());
}

TEST_F(PanelModelFixture, PrepareClearsTheQueryAndNoticeFreezesTheHeightAndSelectsTheFirstRow)
{
    addMany(4, "word", now - 100);
    auto model = makeModel();
    model->setQuery("word 3");
    model->flushPendingWork();
    model->setSelectedID(model->rows().back().id);
    model->setNotice(QString("Pinned"));
    // No flush follows: prepare() has to have the full list and the selection ready when it
    // returns.
    model->prepare();
    EXPECT_EQ(model->query(), "");
    EXPECT_FALSE(model->notice());
    EXPECT_EQ(model->rows().size(), 4u);
    EXPECT_EQ(model->selectedID(), model->rows().front().id);
    // Four rows under one header: 178, card 256.
    EXPECT_EQ(model->presentedListCardHeight(), 256);
    EXPECT_EQ(model->listCardHeight(), 256);

    // A query without hits keeps the card; its list area takes the footer's room.
    model->setQuery("zzz");
    model->flushPendingWork();
    EXPECT_EQ(model->listCardHeight(), 256);
    // This is 27 more than the 178 the four rows had: the card's height stays 256, so only its
    // inner split changes.
    EXPECT_EQ(model->listAreaHeight(), 205);
    EXPECT_EQ(model->panelHeight(false), 256);
    EXPECT_EQ(model->panelHeight(true), 456);
    // The height is read without a flush, so clearing the query must give back 178 at once.
    model->setQuery("");
    EXPECT_EQ(model->listAreaHeight(), 178);
}

// Fixed: every copied picture was decoded for the panel's rows even while the panel stayed closed.
TEST_F(PanelModelFixture, ImagesAreReadiedForDrawingOnlyWhileThePanelIsShown)
{
    thumbnails.setStore(store.get());
    std::vector<QString> paths;
    for (int i = 0; i < 3; ++i) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 90, 200, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
        const QString path = store->blobs().store(png, "png", BlobStore::Directory::thumbnails);
        ClipItem item = add(QStringLiteral("picture %1").arg(i), now - 10 * i);
        // add() stored the item without a thumbnail, so the path needs an update of its own.
        item.thumbnailPath = path;
        store->update(item);
        paths.push_back(path);
    }
    auto model = makeModel();
    add("copied while closed", now);
    // The check that nothing was decoded means something only after the change events, the rebuild
    // and any decodes have had their turn; made earlier, it could pass too soon.
    QCoreApplication::sendPostedEvents();
    model->flushPendingWork();
    thumbnails.waitForDecodes();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(model->rows().size(), 4u);
    for (const QString& path : paths)
        EXPECT_FALSE(thumbnails.cached(path, PanelModel::rowThumbnailFrame())) << path.toStdString();

    // Comes before prepare() so that the rows are loaded for a panel that counts as shown; the
    // decodes then have to be awaited.
    model->setPanelShown(true);
    model->prepare();
    thumbnails.waitForDecodes();
    for (const QString& path : paths)
        EXPECT_TRUE(thumbnails.cached(path, PanelModel::rowThumbnailFrame())) << path.toStdString();
    // The cache was given a plain pointer to the store, so it is detached while the store is still
    // alive.
    thumbnails.setStore(nullptr);
}
