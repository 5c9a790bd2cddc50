/*
 * Checks how a row's glyph is chosen, drawn and fed with pictures. glyphContent turns an item, a
 * domain-to-icon index and an app icon cache into one Content value, and paintItemGlyph draws that
 * value into a 20 by 36 frame. Pictures named by path come through GlyphImages, which asks a
 * ThumbnailCache and remembers the last picture for a row. Loading is asynchronous, so the tests
 * wait for the decodes and then deliver posted events before they look at the result. The last
 * test asserts nothing and only writes sheets to look at.
 */
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Panel/AppIconCache.h"
#include "Panel/Views/GlyphImages.h"
#include "Panel/Views/ItemGlyph.h"
#include "Panel/ThumbnailCache.h"
#include "Support/LibraryImages.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

using namespace ItemGlyph;

namespace {

// Fields other than id and kind keep their defaults, so a test sets just what its case depends on.
ClipItem item(ItemKind kind)
{
    ClipItem i;
    i.id = ClipItem::makeID();
    i.kind = kind;
    return i;
}

QIcon redIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(220, 30, 30));
    return QIcon(pixmap);
}

// The lookup knows a single app ID and answers nullopt for others, which is how the tables get
// both an app icon and the fall back to a symbol.
AppIconCache iconsWithEditor()
{
    return AppIconCache([](const QString& id) -> std::optional<QIcon> {
        if (id == "org.example.Editor")
            return redIcon();
        return std::nullopt;
    });
}

// Flattens the variant to a string so that one table can hold expected values of different types.
// A thumbnail without a path reads "-", and QColor::name writes lower-case hex, so "#00FF00" comes
// back as "dot #00ff00". The last branch takes whatever is left and needs a name member, so a new
// alternative without one fails to compile here.
std::string describe(const Content& c)
{
    return std::visit([](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Thumbnail>) return "thumbnail " + v.path.value_or("-").toStdString();
        else if constexpr (std::is_same_v<T, Dot>) return "dot " + v.colour.name().toStdString();
        else if constexpr (std::is_same_v<T, SiteIcon>) return "site " + v.path.toStdString();
        else if constexpr (std::is_same_v<T, AppIcon>) return "app icon";
        else return "symbol " + v.name.toStdString();
    }, c);
}

} // namespace

