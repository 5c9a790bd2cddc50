/*
 * Checks what ItemActions does with a clip item: opening, revealing, copying, pinning and deleting
 * it. The fixture joins it to a fake store and a fake opener that record their calls, so the tests
 * read back what was handed to the desktop and which items were marked used. Tables run one item
 * per situation through openTarget(), open() and pasteboardObjects(). Text and pictures are opened
 * through private copies in the runtime folder, which is shared by the whole process, so a test
 * that spoils that folder has to restore it.
 */
#include <gtest/gtest.h>

#include "Paste/ItemActions.h"
#include "Support/FakeActionStore.h"
#include "Support/FakeOpener.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include "Support/ImageBytes.h"

namespace {

QByteArray encodedImage(const char* format)
{
    return ImageBytes::solidBytes(4, 3, Qt::red, format, QImage::Format_RGB32);
}

QByteArray pngBytes() { return encodedImage("PNG"); }
QByteArray jpegBytes() { return encodedImage("JPG"); }

// The id has to be a real one: opening a text names a folder after it, and an id of another form
// is refused.
ClipItem makeItem(ItemKind kind)
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = kind;
    return item;
}

int modeOf(const QString& path)
{
    // lstat() describes a link itself and not what it points to. The mask drops the file type
    // bits, so a regular file's 0100600 becomes 0600, and -1 stands for a path that can't be read.
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return info.st_mode & 0777;
}

// GoogleTest builds a new fixture for each test, so recorded calls, stored files and the temporary
// folder don't carry over.
class ItemActionsTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeActionStore> store = std::make_shared<FakeActionStore>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    // Members are initialised in the order they are declared, so store and opener must stay above
    // this line.
    ItemActions actions{store, opener};
    QTemporaryDir files;

    QString existingFile(const QString& name)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }

    // An application counts as installed here when the opener knows its path, so the entry is both
    // written to disk and registered. A desktop file made with existingFile() alone is the stray
    // one.
    QString installedDesktopEntry(const QString& id)
    {
        const QString path = existingFile(id);
        opener->installed[path] = DesktopApp{id, path, "Some App"};
        return path;
    }

    // Where open() puts its copies. It lies outside the fixture's temporary folder, so what a test
    // leaves here outlives that test.
    static QString copiesRoot()
    {
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/Tavrix";
    }
};

} // namespace

