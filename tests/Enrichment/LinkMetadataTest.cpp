/*
 * Feeds literal markup and bytes to LinkMetadata and compares what comes back with exact values.
 * Three tables drive parse, decodeEntities and decodePage, and single tests cover inputs that must
 * be built at run time or need another page address. The parse table shares one base address and
 * one fallback icon, so a case spells out just what its markup changes. In these tables an absent
 * value and an empty one are different results.
 */
#include <gtest/gtest.h>

#include "Enrichment/LinkMetadata.h"

namespace {

using Result = LinkMetadata::Result;

// Relative addresses in the cases resolve against this one. It has a folder and a query so that
// the kinds of relative address give different results: "/images/hero.png" replaces the whole
// path, "a.png" becomes /articles/a.png, and x=1 appears in neither.
const QUrl base("https://www.example.com/articles/page?x=1");

// The optional is filled whatever the text is, even for an address QUrl can't parse, so a case
// that expects no address has to say {}.
std::optional<QUrl> url(const char* text)
{
    return QUrl(QString::fromUtf8(text));
}

// An empty argument gives a present, empty string, which is not equal to {}. The case of the blank
// title element depends on that difference.
std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

// What parse gives for a page of this base that links no icon: the same host, with path and query
// replaced.
const std::optional<QUrl> conventionalIcon = url("https://www.example.com/favicon.ico");

struct ParseCase {
    // Also becomes part of the test's name through the lambda that closes the table, so it must be
    // unique in the suite and hold just letters, digits or underscores, or GoogleTest rejects it.
    const char* name;
    const char* html;
    // Filled by position: title, description, image, site name, icon. Three of these are texts, so
    // swapping two such members in Result would still compile and make the cases check the wrong
    // field.
    Result expected;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay in the same
// namespace as ParseCase.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsDocument)
{
    const Result result = LinkMetadata::parse(QString::fromUtf8(GetParam().html), base);
    // All five fields are compared in every case, so a case also proves that its markup filled no
    // field it leaves as {}. Separate checks make a failure name the field.
    const Result& expected = GetParam().expected;
    EXPECT_EQ(result.title, expected.title);
    EXPECT_EQ(result.description, expected.description);
    EXPECT_EQ(result.imageURL, expected.imageURL);
    EXPECT_EQ(result.siteName, expected.siteName);
    EXPECT_EQ(result.faviconURL, expected.faviconURL);
}

// The title cases fix the precedence: a meta title beats the title element whether it stands
// before or after it. Blank meta content counts as missing and falls through to "Fallback", while
// a blank title element gives an empty string. A value ends at the first quote of either kind, so
// "It's cut" yields "It". Image content has its entities decoded before it is resolved, but an
// icon's href keeps "&amp;" as written. An overlong title gives none, not a shortened one.
INSTANTIATE_TEST_SUITE_P(
    Documents, ParseTest,
    ::testing::Values(
        ParseCase{"empty", "", Result{{}, {}, {}, {}, conventionalIcon}},
        ParseCase{"onlyTitle", "<html><head><title>  Plain page\n</title></head></html>",
                  Result{text("Plain page"), {}, {}, {}, conventionalIcon}},
        ParseCase{"ogTitleWinsAndNumericEntity",
                  "<title>Ignored &amp; overridden</title>"
                  "<meta property=\"og:title\" content=\"Apple&#8217;s approach to spatial UI\">",
                  Result{text("Apple\u2019s approach to spatial UI"), {}, {}, {}, conventionalIcon}},
        ParseCase{"ogTitleByName", "<meta name='og:title' content='By name'><title>Element</title>",
                  Result{text("By name"), {}, {}, {}, conventionalIcon}},
        ParseCase{"twitterTitle", "<meta name=\"twitter:title\" content=\"Tweeted\"><title>Element</title>",
                  Result{text("Tweeted"), {}, {}, {}, conventionalIcon}},
        ParseCase{"contentFirst", "<META CONTENT=\"Reversed\" PROPERTY=\"og:title\">",
                  Result{text("Reversed"), {}, {}, {}, conventionalIcon}},
        ParseCase{"emptyMetaFallsThrough", "<meta property=\"og:title\" content=\"  \"><title>Fallback</title>",
                  Result{text("Fallback"), {}, {}, {}, conventionalIcon}},
        ParseCase{"emptyTitleElementCounts", "<title> </title>", Result{text(""), {}, {}, {}, conventionalIcon}},
        ParseCase{"descriptionOrder",
                  "<meta name=\"description\" content=\"plain\"><meta property=\"og:description\" content=\"og\">",
                  Result{{}, text("og"), {}, {}, conventionalIcon}},
        ParseCase{"plainDescription", "<meta name=\"description\" content=\"A &quot;quoted&quot; text\">",
                  Result{{}, text("A \"quoted\" text"), {}, {}, conventionalIcon}},
        ParseCase{"apostropheCutsDoubleQuotedContent",
                  "<meta name=\"description\" content=\"It's cut\"><title>T</title>",
                  Result{text("T"), text("It"), {}, {}, conventionalIcon}},
        ParseCase{"siteName", "<meta property=\"og:site_name\" content=\"Example News\">",
                  Result{{}, {}, {}, text("Example News"), conventionalIcon}},
        ParseCase{"relativeImage", "<meta property=\"og:image\" content=\"/images/hero.png\">",
                  Result{{}, {}, url("https://www.example.com/images/hero.png"), {}, conventionalIcon}},
        ParseCase{"pathRelativeImage", "<meta name=\"twitter:image\" content=\"hero.png?s=2&amp;t=3\">",
                  Result{{}, {}, url("https://www.example.com/articles/hero.png?s=2&t=3"), {}, conventionalIcon}},
        ParseCase{"protocolRelativeImage", "<meta property=\"og:image\" content=\"//cdn.example.net/a.jpg\">",
                  Result{{}, {}, url("https://cdn.example.net/a.jpg"), {}, conventionalIcon}},
        ParseCase{"iconLink", "<link rel=\"shortcut icon\" href=\"/static/icon.png\">",
                  Result{{}, {}, {}, {}, url("https://www.example.com/static/icon.png")}},
        ParseCase{"hrefFirstIconLink", "<link href='  /i.ico ' type='image/x-icon' rel='icon'>",
                  Result{{}, {}, {}, {}, url("https://www.example.com/i.ico")}},
        ParseCase{"appleTouchIconAnywhereWins",
                  "<link rel=\"icon\" href=\"/small.png\"><p>...</p>"
                  "<link rel=\"apple-touch-icon\" href=\"https://static.example.org/touch.png\">",
                  Result{{}, {}, {}, {}, url("https://static.example.org/touch.png")}},
        ParseCase{"maskIconCountsAsIcon", "<link rel=\"mask-icon\" href=\"/mask.svg\">",
                  Result{{}, {}, {}, {}, url("https://www.example.com/mask.svg")}},
        ParseCase{"hrefIsNotDecoded", "<link rel=\"icon\" href=\"/i.png?a=1&amp;b=2\">",
                  Result{{}, {}, {}, {}, url("https://www.example.com/i.png?a=1&amp;b=2")}},
        ParseCase{"longTitleDoesNotMatch",
                  "<title>"
                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                  "x</title>",
                  Result{{}, {}, {}, {}, conventionalIcon}},
        ParseCase{"valueIsMatchedLiterally", "<meta property=\"ogXtitle\" content=\"wrong\">",
                  Result{{}, {}, {}, {}, conventionalIcon}},
        ParseCase{"everything",
                  "<head><title>Doc</title><meta property=\"og:title\" content=\"OG\">"
                  "<meta property=\"og:description\" content=\"About &mdash; it\">"
                  "<meta property=\"og:site_name\" content=\"Site\"><meta property=\"og:image\" content=\"a.png\">"
                  "<link rel=\"icon\" href=\"/f.png\"></head>",
                  Result{text("OG"), text("About \u2014 it"), url("https://www.example.com/articles/a.png"), text("Site"),
                         url("https://www.example.com/f.png")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fallback icon keeps just the host of the page: http becomes https and port 8080 is dropped.
TEST(LinkMetadataTest, ConventionalIconIsHttpsWithoutPort)
{
    const Result result = LinkMetadata::parse("", QUrl("http://127.0.0.1:8080/a/b"));
    EXPECT_EQ(result.faviconURL, QUrl("https://127.0.0.1/favicon.ico"));
    // A file address has no host to build the fallback from, so the icon stays unset instead of
    // becoming a broken address.
    EXPECT_EQ(LinkMetadata::parse("", QUrl("file:///tmp/page.html")).faviconURL, std::nullopt);
}

struct EntityCase {
    const char* input;
    const char* expected;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const EntityCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}

class DecodeEntitiesTest : public ::testing::TestWithParam<EntityCase> {};

// The input is streamed after the check because the failure message would otherwise show just the
// two decoded texts.
TEST_P(DecodeEntitiesTest, Decodes)
{
    EXPECT_EQ(LinkMetadata::decodeEntities(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected))
        << GetParam().input;
}

// References that name no usable character stay as written: zero, the surrogate D800, anything
// above 10FFFF, and a number too large for 32 bits. Names and the x of hexadecimal references are
// case-sensitive. A doubly escaped "&amp;lt;" goes all the way to "<", yet "&#38;#65;" stops at
// "&#65;", so the product of one numeric reference is not read as another. The name rsquo gives a
// straight apostrophe while number 8217 gives the curly one. The ends are trimmed, no-break spaces
// included.
INSTANTIATE_TEST_SUITE_P(
    Entities, DecodeEntitiesTest,
    ::testing::Values(EntityCase{"&amp;lt;", "<"}, EntityCase{"&#x41;", "A"}, EntityCase{"&#65;", "A"},
                      EntityCase{"&#X41;", "&#X41;"}, EntityCase{"&#xD800;", "&#xD800;"},
                      EntityCase{"&#12a;", "&#12a;"}, EntityCase{"&rsquo;", "'"}, EntityCase{"&#8217;", "\u2019"},
                      EntityCase{"a&#0;b", "a&#0;b"}, EntityCase{"&#x110000;", "&#x110000;"},
                      EntityCase{"&#99999999999;", "&#99999999999;"}, EntityCase{"&#x1F600;", "\U0001F600"},
                      EntityCase{"&AMP;", "&AMP;"}, EntityCase{"&nbsp;x&nbsp;", "x"},
                      EntityCase{"&ldquo;q&rdquo; &hellip; &ndash;", "\u201Cq\u201D \u2026 \u2013"},
                      EntityCase{"&#38;#65;", "&#65;"}, EntityCase{"&#65;&#66;&#x43;", "ABC"},
                      EntityCase{"  Tom &amp; Jerry\n", "Tom & Jerry"}));

TEST(LinkMetadataTest, ALiteralNulNeverReachesTheText)
{
    // Built from a QChar because a zero byte inside a C string literal would end the text at that
    // point, so this input can't be a row of the parse table.
    const QString nul(QChar(0));
    const QString html = "<html><head><title>a" + nul + "b</title><meta property=\"og:description\" content=\"c" + nul
        + "d\"><meta property=\"og:site_name\" content=\"" + nul + "Site\"></head></html>";
    // The character is removed and the text on both sides joined, so "a", NUL, "b" gives "ab". The
    // site name covers it at the very start of a value.
    const auto result = LinkMetadata::parse(html, QUrl("https://a.example/"));
    EXPECT_EQ(result.title, QString("ab"));
    EXPECT_EQ(result.description, QString("cd"));
    EXPECT_EQ(result.siteName, QString("Site"));
}

struct PageCase {
    const char* name;
    // Converted from a string literal, so the bytes of a case end at its first zero byte.
    QByteArray bytes;
    QByteArray contentType;
    // True when the bytes stop at a size limit and not at the page's own end. An incomplete last
    // character is then dropped instead of counting as proof against UTF-8: "caf" plus C3 gives
    // "caf" when cut, but "cafÃ" when not.
    bool cut;
    const char* expected;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodePageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(DecodePageTest, Decodes)
{
    EXPECT_EQ(LinkMetadata::decodePage(GetParam().bytes, GetParam().contentType, GetParam().cut),
              QString::fromUtf8(GetParam().expected));
}

// A charset in the header wins over one in a meta tag; E9 after a koi8-r tag still reads as é.
// With no usable charset, valid UTF-8 is read as such and other bytes as Western text, which also
// happens when UTF-8 is declared but the bytes don't fit. A declared ISO-8859-1 is read as
// windows-1252, so 93 and 94 become curly quotes and not control characters. In the last case 82
// A0 is one whole character and the lone 82 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Pages, DecodePageTest,
    ::testing::Values(
        PageCase{"utf8", "caf\xc3\xa9", "text/html", false, "caf\u00e9"},
        PageCase{"undeclaredLatin1", "caf\xe9", "text/html", false, "caf\u00e9"},
        PageCase{"cutInsideCharacter", "caf\xc3", "text/html", true, "caf"},
        PageCase{"cutInsideFourBytes", "a\xf0\x9f\x98", "", true, "a"},
        PageCase{"cutAfterWholeCharacter", "a\xe2\x80\x99", "", true, "a\u2019"},
        PageCase{"brokenTailWithoutCutIsLatin1", "caf\xc3", "text/html", false, "caf\u00c3"},
        PageCase{"headerCharset", "\xcf\xf0\xe8\xe2\xe5\xf2", "text/html; charset=windows-1251", false,
                 "\u041f\u0440\u0438\u0432\u0435\u0442"},
        PageCase{"metaCharset", "<meta charset=\"koi8-r\"><p>\xf0\xd2\xc9", "text/html", false,
                 "<meta charset=\"koi8-r\"><p>\u041f\u0440\u0438"},
        PageCase{"httpEquivCharset",
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\x93q\x94",
                 "", false,
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\u201cq\u201d"},
        PageCase{"headerWinsOverMeta", "<meta charset=\"koi8-r\">\xe9", "text/html; charset=\"windows-1252\"", false,
                 "<meta charset=\"koi8-r\">\u00e9"},
        PageCase{"declaredUtf8ButLatin1Bytes", "caf\xe9", "text/html; charset=utf-8", false, "caf\u00e9"},
        PageCase{"unknownCharsetFallsBack", "caf\xc3\xa9", "text/html; charset=x-unknown-1", false, "caf\u00e9"},
        PageCase{"cutShiftJis", "\x82\xa0\x82", "text/html; charset=Shift_JIS", true, "\u3042"}),
    [](const auto& info) { return std::string(info.param.name); });

// Large or hostile markup must neither crash nor hang the parser (std::regex would overflow its stack).
TEST(LinkMetadataTest, ParsesFiveMegabytesOfNestedTags)
{
    QString html = "<html><head><title>Deep</title></head><body>";
    // The repeated piece has 33 characters, so the text passes the mark by at most 32. The 100
    // spare characters cover that and the string doesn't have to grow while it is filled.
    html.reserve(5 * 1024 * 1024 + 100);
    while (html.size() < 5 * 1024 * 1024)
        html += "<div class=\"a\"><span><a href=\"#\">";
    const Result result = LinkMetadata::parse(html, base);
    // The title stands before the deep nesting, so it must be found although none of the later
    // elements is closed. The icon has to fall back after a search that finds no link tag.
    EXPECT_EQ(result.title, "Deep");
    EXPECT_EQ(result.faviconURL, conventionalIcon);
}

TEST(LinkMetadataTest, ParsesUnclosedTagsAtTheCap)
{
    QString html;
    // The piece is plain ASCII, so characters and bytes count the same against the limit. It holds
    // no closing bracket, so no tag ever ends: a search that ran to the end of the text from each
    // opening would take time growing with the square of the size.
    while (html.size() < LinkMetadata::pageByteLimit)
        html += "<meta <link rel=\"icon ";
    const Result result = LinkMetadata::parse(html, base);
    EXPECT_EQ(result.title, std::nullopt);
    EXPECT_EQ(result.faviconURL, conventionalIcon);
}

} // namespace
