/*
 * Carries out what the user asks of library items: opening, copying, pinning and deleting them,
 * and finding the applications for them. openTarget() decides what an item opens as, and both the
 * application queries and open() work from its answer, so a kind of item is added or changed there
 * first. Text and images are opened as a copy made by writeOpenableCopy(), while
 * pasteboardObjects() builds the clipboard formats. The store and the opener may be null, and the
 * methods that need one check for it.
 */
#include "Paste/ItemActions.h"

#include "Model/MetadataKeys.h"
#include "Paste/ActionStore.h"
#include "Paste/ClipStoreActions.h"
#include "Paste/DocumentName.h"
#include "Paste/OpenableCopies.h"
#include "Store/LibraryPaths.h"
#include "Platform/Opener.h"
#include "Platform/Pasteboard.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <algorithm>
#include <set>

namespace {

const QString plainText = QStringLiteral("text/plain");

// Only web addresses are handed to the desktop: any other scheme would reach whichever program
// registered itself for it, with an address that came from the clipboard.
bool isOpenableAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // The host is required as well: an address that has only a scheme and a path is refused.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        && !url.host().isEmpty();
}

QString imageTypeFor(const QString& blobPath)
{
    // MatchExtension goes by the file name alone and does not read the file: "a.jpg" gives
    // image/jpeg. An unknown extension gives the default type, which is treated as PNG.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(blobPath, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QStringLiteral("image/png") : type.name();
}

// The file manager's name order: case-insensitive, runs of digits compared by value ("9" before "10").
// QCollator's numeric mode is not available in every locale (not in "C"), so the digit runs are handled here.
int compareNames(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // The digit runs are compared as text, so a run of any length works without
            // overflowing a number type. Leading zeros go first, but one digit stays, so "000"
            // becomes "0".
            QString x = a.mid(i, ei - i), y = b.mid(j, ej - j);
            while (x.size() > 1 && x.startsWith(QLatin1Char('0')))
                x.remove(0, 1);
            while (y.size() > 1 && y.startsWith(QLatin1Char('0')))
                y.remove(0, 1);
            // Without leading zeros the longer run is the larger number: for "img007" and "img10"
            // the runs are "7" and "10", and the first name sorts first. Runs of equal length
            // compare digit by digit.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y))
                return c;
            i = ei;
            j = ej;
            continue;
        }
        // Here at most one name is at a digit, and its run is empty, which sorts it before the
        // other. The other run has at least one character, so the loop moves on even if the two
        // compare equal.
        qsizetype ei = i, ej = j;
        while (ei < a.size() && !a.at(ei).isDigit())
            ++ei;
        while (ej < b.size() && !b.at(ej).isDigit())
            ++ej;
        const QString x = a.mid(i, ei - i).toCaseFolded(), y = b.mid(j, ej - j).toCaseFolded();
        if (const int c = QString::localeAwareCompare(x, y))
            return c;
        i = ei;
        j = ej;
    }
    // One name is used up, and the one with less left goes first: "a" before "a1". "a1" and "a01"
    // both end here with nothing left and count as equal.
    return (a.size() - i) < (b.size() - j) ? -1 : ((a.size() - i) > (b.size() - j) ? 1 : 0);
}

} // namespace

QString ItemActions::OpenTarget::describe() const
{
    switch (kind) {
    case Kind::location:
        // The prefix keeps a location and an application with the same URL apart.
        return QStringLiteral("location:") + url.toString(QUrl::FullyEncoded);
    case Kind::document:
        return QStringLiteral("document:") + mimeType;
    case Kind::application:
        return QStringLiteral("application:") + url.toString(QUrl::FullyEncoded);
    }
    return {};
}

ItemActions::ItemActions(std::shared_ptr<ActionStore> store, std::shared_ptr<Opener> opener)
    : store_(std::move(store)), opener_(std::move(opener))
{
}