// What opening means, what is handed to the desktop and what is revealed, for one item of each kind.
TEST_F(ItemActionsTest, OpenTargetAndOpeningPerKind)
{
    const QString document = existingFile("report.pdf");
    const QString entry = installedDesktopEntry("org.example.Editor.desktop");
    const QString strayEntry = existingFile("stray.desktop");
    // The link's target is never created: the link exists, but following it leads nowhere.
    const QString dangling = files.filePath("dangling.pdf");
    ASSERT_TRUE(QFile::link(files.filePath("moved away.pdf"), dangling));
    const QString linked = files.filePath("linked.pdf");
    ASSERT_TRUE(QFile::link(document, linked));

    struct Case {
        const char* label;
        ClipItem item;
        std::optional<QString> target; // OpenTarget::describe()
        std::optional<QString> call;   // what the opener was asked, or none when `open` answers false
    };
    std::vector<Case> cases;
    // Each row gets a fresh item of its kind, and `edit` then sets just the fields the row is
    // about.
    auto add = [&](const char* label, ItemKind kind, auto&& edit, std::optional<QString> target,
                   std::optional<QString> call) {
        ClipItem item = makeItem(kind);
        edit(item);
        cases.push_back({label, item, target, call});
    };
    const auto none = [](ClipItem&) {};
    // A text is opened as a copy whose path holds the item's new id, so the row can give only the
    // start of the expected call.
    add("text", ItemKind::text, [](ClipItem& i) { i.text = "hello"; }, "document:text/plain", "open file:");
    // The target is known from the kind alone, but without text there is nothing to write, so
    // open() answers false.
    add("code without any text", ItemKind::code, none, "document:text/plain", std::nullopt);
    add("link by its own address", ItemKind::link,
        [](ClipItem& i) { i.text = "https://a.example/x"; i.source.url = "https://page.example/"; },
        "location:https://a.example/x", "open https://a.example/x");
    add("link whose text is no address falls back to the page", ItemKind::link,
        [](ClipItem& i) { i.text = "a b"; i.source.url = "https://page.example/"; },
        "location:https://page.example/", "open https://page.example/");
    add("link with neither", ItemKind::link, [](ClipItem& i) { i.text = "a b"; }, std::nullopt, std::nullopt);
    // With no page address to fall back on, the refused scheme leaves the item without a target.
    add("link with a scheme that is not a web address", ItemKind::link,
        [](ClipItem& i) { i.text = "javascript:alert(1)"; }, std::nullopt, std::nullopt);
    add("screenshot with a jpg blob", ItemKind::screenshot,
        [&](ClipItem& i) { i.blobPath = store->addFile("Blobs/aa/shot.jpg", jpegBytes()); },
        "document:image/jpeg", "open file:");
    add("image blob without extension", ItemKind::image,
        [&](ClipItem& i) { i.blobPath = store->addFile("Blobs/bb/noext", pngBytes()); }, "document:image/png",
        "open file:");
    add("image without a blob", ItemKind::image, none, std::nullopt, std::nullopt);
    // The target is described from the path alone; it is opening that refuses a blob outside the
    // library.
    add("image whose blob path leaves the library", ItemKind::image,
        [](ClipItem& i) { i.blobPath = "../outside.png"; }, "document:image/png", std::nullopt);
    add("file", ItemKind::file, [&](ClipItem& i) { i.metadata["path"] = document; },
        "location:" + QUrl::fromLocalFile(document).toString(), "open " + QUrl::fromLocalFile(document).toString());
    add("file that is gone", ItemKind::file, [&](ClipItem& i) { i.metadata["path"] = document + ".gone"; },
        std::nullopt, std::nullopt);
    add("link to a file that is gone", ItemKind::file, [&](ClipItem& i) { i.metadata["path"] = dangling; },
        std::nullopt, std::nullopt);
    // A link that leads to a file is handed over under its own path, not under that of the file it
    // points to.
    add("link to a file", ItemKind::file, [&](ClipItem& i) { i.metadata["path"] = linked; },
        "location:" + QUrl::fromLocalFile(linked).toString(), "open " + QUrl::fromLocalFile(linked).toString());
    add("colour", ItemKind::color, [](ClipItem& i) { i.text = "#FF8800"; }, std::nullopt, std::nullopt);
    add("installed app", ItemKind::app, [&](ClipItem& i) { i.metadata["path"] = entry; },
        "application:" + QUrl::fromLocalFile(entry).toString(), "launch org.example.Editor.desktop");
    add("desktop file outside the application folders", ItemKind::app,
        [&](ClipItem& i) { i.metadata["path"] = strayEntry; }, std::nullopt, std::nullopt);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto target = actions.openTarget(c.item);
        EXPECT_EQ(target ? std::optional(target->describe()) : std::nullopt, c.target);
        // Cleared for each row, so the single call and the single touched id below belong to this
        // open().
        opener->calls.clear();
        store->touched.clear();
        const bool opened = actions.open(c.item);
        EXPECT_EQ(opened, c.call.has_value());
        if (c.call) {
            ASSERT_EQ(opener->calls.size(), 1);
            EXPECT_TRUE(opener->calls[0].startsWith(*c.call)) << opener->calls[0].toStdString();
            // An item is marked used only when something was really handed over; the other branch
            // checks that a refused one is not.
            EXPECT_EQ(store->touched, QStringList{c.item.id});
        } else {
            EXPECT_TRUE(opener->calls.isEmpty());
            EXPECT_TRUE(store->touched.isEmpty());
        }
    }
}

