/*
 * Sends capture requests through CaptureService one at a time and checks both the item it answers
 * with and what the library holds afterwards. A request is stamped with the fixture's clock, and
 * time moves on for the service where a test advances that clock, so the repeat window is tried
 * without waiting. Settings are shared by the whole process, so the fixture puts pause, exclusions
 * and the capture switch back before each test. Some tests replace the service's enricher or file
 * inspection, or trace the database connection, to watch or interrupt a capture midway.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Store/Settings.h"
#include "Capture/CaptureNotifier.h"
#include "Capture/CaptureService.h"
#include "Store/ClipStore.h"
#include "Support/LogCapture.h"
#include "../Store/ClipStoreFixture.h"
#include "Support/ImageBytes.h"

namespace {

// Adds a service over the inherited store, and helpers that build requests and files for it. The
// tests reach the service through capture(), so a result is there as soon as the call returns.
class CaptureServiceTest : public ClipStoreFixture {
protected:
    void SetUp() override
    {
        // The base has to run first: the service built below is given a reference to the store.
        ClipStoreFixture::SetUp();
        Settings& settings = Settings::shared();
        // A test that pauses capture would otherwise leave it paused for later tests in the same
        // process, whose ordinary copies would then be dropped.
        settings.setPausedUntil(std::nullopt);
        settings.setExcludedBundleIDs(Settings::defaultExclusions());
        settings.defaults().setBool(Settings::captureEnabledKey, true);
        service = std::make_unique<CaptureService>(*store, settings);
    }

    // The store's change events hold the fixture; let them arrive while it still exists.
    void TearDown() override { deliveredEvents(); }

    // The time is read from the clock when the request is built. A request made before the clock
    // moves on keeps the earlier time unless it is stamped again.
    CaptureRequest textRequest(const QString& text, bool isExplicit = false)
    {
        CaptureRequest request;
        request.text = text;
        request.createdAt = clock;
        request.isExplicit = isExplicit;
        return request;
    }

    // Answers with the item stored or newly pinned, and with nothing when the copy was dropped,
    // refused or could not be written yet.
    std::optional<ClipItem> capture(const CaptureRequest& request) { return service->captureSynchronously(request); }
    qint64 rows() { return store->count(); }

    // Writes a file in the test's folder and returns its path; a file of the same name is
    // replaced. A size of zero or more then sets the file's length, so a few bytes can stand at
    // the start of a very large file. With -1 the length is that of the bytes.
    QString writeFile(const QString& name, const QByteArray& bytes, qint64 size = -1)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        if (size >= 0) {
            EXPECT_TRUE(file.resize(size));
        }
        return file.fileName();
    }

    static QByteArray encoded(const char* format, int width = 40, int height = 30)
    {
        return ImageBytes::solidBytes(width, height, Qt::darkCyan, format, QImage::Format_RGB32);
    }

    // Declared in the derived class, so it is destroyed before the inherited store it refers to.
    std::unique_ptr<CaptureService> service;
};

} // namespace

// Each case copies twice, a given number of seconds apart, and counts the rows the pair added. The
// window includes its end: 90 seconds later is still a repeat and adds one row in all, 91 seconds
// later adds two.
TEST_F(CaptureServiceTest, DropsRepeatsWithinTheWindow)
{
    const struct {
        const char* label;
        QString first;
        QString second;
        double secondsLater;
        qint64 rowsAfter;
    } cases[] = {
        {"same text, other blanks", "\n\n  Meeting notes  \n", "Meeting notes\n\n", 10, 1},
        {"one colour, two spellings", "#abc", "#AABBCC", 60, 1},
        {"exactly at the window's end", "edge of the window", "edge of the window", 90, 1},
        {"after the window", "later again", "later again", 91, 2},
        {"the same file path", "", "", 5, 1},
    };
    for (const auto& c : cases) {
        // The cases share one library, so the count is taken as a difference from here.
        const qint64 before = rows();
        CaptureRequest first = textRequest(c.first);
        CaptureRequest second = textRequest(c.second);
        // An empty text marks the file case. Its text is removed so that the request carries the
        // file alone, and the file is rewritten before the second copy to show that the path
        // decides, not the contents.
        if (c.first.isEmpty()) {
            const QString path = writeFile("notes.txt", "one");
            first.text.reset();
            first.fileURL = QUrl::fromLocalFile(path);
            writeFile("notes.txt", "changed contents");
            second = first;
        }
        const auto stored = capture(first);
        // Without this, a first copy wrongly dropped and a second one stored would also add one
        // row and pass.
        ASSERT_TRUE(stored) << c.label;
        clock += c.secondsLater;
        // The second request was built before the clock moved, so it needs the later time; with
        // the old one every pair would fall within the window.
        second.createdAt = clock;
        capture(second);
        EXPECT_EQ(rows() - before, c.rowsAfter) << c.label;
    }
}

// Plain text and code keep their surrounding blanks in the stored text, while colours and links
// are stored in their normal form. The hash comes from the trimmed or normal form, which lets
// copies that differ just in outer blanks or colour spelling match as repeats.
TEST_F(CaptureServiceTest, StoresTextsAsCopiedWithTheKindAndHashOfTheTrimmedText)
{
    // Trimming removes the first line's indentation and the final line breaks but leaves the
    // second line's indentation, so the hashed text is "indented code();\n    next();".
    const QString indented = "    indented code();\n    next();\n\n";
    // The digits 482913 could be read as a hex colour but stay text, while a1b2c3d4 becomes a
    // colour without a leading #.
    const struct {
        QString text;
        ItemKind kind;
        QString stored;
        QString hashed; // the text whose hash the item carries
        std::map<QString, QString> metadata;
    } cases[] = {
        {"  plain words \n", ItemKind::text, "  plain words \n", "plain words", {}},
        {"#abc", ItemKind::color, "#AABBCC", "#AABBCC", {}},
        {" a1b2c3d4\n", ItemKind::color, "#A1B2C3D4", "#A1B2C3D4", {}},
        {"482913", ItemKind::text, "482913", "482913", {}},
        {"RGBA(1, 2, 3, 0.5)", ItemKind::color, "rgba(1, 2, 3, 0.5)", "rgba(1, 2, 3, 0.5)", {}},
        {"const f = (a) => a;\nfunction g() { return f(1); }", ItemKind::code,
            "const f = (a) => a;\nfunction g() { return f(1); }", "const f = (a) => a;\nfunction g() { return f(1); }",
            {{"language", "javascript"}}},
        {"\n    const f = (a) => a;\n    function g() { return f(1); }\n\n", ItemKind::code,
            "\n    const f = (a) => a;\n    function g() { return f(1); }\n\n",
            "const f = (a) => a;\n    function g() { return f(1); }", {{"language", "javascript"}}},
        {indented, ItemKind::text, indented, indented.trimmed(), {}},
        {"  https://example.org/a?b=1 \n", ItemKind::link, "https://example.org/a?b=1", "https://example.org/a?b=1", {}},
    };
    for (const auto& c : cases) {
        const auto item = capture(textRequest(c.text));
        ASSERT_TRUE(item) << c.text.toStdString();
        EXPECT_EQ(item->kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(item->text, c.stored);
        EXPECT_EQ(item->contentHash, BlobStore::hash(c.hashed.toUtf8()));
        EXPECT_EQ(item->metadata, c.metadata) << c.text.toStdString();
        // Reading the row back must give an equal item, so the answer holds nothing the library
        // did not keep.
        EXPECT_EQ(store->item(item->id), item);
        if (c.kind == ItemKind::text || c.kind == ItemKind::code) // the title is the trimmed text's first line
            EXPECT_EQ(item->displayTitle(), c.hashed.section('\n', 0, 0)) << c.text.toStdString();
    }
}

TEST_F(CaptureServiceTest, ExplicitCapturesPinTheirRecentTwin)
{
    const auto earlier = capture(textRequest("keep this"));
    ASSERT_TRUE(earlier);
    // 60 seconds is inside the repeat window, so the explicit copy finds the earlier item and pins
    // it instead of adding a row.
    clock += 60;
    const auto pinned = capture(textRequest("keep this", true));
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->id, earlier->id);
    EXPECT_TRUE(pinned->isSaved);
    EXPECT_TRUE(store->item(earlier->id)->isSaved);
    EXPECT_EQ(rows(), 1);
    // Against a pinned twin, and for a repeat that is not explicit: nothing.
    EXPECT_EQ(capture(textRequest("keep this", true)), std::nullopt);
    // The clock has not moved since the pin, so the ordinary copy still meets its twin; the pin
    // must survive it and no row may be added.
    EXPECT_EQ(capture(textRequest("keep this")), std::nullopt);
    EXPECT_EQ(rows(), 1);
    // A new explicit capture is stored pinned.
    EXPECT_TRUE(capture(textRequest("brand new", true))->isSaved);
}

// The enrichment's write-back lands between the explicit capture reading its twin and pinning it.
TEST_F(CaptureServiceTest, PinningATwinKeepsWhatEnrichmentWroteMeanwhile)
{
    const auto earlier = capture(textRequest("https://example.com/story"));
    ASSERT_TRUE(earlier);
    ClipStore enrichment(paths); // another writer on the library
    // SQLite's trace callback is a plain C function pointer and cannot capture, so what it needs
    // travels through the context pointer.
    struct Hook {
        ClipStore& writer;
        QString id;
        bool fired = false;
    } hook{enrichment, earlier->id};
    // Runs when the twin's lookup has finished, on the capturing store's connection.
    const auto afterTwinLookup = [](unsigned, void* context, void* statement, void*) -> int {
        // Other statements run on the traced connection too; the twin's lookup is recognised by
        // content_hash in its SQL. The flag limits the write to the first match, since a later
        // statement may name that column as well.
        auto& hook = *static_cast<Hook*>(context);
        if (hook.fired || !QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).contains("content_hash"))
            return 0;
        // Set before the write, so that a further matching statement cannot start a second one.
        hook.fired = true;
        // Changes the title, metadata and enrichment state but not the pin. A capture that wrote
        // back the whole item it had read earlier would erase these three.
        hook.writer.updateMerging(hook.id, [](ClipItem stored) -> std::optional<ClipItem> {
            stored.title = "A story";
            stored.metadata["siteName"] = "Example";
            stored.enrichment.insert(EnrichmentState::linkMetadata);
            return stored;
        });
        return 0;
    };
    // The profile event comes when a statement finishes, which places the write after the lookup
    // and before the pin. The handle is used under the database's lock.
    db().locked([&] { sqlite3_trace_v2(db().rawHandle(), SQLITE_TRACE_PROFILE, afterTwinLookup, &hook); });
    clock += 60;
    const auto pinned = capture(textRequest("https://example.com/story", true));
    // The trace must be off before the hook, a local variable, goes out of scope; a later
    // statement would otherwise call back with a dangling pointer.
    db().locked([&] { sqlite3_trace_v2(db().rawHandle(), 0, nullptr, nullptr); });

    // If the lookup's SQL no longer named content_hash, the write would never happen and the
    // checks below would say nothing about the race.
    ASSERT_TRUE(hook.fired);
    const auto stored = store->item(earlier->id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isSaved);
    EXPECT_EQ(stored->title, "A story");
    EXPECT_EQ(stored->metadata.contains("siteName") ? stored->metadata.at("siteName") : QString(), "Example");
    EXPECT_TRUE(stored->enrichment.contains(EnrichmentState::linkMetadata));
    EXPECT_EQ(pinned, stored); // the answer is the item as stored
}

// The gate covers excluded applications and the pause. An explicit capture passes both, as the
// same requests sent each way show.
TEST_F(CaptureServiceTest, AppliesTheGateToOrdinaryCapturesOnly)
{
    CaptureRequest fromKeyring = textRequest("from a password manager");
    fromKeyring.source.appBundleID = "org.keepassxc.KeePassXC";
    EXPECT_EQ(capture(fromKeyring), std::nullopt);
    fromKeyring.isExplicit = true;
    EXPECT_TRUE(capture(fromKeyring));

    CaptureRequest own = textRequest("from Tavrix itself", true);
    // A capture whose source is Tavrix itself loses the application's name and identifier but
    // keeps the page address.
    own.source = {"Tavrix", Settings::ownBundleID(), "https://example.com/", std::nullopt, std::nullopt};
    const auto item = capture(own);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->source.appName, std::nullopt);
    EXPECT_EQ(item->source.appBundleID, std::nullopt);
    EXPECT_EQ(item->source.url, QString("https://example.com/"));

    // Passing no time here starts a pause, whereas setPausedUntil() with no time, as in SetUp(),
    // ends one.
    Settings::shared().pause(std::nullopt);
    EXPECT_EQ(capture(textRequest("while paused")), std::nullopt);
    EXPECT_TRUE(capture(textRequest("explicit while paused", true)));
}

// The page a link was copied on wins over the link's own address as the source URL, but the domain
// still comes from the link: a news.ycombinator.com link copied on blog.example.com keeps the
// first as its domain. Without a given title one is made from the last part of the path, so
// my-first_post.html gives "My first post".
TEST_F(CaptureServiceTest, BuildsLinks)
{
    const struct {
        const char* label;
        QString text;
        std::optional<ItemKind> kind;
        std::optional<QString> title;
        std::optional<QString> pageURL;
        std::optional<QString> expectTitle;
        std::optional<QString> expectURL;
        std::optional<QString> expectDomain;
        std::optional<QString> service;
    } cases[] = {
        {"with its own title", "https://github.com/apple/swift", {}, "The Swift language", {}, "The Swift language",
            "https://github.com/apple/swift", "github.com", "github"},
        {"provisional title", "https://www.example.com/my-first_post.html", {}, {}, {}, "My first post",
            "https://www.example.com/my-first_post.html", "example.com", std::nullopt},
        {"copied on a page", "https://news.ycombinator.com/item?id=1", {}, {}, "https://blog.example.com/",
            "Item", "https://blog.example.com/", "news.ycombinator.com", "hackernews"},
        {"suffix that is no label", "https://dropbox.com/s/abc", {}, {}, {}, "Abc", "https://dropbox.com/s/abc",
            "dropbox.com", std::nullopt},
        {"kind link, no address", "gopher://h/x", ItemKind::link, "Gopher", {}, "Gopher", std::nullopt, std::nullopt,
            std::nullopt},
    };
    for (const auto& c : cases) {
        CaptureRequest request = textRequest(c.text);
        // The gopher case needs its kind set by the caller. It is stored as a link but gets
        // neither a URL nor a domain.
        request.kind = c.kind;
        request.title = c.title;
        request.source.url = c.pageURL;
        // A leftover value shows whether the service is worked out afresh. For a recognised web
        // link it is replaced, or removed when the host has no label, as with dropbox.com; for the
        // gopher case it stays "stale".
        request.metadata["service"] = "stale";
        const auto item = capture(request);
        ASSERT_TRUE(item) << c.label;
        EXPECT_EQ(item->kind, ItemKind::link) << c.label;
        EXPECT_EQ(item->text, c.text) << c.label;
        EXPECT_EQ(item->title, c.expectTitle) << c.label;
        EXPECT_EQ(item->source.url, c.expectURL) << c.label;
        EXPECT_EQ(item->source.domain, c.expectDomain) << c.label;
        const auto found = item->metadata.find("service");
        // A missing key becomes an empty optional, so that "removed" can be compared like any
        // other outcome.
        const std::optional<QString> service =
            found == item->metadata.end() ? std::nullopt : std::optional<QString>(found->second);
        EXPECT_EQ(service, c.kind ? std::optional<QString>("stale") : c.service) << c.label;
    }
}

// The bytes must reach the content file unchanged: size, hash and contents are all compared with
// the PNG that was copied, not with a re-encoded picture.
TEST_F(CaptureServiceTest, StoresImageBytesAsContentFiles)
{
    const QByteArray png = encoded("PNG", 64, 48);
    CaptureRequest request;
    request.data = png;
    request.uti = "public.png";
    request.createdAt = clock;
    const auto item = capture(request);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, ItemKind::image);
    EXPECT_EQ(item->byteSize, png.size());
    EXPECT_EQ(item->contentHash, BlobStore::hash(png));
    EXPECT_TRUE(item->blobPath->endsWith(".png"));
    EXPECT_EQ(item->metadata.at("width"), "64");
    EXPECT_EQ(item->metadata.at("height"), "48");
    // The stored path is relative to the library's root, so the root goes in front of it.
    QFile blob(paths.root + "/" + *item->blobPath);
    ASSERT_TRUE(blob.open(QIODevice::ReadOnly));
    EXPECT_EQ(blob.readAll(), png);
}

// What is kept depends on the file: a small image is copied into the library, an oversized image
// is kept by its path, a desktop entry becomes an app under the name inside it, and a file that is
// gone is still recorded by name.
TEST_F(CaptureServiceTest, CapturesFiles)
{
    const QByteArray jpeg = encoded("JPG", 50, 20);
    const QString photo = writeFile("holiday.jpeg", jpeg);
    // Eight signature bytes make it an image by content, and the length is stretched to 70,000,000
    // bytes without writing them.
    const QString huge = writeFile("huge.png", QByteArray::fromHex("89504e470d0a1a0a"), 70'000'000);
    const QString notes = writeFile("notes.txt", "some notes");
    const QString entry = writeFile("editor.desktop", "[Desktop Entry]\nType=Application\nName=My Editor\n");

    auto fileRequest = [&](const QString& path) {
        CaptureRequest request;
        request.fileURL = QUrl::fromLocalFile(path);
        request.createdAt = clock;
        return request;
    };

    const auto image = capture(fileRequest(photo));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, ItemKind::image);
    EXPECT_TRUE(image->blobPath->endsWith(".jpg"));
    EXPECT_EQ(image->fileName, QString("holiday.jpeg"));
    EXPECT_EQ(image->uti, QString("image/jpeg"));
    EXPECT_EQ(image->metadata.at("width"), "50");
    EXPECT_EQ(image->metadata.at("height"), "20");
    EXPECT_EQ(image->metadata.at("originalPath"), photo);
    EXPECT_EQ(image->contentHash, BlobStore::hash(jpeg));

    // Too large to copy in, so there is no content file; the text is the path and the hash is the
    // path's hash, not that of the bytes. The size is still recorded.
    const auto big = capture(fileRequest(huge));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->kind, ItemKind::image);
    EXPECT_EQ(big->blobPath, std::nullopt);
    EXPECT_EQ(big->text, huge);
    EXPECT_EQ(big->byteSize, 70'000'000);
    EXPECT_EQ(big->contentHash, BlobStore::hash(huge.toUtf8()));
    EXPECT_EQ(big->metadata.at("path"), huge);

    const auto file = capture(fileRequest(notes));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, ItemKind::file);
    EXPECT_EQ(file->fileName, QString("notes.txt"));
    EXPECT_EQ(file->uti, QString("text/plain"));

    const auto app = capture(fileRequest(entry));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->kind, ItemKind::app);
    EXPECT_EQ(app->fileName, QString("My Editor"));

    // A path that leads nowhere is no reason to refuse the copy; the unknown size is left empty
    // rather than zero.
    const auto missing = capture(fileRequest(dir.filePath("gone.txt")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->fileName, QString("gone.txt"));
    EXPECT_EQ(missing->byteSize, std::nullopt);
}

// Blank text, a request with nothing in it and text at or over the limit all give no item and no
// row.
TEST_F(CaptureServiceTest, RefusesWhatCannotBeStored)
{
    EXPECT_EQ(capture(textRequest(" \n\t ")), std::nullopt);
    EXPECT_EQ(capture(CaptureRequest{}), std::nullopt);
    // Two million characters and ten megabytes are over the limit; 1,999,999 is not.
    EXPECT_EQ(capture(textRequest(QString(2'000'000, 'a'))), std::nullopt);
    EXPECT_EQ(capture(textRequest(QString(10 * 1024 * 1024, 'b'))), std::nullopt);
    // One character below the limit, which shows that 2,000,000 itself is already refused.
    EXPECT_TRUE(capture(textRequest(QString(1'999'999, 'c'))));
    // Invalid UTF-8 arrives as replacement characters and is stored like any text.
    const auto replaced = capture(textRequest(QString::fromUtf8("caf\xc3 \xff\xfe ok")));
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->text->contains(QChar(0xFFFD)));
    // The two rows are the text of 1,999,999 characters and the one with replacement characters;
    // the four refusals left none.
    EXPECT_EQ(rows(), 2);
}

// Hand-over and announcement both happen before the synchronous capture returns, so the checks
// need no waiting. The signal's first argument is the stored item's id, the same id the enricher
// receives.
TEST_F(CaptureServiceTest, HandsNewItemsOnAndAnnouncesThem)
{
    std::vector<QString> enriched;
    service->enricher = [&](const ClipItem& item) { enriched.push_back(item.id); };
    QSignalSpy announced(&CaptureNotifier::shared(), &CaptureNotifier::didCapture);
    const auto item = capture(textRequest("announce me"));
    ASSERT_TRUE(item);
    capture(textRequest("announce me")); // a repeat: neither handed on nor announced
    EXPECT_EQ(enriched, std::vector<QString>{item->id});
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).toString(), item->id);
}

// A copy the library refuses is kept aside (CaptureKeptAsideTest), not handed on nor announced until
// it is stored, and the user is not told of it.
TEST_F(CaptureServiceTest, LogsAFailedInsertAndStoresNothingYet)
{
    refuseItemInserts(db(), true);
    bool enriched = false;
    service->enricher = [&](const ClipItem&) { enriched = true; };
    // The spies and the log capture are in place before the copy is made, since they record only
    // what happens after they exist.
    QSignalSpy announced(&CaptureNotifier::shared(), &CaptureNotifier::didCapture);
    QSignalSpy told(&CaptureNotifier::shared(), &CaptureNotifier::didFailToStore);
    LogCapture log("app.tavrix.capture");
    EXPECT_EQ(capture(textRequest("cannot be written")), std::nullopt);
    EXPECT_FALSE(enriched);
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(rows(), 0);
    // Exactly one line is expected, and it carries the library's reason in parentheses, so a log
    // reader can tell why the copy was held back.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("the library could not take a copy (not authorized)")) << log.lines().first().toStdString();
}

// Needs no library, as both functions are static. A known type wins over the bytes: a PNG
// signature named public.jpeg gives jpg. Without a type the signature decides, and png is the
// answer when neither helps.
TEST(CaptureServiceImages, NamesExtensionsAndReadsSizes)
{
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    // The RIFF samples give their lengths because they contain zero bytes, at which a plain string
    // would end. Sixteen bytes, with the chunk name after WEBP, are recognised; the twelve-byte
    // header alone falls back to png.
    const struct { QByteArray bytes; std::optional<QString> uti; QString extension; } cases[] = {
        {png, std::nullopt, "png"},
        {png, QString("public.jpeg"), "jpg"},
        {"anything", QString("image/jpeg"), "jpg"},
        {"anything", QString("image/tiff"), "tif"},
        {QByteArray::fromHex("ffd8ffe0"), std::nullopt, "jpg"},
        {"GIF89a", std::nullopt, "gif"},
        {QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), std::nullopt, "webp"},
        {QByteArray("RIFF\x10\x00\x00\x00WEBP", 12), std::nullopt, "png"},
        {"no signature", QString("public.unknown-thing"), "png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureService::imageExtension(c.bytes, c.uti), c.extension) << c.bytes.toHex().toStdString();

    const QByteArray bytes = ImageBytes::solidBytes(7, 5, Qt::red, "PNG", QImage::Format_RGB32);
    EXPECT_EQ(CaptureService::pixelSize(bytes), QSize(7, 5));
    EXPECT_EQ(CaptureService::pixelSize("not an image"), std::nullopt);
}

namespace {

// A file on a mount that stopped answering: every look at it blocks. Here the look is an open of a pipe
// nobody writes to, a call that blocks the same way; the capture goes on after its bound and keeps the
// file by its path, with nothing read.
TEST_F(CaptureServiceTest, AFileThatDoesNotAnswerIsKeptByItsPathAfterTheBound)
{
    const QString pipe = dir.filePath("hung");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A real, readable file, so the missing size and type checked at the end come from the bound
    // and not from an absent file.
    const QString hung = writeFile("report.pdf", "%PDF-1.4\n");
    service->fileCheckSeconds = 0.3;
    // The pipe's path is captured by value because this look can still be running after the
    // capture has returned and the test has moved on.
    service->inspectFile = [pipe](const QUrl& url, std::optional<ItemKind> kind, qint64 maximum) {
        // Opening a named pipe for reading blocks until some process opens it for writing.
        QFile blocking(pipe);
        (void)blocking.open(QIODevice::ReadOnly);
        return CopiedFile::inspect(url, kind, maximum);
    };
    CaptureRequest request;
    request.fileURL = QUrl::fromLocalFile(hung);
    request.createdAt = clock;
    // The capture runs on its own thread, so one that never gave up would show as a timeout below
    // instead of hanging the test.
    std::future<std::optional<ClipItem>> item = std::async(std::launch::async, [&] { return capture(request); });
    // Ten seconds is far above the 0.3-second bound, which leaves room for a slow machine. The
    // result is only noted here: leaving the test now would block in the future's destructor if
    // the capture were still waiting on the pipe.
    const bool answered = item.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The look still under way ends once the pipe gets a writer.
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
    ::close(writer);
    ASSERT_TRUE(answered) << "the capture waited for the file as long as it hung";
    const std::optional<ClipItem> stored = item.get();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->kind, ItemKind::file);
    EXPECT_EQ(stored->text, hung);
    // Size and type would have come from looking at the file, so both stay empty, while the kind
    // falls back to a plain file.
    EXPECT_FALSE(stored->byteSize);
    EXPECT_FALSE(stored->uti);
    EXPECT_EQ(rows(), 1);
}

} // namespace
