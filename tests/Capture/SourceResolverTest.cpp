/*
 * Checks how the page behind a copy is worked out from two sources: the address a browser leaves
 * on the pasteboard beside the copied text, and the frontmost window, which gives the application
 * and the page title. Each test puts a fake workspace in place, sets its frontmost window and
 * reads the resulting SourceContext. Address and title count only when the frontmost application
 * is a browser.
 */
#include <gtest/gtest.h>

#include "Capture/SourceResolver.h"
#include "Support/FakePasteboard.h"
#include "Support/FakeWorkspace.h"

namespace {

QByteArray utf16le(const QString& text)
{
    // Two bytes for each UTF-16 unit, in the machine's own byte order, so this is UTF-16LE on a
    // little-endian machine. QByteArray copies the bytes, so the result does not depend on the
    // text staying alive.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

class SourceResolverTest : public ::testing::Test {
protected:
    void SetUp() override { Workspace::setShared(&workspace); }
    // The shared workspace points at a member of this fixture, so it is cleared before that member
    // is destroyed.
    void TearDown() override { Workspace::setShared(nullptr); }
    FakeWorkspace workspace;
};

} // namespace

TEST_F(SourceResolverTest, ReadsThePageABrowserPutBesideItsCopy)
{
    const struct {
        const char* label;
        QString type;
        QByteArray bytes;
        std::optional<QString> url;
        std::optional<QString> domain;
    } cases[] = {
        {"UTF-8 Chromium source", "chromium/x-source-url", "https://www.example.com/a?b=1", "https://www.example.com/a?b=1",
            "example.com"},
        {"UTF-16 Firefox address and title", "text/x-moz-url-priv", utf16le("https://blog.example.org/post\nIgnored"),
            "https://blog.example.org/post", "blog.example.org"},
        {"UTF-16 with a byte-order mark", "text/x-moz-url-priv",
            QByteArray("\xff\xfe", 2) + utf16le("http://news.example.net/"), "http://news.example.net/",
            "news.example.net"},
        {"a browser's own page", "text/x-moz-url-priv", utf16le("about:preferences"), std::nullopt, std::nullopt},
        {"a local file", "chromium/x-source-url", "file:///home/me/a.html", std::nullopt, std::nullopt},
        {"ftp is no page", "chromium/x-source-url", "ftp://files.example.com/x", std::nullopt, std::nullopt},
        {"a blank in the path is kept encoded", "chromium/x-source-url", "https://example.com/a b?q=c d",
            "https://example.com/a%20b?q=c%20d", "example.com"},
        {"an encoded path stays encoded", "chromium/x-source-url", "https://example.com/a%20b",
            "https://example.com/a%20b", "example.com"},
    };
    // One window serves all the cases, so a difference in the result comes from the address alone.
    workspace.setFrontmost({"Firefox", "firefox", "Example — Mozilla Firefox", 42});
    for (const auto& c : cases) {
        FakePasteboard pasteboard;
        // One copied item in two formats: the words themselves and, beside them, the address in
        // the browser's own format.
        pasteboard.setForeign({{{"text/plain", "copied words"}, {c.type, c.bytes}}});
        const SourceContext context = SourceResolver::currentContext(true, SourceResolver::sourceAddress(pasteboard));
        EXPECT_EQ(context.appBundleID, QString("firefox")) << c.label;
        EXPECT_EQ(context.url, c.url) << c.label;
        EXPECT_EQ(context.domain, c.domain) << c.label;
        // The title follows the address: when the address is refused there is no title either,
        // although the window still says "Example".
        EXPECT_EQ(context.pageTitle, c.url ? std::optional<QString>("Example") : std::nullopt) << c.label;
    }
}

TEST_F(SourceResolverTest, TakesThePageTitleFromTheWindowTitle)
{
    // The browser's name is cut off with the dash before it, a title left with only blanks counts
    // as none, and each line-break character becomes one blank, so "\r\n" leaves two.
    const struct { QString window; std::optional<QString> title; } cases[] = {
        {"Example Domain — Mozilla Firefox", "Example Domain"},
        {"Docs - Google Chrome", "Docs"},
        {"   — Mozilla Firefox", std::nullopt},
        {"Just a title", "Just a title"},
        {"Two\nlines\r\nhere — Mozilla Firefox", "Two lines  here"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        workspace.setFrontmost({"Firefox", "firefox", c.window, 7});
        EXPECT_EQ(SourceResolver::currentContext(true, QString("https://example.com/")).pageTitle, c.title)
            << c.window.toStdString();
    }
}

TEST_F(SourceResolverTest, GivesNoPageOutsideBrowsers)
{
    workspace.setFrontmost({"Text Editor", "org.gnome.TextEditor", "notes.txt", 9});
    const SourceContext context = SourceResolver::currentContext(true, QString("https://example.com/"));
    EXPECT_EQ(context.appName, QString("Text Editor"));
    // The address passed in is a good one; it is dropped because a text editor is in front.
    EXPECT_EQ(context.url, std::nullopt);
    EXPECT_EQ(context.pageTitle, std::nullopt);

    workspace.setFrontmost({});
    // With no application in front the context equals a default one, with nothing filled in.
    EXPECT_EQ(SourceResolver::frontmostApp(), SourceContext{});
    EXPECT_FALSE(SourceResolver::isBrowser(std::nullopt));
    EXPECT_TRUE(SourceResolver::isBrowser(QString("org.mozilla.firefox")));
    EXPECT_TRUE(SourceResolver::isBrowser(QString("chromium")));
}
