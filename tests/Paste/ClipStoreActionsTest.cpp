#include <gtest/gtest.h>

#include "Paste/ActionStore.h"
#include "Paste/ItemActions.h"
#include "Store/ClipStore.h"
#include "Support/FakeOpener.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "Support/ClipStoreInternals.h"
#include "Support/MainThreadStallMeter.h"

namespace {

ClipItem storedItem(ClipStore& store, ItemKind kind, bool saved)
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = kind;
    item.text = "stored";
    item.createdAt = item.updatedAt = 1700000000;
    item.isSaved = saved;
    store.insert(item);
    return item;
}

} // namespace

// The item actions over a real library: pinning, marking used, deleting and content files.
TEST(ClipStoreActions, PinTouchAndDeleteReachTheLibrary)
{
    QTemporaryDir folder;
    auto store = std::make_shared<ClipStore>(LibraryPaths{folder.path()});
    store->setClock([] { return 1700000500.0; });
    ItemActions actions(store, std::make_shared<FakeOpener>());
    const ClipItem a = storedItem(*store, ItemKind::text, false);
    const ClipItem b = storedItem(*store, ItemKind::text, true);

    actions.toggleSaved({a, b});
    EXPECT_TRUE(store->item(a.id)->isSaved);
    EXPECT_TRUE(store->item(b.id)->isSaved);

    actions.store()->touch(a.id);
    EXPECT_EQ(store->item(a.id)->lastAccessedAt, 1700000500.0);

    actions.deleteItems({a, b});
    EXPECT_EQ(store->item(a.id), std::nullopt);
    EXPECT_EQ(store->count(), 0);
}

// Pinning, marking used and deleting come from the panel on the main thread. They used to write there
// and wait for the library's connection, behind whatever it was doing (a prune's step, a deletion's
// search for the files nothing refers to any more): now they are handed to it.
TEST(ClipStoreActions, PinTouchAndDeleteNeverWaitForABusyLibrary)
{
    QTemporaryDir folder;
    auto store = std::make_shared<ClipStore>(LibraryPaths{folder.path()});
    ItemActions actions(store, std::make_shared<FakeOpener>());
    const ClipItem a = storedItem(*store, ItemKind::text, false);
    const ClipItem b = storedItem(*store, ItemKind::text, false);

    std::atomic<bool> busy{true};
    ClipStoreInternals::database(*store).later([&] {
        for (int i = 0; i < 100 && busy; ++i)
            QThread::msleep(10);
        busy = false;
    });
    MainThreadStallMeter meter;
    QTimer::singleShot(0, [&] {
        actions.toggleSaved({a});
        actions.store()->touch(a.id);
        actions.deleteItems({b});
    });
    QElapsedTimer clock;
    clock.start();
    while (busy && clock.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_LT(meter.longestMilliseconds(), 500) << "the main thread waited for the library";

    // Each reaches the library in its order, before what is asked of the library after it.
    EXPECT_TRUE(store->item(a.id)->isSaved);
    EXPECT_TRUE(store->item(a.id)->lastAccessedAt.has_value());
    EXPECT_EQ(store->item(b.id), std::nullopt);
}

TEST(ClipStoreActions, ContentFilesOnlyInsideTheLibrary)
{
    QTemporaryDir folder;
    auto store = std::make_shared<ClipStore>(LibraryPaths{folder.path()});
    ItemActions actions(store, std::make_shared<FakeOpener>());
    ClipItem image;
    image.id = ClipItem::makeID();
    image.kind = ItemKind::image;
    image.text = "caption";
    for (const char* path : {"../outside.png", "/etc/passwd", "Blobs/missing.png"}) {
        image.blobPath = QString(path);
        EXPECT_EQ(actions.pasteboardObjects(image)->text(), "caption") << path;
    }
}
