/*
 * Checks a shared map from host to favicon path and the ways into it. Learning from clip items
 * fills gaps and leaves a known host alone, while merge and load overwrite it with the given or
 * stored values. The map outlives a test, so both tests clear it before relying on its contents.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Panel/FaviconIndex.h"
#include "Store/ClipStore.h"

namespace {

ClipItem site(const char* domain, const char* favicon)
{
    ClipItem i;
    i.id = ClipItem::makeID();
    i.kind = ItemKind::link;
    // A null argument leaves the field unset, while "" sets it to an empty string, so the tests
    // can cover both cases.
    if (domain)
        i.source.domain = QString::fromUtf8(domain);
    if (favicon)
        i.metadata["faviconPath"] = QString::fromUtf8(favicon);
    return i;
}

} // namespace

TEST(FaviconIndex, FirstLearnedWinsTheStoreWinsAndEmptyValuesAddNothing)
{
    FaviconIndex::pathsByHost().clear();
    FaviconIndex::merge({{"stored.example", "Thumbnails/s.png"}});
    FaviconIndex::learn({
        site("a.example", "Thumbnails/first.png"),
        site("a.example", "Thumbnails/second.png"),
        site("stored.example", "Thumbnails/item.png"),
        site(nullptr, "Thumbnails/nodomain.png"),
        site("", "Thumbnails/emptydomain.png"),
        site("b.example", ""),
        site("c.example", nullptr),
    });
    const std::map<QString, QString> expected = {
        {"a.example", "Thumbnails/first.png"},
        {"stored.example", "Thumbnails/s.png"},
    };
    EXPECT_EQ(FaviconIndex::pathsByHost(), expected);
    EXPECT_EQ(FaviconIndex::path(site("a.example", nullptr)), "Thumbnails/first.png");
    EXPECT_EQ(FaviconIndex::path(site("", nullptr)), std::nullopt);

    // A later load replaces what items taught.
    FaviconIndex::merge({{"a.example", "Thumbnails/loaded.png"}});
    EXPECT_EQ(FaviconIndex::pathsByHost().at("a.example"), "Thumbnails/loaded.png");
}

TEST(FaviconIndex, LoadsTheLibrarysSiteIconRecords)
{
    QTemporaryDir dir;
    ClipStore store(LibraryPaths{dir.path()});
    store.recordFavicon("site.example", QString("Thumbnails/site.png"));
    FaviconIndex::pathsByHost().clear();
    // The host is learned first, so load has to overwrite an existing entry rather than merely add
    // one.
    FaviconIndex::learn({site("site.example", "Thumbnails/item.png")});
    FaviconIndex::load(store);
    EXPECT_EQ(FaviconIndex::pathsByHost().at("site.example"), "Thumbnails/site.png");
}
