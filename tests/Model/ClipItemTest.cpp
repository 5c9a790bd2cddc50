/*
 * Pins down how a ClipItem is named and compared, and how kinds and enrichment flags are
 * represented. Display titles are checked with a table whose entries start from a bare item of one
 * kind and set just the fields that matter. The limit on the length of a line is counted in
 * characters as readers see them, and this is tested apart from the titles.
 */
#include <gtest/gtest.h>

#include "Model/ClipItem.h"

namespace {

// Sets a new identifier and the kind alone, so a case depends on no other field than those it
// edits.
ClipItem make(ItemKind kind)
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = kind;
    return item;
}

QString repeated(const QString& unit, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

} // namespace

TEST(ClipItem, DisplayTitleRules)
{
    struct Case {
        const char* name;
        ClipItem item;
        QString expected;
    };
    std::vector<Case> cases;
    // Edits a fresh item and stores a copy, so no case sees what another one set.
    auto add = [&](const char* name, ItemKind kind, auto&& edit, QString expected) {
        ClipItem item = make(kind);
        edit(item);
        cases.push_back({name, item, expected});
    };
    const QString line120 = repeated("a", 120);
    // For text the order is: own title, first line of the text that isn't blank, recognised text,
    // page title, and last the name of the kind. A value made of white space counts as missing at
    // each step.
    add("title trimmed", ItemKind::text, [](ClipItem& i) { i.title = "  two words \n"; i.text = "body"; }, "two words");
    add("blank title falls through", ItemKind::text, [](ClipItem& i) { i.title = "   "; i.text = "body"; }, "body");
    add("first line of text", ItemKind::text,
        [](ClipItem& i) { i.text = "\n\n   two words   \nsecond line"; }, "two words");
    // The ellipsis comes on top of the 120 characters kept, so the cut title is 121 long.
    add("121 characters are cut", ItemKind::text, [&](ClipItem& i) { i.text = line120 + "b"; }, line120 + QChar(0x2026));
    add("120 characters stay whole", ItemKind::text, [&](ClipItem& i) { i.text = line120; }, line120);
    add("blank text", ItemKind::text, [](ClipItem& i) { i.text = " \n\t "; }, "Text");
    add("blank code", ItemKind::code, [](ClipItem& i) { i.text = " \n\t "; }, "Code");
    add("ocr text next", ItemKind::text, [](ClipItem& i) { i.text = " "; i.ocrText = "seen in image"; }, "seen in image");
    add("page title last", ItemKind::text, [](ClipItem& i) { i.source.pageTitle = " Page "; }, "Page");
    // A file's name wins over its text and keeps its outer spaces, unlike titles and text lines.
    add("file name untrimmed", ItemKind::file, [](ClipItem& i) { i.fileName = " report.pdf "; i.text = "x"; },
        " report.pdf ");
    add("image page title blank, domain", ItemKind::image,
        [](ClipItem& i) { i.source.pageTitle = "  "; i.source.domain = "example.com"; }, "Image from example.com");
    add("image alone", ItemKind::image, [](ClipItem&) {}, "Image");
    add("screenshot from app", ItemKind::screenshot, [](ClipItem& i) { i.source.appName = "Editor"; },
        "Screenshot from Editor");
    // An empty domain still counts as present for an image, which leaves "Image from " with its
    // trailing space; a link below skips an empty domain and goes on to its text.
    add("image with empty domain", ItemKind::image, [](ClipItem& i) { i.source.domain = ""; }, "Image from ");
    add("colour upper-cased", ItemKind::color, [](ClipItem& i) { i.text = "#a1b2c3"; }, "#A1B2C3");
    add("colour alone", ItemKind::color, [](ClipItem&) {}, "Color");
    // A link's text escapes the limit: 20 characters of address and 120 more are shown whole.
    add("link text whole", ItemKind::link, [&](ClipItem& i) { i.text = "https://example.com/" + line120; },
        "https://example.com/" + line120);
    add("link alone", ItemKind::link, [](ClipItem&) {}, "Link");
    add("link domain over blank page title", ItemKind::link,
        [](ClipItem& i) { i.source.pageTitle = " \n"; i.source.domain = "example.com"; i.text = "https://example.com/a"; },
        "example.com");
    add("link with an empty domain", ItemKind::link,
        [](ClipItem& i) { i.source.domain = ""; i.text = "https://www."; }, "https://www.");
    add("link with an empty domain and text", ItemKind::link,
        [](ClipItem& i) { i.source.domain = ""; i.text = ""; }, "Link");
    add("app alone", ItemKind::app, [](ClipItem&) {}, "App");

    for (const auto& c : cases)
        EXPECT_EQ(c.item.displayTitle(), c.expected) << c.name;
}

