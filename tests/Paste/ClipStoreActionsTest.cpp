#include <gtest/gtest.h>

#include "Paste/ActionStore.h"
#include "Paste/ItemActions.h"
#include "Store/ClipStore.h"
#include "Support/FakeOpener.h"

#include <QTemporaryDir>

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
