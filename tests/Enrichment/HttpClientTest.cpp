/*
 * Drives HttpClient against an HTTP server inside the test process and checks both the response
 * and the requests the server saw. The get helper turns the callback interface into a blocking
 * call by way of a Latch. The request count matters as much as the error in the policy tests: a
 * count of zero shows that an address was refused before a request was sent. Each test declares
 * its server before its client, so the client is destroyed first.
 */
#include <gtest/gtest.h>
#include <set>

#include "Enrichment/HttpClient.h"
#include "Support/Latch.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSession.h"

namespace {

using Request = HttpClient::Request;
using Response = HttpClient::Response;

// Blocks the calling thread while the response arrives on the client's delivery queue. The
// callback refers to the latch on this stack frame, which is sound because wait returns only after
// the latch is set. Unless a test says otherwise, the cap is 1 << 20, or 1048576 bytes, and a
// longer body is a failure.
Response get(HttpClient& client, const QUrl& url, qint64 maxBytes = 1 << 20,
             Request::Overflow overflow = Request::Overflow::fail)
{
    Request request;
    request.url = url;
    request.maxBytes = maxBytes;
    request.overflow = overflow;
    Latch<Response> done;
    client.get(request, [&done](const Response& response) { done.set(response); });
    return done.wait();
}

// Streams the byte 'x' until the client hangs up or the server stops.
void endless(const LocalHttpServer::Request&, LocalHttpServer::Reply& reply)
{
    // No length is given, so the client cannot tell from the head how much will follow.
    reply.sendHead(200, {{"Content-Type", "application/octet-stream"}}, std::nullopt);
    const QByteArray chunk(65536, 'x');
    // A false result from write is the sole way out of this loop.
    while (reply.write(chunk)) {
    }
}

TEST(HttpClientTest, DeliversOnItsDeliveryQueue)
{
    LocalHttpServer server;
    server.route("/", LocalHttpServer::page("hello"));
    HttpClient client(testClientSettings());
    Latch<bool> onQueue;
    Request request;
    request.url = server.url("/");
    request.maxBytes = 100;
    client.get(request, [&](const Response& response) {
        EXPECT_EQ(response.body, "hello");
        // isCurrent has to be asked inside the callback; asked after the wait, it would describe
        // the test's own thread. The latch is set last, so the body has been compared by the time
        // the test ends.
        onQueue.set(client.deliveryQueue().isCurrent());
    });
    EXPECT_TRUE(onQueue.wait());
}

struct RedirectCase {
    int hops;
    bool arrives;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const RedirectCase& c, std::ostream* os)
{
    *os << c.hops << " hops";
}

class RedirectTest : public ::testing::TestWithParam<RedirectCase> {};

// /hop/N redirects to /hop/N-1 (relative, then absolute, alternately); /hop/0 is the page.
TEST_P(RedirectTest, FollowsRedirectsWithinTheLimit)
{
    LocalHttpServer server;
    // Routes go up to 12, beyond the longest case, so a chain of 11 has a real target at each hop
    // and fails on the limit alone.
    for (int n = 1; n <= 12; ++n) {
        const QByteArray next = "/hop/" + QByteArray::number(n - 1);
        // Odd steps redirect with a relative address and even ones with an absolute one; multiples
        // of three answer 301, the rest 302. So /hop/4 sends 302 with the full address of /hop/3,
        // and /hop/3 sends 301 with plain /hop/2.
        server.route("/hop/" + QByteArray::number(n),
                     LocalHttpServer::redirect(n % 2 ? next : server.url(QString::fromLatin1(next)).toEncoded(),
                                               n % 3 ? 302 : 301));
    }
    server.route("/hop/0", LocalHttpServer::page("arrived"));
    HttpClient client(testClientSettings());
    const Response response = get(client, server.url(QStringLiteral("/hop/%1").arg(GetParam().hops)));
    EXPECT_EQ(response.ok, GetParam().arrives) << response.error.toStdString();
    if (GetParam().arrives) {
        EXPECT_EQ(response.body, "arrived");
        // The response carries the address of the last hop, not the one requested.
        EXPECT_EQ(response.url, server.url("/hop/0"));
    }
}

// Pins the limit from both sides: ten redirects are followed, the eleventh is not.
INSTANTIATE_TEST_SUITE_P(Hops, RedirectTest,
                         ::testing::Values(RedirectCase{0, true}, RedirectCase{1, true}, RedirectCase{10, true},
                                           RedirectCase{11, false}));

// The word PORT in a location is a placeholder that the test replaces with the port of its server.
struct RefusedRedirectCase {
    const char* location;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const RefusedRedirectCase& c, std::ostream* os)
{
    *os << c.location;
}

class RefusedRedirectTest : public ::testing::TestWithParam<RefusedRedirectCase> {};

// Each target would be reachable or resolvable from here; the policy stops the hop before it starts.
TEST_P(RefusedRedirectTest, StopsRedirectToRefusedAddress)
{
    LocalHttpServer server;
    QByteArray location = GetParam().location;
    // The port is known only once the server exists, so the location is completed here and not in
    // the case list.
    location.replace("PORT", QByteArray::number(server.port()));
    server.route("/start", LocalHttpServer::redirect(location));
    // The route exists so that a followed redirect would show up in the request count.
    server.route("/target", LocalHttpServer::page("must not be reached"));
    HttpClient client(testClientSettings());
    const Response response = get(client, server.url("/start"));
    EXPECT_FALSE(response.ok);
    EXPECT_TRUE(response.error.contains("refused")) << response.error.toStdString();
    EXPECT_EQ(server.requestCount("/target"), 0);
}

// The first and third targets have a host name and the second a private address. The ftp target
// keeps the loopback address, so its scheme alone decides, and file names no host at all.
INSTANTIATE_TEST_SUITE_P(Locations, RefusedRedirectTest,
                         ::testing::Values(RefusedRedirectCase{"http://localhost:PORT/target"},
                                           RefusedRedirectCase{"http://10.0.0.1/target"},
                                           RefusedRedirectCase{"http://example.com/target"},
                                           RefusedRedirectCase{"ftp://127.0.0.1:PORT/target"},
                                           RefusedRedirectCase{"file:///etc/passwd"}));

// The redirect goes to an allowed URL whose connection would land on a refused address: the check on the
// connected address stops it before any packet leaves.
TEST(HttpClientTest, ChecksTheConnectedAddressOfEveryHop)
{
    LocalHttpServer server;
    // Port 1 on loopback passes the check on the URL, which leaves the decision to the check on
    // the connected address.
    server.route("/start", LocalHttpServer::redirect("http://127.0.0.1:1/target"));
    HttpClient::Settings settings = testClientSettings();
    settings.connectTo = {"127.0.0.1:1:192.0.2.1:80"}; // TEST-NET-1: never routed
    HttpClient client(settings);
    const Response response = get(client, server.url("/start"));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, "address refused by the fetch policy");
    // One request shows that the first hop went through and the refusal came at the second.
    EXPECT_EQ(server.requestCount("/start"), 1);
}

