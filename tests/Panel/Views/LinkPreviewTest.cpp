/*
 * Checks the link card from its rules to its widget. The static functions of LinkPreview settle
 * the banner box, the texts and the line limits; layout combines them into rectangles for a width,
 * and LinkPreviewView shows the result with selectable texts and pictures from a ThumbnailCache.
 * The same item is followed through its stages: just captured, page fetched, icon found, expanded.
 * The side card is 388 wide and the expanded one 680, and many expected numbers follow from these
 * widths. PinnedFonts is set up before text is laid out wherever positions or line counts are
 * checked.
 */
#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Panel/LinkImageAspect.h"
#include "Panel/Views/LinkPreview.h"
#include "Panel/Views/LinkPreviewView.h"
#include "Panel/PanelMetrics.h"
#include "Panel/Views/SelectableText.h"
#include "Panel/ThumbnailCache.h"
#include "Support/LibraryImages.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

namespace {

ClipItem link(std::optional<QString> text, std::map<QString, QString> metadata = {})
{
    ClipItem i;
    i.id = ClipItem::makeID();
    i.kind = ItemKind::link;
    i.text = text;
    i.metadata = std::move(metadata);
    return i;
}

} // namespace

// The height is the width divided by the aspect, held within limits. If it fits them, the picture
// fills the box; if it had to be changed, the picture is fitted inside. At aspect 1 the side card
// would need 388 and gets 210; at aspect 5 it would need 77.6 and gets 96. The expanded card needs
// 680 / 5 = 136 there, which is within its limits.
TEST(LinkPreview, BannerBox)
{
    // NaN compares false with everything, so a test such as aspect <= 0 does not catch it. It must
    // end up like zero and negative values, in the tallest box with the picture fitted.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct { double aspect; double side; ContentMode sideMode; double expanded; ContentMode expandedMode; } table[] = {
        {1.91, 388 / 1.91, ContentMode::fill, 680 / 1.91, ContentMode::fill},
        {1, 210, ContentMode::fit, 440, ContentMode::fit},
        {5, 96, ContentMode::fit, 136, ContentMode::fill},
        {0, 210, ContentMode::fit, 440, ContentMode::fit},
        {-1, 210, ContentMode::fit, 440, ContentMode::fit},
        {nan, 210, ContentMode::fit, 440, ContentMode::fit},
        {388.0 / 96, 96, ContentMode::fill, 680 / (388.0 / 96), ContentMode::fill},
    };
    for (const auto& r : table) {
        EXPECT_NEAR(LinkPreview::bannerBox(r.aspect, false).height, r.side, 1e-9) << r.aspect;
        EXPECT_EQ(LinkPreview::bannerBox(r.aspect, false).mode, r.sideMode) << r.aspect;
        EXPECT_NEAR(LinkPreview::bannerBox(r.aspect, true).height, r.expanded, 1e-9) << r.aspect;
        EXPECT_EQ(LinkPreview::bannerBox(r.aspect, true).mode, r.expandedMode) << r.aspect;
    }
    // The table works out its heights by the same division; these lines pin the plain figures, 388
    // / 1.91 and 680 / 1.91.
    EXPECT_NEAR(LinkPreview::bannerBox(1.91, false).height, 203.1, 0.05);
    EXPECT_NEAR(LinkPreview::bannerBox(1.91, true).height, 356.0, 0.05);
    EXPECT_EQ(LinkPreview::referenceWidth(false), 388);
    EXPECT_EQ(LinkPreview::referenceWidth(true), 680);
}

// The whole string has to be one finite number above zero. Spaces at either end, hex, a decimal
// comma and words such as "inf" are refused, and "1e999" is refused because it overflows a double.
TEST(LinkPreview, ImageAspectIsAPositiveNumberWrittenPlainly)
{
    const struct { std::optional<QString> text; std::optional<double> expected; } table[] = {
        {QString("1.9100"), 1.91}, {QString("2"), 2.0}, {QString(".5"), 0.5}, {QString("1e1"), 10.0},
        {QString("+3"), 3.0}, {std::nullopt, std::nullopt}, {QString(""), std::nullopt}, {QString("0"), std::nullopt},
        {QString("-2"), std::nullopt}, {QString("abc"), std::nullopt}, {QString(" 1.5"), std::nullopt},
        {QString("1.5 "), std::nullopt}, {QString("inf"), std::nullopt}, {QString("nan"), std::nullopt},
        {QString("0x10"), std::nullopt}, {QString("1,5"), std::nullopt}, {QString("1e999"), std::nullopt},
    };
    for (const auto& r : table)
        EXPECT_EQ(LinkImageAspect::parse(r.text), r.expected) << r.text.value_or("(none)").toStdString();
    // The leading space makes the value unreadable, so the standard 1.91 is used and not 1.5.
    EXPECT_EQ(LinkImageAspect::of(link(QString("https://a.example"), {{"imageAspect", " 1.5"}})), 1.91);
    EXPECT_EQ(LinkImageAspect::of(link(QString("https://a.example"), {{"imageAspect", "1.5"}})), 1.5);
}

