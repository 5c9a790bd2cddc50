#include "Enrichment/EnrichmentPipeline.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

#include "Store/ClipStoreFixture.h"
#include "Support/ImageBytes.h"
#include "Support/LocalHttpServer.h"

namespace {

class SiteIconStageTest : public ClipStoreFixture {
protected:
    // Every content file in the thumbnails folder, as the store names them.
    QStringList thumbnailFiles() const
    {
        QStringList files;
        QDirIterator it(paths.root + "/Thumbnails", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(paths.root).relativeFilePath(it.next());
        return files;
    }
};

// Fixed: the site icon that the icon cache stored was leased by nobody once the cache had answered, so a
// deletion's sweep of unreferenced files before the link's row was written took the file the row then
// named. Here the sweep runs inside the write-back itself, just before the row is written.
TEST_F(SiteIconStageTest, ASweepBeforeTheLinksRowIsWrittenKeepsItsSiteIcon)
{
    LocalHttpServer server;
    server.route("/site-icon.png", LocalHttpServer::content(ImageBytes::solidBytes(32, 32, Qt::cyan), "image/png"));
    const QUrl icon = server.url("/site-icon.png");

    EnrichmentPipeline::Services services;
    services.fetchPage = [icon](const QUrl&, EnrichmentPipeline::PageCompletion completion) {
        LinkMetadata::Result page;
        page.faviconURL = icon;
        completion(page);
    };
    services.whileMerging = [this](const QString&) {
        BlobStore::Lease sweep;
        for (const QString& file : thumbnailFiles())
            store->blobs().hold(file, sweep);
        store->abandonFiles(sweep);
    };
    // No source domain: nothing but the item's own row will refer to the icon.
    const ClipItem link = inserted("https://a.example/post", ItemKind::link);
    EnrichmentPipeline pipeline(*store, [] { return true; }, services);

    pipeline.enrich(link);
    std::optional<ClipItem> result;
    for (int i = 0; i < 3000; ++i) {
        result = store->item(link.id);
        if (result && result->enrichment.contains(EnrichmentState::linkMetadata))
            break;
        QTest::qWait(20);
    }

    ASSERT_TRUE(result && result->enrichment.contains(EnrichmentState::linkMetadata));
    ASSERT_TRUE(result->metadata.count("faviconPath"));
    const std::optional<QString> file = store->paths().resolve(result->metadata.at("faviconPath"));
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(QFileInfo::exists(*file)) << "the icon the row names is still there";
}

} // namespace
