/*
 * Checks what LinkMetadata reads from pages and images served by a local server: titles,
 * descriptions, addresses, character sets, size caps, time-outs and the fetch policy.
 * LinkMetadata::fetch and fetchImage take no client; they work through a session shared by the
 * whole process. A TestSession therefore has to be alive, with the wanted settings, while a test
 * fetches. The two helpers below wait for the callback and return its optional, where an empty one
 * means that nothing usable came back.
 */
#include <gtest/gtest.h>

#include "Enrichment/HttpClient.h"
#include "Enrichment/LinkMetadata.h"
#include "Support/Latch.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSession.h"

namespace {

using Result = LinkMetadata::Result;

// An empty result differs from a present one with empty fields: the first means the fetch failed,
// the second that the page had nothing to say.
std::optional<Result> fetchPage(const QUrl& url)
{
    Latch<std::optional<Result>> done;
    LinkMetadata::fetch(url, [&done](std::optional<Result> result) { done.set(std::move(result)); });
    return done.wait();
}

std::optional<QByteArray> fetchImage(const QUrl& url)
{
    Latch<std::optional<QByteArray>> done;
    LinkMetadata::fetchImage(url, [&done](std::optional<QByteArray> bytes) { done.set(std::move(bytes)); });
    return done.wait();
}

// Bytes of 'x' sent without a Content-Length, so only the reader can stop at a cap.
LocalHttpServer::Handler streamed(qint64 size, const QByteArray& prefix = {})
{
    // Captures by value, because the handler runs after streamed has returned.
    return [size, prefix](const LocalHttpServer::Request&, LocalHttpServer::Reply& reply) {
        reply.sendHead(200, {{"Content-Type", "text/html; charset=utf-8"}}, std::nullopt);
        if (!reply.write(prefix))
            return;
        // The prefix counts towards the size, so the body is size bytes in all, provided the
        // prefix is not longer than that.
        for (qint64 sent = prefix.size(); sent < size;) {
            // The last chunk is shortened to what remains. The minimum is at most 65536, so the
            // cast to int cannot overflow even for the largest size.
            const QByteArray chunk(int(std::min<qint64>(65536, size - sent)), 'x');
            if (!reply.write(chunk))
                return;
            sent += chunk.size();
        }
    };
}

class LinkMetadataFetchTest : public ::testing::Test {
protected:
    // Declared before the session, so the session is destroyed first and the server is still there
    // while it goes.
    LocalHttpServer server;
    TestSession session;
};

TEST_F(LinkMetadataFetchTest, ReadsTitleMetadataImageAndIcon)
{
    server.route("/articles/page", LocalHttpServer::page(
        "<html><head><title>Element title</title>"
        "<meta name=\"twitter:title\" content=\"Twitter title\">"
        "<meta property=\"og:title\" content=\"Tom &amp; Jerry&#8217;s page\">"
        "<meta name=\"description\" content=\"Plain description\">"
        "<meta property=\"og:description\" content=\"  Open graph description \">"
        "<meta property=\"og:site_name\" content=\"Cartoons\">"
        "<meta name=\"twitter:image\" content=\"../images/hero.png\">"
        "<link rel=\"icon\" type=\"image/png\" href=\"/static/icon.png\">"
        "</head><body>text</body></html>"));
    const auto result = fetchPage(server.url("/articles/page"));
    ASSERT_TRUE(result.has_value());
    // The Open Graph title wins over the Twitter one and the title element, although it comes last
    // in the page. Both entities are decoded, &#8217; to U+2019.
    EXPECT_EQ(result->title, QString::fromUtf8("Tom & Jerry\u2019s page"));
    // Open Graph wins again, with the spaces around the text removed.
    EXPECT_EQ(result->description, "Open graph description");
    EXPECT_EQ(result->siteName, "Cartoons");
    // There is no og:image, so the Twitter one is used. Its relative address is resolved against
    // /articles/page: the two dots leave /articles/, which gives /images/hero.png.
    EXPECT_EQ(result->imageURL, server.url("/images/hero.png"));
    EXPECT_EQ(result->faviconURL, server.url("/static/icon.png"));

    // Reading the page must not fetch its image or icon; the result carries just their addresses.
    ASSERT_EQ(server.requests().size(), 1);
    // A copy: the list of requests is a value, and a reference into it would not outlive this line.
    const auto headers = server.requests().first().headers;
    EXPECT_TRUE(headers.value("user-agent").startsWith("Mozilla/5.0 ("));
    EXPECT_TRUE(headers.value("user-agent").endsWith(" Tavrix/1.0"));
    EXPECT_EQ(headers.value("accept"), "text/html,application/xhtml+xml");
    EXPECT_FALSE(headers.contains("cookie"));
    // The request offers no compression, and it sends no cookie either.
    EXPECT_FALSE(headers.contains("accept-encoding"));
}

TEST_F(LinkMetadataFetchTest, TwitterMetadataWhenThereIsNoOpenGraph)
{
    server.route("/t", LocalHttpServer::page("<meta name=\"twitter:title\" content=\"Bird\">"
                                             "<meta name=\"twitter:image\" content=\"/bird.jpg\">"));
    const auto result = fetchPage(server.url("/t"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->title, "Bird");
    EXPECT_EQ(result->imageURL, server.url("/bird.jpg"));
}

// Relative addresses are resolved against where the page was finally found. Against /old the same
// image would become /hero.png.
TEST_F(LinkMetadataFetchTest, RedirectedPageIsReadAgainstItsFinalAddress)
{
    server.route("/old", LocalHttpServer::redirect("/new/place/"));
    server.route("/new/place/", LocalHttpServer::page("<meta property=\"og:image\" content=\"hero.png\">"));
    const auto result = fetchPage(server.url("/old"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->imageURL, server.url("/new/place/hero.png"));
}

TEST_F(LinkMetadataFetchTest, EmptyPageGivesOnlyTheConventionalIcon)
{
    server.route("/empty", LocalHttpServer::page(""));
    const auto result = fetchPage(server.url("/empty"));
    ASSERT_TRUE(result.has_value());
    // The conventional icon address uses https and the host alone; the port the page came from is
    // dropped. The other four fields stay empty.
    EXPECT_EQ(*result, (Result{{}, {}, {}, {}, QUrl("https://127.0.0.1/favicon.ico")}));
}

TEST_F(LinkMetadataFetchTest, StatusOutsideTheRangeGivesNone)
{
    // 199 lies just below the accepted range; 404 and 500 lie above it.
    for (int status : {404, 500, 199}) {
        const QByteArray path = "/status/" + QByteArray::number(status);
        server.route(path, LocalHttpServer::status(status));
        EXPECT_FALSE(fetchPage(server.url(QString::fromLatin1(path))).has_value()) << status;
    }
    server.route("/304", LocalHttpServer::status(304)); // a 3xx without a Location is an answer
    EXPECT_TRUE(fetchPage(server.url("/304")).has_value());
}

// The cap cuts the page but does not fail it: the result is present and merely lacks a title.
TEST_F(LinkMetadataFetchTest, TagsBeyondTheCapAreNotRead)
{
    QByteArray page = "<html><head>";
    // Pads to 600000 bytes in all, so both tags begin at that offset, which has to lie beyond the
    // page limit.
    page += QByteArray(600000 - page.size(), ' ');
    page += "<meta property=\"og:title\" content=\"Too late\"><title>Too late</title>";
    server.route("/long", LocalHttpServer::page(page));
    const auto result = fetchPage(server.url("/long"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->title, std::nullopt);
}

TEST_F(LinkMetadataFetchTest, EndlessPageIsCutWhileReading)
{
    // With the largest possible size the stream never ends on its own, so a result can arrive only
    // if the client stops reading. The title is in the first bytes and survives the cut.
    server.route("/endless", streamed(std::numeric_limits<qint64>::max(), "<title>Endless</title>"));
    const auto result = fetchPage(server.url("/endless"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->title, "Endless");
}

// The character "é" straddles the cap: the cut drops its first byte instead of turning the whole page
// into Latin-1.
TEST_F(LinkMetadataFetchTest, Utf8PageCutInsideACharacterStaysUtf8)
{
    QByteArray page = "<title>Caf\xc3\xa9 \xe2\x80\x94 menu</title>";
    // Pads to one byte short of the limit. The first byte of the next character is then the last
    // one kept, and its second byte is the first one lost.
    page += QByteArray(LinkMetadata::pageByteLimit - 1 - page.size(), ' ');
    page += "\xc3\xa9 and more";
    // Guards the arithmetic above: with the character elsewhere, the test would pass without a cut
    // inside it.
    ASSERT_EQ(page.indexOf("\xc3\xa9 and"), LinkMetadata::pageByteLimit - 1);
    server.route("/cut", LocalHttpServer::page(page));
    const auto result = fetchPage(server.url("/cut"));
    ASSERT_TRUE(result.has_value());
    // Read as Latin-1, the two bytes of é would come out as two separate characters, so the title
    // shows which decoding was used.
    EXPECT_EQ(result->title, QString::fromUtf8("Caf\u00e9 \u2014 menu"));
}

// The name becomes part of the gtest name through the generator at the end of the list, so it has
// to be unique and made of letters, digits or underscores. The page holds raw bytes in the tested
// charset, while the title is the expected text in UTF-8.
struct CharsetCase {
    const char* name;
    QByteArray contentType;
    QByteArray page;
    const char* title;
};

// gtest finds this through the namespace of its argument, so it has to stay in the same namespace
// as the struct.
void PrintTo(const CharsetCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageCharsetTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(PageCharsetTest, DecodesTheDeclaredCharset)
{
    LocalHttpServer server;
    TestSession session;
    server.route("/page", LocalHttpServer::page(GetParam().page, GetParam().contentType));
    const auto result = fetchPage(server.url("/page"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->title, QString::fromUtf8(GetParam().title));
}

// The charset comes from the header, from either form of meta tag, or from the bytes themselves.
// Undeclared bytes that are valid UTF-8 are read as such, the others as Latin-1: \xe8 followed by
// m is no UTF-8 sequence. One literal is split after \xe9 because the following e would otherwise
// be taken as another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Charsets, PageCharsetTest,
    ::testing::Values(
        CharsetCase{"cyrillicInHeader", "text/html; charset=windows-1251", "<title>\xcf\xf0\xe8\xe2\xe5\xf2</title>",
                    "\u041f\u0440\u0438\u0432\u0435\u0442"},
        CharsetCase{"latin1InMeta", "text/html",
                    "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">"
                    "<title>Cr\xe8me br\xfbl\xe9" "e</title>",
                    "Cr\u00e8me br\u00fbl\u00e9e"},
        CharsetCase{"shiftJisInMeta", "text/html", "<meta charset=\"Shift_JIS\"><title>\x82\xa0\x82\xa2</title>",
                    "\u3042\u3044"},
        CharsetCase{"undeclaredLatin1", "text/html", "<title>Cr\xe8me</title>", "Cr\u00e8me"},
        CharsetCase{"undeclaredUtf8", "text/html", "<title>Cr\xc3\xa8me</title>", "Cr\u00e8me"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkMetadataFetchTest, FiveMegabytesOfNestedTags)
{
    QByteArray page = "<html><head><title>Deep page</title><link rel=\"icon\" href=\"/deep.png\"></head><body>";
    // No tag is ever closed, so each round nests six levels deeper. The title and icon stand at
    // the very start, ahead of the nesting and within the cap.
    while (page.size() < 5 * 1024 * 1024)
        page += "<div><section><ul><li><a href=\"/x\"><span>";
    server.route("/deep", LocalHttpServer::page(page));
    const auto result = fetchPage(server.url("/deep"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->title, "Deep page");
    EXPECT_EQ(result->faviconURL, server.url("/deep.png"));
}

// The title arrives before the pause, yet the result is empty: a page broken off by a time-out is
// dropped, while one cut at the cap is used. It stands outside the fixture because its session
// needs a shorter time limit.
TEST(LinkMetadataTimeoutTest, SlowServerGivesNone)
{
    LocalHttpServer server;
    server.route("/slow", [](const LocalHttpServer::Request&, LocalHttpServer::Reply& reply) {
        reply.sendHead(200, {{"Content-Type", "text/html"}}, std::nullopt);
        reply.write("<title>Slow</title>");
        reply.pause(60000);
    });
    HttpClient::Settings settings = testClientSettings();
    settings.totalTimeoutMs = 300;
    TestSession session(settings);
    EXPECT_FALSE(fetchPage(server.url("/slow")).has_value());
}

// An empty size means that the image has to be refused; otherwise it is the number of bytes
// expected back.
struct ImageCase {
    const char* name;
    LocalHttpServer::Handler handler;
    std::optional<qint64> size;
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class FetchImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(FetchImageTest, AcceptsOnlyWhatFitsTheRules)
{
    LocalHttpServer server;
    TestSession session;
    server.route("/image", GetParam().handler);
    const auto bytes = fetchImage(server.url("/image"));
    // Compares presence first, and fatally, so the size below is read only when both sides have
    // one.
    ASSERT_EQ(bytes.has_value(), GetParam().size.has_value());
    if (bytes) {
        EXPECT_EQ(bytes->size(), *GetParam().size);
    }
}

// The limit excludes 12 MiB itself: 12582911 bytes pass and 12582912 do not, whether sent as one
// body or streamed without a length. An empty body is refused although the status is 200, and so
// is a 304, which the page fetch accepts.
INSTANTIATE_TEST_SUITE_P(
    Images, FetchImageTest,
    ::testing::Values(
        ImageCase{"largestAccepted", LocalHttpServer::content(QByteArray(12582911, 'i'), "image/png"), 12582911},
        ImageCase{"oneByteTooMany", LocalHttpServer::content(QByteArray(12582912, 'i'), "image/png"), std::nullopt},
        ImageCase{"streamedTooMany", streamed(12582912), std::nullopt},
        ImageCase{"endless", streamed(std::numeric_limits<qint64>::max()), std::nullopt},
        ImageCase{"small", LocalHttpServer::content("GIF89a", "image/gif"), 6},
        ImageCase{"empty", LocalHttpServer::content("", "image/png"), std::nullopt},
        ImageCase{"notModified", LocalHttpServer::status(304), std::nullopt},
        ImageCase{"notFound", LocalHttpServer::status(404), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The route would answer, so the empty results come from the policy. The count is read after both
// kinds of fetch and covers them together.
TEST(LinkMetadataPolicyTest, ProductionPolicyNeverConnectsToLoopback)
{
    LocalHttpServer server;
    server.route("/hero.png", LocalHttpServer::content("PNG", "image/png"));
    const HttpClient::Settings settings = testClientSettings(nullptr, FetchPolicy::Mode::production);
    TestSession session(settings);
    EXPECT_FALSE(fetchImage(server.url("/hero.png")).has_value());
    EXPECT_FALSE(fetchPage(server.url("/hero.png")).has_value());
    EXPECT_EQ(server.requests().size(), 0);
}

// The same two fetches with the policy off; the loopback address, allowed in the other mode, is
// refused here too.
TEST(LinkMetadataPolicyTest, OffPolicyFetchesNothing)
{
    LocalHttpServer server;
    server.route("/", LocalHttpServer::page("<title>Home</title>"));
    const HttpClient::Settings settings = testClientSettings(nullptr, FetchPolicy::Mode::off);
    TestSession session(settings);
    EXPECT_FALSE(fetchPage(server.url("/")).has_value());
    EXPECT_FALSE(fetchImage(server.url("/")).has_value());
    EXPECT_EQ(server.requests().size(), 0);
}

// No server is needed, as nothing may be fetched. The data address would need no connection at
// all, and it is refused as well.
TEST(LinkMetadataPolicyTest, OtherSchemesAreNeverFetched)
{
    TestSession session;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "data:image/png;base64,AAAA"}) {
        EXPECT_FALSE(fetchImage(QUrl(url)).has_value()) << url;
        EXPECT_FALSE(fetchPage(QUrl(url)).has_value()) << url;
    }
}

// Clears the shared session first, so the next call has to set one up from the environment. The
// last check asks twice and expects the same object, so the session is kept and not rebuilt for
// each call.
TEST(LinkMetadataPolicyTest, SharedSessionFollowsTheEnvironment)
{
    // Test processes run with TAVRIX_FETCH_POLICY=loopback.
    LinkMetadata::setSession(nullptr);
    EXPECT_EQ(LinkMetadata::session()->settings().policy.mode(), FetchPolicy::Mode::loopback);
    EXPECT_EQ(LinkMetadata::session(), LinkMetadata::session());
}

} // namespace