// The label is the first of these that is not blank after trimming: site name, domain, host of the
// address, and finally the word "Link". The address comes from the item's text or its page URL,
// and a candidate that is blank or no address is passed over. A mailto address shows that the two
// differ: it is a valid address but has no host, so the label is "Link".
TEST(LinkPreview, SiteLabelAddressAndCleaning)
{
    auto with = [](ClipItem i, auto change) { change(i); return i; };
    const struct { const char* label; ClipItem item; QString site; std::optional<QString> address; } table[] = {
        {"site name first", with(link(QString("https://github.com/x"), {{"siteName", "  GitHub "}}),
             [](ClipItem& i) { i.source.domain = "github.com"; }), "GitHub", QString("https://github.com/x")},
        {"blank site name: the domain", with(link(QString("https://github.com/x"), {{"siteName", "  "}}),
             [](ClipItem& i) { i.source.domain = " github.com "; }), "github.com", QString("https://github.com/x")},
        {"no domain: the host", link(QString("https://docs.example.org/a?b")), "docs.example.org",
            QString("https://docs.example.org/a?b")},
        {"text that is no address, with a page", with(link(QString("see this")), [](ClipItem& i) {
             i.source.url = "https://page.example/p"; }), "page.example", QString("https://page.example/p")},
        {"a blank page address does not hide the text's", with(link(QString(" https://own.example/ ")), [](ClipItem& i) {
             i.source.url = "   "; }), "own.example", QString("https://own.example/")},
        {"no host anywhere", link(QString("mailto:someone")), "Link", QString("mailto:someone")},
        {"nothing at all", link(std::nullopt), "Link", std::nullopt},
    };
    for (const auto& r : table) {
        EXPECT_EQ(LinkPreview::siteLabel(r.item), r.site) << r.label;
        EXPECT_EQ(LinkPreview::linkAddress(r.item), r.address) << r.label;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((LinkPreview{r.item, true, false}.address()), r.address) << r.label;
        EXPECT_FALSE((LinkPreview{r.item, true, true}.address())) << r.label << ": never on the expanded card";
    }
    EXPECT_EQ(LinkPreview::cleaned(QString("  x \n")), QString("x"));
    // Text that is only white space becomes no value, not an empty string, so callers can go on to
    // their next choice.
    EXPECT_FALSE(LinkPreview::cleaned(QString(" \n\t")));
    EXPECT_FALSE(LinkPreview::cleaned(std::nullopt));
}

