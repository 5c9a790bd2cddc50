/*
 * Checks the wording the preview pane shows for a clip item and the entries its open menu offers.
 * The text tests build bare items with item(), fill in only the fields a case is about, and
 * compare the strings PreviewPaneText returns for them. The menu test passes OpenOptions values to
 * OpenMenu and compares the resulting entries in order. The current time and the lookup of
 * application names are passed in as arguments, so results depend on neither the clock nor the
 * installed applications.
 */
#include <gtest/gtest.h>

#include "Panel/Views/OpenMenu.h"
#include "Panel/Views/PreviewPaneText.h"
#include "Support/QtPrinters.h"

namespace {

// The fixed creation time of 1000 lets ages be worked out from small literal times: at 1001 the
// item is one second old. Fields not set here keep their defaults until a case fills them in.
ClipItem item(ItemKind kind)
{
    ClipItem i;
    i.id = ClipItem::makeID();
    i.kind = kind;
    i.createdAt = 1000;
    return i;
}

} // namespace

TEST(PreviewPaneText, HeaderAndFooterTitlesOverTheKinds)
{
    struct Case {
        const char* label;
        ClipItem item;
        QString header;
        std::optional<QString> sideFooter;
    };
    // The body text appears in no expected title, so a title taken from the content instead of the
    // source would fail.
    auto withSource = [](ItemKind kind, std::optional<QString> page, std::optional<QString> app) {
        auto i = item(kind);
        i.text = "body";
        i.source.pageTitle = page;
        i.source.appName = app;
        return i;
    };
    // The page title is a decoy: these kinds must use their own title, and falling through to the
    // source would show "Not this".
    auto titled = [](ItemKind kind) {
        auto i = item(kind);
        i.title = "Holiday.png";
        i.source.pageTitle = "Not this";
        return i;
    };
    // The title is set in each link case, so the table shows that an address in the text and then
    // the page's address both win over it. It is reached only when the text is blank and there is
    // no page.
    auto link = [](std::optional<QString> text, std::optional<QString> page) {
        auto i = item(ItemKind::link);
        i.text = text;
        i.source.url = page;
        i.title = "Link title";
        return i;
    };
    // Source names are trimmed, and one that is blank after trimming counts as missing: "   " with
    // the application "Terminal" gives "Terminal". With no name at all the header falls back to
    // the kind's word, while the footer has no title rather than an empty one. Links have no
    // footer title in any case here.
    const Case table[] = {
        {"padded page title", withSource(ItemKind::text, "  Two words  ", "Browser"), "Two words", "Two words"},
        {"application when no page", withSource(ItemKind::text, "   ", "Terminal"), "Terminal", "Terminal"},
        {"neither: the kind's word, no footer title", withSource(ItemKind::text, {}, {}), "Text", std::nullopt},
        {"code without a source", withSource(ItemKind::code, {}, {}), "Code", std::nullopt},
        {"colour", withSource(ItemKind::color, {}, " Paint "), "Paint", "Paint"},
        {"image", titled(ItemKind::image), "Holiday.png", "Holiday.png"},
        {"screenshot", titled(ItemKind::screenshot), "Holiday.png", "Holiday.png"},
        {"file", titled(ItemKind::file), "Holiday.png", "Holiday.png"},
        {"app", titled(ItemKind::app), "Holiday.png", "Holiday.png"},
        {"link: its address", link(QString(" https://a.example/x "), {}), "https://a.example/x", std::nullopt},
        {"link: the page when the text is no address", link(QString("a b"), QString("https://p.example/")),
            "https://p.example/", std::nullopt},
        {"link: blank text, no page", link(QString("   "), {}), "Link title", std::nullopt},
    };
    for (const auto& c : table) {
        EXPECT_EQ(PreviewPaneText::headerTitle(c.item), c.header) << c.label;
        EXPECT_EQ(PreviewPaneText::footerTitle(c.item, false), c.sideFooter) << c.label;
        // With true as the second argument the footer title disappears for each item, including
        // those that have one with false.
        EXPECT_EQ(PreviewPaneText::footerTitle(c.item, true), std::nullopt) << c.label;
    }
}

TEST(PreviewPaneText, AgeIsJustNowWithinAMinuteAndInTheFuture)
{
    // The minute boundary is exact: 59 seconds is still "Just now", 60 is one minute and takes the
    // singular. 7200 seconds is 2 × 3600, hence the plural "2 hours ago".
    EXPECT_EQ(PreviewPaneText::ageText(1000, 1059), "Just now");
    EXPECT_EQ(PreviewPaneText::ageText(1000, 1060), "1 minute ago");
    EXPECT_EQ(PreviewPaneText::ageText(1000, 1000 + 7200), "2 hours ago");
    // Created at 5000 and seen at 1000, the age is -4000 seconds; it must not come out as a
    // negative count.
    EXPECT_EQ(PreviewPaneText::ageText(5000, 1000), "Just now");
    EXPECT_EQ(PreviewPaneText::kindAndAge(item(ItemKind::screenshot), 1001), QString::fromUtf8("Screenshot · Just now"));
}

