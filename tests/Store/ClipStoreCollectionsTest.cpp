/*
 * Checks how the store groups items into collections and how it picks the hosts that still need a
 * site icon. Both suites run on one fixture, which supplies the store, its database, a fixed clock
 * and the queue of announced changes. Reading that queue with deliveredEvents() also empties it,
 * so a test reads it once after its set-up and again after the calls it measures. Where the
 * store's own calls cannot produce a state, the test reaches past them to the database, to refuse
 * a write or plant a row.
 */
#include "Store/ClipStoreFixture.h"

using ClipStoreCollections = ClipStoreFixture;
using ClipStoreFavicons = ClipStoreFixture;

namespace {

bool isBulk(const ClipStore::Change& change) { return std::holds_alternative<ClipStore::Change::Bulk>(change.value); }

} // namespace

TEST_F(ClipStoreCollections, LifecycleOfACollection)
{
    const ClipItem a = inserted("a", ItemKind::text, clock - 2);
    const ClipItem b = inserted("b", ItemKind::text, clock - 1);
    // Drops what the two inserts announced, so that the count at the end covers the collection
    // calls alone.
    deliveredEvents();
    const auto created = store->createCollection("Work");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Work");
    EXPECT_EQ(created->createdAt, clock);
    EXPECT_EQ(created->itemCount, 0);
    EXPECT_EQ(created->id.size(), 36);
    EXPECT_EQ(store->collections(), std::vector<ClipStore::Collection>{*created});

    store->add({a.id, b.id}, created->id);
    store->add({a.id}, created->id); // a second membership stays single
    EXPECT_EQ(store->collections().at(0).itemCount, 2);
    EXPECT_EQ(store->collectionIDs(a.id), QSet<QString>{created->id});
    store->remove({b.id}, created->id);
    EXPECT_EQ(store->collections().at(0).itemCount, 1);
    ClipStore::Filter filter;
    filter.collectionID = created->id;
    // An ASSERT, because the next line indexes the result and must not run on an empty one.
    ASSERT_EQ(store->items(filter).size(), 1u);
    EXPECT_EQ(store->items(filter)[0].id, a.id);
    EXPECT_TRUE(store->collectionIDs(b.id).isEmpty());

    // One change each for the creation, the two adds and the removal: the repeated add changes no
    // membership but is still announced.
    const auto sent = deliveredEvents();
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), isBulk));
}

TEST_F(ClipStoreCollections, ListedByNameWithoutRegardToCase)
{
    for (const char* name : {"beta", "Alpha", "gamma"})
        store->createCollection(name);
    QStringList names;
    for (const auto& c : store->collections())
        names << c.name;
    EXPECT_EQ(names, QStringList({"Alpha", "beta", "gamma"}));
}

TEST_F(ClipStoreCollections, UnknownIdsAddNothingAndStillAnnounce)
{
    const auto c = store->createCollection("C");
    deliveredEvents();
    store->add({"no such item"}, c->id);
    store->add({}, c->id);
    store->remove({"nothing"}, c->id);
    EXPECT_EQ(store->collections().at(0).itemCount, 0);
    EXPECT_EQ(deliveredEvents().size(), 3u);
}

TEST_F(ClipStoreCollections, ACollectionThatCannotBeStoredIsNotReturned)
{
    // SQLite asks the authorizer while it compiles a statement, so a denied insert fails before it
    // can write a row. The handle is touched only under the database's lock.
    db().locked([&] {
        sqlite3_set_authorizer(
            db().rawHandle(),
            [](void*, int action, const char* table, const char*, const char*, const char*) {
                // The table argument is null for some actions, hence the check before the
                // comparison.
                return action == SQLITE_INSERT && table && QByteArray(table) == "collections" ? SQLITE_DENY : SQLITE_OK;
            },
            nullptr);
    });
    EXPECT_EQ(store->createCollection("Refused"), std::nullopt);
    EXPECT_TRUE(deliveredEvents().empty());
}

TEST_F(ClipStoreFavicons, AMissStopsTheHostBeingOfferedAndASuccessIsListed)
{
    ClipItem item = makeItem("page");
    item.source.domain = "example.com";
    store->insert(item);
    EXPECT_EQ(store->hostsAwaitingFavicon(12), QStringList{"example.com"});
    // No path records a failed attempt: the host is no longer offered, yet has no icon to list.
    store->recordFavicon("example.com", std::nullopt);
    EXPECT_TRUE(store->hostsAwaitingFavicon(12).isEmpty());
    EXPECT_TRUE(store->favicons().empty());
    store->recordFavicon("example.com", "Thumbnails/ab/icon.png");
    EXPECT_EQ(store->favicons(), (std::map<QString, QString>{{"example.com", "Thumbnails/ab/icon.png"}}));
}

TEST_F(ClipStoreFavicons, HostsAwaitingAreTheMostUsedUnrecordedHostsWithADot)
{
    const auto add = [&](const QString& domain, int times) {
        for (int i = 0; i < times; ++i) {
            ClipItem item = makeItem(domain);
            item.source.domain = domain;
            store->insert(item);
        }
    };
    add("three.example", 3);
    add("one.example", 1);
    add("localhost", 4);
    add("recorded.example", 5);
    add("Three.example", 1); // hosts compare as stored
    store->recordFavicon("recorded.example", "Thumbnails/x.png");
    store->recordFavicon("", "Thumbnails/y.png"); // refused: an empty host would hide every other host
    // Only the first place is compared, since one.example and Three.example tie with one item
    // each.
    EXPECT_EQ(store->hostsAwaitingFavicon(12).mid(0, 1), QStringList{"three.example"});
    // Left are three.example, one.example and Three.example; localhost has no dot and
    // recorded.example already has its record.
    EXPECT_EQ(store->hostsAwaitingFavicon(12).size(), 3);
    // The limit counts only hosts that qualify: localhost with 4 items and recorded.example with 5
    // do not use up the single place.
    EXPECT_EQ(store->hostsAwaitingFavicon(1), QStringList{"three.example"});
    // A NULL host left in an older library must not hide the others.
    db().run("INSERT INTO favicons (host, path, attempted_at) VALUES (NULL, NULL, 0)");
    // In SQL, NOT IN over a set holding NULL is never true, so a plain exclusion would return no
    // host here.
    EXPECT_EQ(store->hostsAwaitingFavicon(12).size(), 3);
    EXPECT_EQ(store->favicons().size(), 1u);
}
