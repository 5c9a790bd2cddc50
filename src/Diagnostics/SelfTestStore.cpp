// The store, search, collection and retention groups: the library store's contract, checked on the
// main scratch library, which the groups fill in order.
#include "Diagnostics/SelfTest.h"

#include <QFile>

#include "Model/MetadataKeys.h"
#include "Store/ClipStore.h"
#include "Store/SQLiteError.h"
#include "Util/WallClock.h"

namespace SelfTest {

namespace {

// 40 × 86,400 seconds, comfortably past the 30 days that the retention check prunes at.
constexpr double fortyDays = 3'456'000;

// The default time is read anew at each call. Passing an older createdAt backdates only that
// field: updatedAt is still set to now, and the retention checks depend on this difference.
ClipItem textItem(const QString& text, double createdAt = WallClock::now())
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.text = text;
    item.createdAt = createdAt;
    item.updatedAt = WallClock::now();
    return item;
}

// Store failures are not reported themselves: the checks that depend on them fail instead.
template <typename Body>
void ignoringErrors(Body body)
{
    // Only exceptions derived from std::exception are swallowed; anything else still ends the run.
    try {
        body();
    } catch (const std::exception&) {
    }
}

// Compares ids, not content, so a search check can't pass on another item that happens to hold the
// same words.
bool found(const std::vector<ClipItem>& items, const QString& id)
{
    return std::any_of(items.begin(), items.end(), [&](const ClipItem& item) { return item.id == id; });
}

std::optional<QByteArray> readLibraryFile(const ClipStore& store, const std::optional<QString>& relativePath)
{
    return store.paths().contents(relativePath);
}

// The limit is well above the number of items written by these groups, so a missing result means a
// failed match and not a cut-off list.
ClipStore::Filter allItems()
{
    ClipStore::Filter filter;
    filter.limit = 500;
    return filter;
}

} // namespace

// Must run first and on an empty library, since it expects a count of exactly 1 after one insert.
// It leaves that first item behind, and the search group looks for its word "invisible".
void storeChecks(ClipStore& store)
{
    heading(QStringLiteral("Store"));
    ClipItem s = textItem(QStringLiteral("The best tools feel invisible until you need them."));
    s.title = QStringLiteral("The best tools feel invisible");
    s.source.appName = QStringLiteral("Firefox");
    s.source.appBundleID = QStringLiteral("org.mozilla.firefox");
    s.source.url = QStringLiteral("https://essays.example.com/tools");
    s.source.domain = QStringLiteral("essays.example.com");
    ignoringErrors([&] { store.insert(s); });
    expect(store.item(s.id).has_value(), QStringLiteral("insert then read back"));
    const std::optional<ClipItem> readBack = store.item(s.id);
    // The domain is tested for presence before it is compared, which rules out a stored item that
    // came back without one.
    expect(readBack && readBack->source.domain && readBack->source.domain == s.source.domain,
        QStringLiteral("source context round-trips"));
    expect(store.count() == 1, QStringLiteral("count reflects insert"));

    // A copy keeps the id, so the update addresses the row inserted above instead of adding a
    // second one.
    ClipItem saved = s;
    saved.isSaved = true;
    saved.metadata[MetadataKeys::language] = QStringLiteral("swift");
    ignoringErrors([&] { store.update(saved); });
    const std::optional<ClipItem> updated = store.item(s.id);
    expect(updated && updated->isSaved, QStringLiteral("explicit save persists"));
    // The count comes before at(), which would throw and stop the whole group if the key had been
    // lost.
    expect(updated && updated->metadata.count(MetadataKeys::language)
            && updated->metadata.at(MetadataKeys::language) == QStringLiteral("swift"),
        QStringLiteral("metadata round-trips"));

    // Not a real PNG. The blob store is expected to keep and return the bytes as they are, with
    // the extension serving only as a label.
    const QByteArray bytes = QByteArrayLiteral("pretend png");
    std::optional<QString> blob;
    ignoringErrors([&] { blob = store.blobs().store(bytes, QStringLiteral("png"), BlobStore::Directory::blobs); });
    expect(blob.has_value(), QStringLiteral("blob stored"));
    expect(readLibraryFile(store, blob) == bytes, QStringLiteral("blob reads back byte-identical"));
    std::optional<QString> again;
    ignoringErrors([&] { again = store.blobs().store(bytes, QStringLiteral("png"), BlobStore::Directory::blobs); });
    // The first path is checked for presence because two failed writes would leave two empty
    // values, and those compare equal.
    expect(blob && again == blob, QStringLiteral("identical bytes dedupe to one file"));

    ClipItem d = textItem(QStringLiteral("dup"));
    // The hash is set by hand because textItem leaves it empty, and the duplicate lookup goes by
    // hash.
    d.contentHash = BlobStore::hash(QByteArrayLiteral("dup"));
    ignoringErrors([&] { store.insert(d); });
    expect(store.recentItem(*d.contentHash, 60).has_value(), QStringLiteral("recent duplicate detected"));
    // Same window, different hash: the lookup must not simply answer with whatever item is newest.
    expect(!store.recentItem(BlobStore::hash(QByteArrayLiteral("nope")), 60).has_value(),
        QStringLiteral("unrelated hash not matched"));
    // Besides testing deletion, this takes the library back to the single item that the search
    // group expects to find.
    ignoringErrors([&] { store.deleteItems({d.id}); });
    expect(!store.item(d.id).has_value(), QStringLiteral("delete removes item"));
}

