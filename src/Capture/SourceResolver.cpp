/*
 * Builds the record of where a clipping came from out of two inputs: the frontmost application,
 * asked of Workspace at the moment of the call, and the page address a browser left on the
 * clipboard. sourceAddress finds and decodes that address, and currentContext takes it as an
 * argument instead of reading the clipboard itself. The page is added only when the application is
 * a known browser and the address passes the web checks; otherwise the application's name and
 * identity stand alone.
 */
#include "Capture/SourceResolver.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include "Capture/ContentClassifier.h"
#include "Platform/PasteboardContents.h"
#include "Platform/Workspace.h"
#include "Util/TextUnits.h"

namespace {

const QSet<QString>& browsers()
{
    // Built once on first use and only read afterwards, so concurrent callers can share it. The
    // match is exact and case-sensitive: a browser whose identity is not listed gets no page, even
    // when it offers an address.
    static const QSet<QString> ids = {
        // Identities as other platforms report them (some are also their sandboxed-package ids here).
        "com.apple.Safari", "com.google.Chrome", "com.brave.Browser", "com.microsoft.edgemac",
        "company.thebrowser.Browser", "com.vivaldi.Vivaldi", "com.operasoftware.Opera", "org.mozilla.firefox",
        // The same browsers by their desktop-file identities here.
        "firefox", "firefox-esr", "firefox_firefox", "chromium", "chromium-browser", "chromium_chromium",
        "org.chromium.Chromium", "google-chrome", "google-chrome-beta", "brave-browser", "microsoft-edge",
        "com.microsoft.Edge", "vivaldi-stable", "opera", "com.opera.Opera",
    };
    return ids;
}

} // namespace

SourceContext SourceResolver::context(const FrontmostApplication& application)
{
    SourceContext context;
    context.appName = application.name;
    context.appBundleID = application.identity;
    return context;
}

SourceContext SourceResolver::frontmostApp()
{
    return context(Workspace::shared().frontmostApplication());
}

bool SourceResolver::isBrowser(const std::optional<QString>& bundleID)
{
    return bundleID && browsers().contains(*bundleID);
}

QString SourceResolver::decodeSourceAddress(const QByteArray& bytes)
{
    QString text;
    // The mark is tested before the zero byte because UTF-16 of Latin text contains zero bytes as
    // well; big-endian text would otherwise be read as little-endian.
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        text = QStringDecoder(QStringDecoder::Utf16)(bytes); // the byte-order mark decides
    else if (bytes.contains('\0'))
        text = QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    else
        text = QString::fromUtf8(bytes);
    const QStringList lines = TextUnits::nonEmptyLines(text);
    // A UTF-16 terminator decodes to a zero character, which trimmed() does not strip, so it is
    // removed first. An empty result means no address to sourceAddress.
    return lines.isEmpty() ? QString() : QString(lines.first()).remove(QChar(0)).trimmed();
}

std::optional<QString> SourceResolver::sourceAddress(const PasteboardContents& pasteboard)
{
    const QStringList offered = pasteboard.types();
    // Tried in this order; a format that is offered but yields no data or an empty address falls
    // through to the next.
    for (const char* type : {"text/x-moz-url-priv", "chromium/x-source-url"}) {
        if (!offered.contains(QLatin1String(type)))
            continue;
        if (auto bytes = pasteboard.data(QLatin1String(type))) {
            const QString address = decodeSourceAddress(*bytes);
            if (!address.isEmpty())
                return address;
        }
    }
    return std::nullopt;
}

std::optional<QString> SourceResolver::pageTitle(const QString& windowTitle)
{
    // No entry is the ending of another, so at most one can match and their order does not matter.
    static const char* const suffixes[] = {
        " — Mozilla Firefox Private Browsing", " - Mozilla Firefox Private Browsing", " — Mozilla Firefox",
        " - Mozilla Firefox", " — Firefox", " - Firefox", " - Google Chrome", " - Chromium", " - Brave",
        " - Microsoft\u200b Edge", " - Microsoft Edge", " - Vivaldi", " - Opera",
    };
    // A leading blank lets a title made only of the browser's name lose it too; line breaks become blanks.
    QString title = QLatin1Char(' ') + windowTitle.trimmed();
    title.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const char* suffix : suffixes) {
        // Decoded before it is measured: the long dash takes three bytes in UTF-8 but one QString
        // unit, and chop counts units. "Inbox — Mozilla Firefox" becomes "Inbox".
        const QString s = QString::fromUtf8(suffix);
        if (title.endsWith(s)) {
            title.chop(s.size());
            break;
        }
    }
    title = title.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

SourceContext SourceResolver::currentContext(bool includingBrowserPage, const std::optional<QString>& sourceAddress)
{
    // One snapshot supplies both the identity and the window title, so the title cannot come from
    // a window that moved to the front between two queries.
    const FrontmostApplication front = Workspace::shared().frontmostApplication();
    SourceContext result = context(front);
    if (!includingBrowserPage || !isBrowser(result.appBundleID) || !sourceAddress)
        return result;
    const QUrl address(sourceAddress->trimmed());
    const QString scheme = address.scheme();
    if (!address.isValid() || (scheme != "http" && scheme != "https") || address.host().isEmpty())
        return result;
    // Stored encoded, so that it parses strictly again ("a b" is kept as "a%20b").
    result.url = address.toString(QUrl::FullyEncoded);
    result.domain = ContentClassifier::domainOf(address);
    if (front.windowTitle)
        result.pageTitle = pageTitle(*front.windowTitle);
    return result;
}