// The two flags of titleBlock and descriptionLines say whether the card is expanded and whether it
// has a banner. Without a banner there is room for more text, so the limits are 4 and 8 lines on
// either card; with one, the side card allows 2 and 4 and the expanded card 3 and 8.
TEST(LinkPreview, TitleBlockAndLineLimits)
{
    auto titled = [](QString title, QString site) {
        ClipItem i = link(QString("https://x.example/"), {{"siteName", site}});
        i.title = title;
        return i;
    };
    // Title and label share a row when they are equal apart from case and accents. The whole
    // string counts: a title that merely begins with the site name keeps its own row.
    const struct { ClipItem item; bool sharesRow; } rows[] = {
        {titled("GitHub", "github"), true}, {titled("Café", "cafe"), true}, {titled("CAFÉ", "café"), true},
        {titled("GitHub — where code lives", "GitHub"), false}, {titled("Cafe", "Caff"), false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(LinkPreview::titleBlock(r.item, false, true).sharesRow, r.sharesRow) << r.item.title->toStdString();

    const ClipItem two = titled("A long title", "Site");
    EXPECT_EQ(LinkPreview::titleBlock(two, false, true).titleLines, 2);
    EXPECT_EQ(LinkPreview::titleBlock(two, true, true).titleLines, 3);
    EXPECT_EQ(LinkPreview::titleBlock(two, false, false).titleLines, 4);
    EXPECT_EQ(LinkPreview::titleBlock(two, true, false).titleLines, 4);
    // A title that shares the label's row has a single line, even without a banner, where other
    // titles get 4.
    EXPECT_EQ(LinkPreview::titleBlock(titled("Site", "site"), false, false).titleLines, 1);
    EXPECT_EQ(LinkPreview::descriptionLines(false, true), 4);
    EXPECT_EQ(LinkPreview::descriptionLines(true, true), 8);
    EXPECT_EQ(LinkPreview::descriptionLines(false, false), 8);
}

TEST(LinkPreview, LayoutFollowsTheEnrichmentStages)
{
    ViewTesting::PinnedFonts fonts;
    ClipItem item = link(QString("https://news.example.com/story"));
    item.source.domain = "news.example.com";
    item.title = "news.example.com";

    // Just captured: no banner, no description; label and title share a row; the side card has the address.
    LinkPreview::Layout l = LinkPreview{item, true, false}.layout(388);
    EXPECT_FALSE(l.banner);
    EXPECT_FALSE(l.siteLabel);
    EXPECT_FALSE(l.description);
    ASSERT_TRUE(l.address);
    EXPECT_EQ(l.siteIcon.size(), QSizeF(16, 16));
    // The title starts after the 16-wide icon and a gap of 7.
    EXPECT_EQ(l.title.left(), 23);
    EXPECT_NEAR(l.address->top(), l.title.bottom() + 12, 1e-9);

    // Page fetched: a site name, a description and the preview picture.
    item.title = "A story about everything that happened today";
    // The assignment replaces the whole map. The banner's size comes from imageAspect, so no
    // picture file is needed for the layout.
    item.metadata = {{"siteName", "Example News"}, {"description", "What happened, told at length."},
        {"imageAspect", "1.91"}};
    item.thumbnailPath = LibraryImages::thumbnailPath("banner");
    l = LinkPreview{item, true, false}.layout(388);
    ASSERT_TRUE(l.banner);
    EXPECT_NEAR(l.banner->height(), 203.1, 0.05);
    ASSERT_TRUE(l.siteLabel);
    EXPECT_NEAR(l.siteIcon.top(), l.banner->bottom() + 16, 0.5);
    // The title now differs from the site name, so it has a row of its own and starts at the left
    // edge, no longer beside the icon.
    EXPECT_EQ(l.title.left(), 0);
    ASSERT_TRUE(l.description);
    EXPECT_NEAR(l.description->top(), l.title.bottom() + 8, 1e-9);

    // The expanded card: a taller banner, no address.
    const LinkPreview::Layout expanded = LinkPreview{item, true, true}.layout(680);
    EXPECT_NEAR(expanded.banner->height(), 356.0, 0.05);
    EXPECT_FALSE(expanded.address);

    // A hidden layer shows no banner and never the site icon, whatever the metadata holds.
    item.metadata["faviconPath"] = LibraryImages::thumbnailPath("icon");
    // The second field is false for a hidden layer. The item still has its banner and icon paths,
    // so their absence below comes from that flag alone.
    const LinkPreview hidden{item, false, false};
    EXPECT_FALSE(hidden.layout(388).banner);
    EXPECT_FALSE(hidden.faviconPath());
    EXPECT_TRUE((LinkPreview{item, true, false}.faviconPath()));
    // An empty path counts as no icon, as it does for the glyphs in the list.
    item.metadata["faviconPath"] = "";
    EXPECT_FALSE((LinkPreview{item, true, false}.faviconPath()));
}

// " 1.5" is refused by the aspect parser, so the banner is drawn at 1.91. If the height were
// worked out with a more lenient reading, it would use 1.5 and the card would not fit its
// contents; equal heights show that both use the same value.
TEST(LinkPreview, TheCardSizesForTheSameAspectTheBannerIsDrawnWith)
{
    ClipItem item = link(QString("https://a.example/"), {{"imageAspect", " 1.5"}});
    item.thumbnailPath = LibraryImages::thumbnailPath("banner");
    ClipItem standard = item;
    standard.metadata["imageAspect"] = "1.91";
    EXPECT_EQ(PanelMetrics::linkHeight(item, 680, TextMeasurer::system()),
        PanelMetrics::linkHeight(standard, 680, TextMeasurer::system()));
}

TEST(LinkPreviewView, AHiddenLayerLoadsNothingAndTheStagesRender)
{
    ViewTesting::PinnedFonts fonts;
    QTemporaryDir dir;
    // Atomic, so the count stays correct if the cache calls the decoder from another thread.
    std::atomic<int> decodes{0};
    ThumbnailCache cache([&](const QString& path, int size, ThumbnailCache::Frame frame) {
        ++decodes;
        return ThumbnailCache::decodeFile(path, size, frame);
    });
    cache.setLibrary(std::make_shared<const LibraryPaths>(LibraryPaths{dir.path()}));
    // 382 / 200 is 1.91, the aspect given in the metadata below, so the picture fills its box
    // without being cropped.
    QImage banner(382, 200, QImage::Format_ARGB32);
    for (int y = 0; y < banner.height(); ++y)
        for (int x = 0; x < banner.width(); ++x)
            banner.setPixelColor(x, y, QColor(30 + x / 3, 90 + y / 4, 160));
    const QString bannerPath = LibraryImages::write(dir.path(), "banner", banner);
    const QString iconPath = LibraryImages::write(dir.path(), "icon", LibraryImages::solid(32, 32, QColor(240, 90, 30)));

    ClipItem captured = link(QString("https://news.example.com/2026/12/16/a-story-with-a-long-address-that-needs-cutting"));
    captured.source.domain = "news.example.com";
    ClipItem fetched = captured;
    // The tags in the title and in the description are there to be shown as plain characters, not
    // read as markup.
    fetched.title = "A story about <b>everything</b> that happened today, and then some more of it";
    fetched.metadata = {{"siteName", "Example News"}, {"imageAspect", "1.91"}, {"tint", "#203040"},
        {"description", "What happened, told at length over several lines so that the limit of lines "
                        "shows: it goes on, and on, with <img src=\"file:///etc/passwd\"> in it as text."}};
    fetched.thumbnailPath = bannerPath;
    ClipItem iconed = fetched;
    iconed.metadata["faviconPath"] = iconPath;

    {
        // Both files exist and the item names them, so a count of zero can only come from the
        // hidden flag. Waiting and delivering events first gives a stray request time to show up.
        LinkPreviewView hidden(cache);
        hidden.resize(388, 400);
        hidden.setPreview(LinkPreview{iconed, false, false});
        hidden.show();
        cache.waitForDecodes();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(decodes.load(), 0);
    }

    // Each stage builds on the one before, and the last shows the same item as the third on the
    // expanded card.
    const struct { const char* name; ClipItem item; bool expanded; } stages[] = {
        {"captured", captured, false}, {"fetched", fetched, false}, {"icon", iconed, false}, {"expanded", iconed, true},
    };
    for (const Appearance& a : {Appearance::light(), Appearance::dark()})
        for (const auto& s : stages) {
            const int width = s.expanded ? 680 : 388;
            LinkPreviewView view(cache);
            view.setAppearance(a);
            view.setPreview(LinkPreview{s.item, true, s.expanded});
            // The height depends on the content, so the preview must be set before it is asked
            // for.
            view.resize(width, view.heightForWidth(width));
            view.show();
            cache.waitForDecodes();
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(view.titleText().text(), s.item.displayTitle()) << s.name;
            // The captured item has no title of its own. For the others only the start is
            // compared, since the line limit may cut the end.
            if (s.item.title) {
                EXPECT_TRUE(view.titleText().displayedText().startsWith("A story about <b>everything</b>")) << s.name;
            }
            EXPECT_EQ(view.addressText().isVisibleTo(&view), !s.expanded) << s.name;
            QImage image(view.size() + QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
            image.fill(a.windowBackground);
            // DrawChildren without DrawWindowBackground leaves the filled colour showing behind
            // the card. The offset of 16 centres it in an image 32 larger each way.
            view.render(&image, QPoint(16, 16), QRegion(), QWidget::DrawChildren);
            ViewTesting::dump(image, "link-preview", QStringLiteral("%1-%2").arg(s.name, a.isDark ? "dark" : "light"));
        }
}

TEST(LinkPreviewView, LineLimitsHoldOnTheSelectableTexts)
{
    ViewTesting::PinnedFonts fonts;
    QTemporaryDir dir;
    ThumbnailCache cache;
    cache.setLibrary(std::make_shared<const LibraryPaths>(LibraryPaths{dir.path()}));
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("word%1").arg(i);
    ClipItem item = link(QString("https://a.example/x"), {{"siteName", "Example"}, {"description", many.join(' ')}});
    // 80 words for the title and 300 for the description are more than any limit below can hold,
    // so the line counts show the limit and not the length of the text.
    item.title = many.mid(0, 80).join(' ');
    const struct { bool banner, expanded; int titleLines, descriptionLines; } table[] = {
        {true, false, 2, 4}, {true, true, 3, 8}, {false, false, 4, 8}, {false, true, 4, 8},
    };
    for (const auto& r : table) {
        ClipItem shown = item;
        // Only the path is set and no file is written: the path alone is enough to reserve the
        // banner's space and lower the limits.
        if (r.banner)
            shown.thumbnailPath = LibraryImages::thumbnailPath("banner");
        LinkPreviewView view(cache);
        view.setPreview(LinkPreview{shown, true, r.expanded});
        const int width = r.expanded ? 680 : 388;
        view.resize(width, view.heightForWidth(width));
        EXPECT_EQ(view.titleText().lineCount(), r.titleLines) << r.banner << r.expanded;
        EXPECT_EQ(view.descriptionText().lineCount(), r.descriptionLines) << r.banner << r.expanded;
        // U+2026 is the ellipsis that marks the cut.
        EXPECT_TRUE(view.descriptionText().displayedText().endsWith(QChar(0x2026)));
        // Still selectable as shown.
        view.descriptionText().setSelection(0, 6);
        EXPECT_EQ(view.descriptionText().selectedText(), "word0 ");
        EXPECT_EQ(view.titleText().height(), view.titleText().heightForWidth(view.titleText().width()));
    }
}