TEST(ClipItem, FirstLineCountsGraphemes)
{
    struct Case {
        QString text;
        int limit;
        QString expected;
    };
    const QString accented = QString("e") + QChar(0x0301); // one character, two code units
    // One character to the reader although it joins several code points, so counting by code unit
    // or code point would cut inside it. Three of them at a limit of 2 give two and an ellipsis.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const Case cases[] = {
        {"", 10, ""},
        {"   \n\t  ", 10, ""},
        {"first\r\nsecond", 10, "first"},
        {"first\u2028second", 10, "first"},
        {"  \t words \t ", 10, "words"},
        {repeated(accented, 120), 120, repeated(accented, 120)},
        {repeated(accented, 121), 120, repeated(accented, 120) + QChar(0x2026)},
        {repeated("a", 119) + accented, 120, repeated("a", 119) + accented},
        {repeated(family, 3), 2, repeated(family, 2) + QChar(0x2026)},
    };
    // A limit equal to the length leaves the line whole: 119 plain letters and one accented letter
    // are 120 characters, though 121 code units.
    for (const auto& c : cases)
        EXPECT_EQ(firstLine(c.text, c.limit), c.expected) << c.text.toStdString();
}

TEST(ClipItem, KindTextsAndEquality)
{
    // Going through the whole list means that a kind added there without a matching text fails
    // here.
    for (ItemKind kind : ItemKinds::all)
        EXPECT_EQ(ItemKinds::fromText(ItemKinds::toText(kind)), kind);
    // Reading is case-sensitive, and an unknown word gives no value instead of a default kind.
    EXPECT_FALSE(ItemKinds::fromText("Text").has_value());
    EXPECT_FALSE(ItemKinds::fromText("video").has_value());

    ClipItem a = make(ItemKind::text);
    // The copy has the same identifier, so the differences below show that equality looks at
    // content too.
    ClipItem b = a;
    EXPECT_EQ(a, b);
    b.metadata["language"] = "swift";
    EXPECT_NE(a, b);
    // Goes back to an equal copy, so that isSaved is the single difference in the next check.
    b = a;
    b.isSaved = true;
    EXPECT_NE(a, b);

    const QString id = ClipItem::makeID();
    // A UUID without braces: 32 hexadecimal digits and 4 hyphens, with the letters in upper case.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
}

TEST(EnrichmentState, FlagSet)
{
    EnrichmentState state;
    EXPECT_TRUE(state.isEmpty());
    state.insert(EnrichmentState::ocr);
    state.insert(EnrichmentState::linkMetadata);
    // The two flags are separate bits that add up to 6. The exact number is checked, so giving the
    // flags other bits fails here.
    EXPECT_EQ(state.rawValue, 6);
    EXPECT_TRUE(state.contains(EnrichmentState::ocr));
    EXPECT_FALSE(state.contains(EnrichmentState::thumbnail));
    state.remove(EnrichmentState::ocr);
    // Removing one flag leaves the other set, and the result equals a set built directly from that
    // flag.
    EXPECT_EQ(state, EnrichmentState({EnrichmentState::linkMetadata}));
}