TEST(ItemGlyph, ContentByKindAndWhatIsKnown)
{
    // The second entry has an empty path, to show that being in the index is not enough: an empty
    // path counts as no icon.
    const std::map<QString, QString> index{{"github.com", "Thumbnails/gh.png"}, {"empty.example", ""}};
    auto with = [](ItemKind kind, auto change) { ClipItem i = item(kind); change(i); return i; };
    // The rows fix the order of choice. A link takes its own icon, then the indexed site icon,
    // then its symbol; text takes the site icon, then the app icon, then its symbol. Files and
    // apps go straight to their symbols, and an image or screenshot is a thumbnail even before it
    // has a path.
    const struct { const char* label; ClipItem item; std::string expected; } table[] = {
        {"green dot", with(ItemKind::color, [](ClipItem& i) { i.text = "#00FF00"; }), "dot #00ff00"},
        {"no text: grey", item(ItemKind::color), "dot #808080"},
        {"a word: grey", with(ItemKind::color, [](ClipItem& i) { i.text = "green"; }), "dot #808080"},
        {"screenshot", with(ItemKind::screenshot, [](ClipItem& i) { i.thumbnailPath = "Thumbnails/s.png"; }),
            "thumbnail Thumbnails/s.png"},
        {"image without thumbnail yet", item(ItemKind::image), "thumbnail -"},
        {"link with its own icon", with(ItemKind::link, [](ClipItem& i) {
             // Both sources are set here, so this row decides which one wins.
             i.metadata["faviconPath"] = "Thumbnails/own.png"; i.source.domain = "github.com"; }),
            "site Thumbnails/own.png"},
        {"link, empty faviconPath, indexed domain", with(ItemKind::link, [](ClipItem& i) {
             i.metadata["faviconPath"] = ""; i.source.domain = "github.com"; }), "site Thumbnails/gh.png"},
        {"link with neither", with(ItemKind::link, [](ClipItem& i) { i.metadata["faviconPath"] = ""; }), "symbol link"},
        {"link, domain indexed with an empty path", with(ItemKind::link, [](ClipItem& i) {
             i.source.domain = "empty.example"; }), "symbol link"},
        {"text from an indexed site with an app", with(ItemKind::text, [](ClipItem& i) {
             i.source.domain = "github.com"; i.source.appBundleID = "org.example.Editor"; }), "site Thumbnails/gh.png"},
        {"text from an unindexed site with an app", with(ItemKind::text, [](ClipItem& i) {
             i.source.domain = "other.example"; i.source.appBundleID = "org.example.Editor"; }), "app icon"},
        {"text never reads faviconPath", with(ItemKind::text, [](ClipItem& i) {
             i.metadata["faviconPath"] = "Thumbnails/own.png"; }), "symbol text.alignleft"},
        {"text, unknown app", with(ItemKind::text, [](ClipItem& i) { i.source.appBundleID = "org.example.Gone"; }),
            "symbol text.alignleft"},
        {"code without a source", item(ItemKind::code), "symbol chevron.left.forwardslash.chevron.right"},
        {"file, whatever its source", with(ItemKind::file, [](ClipItem& i) {
             i.source.domain = "github.com"; i.source.appBundleID = "org.example.Editor";
             i.metadata["faviconPath"] = "x.png"; }), "symbol doc"},
        {"app, whatever its source", with(ItemKind::app, [](ClipItem& i) {
             i.source.appBundleID = "org.example.Editor"; }), "symbol app"},
    };
    for (const auto& r : table) {
        // A new cache for each row keeps an icon found for one item from affecting the next.
        AppIconCache icons = iconsWithEditor();
        EXPECT_EQ(describe(glyphContent(r.item, index, icons)), r.expected) << r.label;
    }
    // The table cannot reach this name, since an image item gives a thumbnail and not its symbol.
    EXPECT_EQ(kindSymbol(ItemKind::image), "photo");
}

TEST(ItemGlyph, OnlyTheSymbolReactsToSelection)
{
    const Appearance a = Appearance::light();
    auto paint = [&](const Content& content, bool selected) {
        QImage image = ViewTesting::canvas(QSize(20, 36), Qt::white);
        QPainter p(&image);
        paintItemGlyph(p, QRectF(0, 0, 20, 36), content, Paint{a, QColor(0, 0, 0), selected});
        return image;
    };
    // The symbol is black or grey on white, so the red channel alone stands for brightness. On an
    // empty canvas the result stays 255.
    auto darkest = [](const QImage& image) {
        int best = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::min(best, image.pixelColor(x, y).red());
        return best;
    };
    const Content symbol = Symbol{"text.alignleft"};
    // Primary (black at full strength) on the selected row, secondary (0.55) otherwise.
    EXPECT_LT(darkest(paint(symbol, true)), 40);
    // A pixel wholly covered by black at 0.55 comes to about 255 × 0.45 = 115, well clear of both
    // limits.
    EXPECT_GT(darkest(paint(symbol, false)), 80);

    // On the selected row the symbol takes the selected-text colour as its base: white on the highlight.
    // (At three device pixels per point the strokes cover whole pixels.)
    QImage selectedRow = ViewTesting::canvas(QSize(20, 36), a.selectedContentBackground, 3.0);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&selectedRow);
        paintItemGlyph(p, QRectF(0, 0, 20, 36), symbol, Paint{a, a.alternateSelectedControlText, true});
    }
    // The search starts from the highlight itself and takes only lighter pixels, so if no symbol
    // were drawn the result would stay the highlight colour and the check below would fail.
    QColor brightest = a.selectedContentBackground;
    for (int y = 0; y < selectedRow.height(); ++y)
        for (int x = 0; x < selectedRow.width(); ++x)
            if (selectedRow.pixelColor(x, y).lightness() > brightest.lightness())
                brightest = selectedRow.pixelColor(x, y);
    EXPECT_TRUE(ViewTesting::near(brightest, a.alternateSelectedControlText)) << brightest.name().toStdString();
    for (const Content& c : {Content(Dot{QColor(0, 200, 0)}), Content(AppIcon{redIcon()}), Content(Thumbnail{})})
        EXPECT_EQ(paint(c, true), paint(c, false)) << describe(c);

    // The dot is the item's colour at its centre, with a faint ring at its edge.
    const QImage dot = paint(Dot{QColor(0, 200, 0)}, false);
    EXPECT_EQ(dot.pixelColor(10, 18), QColor(0, 200, 0));
}