TEST(PreviewPaneText, DetailsRows)
{
    using Row = PreviewPaneText::DetailsRow;
    // Rows are compared as a whole vector, so their order and the absence of extra rows are
    // checked too. The size uses decimal megabytes: 2250000 bytes is 2.25 MB, shown as 2.3, where
    // units of 1024 × 1024 would give 2.1.
    auto image = item(ItemKind::image);
    image.metadata = {{"width", "1920"}, {"height", "1080"}};
    image.byteSize = 2250000;
    image.source.appName = "Viewer";
    EXPECT_EQ(PreviewPaneText::detailsRows(image), (std::vector<Row>{{"Kind", "Image"},
        {"Dimensions", QString::fromUtf8("1920 × 1080")}, {"Size", "2.3 MB"}, {"Copied from", "Viewer"}}));

    // Dimensions need both width and height, and a size of 0 produces no row, so only the kind
    // remains.
    auto widthOnly = item(ItemKind::image);
    widthOnly.metadata = {{"width", "1920"}};
    widthOnly.byteSize = 0;
    EXPECT_EQ(PreviewPaneText::detailsRows(widthOnly), (std::vector<Row>{{"Kind", "Image"}}));

    auto code = item(ItemKind::code);
    // Characters are counted as a reader sees them. The two regional indicators form one flag, so
    // the count is 3 for the opening tag, 1 for the flag and 4 for the closing tag, 8 in all;
    // UTF-16 units would give 11.
    code.text = QString::fromUtf8("<b>\U0001F1EB\U0001F1F7</b>");
    code.metadata = {{"language", "html"}};
    // The domain wins over the application name when both are set.
    code.source.domain = "docs.example";
    code.source.appName = "Browser";
    EXPECT_EQ(PreviewPaneText::detailsRows(code), (std::vector<Row>{{"Kind", "Code"}, {"Language", "Html"},
        {"Characters", "8"}, {"Copied from", "docs.example"}}));

    auto words = item(ItemKind::text);
    // Text that is set but empty still gets a row with the count 0, unlike the item below whose
    // text was never set.
    words.text = "";
    // Each word of the language is capitalised and the rest lowered, so "OBJECTIVE c" becomes
    // "Objective C".
    words.metadata = {{"language", "OBJECTIVE c"}};
    words.source.domain = "  "; // set but blank: the application names the source
    words.source.appName = "Editor";
    EXPECT_EQ(PreviewPaneText::detailsRows(words), (std::vector<Row>{{"Kind", "Text"}, {"Language", "Objective C"},
        {"Characters", "0"}, {"Copied from", "Editor"}}));

    // A blank domain with no application to fall back on drops the "Copied from" row instead of
    // leaving it empty.
    auto noText = item(ItemKind::text);
    noText.source.domain = " ";
    EXPECT_EQ(PreviewPaneText::detailsRows(noText), (std::vector<Row>{{"Kind", "Text"}}));
}

TEST(OpenMenu, TitlesAndEntries)
{
    // Only a trailing ".app" is cut off, so "Foo.apple" stays whole although it contains those
    // characters. The first argument chooses between "Open" and "Open in".
    EXPECT_EQ(OpenMenu::openTitle(true, "Preview.app"), "Open Preview");
    EXPECT_EQ(OpenMenu::openTitle(false, "Preview.app"), "Open in Preview");
    EXPECT_EQ(OpenMenu::openTitle(false, "Foo.apple"), "Open in Foo.apple");
    EXPECT_EQ(OpenMenu::openToolTip("Open in Files"), "Open in Files (Ctrl+O)");

    const QUrl editor = QUrl::fromLocalFile("/usr/share/applications/editor.desktop");
    const QUrl viewer = QUrl::fromLocalFile("/usr/share/applications/viewer.desktop");
    // Turns "viewer.desktop" into "viewer.app". The entries below expect plain "viewer", which
    // shows that the menu strips the suffix from its names as well.
    const auto nameOf = [](const QUrl& url) { return url.fileName().section('.', 0, 0) + ".app"; };
    using Entry = OpenMenu::Entry;

    // The default application alone makes no menu, because it is not added as an entry of its own.
    const OpenOptions plain{editor, {}, false, false};
    EXPECT_FALSE(OpenMenu::hasMenu(plain));
    EXPECT_TRUE(OpenMenu::menuEntries(plain, nameOf).empty());

    const OpenOptions revealOnly{editor, {}, false, true};
    EXPECT_TRUE(OpenMenu::hasMenu(revealOnly));
    EXPECT_EQ(OpenMenu::menuEntries(revealOnly, nameOf),
        (std::vector<Entry>{{Entry::Kind::reveal, {}, "Show in File Manager"}}));

    // Applications keep the order given, viewer before editor, and the default is listed here only
    // because it is among the alternatives. The separator stands between the applications and the
    // reveal entry, so the cases with just one of those groups have none.
    const OpenOptions both{editor, {viewer, editor}, false, true};
    EXPECT_EQ(OpenMenu::menuEntries(both, nameOf),
        (std::vector<Entry>{{Entry::Kind::application, viewer, "viewer"}, {Entry::Kind::application, editor, "editor"},
            {Entry::Kind::separator, {}, {}}, {Entry::Kind::reveal, {}, "Show in File Manager"}}));

    const OpenOptions alternativesOnly{editor, {viewer}, true, false};
    EXPECT_TRUE(OpenMenu::hasMenu(alternativesOnly));
    EXPECT_EQ(OpenMenu::menuEntries(alternativesOnly, nameOf),
        (std::vector<Entry>{{Entry::Kind::application, viewer, "viewer"}}));
}