TEST(HttpClientTest, ProductionPolicyRefusesLoopbackAtTheConnection)
{
    LocalHttpServer server;
    server.route("/", LocalHttpServer::page("private"));
    const HttpClient::Settings settings = testClientSettings(nullptr, FetchPolicy::Mode::production);
    HttpClient client(settings);
    // "localhost" is a name, so it passes the first test; curl answers it without a lookup, and the
    // socket check refuses the loopback address it gets.
    for (const QString& url : {QStringLiteral("http://localhost:%1/"), QStringLiteral("http://127.0.0.1:%1/"),
                               QStringLiteral("http://2130706433:%1/")}) {
        const Response response = get(client, QUrl(url.arg(server.port())));
        EXPECT_FALSE(response.ok) << url.toStdString();
        EXPECT_TRUE(response.error.contains("refused")) << response.error.toStdString();
    }
    // Counts over all three addresses, so none of them got as far as a request.
    EXPECT_EQ(server.requests().size(), 0);
}

TEST(HttpClientTest, LoopbackPolicyRefusesNamesBeforeLookup)
{
    LocalHttpServer server;
    server.route("/", LocalHttpServer::page("reachable by name"));
    HttpClient client(testClientSettings());
    // Would resolve to 127.0.0.1 if it were looked up, and would be reachable.
    Response response = get(client, QUrl(QStringLiteral("http://localhost:%1/").arg(server.port())));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, "address refused by the fetch policy");
    // The .invalid domain is reserved and never resolves. A lookup would end in a resolver error,
    // so getting the policy's own message shows that none was made.
    response = get(client, QUrl("http://tavrix-test-host.invalid/"));
    EXPECT_EQ(response.error, "address refused by the fetch policy");
    EXPECT_EQ(server.requests().size(), 0);
}

// Uses an address the loopback policy accepts and a route that would answer, so the mode is what
// stops the request.
TEST(HttpClientTest, OffPolicyFetchesNothing)
{
    LocalHttpServer server;
    server.route("/", LocalHttpServer::page("hello"));
    const HttpClient::Settings settings = testClientSettings(nullptr, FetchPolicy::Mode::off);
    HttpClient client(settings);
    const Response response = get(client, server.url("/"));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(server.requests().size(), 0);
}

TEST(HttpClientTest, CutModeStopsReadingAtTheCap)
{
    LocalHttpServer server;
    server.route("/endless", endless);
    HttpClient client(testClientSettings());
    // An endless body can only complete if reading stops at the cap.
    const Response response = get(client, server.url("/endless"), 524288, Request::Overflow::cut);
    // A cut body counts as success: ok and cut are both set, and the body holds exactly 524288
    // bytes, eight of the server's 65536 byte chunks.
    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_TRUE(response.cut);
    EXPECT_EQ(response.body.size(), 524288);
}