TEST(ItemGlyph, AScreenshotWithoutThumbnailShowsTheFaintFrame)
{
    const Appearance a = Appearance::light();
    QImage image = ViewTesting::canvas(QSize(20, 36), Qt::white);
    QPainter p(&image);
    paintItemGlyph(p, QRectF(0, 0, 20, 36), Thumbnail{}, Paint{a, a.foreground});
    p.end();
    // 255 × 0.045 is 11.475, so the rounding gives alpha 11, laid over the white canvas.
    const QColor faint = ViewTesting::composite(
        QColor(a.foreground.red(), a.foreground.green(), a.foreground.blue(), int(255 * 0.045 + 0.5)), Qt::white);
    EXPECT_TRUE(ViewTesting::near(image.pixelColor(10, 18), faint));
    EXPECT_TRUE(ViewTesting::near(image.pixelColor(10, 18 - 7), faint)); // 14.4 high
    // A box 14.4 high, centred in the 36-high frame, runs from y 10.8 to 25.2. Row 11 is inside
    // and row 26 outside; row 10, of which only the last fifth is touched, must still be pure
    // white.
    EXPECT_EQ(image.pixelColor(10, 18 - 8), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, 18 + 8), QColor(Qt::white));
}

TEST(GlyphImages, LoadsOnceRepaintsOnArrivalAndKeepsARowsLastPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int decodes = 0;
    // Counts the calls and passes them on to the real decoder, so the files are truly read.
    ThumbnailCache cache([&](const QString& path, int size, ThumbnailCache::Frame frame) {
        ++decodes;
        return ThumbnailCache::decodeFile(path, size, frame);
    });
    cache.setLibrary(std::make_shared<const LibraryPaths>(LibraryPaths{dir.path()}));
    const QString a = LibraryImages::write(dir.path(), "a", LibraryImages::solid(8, 8, Qt::red));
    const QString missing = LibraryImages::thumbnailPath("missing");

    int arrivals = 0;
    GlyphImages images(cache, [&] { ++arrivals; });
    // The first request finds nothing and starts the load; the second comes while that load is
    // pending and must not start another.
    EXPECT_FALSE(images.image("row1", a));
    EXPECT_FALSE(images.image("row1", a)); // asked once
    // Both steps are needed: the decode has to finish, and then its posted result has to be
    // delivered, as no event loop runs in the test.
    cache.waitForDecodes();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(arrivals, 1);
    ASSERT_TRUE(images.image("row1", a));

    // The cache lets go of the picture (a re-run query, memory pressure): the row keeps showing it.
    cache.evict(a);
    EXPECT_TRUE(images.image("row1", a));
    cache.waitForDecodes();
    QCoreApplication::sendPostedEvents();

    // Missing files and escapes are asked for once, then left alone until the list changes.
    EXPECT_FALSE(images.image("row2", missing));
    EXPECT_FALSE(images.image("row3", QString("../outside.png")));
    cache.waitForDecodes();
    QCoreApplication::sendPostedEvents();
    // Taken after the first attempts, so the check holds whether or not a refused path reaches the
    // decoder at all.
    const int before = decodes;
    EXPECT_FALSE(images.image("row2", missing));
    cache.waitForDecodes();
    EXPECT_EQ(decodes, before);

    // row1 loses its picture because it is not in the list. row2 is in the list but never had a
    // picture, so the count is 0.
    images.retainRows({"row2"});
    EXPECT_EQ(images.rowCount(), 0u);
}

