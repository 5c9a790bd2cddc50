/*
 * Runs favicon backfill end to end against a local TLS server and checks what a temporary store
 * remembers for each site. Each test that needs sites inserts clippings for loopback hosts and,
 * where an answer matters, registers routes for them. It then starts one fetch or a whole backfill
 * and blocks until the completion callback fires. Only after that does it read the results, from
 * the store's favicon records and from the server's request log, which shows what was asked and in
 * which order.
 */
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "Enrichment/FaviconBackfill.h"
#include "Store/ClipStore.h"
#include "Support/Latch.h"
#include "Support/LogCapture.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSession.h"
#include "Support/ImageBytes.h"

namespace {

QByteArray icon(QColor color)
{
    return ImageBytes::solidBytes(32, 32, color, "PNG", QImage::Format_RGB32);
}

// Sites are the loopback addresses 127.0.0.N, all served over https by one local server.
class FaviconBackfillTest : public ::testing::Test {
protected:
    // Declaration order matters: the store's path is built from the folder, and the session takes
    // the server's address. Destruction runs backwards, so the session goes first and the folder
    // last.
    QTemporaryDir folder;
    ClipStore store{LibraryPaths{folder.path() + "/Library"}};
    LocalHttpServer server{LocalHttpServer::Transport::tls};
    TestSession session{&server};

    void addClippings(const QString& domain, int count)
    {
        // The index makes text and hash distinct within one call, but a second call for the same
        // domain would start at 0 and repeat them.
        for (int i = 0; i < count; ++i) {
            ClipItem item;
            item.id = ClipItem::makeID();
            item.kind = ItemKind::link;
            item.createdAt = item.updatedAt = 1000 + i;
            item.text = "https://" + domain + "/page/" + QString::number(i);
            item.contentHash = domain + QString::number(i);
            item.source.domain = domain;
            store.insert(item);
        }
    }

    void fetch(const QString& host)
    {
        // The callback captures this local latch by reference, so the wait must end before the
        // function returns.
        Latch<bool> done;
        FaviconBackfill::fetch(host, store, [&done] { done.set(true); });
        done.wait();
    }

    void runBackfill()
    {
        Latch<bool> done;
        FaviconBackfill::run(store, 0, [&done] { done.set(true); });
        done.wait();
    }

    // True for any host missing from the awaiting list, whether an icon or a miss was stored;
    // iconOf tells the two apart.
    bool recorded(const QString& host) { return !store.hostsAwaitingFavicon(100).contains(host); }
    std::optional<QString> iconOf(const QString& host)
    {
        const auto icons = store.favicons();
        const auto found = icons.find(host);
        return found == icons.end() ? std::nullopt : std::optional(found->second);
    }
};

TEST_F(FaviconBackfillTest, ConventionalAddressFirst)
{
    addClippings("127.0.0.2", 1);
    server.route("127.0.0.2", "/favicon.ico", LocalHttpServer::content(icon(Qt::red), "image/x-icon"));
    fetch("127.0.0.2");
    EXPECT_TRUE(iconOf("127.0.0.2").has_value());
    EXPECT_EQ(server.requestCount("/"), 0);
}

TEST_F(FaviconBackfillTest, HomePageIconWhenTheConventionalAddressFails)
{
    addClippings("127.0.0.3", 1);
    // No route exists for /favicon.ico or /small.png, so only the touch icon, which lives on
    // another host, can supply an image.
    server.route("127.0.0.3", "/", LocalHttpServer::page(
        "<link rel=\"icon\" href=\"/small.png\"><link rel=\"apple-touch-icon\" href=\"https://127.0.0.4/touch.png\">"));
    server.route("127.0.0.4", "/touch.png", LocalHttpServer::content(icon(Qt::blue), "image/png"));
    fetch("127.0.0.3");
    ASSERT_TRUE(iconOf("127.0.0.3").has_value()); // under the site's host, not the icon's
    EXPECT_FALSE(iconOf("127.0.0.4").has_value());
    EXPECT_EQ(server.requestCount("/favicon.ico"), 1);
    // Index 0 is the failed /favicon.ico request, so index 1 must be the home page.
    const auto home = server.requests().at(1);
    EXPECT_EQ(home.path, "/");
    EXPECT_TRUE(home.headers.value("user-agent").endsWith("Tavrix/1.0"));
}

TEST_F(FaviconBackfillTest, RedirectedHomePageWithoutIconLinkTriesTheFinalHostsIcon)
{
    addClippings("127.0.0.5", 1);
    server.route("127.0.0.5", "/", LocalHttpServer::redirect("https://127.0.0.6/welcome"));
    server.route("127.0.0.6", "/welcome", LocalHttpServer::page("<title>Welcome</title>"));
    server.route("127.0.0.6", "/favicon.ico", LocalHttpServer::content(icon(Qt::green), "image/x-icon"));
    fetch("127.0.0.5");
    EXPECT_TRUE(iconOf("127.0.0.5").has_value());
}

TEST_F(FaviconBackfillTest, SiteWithoutIconIsRecordedAsMissAndNotOfferedAgain)
{
    addClippings("127.0.0.7", 1);
    addClippings("127.0.0.8", 1);
    // The first host answers nothing useful; this one links to 73 bytes that are long enough but
    // do not decode. Both must end as misses.
    server.route("127.0.0.8", "/", LocalHttpServer::page("<link rel=\"icon\" href=\"/broken.png\">"));
    server.route("127.0.0.8", "/broken.png", LocalHttpServer::content("not an image at all, but long enough to "
                                                                      "pass the size test of sixty bytes", "image/png"));
    runBackfill();
    for (const char* host : {"127.0.0.7", "127.0.0.8"}) {
        EXPECT_TRUE(recorded(host)) << host;
        EXPECT_FALSE(iconOf(host).has_value()) << host;
    }
    const auto before = server.requests().size();
    runBackfill();
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(FaviconBackfillTest, TwelveMostUsedHostsPerLaunch)
{
    // Host 127.0.0.N has N clippings; all answer 404, which records a miss for each.
    for (int n = 11; n <= 30; ++n)
        addClippings(QStringLiteral("127.0.0.%1").arg(n), n);
    // Of the 20 hosts, the twelve with the most clippings are 19 to 30, hence the n > 18 below.
    runBackfill();
    for (int n = 11; n <= 30; ++n)
        EXPECT_EQ(recorded(QStringLiteral("127.0.0.%1").arg(n)), n > 18) << n;
    // The second run takes the remaining eight, 11 to 18.
    runBackfill();
    for (int n = 11; n <= 30; ++n)
        EXPECT_TRUE(recorded(QStringLiteral("127.0.0.%1").arg(n))) << n;
    EXPECT_TRUE(store.hostsAwaitingFavicon(100).isEmpty());
}

TEST_F(FaviconBackfillTest, NothingAwaitingFinishesAtOnce)
{
    // With an empty store the completion must still be called, since the helper waits for it.
    runBackfill();
    EXPECT_TRUE(server.requests().isEmpty());
}

// The pool thread's priority was put back as "inherit", which Qt refuses with a warning at every launch.
TEST_F(FaviconBackfillTest, ThePoolThreadGetsItsPriorityBackWithoutAWarning)
{
    LogCapture log("default");
    runBackfill();
    QThreadPool::globalInstance()->waitForDone(5000); // the priority is set back after the completion
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("setPriority")) << line.toStdString();
}

} // namespace