void searchChecks(ClipStore& store)
{
    heading(QStringLiteral("Search"));
    const ClipStore::Filter all = allItems();
    // Built without body text, so each search below can be traced to one field: "Dynamic Island"
    // occurs only in the recognised text, "notch" only in the title and the domain only in the
    // source.
    ClipItem x;
    x.id = ClipItem::makeID();
    x.kind = ItemKind::screenshot;
    x.title = QStringLiteral("Laptop notch interaction");
    x.ocrText = QStringLiteral("Dynamic Island Live Activity Timer");
    x.source.appName = QStringLiteral("Firefox");
    x.source.domain = QStringLiteral("forum.example.net");
    x.createdAt = WallClock::now();
    x.updatedAt = WallClock::now();
    ignoringErrors([&] { store.insert(x); });

    const std::vector<ClipItem> invisible = store.search(QStringLiteral("invisible"), all);
    expect(std::any_of(invisible.begin(), invisible.end(),
               [](const ClipItem& item) { return item.text && item.text->contains(QStringLiteral("invisible")); }),
        QStringLiteral("exact word found in body text"));
    expect(found(store.search(QStringLiteral("Dynamic Island"), all), x.id),
        QStringLiteral("screenshot found by text recovered from pixels"));
    // "dynam" has to match "Dynamic" in the recognised text, which takes both prefix matching and
    // indifference to case.
    expect(found(store.search(QStringLiteral("dynam"), all), x.id), QStringLiteral("prefix match finds partial words"));
    // The query contains dots, so punctuation in what the user types must not break the search or
    // empty its result.
    expect(found(store.search(*x.source.domain, all), x.id), QStringLiteral("found by source domain"));

    // A newer item with the word only in its text, below a first line without it (which is its title),
    // must rank below the one with the word in its title.
    const ClipItem decoy = textItem(QStringLiteral("A note about screens\nthat mentions the notch once among other words"));
    ignoringErrors([&] { store.insert(decoy); });
    const std::vector<ClipItem> notch = store.search(QStringLiteral("notch"), all);
    expect(!notch.empty() && notch.front().id == x.id, QStringLiteral("title outranks other fields"));
    ignoringErrors([&] { store.deleteItems({decoy.id}); });

    expect(store.search(QStringLiteral("zzzznothing"), all).empty(), QStringLiteral("no false positives"));
    // With nothing to match, the search is expected to list items as browsing does, so an empty
    // query is not the same as a query without hits.
    expect(!store.search(QString(), all).empty(), QStringLiteral("empty query falls back to browsing"));

    ClipItem renamed = x;
    // The new title drops "notch", and no other field of this item contains it. Finding the item
    // by that word afterwards could only come from a stale index entry.
    renamed.title = QStringLiteral("Renamed to sockeye");
    ignoringErrors([&] { store.update(renamed); });
    expect(found(store.search(QStringLiteral("sockeye"), all), x.id), QStringLiteral("an edit is searchable"));
    expect(!found(store.search(QStringLiteral("notch"), all), x.id), QStringLiteral("the text it replaced is not"));

    // An invented word that no other item contains, so the results can be counted exactly: three
    // after the batch, two once one is deleted.
    std::vector<ClipItem> batch;
    for (int i = 0; i < 3; ++i)
        batch.push_back(textItem(QStringLiteral("batchedneedle %1").arg(i)));
    ignoringErrors([&] { store.insertAll(batch); });
    expect(store.search(QStringLiteral("batchedneedle"), all).size() == 3,
        QStringLiteral("items written in one transaction are indexed"));
    ignoringErrors([&] { store.deleteItems({batch[0].id}); });
    expect(store.search(QStringLiteral("batchedneedle"), all).size() == 2, QStringLiteral("a deleted item leaves the index"));
}