TEST(ItemGlyph, RendersPerKindForPeopleToLookAt)
{
    QTemporaryDir dir;
    // A gradient shows cropping and orientation: red rises from 40 to 217 from left to right, blue
    // falls from 200 to 83 from top to bottom.
    QImage photo(60, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            photo.setPixelColor(x, y, QColor(40 + x * 3, 120, 200 - y * 3));
    const QString photoPath = LibraryImages::write(dir.path(), "photo", photo);
    const QString iconPath = LibraryImages::write(dir.path(), "icon", LibraryImages::solid(32, 32, QColor(250, 120, 20)));
    ThumbnailCache cache;
    cache.setLibrary(std::make_shared<const LibraryPaths>(LibraryPaths{dir.path()}));
    GlyphImages images(cache);
    AppIconCache icons = iconsWithEditor();
    const std::map<QString, QString> index{{"github.com", iconPath}};

    auto with = [](ItemKind kind, auto change) { ClipItem i = item(kind); change(i); return i; };
    // The order here is the order of the columns on the sheet.
    const std::vector<ClipItem> items = {
        with(ItemKind::text, [](ClipItem&) {}),
        with(ItemKind::text, [](ClipItem& i) { i.source.appBundleID = "org.example.Editor"; }),
        with(ItemKind::code, [](ClipItem&) {}),
        with(ItemKind::link, [](ClipItem&) {}),
        with(ItemKind::link, [](ClipItem& i) { i.source.domain = "github.com"; }),
        with(ItemKind::image, [&](ClipItem& i) { i.thumbnailPath = photoPath; }),
        with(ItemKind::screenshot, [](ClipItem&) {}),
        with(ItemKind::color, [](ClipItem& i) { i.text = "#FF8000"; }),
        with(ItemKind::file, [](ClipItem&) {}),
        with(ItemKind::app, [](ClipItem&) {}),
    };
    for (const Appearance& a : {Appearance::light(), Appearance::dark()}) {
        for (int pass = 0; pass < 2; ++pass) { // the second pass has the pictures loaded
            // A column is 36 wide with the plain row above the selected one, so ten items make 360
            // by 72 points.
            QImage sheet = ViewTesting::canvas(QSize(int(items.size()) * 36, 72), a.windowBackground, 3.0);
            QPainter p(&sheet);
            for (size_t i = 0; i < items.size(); ++i)
                for (bool selected : {false, true}) {
                    // The inset of 8 centres the 20-wide glyph in its column: 8 + 20 + 8 = 36.
                    const QRectF frame(double(i) * 36 + 8, selected ? 36 : 0, 20, 36);
                    if (selected)
                        p.fillRect(QRectF(double(i) * 36, 36, 36, 36), a.selectedContentBackground);
                    // Both rows pass the same item id, so they share one remembered picture.
                    paintItemGlyph(p, frame, glyphContent(items[i], index, icons),
                        Paint{a, selected ? a.alternateSelectedControlText : a.foreground, selected, &images, items[i].id});
                }
            p.end();
            cache.waitForDecodes();
            QCoreApplication::sendPostedEvents();
            if (pass == 1)
                ViewTesting::dump(sheet, "glyphs", QStringLiteral("item-glyphs-%1").arg(a.isDark ? "dark" : "light"));
        }
    }
}