// The chosen application applies to the link. For an item that is itself an application the choice
// is ignored and the entry is launched.
TEST_F(ItemActionsTest, OpenWithAnotherApplicationButAnAppItemJustLaunches)
{
    const DesktopApp other{"org.example.Other.desktop", "/usr/share/applications/org.example.Other.desktop", "Other"};
    ClipItem link = makeItem(ItemKind::link);
    link.text = "https://a.example/x";
    EXPECT_TRUE(actions.open(link, other));
    ClipItem app = makeItem(ItemKind::app);
    app.metadata["path"] = installedDesktopEntry("org.example.Editor.desktop");
    EXPECT_TRUE(actions.open(app, other));
    EXPECT_EQ(opener->calls, (QStringList{"openWith https://a.example/x org.example.Other.desktop",
                                 "launch org.example.Editor.desktop"}));
}

TEST_F(ItemActionsTest, AFailedHandOffIsReportedAndTheItemIsNotMarkedUsed)
{
    // The link itself is valid, so the false answer can come only from the opener's failure.
    opener->handOffSucceeds = false;
    ClipItem link = makeItem(ItemKind::link);
    link.text = "https://a.example/x";
    EXPECT_FALSE(actions.open(link));
    EXPECT_TRUE(store->touched.isEmpty());
}

TEST_F(ItemActionsTest, PrimaryActionsRevealOpenAndCopy)
{
    const QString document = existingFile("notes.txt");
    ClipItem file = makeItem(ItemKind::file);
    file.metadata["path"] = document;
    const QUrl url = *actions.fileURL(file);
    actions.perform(ItemActions::Primary::reveal(url), file);
    actions.perform(ItemActions::Primary::open(url), file);
    EXPECT_EQ(opener->calls, (QStringList{"reveal " + url.toString(), "open " + url.toString()}));

    ClipItem colour = makeItem(ItemKind::color);
    colour.text = "#FF8800";
    actions.perform(ItemActions::Primary::copy(), colour);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "#FF8800");
    // Revealing, opening and copying each count as a use, so the file's id appears twice, in the
    // order of the calls.
    EXPECT_EQ(store->touched, (QStringList{file.id, file.id, colour.id}));
}