ItemActions::ItemActions(std::shared_ptr<ClipStore> store, std::shared_ptr<Opener> opener,
    std::function<void(const QString&)> evictThumbnail)
    : ItemActions(std::make_shared<ClipStoreActions>(std::move(store), std::move(evictThumbnail)), std::move(opener))
{
}

std::optional<QString> ItemActions::linkLabel(const ClipItem& item, const QUrl& address)
{
    // Only the page's own title names the link: the one fetched from it, or the title of its window when
    // the copy was made on that very page. The stored title may have been made up from the address's
    // path, which a rich editor would show as if it were the page's.
    const std::optional<QString> title = trimmedIfPresent(item.source.pageTitle);
    // The title belongs to the source page, so it is used only if that page is the very address
    // being copied; otherwise the caller falls back to the address.
    if (!title || !item.source.url || QUrl(*item.source.url) != address)
        return std::nullopt;
    return title;
}

std::optional<QUrl> ItemActions::fileURL(const ClipItem& item) const
{
    // "bookmark" values have no resolver on this platform and always fall through to the path.
    auto it = item.metadata.find(MetadataKeys::path);
    // The original path is looked up only when there is no path entry at all. An entry that is
    // empty or names a file that is gone gives no URL; the other key is not tried then.
    if (it == item.metadata.end())
        it = item.metadata.find(MetadataKeys::originalPath);
    if (it == item.metadata.end() || it->second.isEmpty())
        return std::nullopt;
    // A symbolic link counts by what it points to: a dangling one is no file to open or paste.
    const QFileInfo file(it->second);
    if (!file.exists())
        return std::nullopt;
    return QUrl::fromLocalFile(file.absoluteFilePath());
}