// The cap is inclusive. Reaching 1000 of 1000 bytes does not set cut; that takes at least one byte
// more.
TEST(HttpClientTest, BodyExactlyAtTheCapIsNotCut)
{
    LocalHttpServer server;
    server.route("/exact", LocalHttpServer::content(QByteArray(1000, 'a'), "text/plain"));
    HttpClient client(testClientSettings());
    const Response response = get(client, server.url("/exact"), 1000, Request::Overflow::cut);
    EXPECT_TRUE(response.ok);
    EXPECT_FALSE(response.cut);
    EXPECT_EQ(response.body.size(), 1000);
}

TEST(HttpClientTest, FailModeRefusesLongerBodies)
{
    LocalHttpServer server;
    server.route("/endless", endless);
    // One byte over the cap of 1000, the smallest body that has to fail.
    server.route("/declared", LocalHttpServer::content(QByteArray(1001, 'a'), "text/plain"));
    HttpClient client(testClientSettings());
    for (const char* path : {"/endless", "/declared"}) {
        const Response response = get(client, server.url(path), 1000, Request::Overflow::fail);
        EXPECT_FALSE(response.ok) << path;
        // Nothing of the part already read is handed on, unlike in cut mode.
        EXPECT_TRUE(response.body.isEmpty()) << path;
    }
}

TEST(HttpClientTest, SlowServerHitsTheTimeOut)
{
    LocalHttpServer server;
    server.route("/slow", [](const LocalHttpServer::Request&, LocalHttpServer::Reply& reply) {
        // Promises 100 bytes, of which six are sent, so the response is still incomplete when the
        // 300 ms run out.
        reply.sendHead(200, {{"Content-Type", "text/html"}}, 100);
        reply.write("<html>");
        reply.pause(60000); // until the server stops
    });
    HttpClient::Settings settings = testClientSettings();
    settings.totalTimeoutMs = 300;
    HttpClient client(settings);
    const Response response = get(client, server.url("/slow"));
    EXPECT_FALSE(response.ok);
    // Leaving out the first letter lets one search match both Timeout and timeout.
    EXPECT_TRUE(response.error.contains("imeout") || response.error.contains("timed out"))
        << response.error.toStdString();
}

// Here the server sends not even a status line. The total limit is set to a full minute, so the
// idle limit of one second is the one that ends the request.
TEST(HttpClientTest, SilentServerHitsTheIdleTimeOut)
{
    LocalHttpServer server;
    server.route("/silent", [](const LocalHttpServer::Request&, LocalHttpServer::Reply& reply) { reply.pause(60000); });
    HttpClient::Settings settings = testClientSettings();
    settings.idleTimeoutSeconds = 1;
    settings.totalTimeoutMs = 60000;
    HttpClient client(settings);
    const Response response = get(client, server.url("/silent"));
    EXPECT_FALSE(response.ok);
}

TEST(HttpClientTest, HttpsWithTheTrustedCertificate)
{
    LocalHttpServer server(LocalHttpServer::Transport::tls);
    server.route("/favicon.ico", LocalHttpServer::content("icon", "image/x-icon"));
    // Passing the server is what makes its certificate trusted. It also has to lead the standard
    // port to the server, since the address below names none.
    HttpClient client(testClientSettings(&server));
    // The standard port, as a site's conventional icon address has it.
    const Response response = get(client, QUrl("https://127.0.0.1/favicon.ico"));
    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_EQ(response.body, "icon");
}

// Same kind of server, but the settings are made without it, so its certificate is unknown to the
// client and the request fails.
TEST(HttpClientTest, HttpsWithAnUntrustedCertificateFails)
{
    LocalHttpServer server(LocalHttpServer::Transport::tls);
    server.route("/", LocalHttpServer::page("secret"));
    HttpClient client(testClientSettings());
    EXPECT_FALSE(get(client, server.url("/")).ok);
}

TEST(HttpClientTest, ManyRequestsAllComplete)
{
    LocalHttpServer server;
    server.route("/n", [](const LocalHttpServer::Request& request, LocalHttpServer::Reply& reply) {
        // Echoes the target with its query, which makes each of the 20 bodies different.
        reply.send(200, request.target);
    });
    HttpClient client(testClientSettings());
    constexpr int count = 20;
    std::mutex mutex;
    // A set, so a repeated answer does not count twice: it reaches 20 only when /n?0 to /n?19 have
    // each been answered.
    std::set<QByteArray> bodies;
    Latch<bool> all;
    for (int i = 0; i < count; ++i) {
        Request request;
        request.url = server.url(QStringLiteral("/n?%1").arg(i));
        request.maxBytes = 100;
        client.get(request, [&](const Response& response) {
            // Guards the set and the comparison with the count, so the step to 20 is seen by
            // exactly one callback.
            std::lock_guard guard(mutex);
            bodies.insert(response.body);
            if (bodies.size() == count)
                all.set(true);
        });
    }
    // The callbacks refer to local variables, so the test must not return before the last of them
    // has reported.
    EXPECT_TRUE(all.wait());
}

} // namespace