// The clipboard formats of each kind, and the fallback to the item's text or title.
TEST_F(ItemActionsTest, PasteboardObjectsPerKind)
{
    // The space in the name makes encoding visible: the URL must carry %20 in both the URL list
    // and the copied-files format.
    const QString document = existingFile("a file.txt");
    const QString fileUri = QUrl::fromLocalFile(document).toString(QUrl::FullyEncoded);
    struct Case {
        const char* label;
        ClipItem item;
        QStringList urls;
        QString text;             // expected text, empty for none
        QString imageType;        // a format holding the blob's bytes
        bool convertedImage;      // image data offered for conversion
        QByteArray copiedFiles;   // x-special/gnome-copied-files
        QString link;             // the address offered as text first and in text/x-moz-url
    };
    std::vector<Case> cases;
    // The parameters left out by a row stand for formats that must be absent.
    auto add = [&](const char* label, ItemKind kind, auto&& edit, QStringList urls, QString text,
                   QString imageType = {}, bool converted = false, QByteArray copied = {}, QString link = {}) {
        ClipItem item = makeItem(kind);
        edit(item);
        cases.push_back({label, item, urls, text, imageType, converted, copied, link});
    };
    // A link is no file: a uri-list would reach a web page's paste handler as files with no text.
    add("link by its own address", ItemKind::link,
        [](ClipItem& i) { i.text = "https://a.example/x"; i.source.url = "https://page.example/"; }, {},
        "https://a.example/x", {}, false, {}, "https://a.example/x");
    add("link text that is no address, page known", ItemKind::link,
        [](ClipItem& i) { i.text = "a b"; i.source.url = "https://page.example/"; }, {}, "https://page.example/",
        {}, false, {}, "https://page.example/");
    add("link text that is no address, no page", ItemKind::link, [](ClipItem& i) { i.text = "a b"; }, {}, "a b");
    add("png image", ItemKind::image,
        [&](ClipItem& i) { i.blobPath = store->addFile("Blobs/cc/i.png", pngBytes()); }, {}, {}, "image/png");
    add("jpeg screenshot, also offered converted", ItemKind::screenshot,
        [&](ClipItem& i) { i.blobPath = store->addFile("Blobs/cc/s.jpg", jpegBytes()); }, {}, {}, "image/jpeg",
        true);
    // With no picture and no text to offer, the item's title is used, here made from its kind and
    // its domain.
    add("image, blob missing, no text", ItemKind::image,
        [](ClipItem& i) { i.blobPath = "Blobs/none.png"; i.source.domain = "example.com"; }, {},
        "Image from example.com");
    // The file exists but doesn't decode as a picture, so it is not offered as one and the item's
    // text takes its place.
    add("image, blob not an image, with text", ItemKind::image,
        [&](ClipItem& i) { i.blobPath = store->addFile("Blobs/dd/x.png", "not an image"); i.text = "caption"; },
        {}, "caption");
    add("file", ItemKind::file, [&](ClipItem& i) { i.metadata["path"] = document; i.fileName = "a file.txt"; },
        {fileUri}, {}, {}, false, "copy\n" + fileUri.toUtf8());
    // A path that no longer exists must not be offered as a file, so the name goes out as plain
    // text.
    add("file that is gone", ItemKind::file,
        [&](ClipItem& i) { i.metadata["path"] = document + ".gone"; i.fileName = "gone.txt"; }, {}, "gone.txt");
    add("colour", ItemKind::color, [](ClipItem& i) { i.text = "#FF8800"; }, {}, "#FF8800");
    add("text", ItemKind::text, [](ClipItem& i) { i.text = "  spaced  "; }, {}, "  spaced  ");
    // An empty text is still a text: the format is offered with nothing in it.
    add("code with empty text", ItemKind::code, [](ClipItem& i) { i.text = ""; }, {}, "");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto data = actions.pasteboardObjects(c.item);
        ASSERT_FALSE(data->formats().isEmpty());
        QStringList urls;
        for (const QUrl& u : data->urls())
            urls << u.toString(QUrl::FullyEncoded);
        EXPECT_EQ(urls, c.urls);
        // An empty expected text normally means that no text is offered. The exception is an item
        // whose own text is set but empty, which is told apart here.
        const bool textExpected = !c.text.isEmpty() || (c.item.text && c.item.text->isEmpty());
        EXPECT_EQ(data->hasFormat("text/plain"), textExpected);
        if (textExpected) {
            EXPECT_EQ(data->text(), c.text);
        }
        if (!c.imageType.isEmpty()) {
            // The stored bytes are read again to show that the picture goes out unchanged and not
            // encoded anew.
            QFile blob(store->root.filePath(*c.item.blobPath));
            blob.open(QIODevice::ReadOnly);
            EXPECT_EQ(data->data(c.imageType), blob.readAll());
        }
        // hasImage() looks for Qt's own image data and not for raw bytes under a type such as
        // image/png. The PNG row therefore expects false although its bytes are offered, and the
        // JPEG row true.
        EXPECT_EQ(data->hasImage(), c.convertedImage);
        EXPECT_EQ(data->data("x-special/gnome-copied-files"), c.copiedFiles);
        if (!c.link.isEmpty()) {
            // A receiver may take the first format it understands, so the order matters and plain
            // text has to lead.
            EXPECT_EQ(data->formats().value(0), QString("text/plain"));
            const QByteArray mozURL = data->data("text/x-moz-url"); // "address\ntitle" in UTF-16
            // The length is in bytes and a UTF-16 unit takes two, hence the division. The part
            // before the line feed is the address.
            EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(mozURL.constData()), mozURL.size() / 2)
                          .section(QLatin1Char('\n'), 0, 0),
                c.link);
            EXPECT_TRUE(data->html().contains("href=\"" + c.link + "\""));
        }
        EXPECT_EQ(data->hasFormat("text/x-moz-url"), !c.link.isEmpty());
    }
}