void collectionChecks(ClipStore& store)
{
    heading(QStringLiteral("Collections"));
    const std::optional<ClipStore::Collection> c1 = store.createCollection(QStringLiteral("Laptop Notch"));
    // The group needs one existing item and takes whichever the store lists first. An empty
    // library would leave the id blank, so the earlier groups must have run.
    ClipStore::Filter newest;
    newest.limit = 1;
    const std::vector<ClipItem> top = store.items(newest);
    const QString n = top.empty() ? QString() : top.front().id;
    const QString c1ID = c1 ? c1->id : QString();
    store.add({n}, c1ID);
    const std::vector<ClipStore::Collection> collections = store.collections();
    // Looks at the front of the list while only one collection has been created here. Moving the
    // second creation above this line would make the result depend on list order.
    expect(!collections.empty() && collections.front().itemCount == 1, QStringLiteral("item counted in collection"));
    expect(c1 && store.collectionIDs(n).contains(c1ID), QStringLiteral("membership readable from the item"));
    if (const std::optional<ClipStore::Collection> c2 = store.createCollection(QStringLiteral("Design Inspiration")))
        store.add({n}, c2->id);
    expect(store.collectionIDs(n).size() == 2, QStringLiteral("one item lives in two projects without duplication"));
    ClipStore::Filter inC1 = allItems();
    inC1.collectionID = c1ID;
    expect(store.items(inC1).size() == 1, QStringLiteral("filtering by collection works"));
    // Takes the item out of the first collection only. The filter is reused unchanged, so the same
    // query that gave one item must now give none.
    store.remove({n}, c1ID);
    expect(store.items(inC1).empty(), QStringLiteral("removal from collection works"));
}

void retentionChecks(ClipStore& store)
{
    heading(QStringLiteral("Retention"));
    // Both items are 40 days old by createdAt but were updated just now, so the checks pass only
    // if expiry goes by creation time.
    const ClipItem ancient = textItem(QStringLiteral("ancient history"), WallClock::now() - fortyDays);
    ClipItem kept = textItem(QStringLiteral("ancient but kept"), WallClock::now() - fortyDays);
    kept.isSaved = true;
    ignoringErrors([&] { store.insert(ancient); });
    ignoringErrors([&] { store.insert(kept); });
    // An exact count: the items left by earlier groups were created moments ago and must not be
    // pruned. A backdated, unsaved item added to one of those groups would break this.
    expect(store.pruneHistory(30) == 1, QStringLiteral("only unsaved history expires"));
    expect(store.item(kept.id).has_value(), QStringLiteral("saved items never expire"));
}

} // namespace SelfTest