std::optional<ItemActions::OpenTarget> ItemActions::openTarget(const ClipItem& item) const
{
    switch (item.kind) {
    case ItemKind::text:
    case ItemKind::code:
        // Only the type is settled here, which is enough to find applications. An item with no
        // text still gets this target, and open() then returns false because no copy can be
        // written.
        return OpenTarget::document(plainText);
    case ItemKind::link: {
        const auto url = item.sourceURL();
        if (!url || !isOpenableAddress(*url))
            return std::nullopt;
        return OpenTarget::location(*url);
    }
    case ItemKind::image:
    case ItemKind::screenshot:
        if (!item.blobPath || item.blobPath->isEmpty())
            return std::nullopt;
        return OpenTarget::document(imageTypeFor(*item.blobPath));
    case ItemKind::file:
        if (auto url = fileURL(item))
            return OpenTarget::location(*url);
        return std::nullopt;
    case ItemKind::color:
        return std::nullopt;
    case ItemKind::app: {
        const auto url = fileURL(item);
        if (!url || !opener_)
            return std::nullopt;
        // The target exists only while the opener knows the desktop entry as installed, and it
        // carries the URL of the entry the opener returned.
        if (auto app = opener_->installedApp(url->toLocalFile()))
            return OpenTarget::application(app->url());
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<DesktopApp> ItemActions::installedApplication(const QUrl& desktopEntry) const
{
    if (!opener_ || !desktopEntry.isLocalFile())
        return std::nullopt;
    return opener_->installedApp(desktopEntry.toLocalFile());
}

std::optional<DesktopApp> ItemActions::defaultApplication(const ClipItem& item) const
{
    const auto target = openTarget(item);
    if (!target || !opener_)
        return std::nullopt;
    switch (target->kind) {
    case OpenTarget::Kind::location:
        return opener_->defaultForUrl(target->url);
    case OpenTarget::Kind::document:
        return opener_->defaultForType(target->mimeType);
    case OpenTarget::Kind::application:
        return opener_->installedApp(target->url.toLocalFile());
    }
    return std::nullopt;
}

std::vector<DesktopApp> ItemActions::alternativeApplications(const ClipItem& item) const
{
    const auto target = openTarget(item);
    // An application is launched itself, not opened with another one, so it has no alternatives.
    if (!target || !opener_ || target->kind == OpenTarget::Kind::application)
        return {};
    std::vector<DesktopApp> candidates = target->kind == OpenTarget::Kind::location
        ? opener_->allForUrl(target->url)
        : opener_->allForType(target->mimeType);
    const auto fallback = defaultApplication(item);
    std::vector<DesktopApp> kept;
    std::set<QString> names;
    for (const DesktopApp& app : candidates) {
        // The default application is skipped before its name is recorded, so a different
        // application with the same display name can still be listed.
        if (fallback && app.path == fallback->path)
            continue;
        // insert() reports false for a name already taken, so of several entries with one display
        // name the first in the opener's order stays.
        if (!names.insert(app.displayName).second)
            continue;
        kept.push_back(app);
    }
    // A stable sort keeps the opener's order for names that compare equal, such as "App 1" and
    // "App 01".
    std::stable_sort(kept.begin(), kept.end(), [](const DesktopApp& a, const DesktopApp& b) {
        return compareNames(a.displayName, b.displayName) < 0;
    });
    return kept;
}

bool ItemActions::open(const ClipItem& item, const std::optional<DesktopApp>& app) const
{
    const auto target = openTarget(item);
    if (!target || !opener_)
        return false;
    bool handedOver = false;
    switch (target->kind) {
    case OpenTarget::Kind::application: {
        // The target holds only a URL, so the entry is looked up again; if it has gone in the
        // meantime the result is false. `app` plays no part for this kind.
        const auto installed = opener_->installedApp(target->url.toLocalFile());
        handedOver = installed && opener_->launch(*installed);
        break;
    }
    case OpenTarget::Kind::document:
    case OpenTarget::Kind::location: {
        QUrl url = target->url;
        if (target->kind == OpenTarget::Kind::document) {
            // Without a copy there is nothing to hand over, so this returns before the item is
            // marked used.
            const auto copy = writeOpenableCopy(item);
            if (!copy)
                return false;
            url = QUrl::fromLocalFile(*copy);
        }
        handedOver = app ? opener_->openWith(url, *app) : opener_->open(url);
        break;
    }
    }
    // Only an item that was really handed over is marked used. perform() differs: it marks the
    // item whatever the opener answered.
    if (handedOver && store_)
        store_->touch(item.id);
    return handedOver;
}

void ItemActions::perform(const Primary& action, const ClipItem& item) const
{
    switch (action.kind) {
    case Primary::Kind::open:
        if (opener_)
            opener_->open(action.url);
        break;
    case Primary::Kind::reveal:
        if (opener_)
            opener_->reveal(action.url);
        break;
    case Primary::Kind::copy:
        // release() gives up ownership, so the data must not be used or deleted here after this
        // call.
        Pasteboard::general().write(pasteboardObjects(item).release());
        break;
    }
    if (store_)
        store_->touch(item.id);
}

std::optional<QByteArray> ItemActions::blobBytes(const ClipItem& item) const
{
    if (!store_)
        return std::nullopt;
    return LibraryPaths::contents(item.blobPath, [this](const QString& path) { return store_->resolve(path); });
}

std::unique_ptr<QMimeData> ItemActions::pasteboardObjects(const ClipItem& item) const
{
    // Each kind either fills in its own formats and returns, or breaks out to the plain text at
    // the end. A link without an address, an image that cannot be read and a file that is gone
    // therefore still give some text.
    auto data = std::make_unique<QMimeData>();
    switch (item.kind) {
    case ItemKind::link:
        if (const auto url = item.sourceURL()) {
            // As a browser's Copy Link writes it: the address as plain text first, then the link formats.
            // A uri-list would reach a web page's paste handler as a list of files with no text.
            const QString address = url->toString(QUrl::FullyEncoded);
            const QString title = linkLabel(item, *url).value_or(address);
            data->setText(address);
            // This format is the address, a line feed and the title in UTF-16, two bytes per unit:
            // 20 units of address and 5 of title make 26 units, so 52 bytes.
            const QString mozURL = address + QLatin1Char('\n') + title;
            data->setData(QStringLiteral("text/x-moz-url"),
                QByteArray(reinterpret_cast<const char*>(mozURL.utf16()), mozURL.size() * 2));
            // Both values go into one arg() call, which replaces the markers in a single pass.
            // With two chained calls a percent escape in the address, such as %20, could be taken
            // for a marker. The escaping keeps quotes and angle brackets in either value from
            // ending the attribute or adding tags.
            data->setHtml(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), title.toHtmlEscaped()));
            return data;
        }
        break;
    case ItemKind::image:
    case ItemKind::screenshot:
        if (const auto bytes = blobBytes(item)) {
            // Decoding is also the test that the bytes are an image; if it fails, the item goes
            // out as text. The stored bytes themselves are offered unchanged.
            const QImage image = QImage::fromData(*bytes);
            if (!image.isNull()) {
                const QString type = imageTypeFor(*item.blobPath);
                data->setData(type, *bytes);
                // Other image types are offered too, converted, for targets that take only PNG.
                if (type != QLatin1String("image/png"))
                    data->setImageData(image);
                return data;
            }
        }
        break;
    case ItemKind::file:
    case ItemKind::app:
        if (const auto url = fileURL(item)) {
            data->setUrls({*url});
            // GNOME's file manager reads the first line as the operation: "copy" leaves the file
            // where it is when pasted, where "cut" would move it.
            data->setData(QStringLiteral("x-special/gnome-copied-files"),
                "copy\n" + url->toString(QUrl::FullyEncoded).toUtf8());
            return data;
        }
        break;
    case ItemKind::text:
    case ItemKind::code:
    case ItemKind::color:
        break;
    }
    // A text that is present but empty is written as it is; the title stands in only when there is
    // no text.
    data->setText(item.text ? *item.text : item.displayTitle());
    return data;
}

void ItemActions::toggleSaved(const std::vector<ClipItem>& items) const
{
    // A mixed selection is pinned as a whole: with two of three items pinned all three end up
    // pinned, and only a fully pinned selection is unpinned. For an empty list all_of is true, and
    // the store gets false with no ids.
    const bool allSaved = std::all_of(items.begin(), items.end(), [](const ClipItem& i) { return i.isSaved; });
    QStringList ids;
    for (const ClipItem& item : items)
        ids << item.id;
    if (store_)
        store_->setSaved(!allSaved, ids);
}

void ItemActions::deleteItems(const std::vector<ClipItem>& items) const
{
    if (!store_)
        return;
    QStringList ids;
    for (const ClipItem& item : items) {
        // The thumbnails are evicted one by one in this loop, before the single delete call for
        // all ids.
        if (item.thumbnailPath && !item.thumbnailPath->isEmpty())
            store_->evictThumbnail(*item.thumbnailPath);
        ids << item.id;
    }
    store_->deleteItems(ids);
}

std::optional<QString> ItemActions::writeOpenableCopy(const ClipItem& item) const
{
    std::optional<QByteArray> bytes;
    switch (item.kind) {
    case ItemKind::text:
    case ItemKind::code:
        // Recognised text is used only when there is no text at all. An empty text still counts as
        // present and gives an empty document.
        if (item.text)
            bytes = item.text->toUtf8();
        else if (item.ocrText)
            bytes = item.ocrText->toUtf8();
        break;
    case ItemKind::image:
    case ItemKind::screenshot:
        bytes = blobBytes(item);
        break;
    default:
        break;
    }
    // Kinds without a document, and images whose bytes could not be read, end here before a name
    // is made or a file written.
    if (!bytes)
        return std::nullopt;
    return OpenableCopies::write(item.id, DocumentName::forItem(item), DocumentName::extensionFor(item), *bytes);
}