// Fixed: a link written to the clipboard was labelled in its HTML and text/x-moz-url forms with its stored
// title, which for a link whose page was never fetched is made up from the address's path; a rich editor
// showed that as the link. The label is the address unless the page's own title is known.
TEST_F(ItemActionsTest, LabelsALinkOnlyWithItsPagesOwnTitle)
{
    const QString address = "http://127.0.0.1:9/some/page-that-does-not-exist-with-a-rather-long-name.html";
    // A page title serves as label only if the page's address equals the link's and the title
    // isn't blank. In the third row the title belongs to the page the link was found on, so the
    // address is used.
    const struct {
        const char* label;
        std::optional<QString> title;
        std::optional<QString> pageURL;
        std::optional<QString> pageTitle;
        QString expected;
    } cases[] = {
        {"a title made from the path", "Page that does not exist with a rather long name", address, std::nullopt,
            address},
        {"the page's own title, fetched", "Page that does not exist", address, "The Real Title", "The Real Title"},
        {"another page's title", std::nullopt, "https://page.example/", "The Page It Was On", address},
        {"a blank page title", std::nullopt, address, "  ", address},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ClipItem item = makeItem(ItemKind::link);
        item.text = address;
        item.title = c.title;
        item.source.url = c.pageURL;
        item.source.pageTitle = c.pageTitle;
        const auto data = actions.pasteboardObjects(item);
        const QByteArray mozURL = data->data("text/x-moz-url");
        const QString moz = QString::fromUtf16(reinterpret_cast<const char16_t*>(mozURL.constData()), mozURL.size() / 2);
        EXPECT_EQ(moz, address + "\n" + c.expected);
        EXPECT_EQ(data->html(), "<a href=\"" + address + "\">" + c.expected + "</a>");
        // Plain text carries the address alone, whatever the label is, so pasting it gives a
        // usable link.
        EXPECT_EQ(data->text(), address);
    }
}

// "originalPath" is used only while "path" is absent. Once "path" is set it alone decides: here it
// names a missing file, so there is no URL, although the original still exists and a bookmark is
// present.
TEST_F(ItemActionsTest, FileURLTriesOnlyOneKey)
{
    const QString original = existingFile("original.png");
    ClipItem onlyOriginal = makeItem(ItemKind::file);
    onlyOriginal.metadata["originalPath"] = original;
    EXPECT_EQ(actions.fileURL(onlyOriginal), QUrl::fromLocalFile(original));

    ClipItem goneWithOriginal = onlyOriginal;
    goneWithOriginal.metadata["path"] = files.filePath("gone.png");
    goneWithOriginal.metadata["bookmark"] = "AAAA";
    EXPECT_EQ(actions.fileURL(goneWithOriginal), std::nullopt);
    EXPECT_EQ(actions.openTarget(goneWithOriginal), std::nullopt);
}

TEST_F(ItemActionsTest, TemporaryCopiesArePrivateAndRewrittenOnReopen)
{
    ClipItem item = makeItem(ItemKind::text);
    item.title = "a/b:c";
    // The title supplies the file name, with slash and colon turned into spaces. The item has no
    // text yet, so the recognised text is what gets written.
    item.ocrText = "recognised";
    ASSERT_TRUE(actions.open(item));
    const QString folder = copiesRoot() + "/" + item.id;
    const QString path = folder + "/a b c.txt";
    EXPECT_EQ(opener->calls.last(), "open " + QUrl::fromLocalFile(path).toString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "recognised");
    // Closed so that the same object can be opened again below and read the rewritten file.
    file.close();
    // Both folders and the file belong to the owner alone, since a copied text may be private.
    EXPECT_EQ(modeOf(copiesRoot()), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(path), 0600);

    // The item's own text now goes before the recognised one. The name stays the same, so the
    // second open() must replace the file's content and not put a second file beside it.
    item.text = "typed";
    ASSERT_TRUE(actions.open(item));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "typed");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"a b c.txt"});
}

TEST_F(ItemActionsTest, TemporaryCopiesRefuseAFolderOthersCanEnterOrALink)
{
    ClipItem item = makeItem(ItemKind::text);
    item.text = "secret";
    QDir().mkpath(copiesRoot());
    // Gives mode 0705: others may list and enter the folder, which is enough for open() to refuse
    // it.
    QFile::setPermissions(copiesRoot(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    EXPECT_FALSE(actions.open(item));

    QDir(copiesRoot()).removeRecursively();
    QTemporaryDir elsewhere;
    // The link's target is private, mode 0700, so its permissions are no reason to refuse; what
    // remains is that the path is a link.
    QFile::setPermissions(elsewhere.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::link(elsewhere.path(), copiesRoot()));
    EXPECT_FALSE(actions.open(item));
    // Refusing is not enough: nothing may have been written through the link before the answer.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_TRUE(opener->calls.isEmpty());
    // The runtime folder is the process's: later tests must find no link there.
    EXPECT_TRUE(QFile::remove(copiesRoot()));
}

TEST_F(ItemActionsTest, AnIdThatIsNoUUIDNeverBecomesAPath)
{
    ClipItem item = makeItem(ItemKind::text);
    item.text = "x";
    // Joined to the copies folder, this id would climb two levels out of it. The item has text to
    // write, so the id is the only reason for open() to fail.
    item.id = "../../escape";
    EXPECT_FALSE(actions.open(item));
}

TEST_F(ItemActionsTest, AlternativesWithoutTheDefaultUniqueAndInNameOrder)
{
    auto app = [](const char* id, const char* name) {
        return DesktopApp{id, QString("/apps/") + id, name};
    };
    opener->defaults["text/plain"] = app("editor.desktop", "Editor");
    // Covers each rule at once. The default is left out, the second "Alpha" is dropped in favour
    // of the first, "beta" sorts without regard to case, and numbers compare by value, so 9 comes
    // before 10.
    opener->handlers["text/plain"] = {app("editor.desktop", "Editor"), app("v10.desktop", "Viewer 10"),
        app("v9.desktop", "Viewer 9"), app("b.desktop", "beta"), app("a.desktop", "Alpha"),
        app("a2.desktop", "Alpha")};
    ClipItem text = makeItem(ItemKind::text);
    text.text = "x";
    EXPECT_EQ(actions.defaultApplication(text), app("editor.desktop", "Editor"));
    QStringList ids;
    for (const DesktopApp& a : actions.alternativeApplications(text))
        ids << a.id;
    EXPECT_EQ(ids, (QStringList{"a.desktop", "b.desktop", "v9.desktop", "v10.desktop"}));

    // A colour has no open target, so there is no type to ask applications for.
    ClipItem colour = makeItem(ItemKind::color);
    EXPECT_EQ(actions.defaultApplication(colour), std::nullopt);
    EXPECT_TRUE(actions.alternativeApplications(colour).empty());
}

TEST_F(ItemActionsTest, ToggleSavedPinsAllUnlessAllArePinned)
{
    ClipItem a = makeItem(ItemKind::text), b = makeItem(ItemKind::text);
    b.isSaved = true;
    // One item is still unpinned, so both are pinned, and the call names the one already pinned
    // too.
    actions.toggleSaved({a, b});
    // The actions work from the items they are given, so this copy is updated by hand before the
    // second call, which now finds both pinned and unpins them.
    a.isSaved = true;
    actions.toggleSaved({a, b});
    ASSERT_EQ(store->savedCalls.size(), 2u);
    EXPECT_EQ(store->savedCalls[0], std::make_pair(true, QStringList{a.id, b.id}));
    EXPECT_EQ(store->savedCalls[1], std::make_pair(false, QStringList{a.id, b.id}));
}

TEST_F(ItemActionsTest, DeleteEvictsThumbnailsFirstEvenWhenTheStoreFails)
{
    // The log has to show the deletion attempted after the eviction although the store fails. Only
    // the first item has a thumbnail, so there is one eviction, while the deletion names both
    // items in a single call.
    store->deleteFails = true;
    ClipItem a = makeItem(ItemKind::image), b = makeItem(ItemKind::text);
    a.thumbnailPath = "Thumbnails/a.jpg";
    actions.deleteItems({a, b});
    EXPECT_EQ(store->log, (QStringList{"evict Thumbnails/a.jpg", "delete " + a.id + "," + b.id}));
}
