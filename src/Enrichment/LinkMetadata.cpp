/*
 * Fetches web pages and images through one shared client and turns a page into a Result. For a
 * page, the client's callback passes the body through decodePage to get text and then through
 * parse, which searches it with regular expressions instead of building a document tree. Each
 * field has an ordered list of candidate tags, and a blank tag counts as missing. The shared
 * client is reached through session() and swapped by setSession(), both under one mutex.
 */
#include "Enrichment/LinkMetadata.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <mutex>

#include "Enrichment/HttpClient.h"
#include "Util/ThreadPriority.h"

const QByteArray LinkMetadata::userAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                           "Chrome/120.0.0.0 Safari/537.36 Tavrix/1.0";

namespace {

// Guards the pointer, not the client: callers copy the pointer under the lock and use the client
// after releasing it.
std::mutex sessionMutex;
std::shared_ptr<HttpClient> sharedSession;

// Patterns are built from a few fixed attribute/value pairs; each is compiled once.
const QRegularExpression& cachedPattern(const QString& pattern)
{
    static std::mutex mutex;
    static QHash<QString, QRegularExpression> cache;
    std::lock_guard guard(mutex);
    auto found = cache.find(pattern);
    if (found == cache.end()) {
        QRegularExpression compiled(pattern, QRegularExpression::CaseInsensitiveOption);
        compiled.optimize();
        found = cache.insert(pattern, compiled);
    }
    return found.value();
}

// The first capture of the first match, or none (also when the pattern is invalid or the match fails).
std::optional<QString> firstCapture(const QString& pattern, const QString& html)
{
    const QRegularExpression& re = cachedPattern(pattern);
    if (!re.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = re.match(html);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Takes functions instead of values so that a later search runs only when the earlier ones found
// nothing. An empty string still counts as found.
std::optional<QString> firstOf(std::initializer_list<std::function<std::optional<QString>()>> candidates)
{
    for (const auto& candidate : candidates) {
        if (auto value = candidate())
            return value;
    }
    return std::nullopt;
}

// A reference like "/a/b.png" takes its scheme and host from the base. One that is still relative
// afterwards, as with an empty base, gives none, which keeps the addresses in a Result absolute.
std::optional<QUrl> resolved(const std::optional<QString>& reference, const QUrl& base)
{
    if (!reference)
        return std::nullopt;
    const QUrl relative(*reference);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl absolute = base.resolved(relative);
    if (!absolute.isValid() || absolute.isRelative())
        return std::nullopt;
    return absolute;
}

std::optional<QString> titleElement(const QString& html)
{
    // The closing tag must come within 400 characters of the opening one, which bounds the scan
    // when a title is never closed. The class [\s\S] also matches line breaks, which a dot would
    // not.
    const auto inner = firstCapture(QStringLiteral("<title[^>]*>([\\s\\S]{1,400}?)</title>"), html);
    if (!inner)
        return std::nullopt;
    return LinkMetadata::decodeEntities(inner->trimmed());
}

// The character set a page declares: the Content-Type header's, else a meta tag's near the start.
QByteArray declaredCharset(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression inHeader(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_:.+-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Fits both the short charset attribute and the older form where the charset stands inside a
    // content value, because the skipped part may cross quotes.
    static const QRegularExpression inPage(
        QStringLiteral("<meta[^>]*?\\bcharset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_:.+-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps every byte to one character, so the label can be searched for before the real
    // encoding is known.
    auto match = inHeader.match(QString::fromLatin1(contentType));
    if (!match.hasMatch())
        match = inPage.match(QString::fromLatin1(body.left(1024)));
    if (!match.hasMatch())
        return {};
    const QByteArray name = match.captured(1).toLatin1().toLower();
    // Browsers read these labels as windows-1252, a superset that pages labelled so rely on.
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii")
        return "windows-1252";
    return name;
}

// The length of `body` without an incomplete UTF-8 sequence at its end.
qsizetype withoutPartialCharacter(const QByteArray& body)
{
    // Walks back from the end to the last lead byte and compares the length it announces with the
    // bytes present. For 61 E2 82 it reaches E2 at back = 2, needs 3 bytes and returns 1; for E2
    // 82 AC it needs 3, has 3 and keeps the full size.
    qsizetype start = body.size();
    // An incomplete sequence has at most three bytes, so looking further back could not find one.
    for (int back = 1; back <= 3 && start > 0; ++back) {
        const uchar byte = uchar(body[--start]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead byte
        const int needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? start : body.size();
    }
    return body.size();
}

} // namespace

QString LinkMetadata::decodePage(QByteArray body, const QByteArray& contentType, bool cut)
{
    const QByteArray charset = declaredCharset(body, contentType);
    // UTF-8 is left to the code below, which checks for errors and can fall back to Latin-1. A
    // name the decoder does not know ends up there too.
    if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
        // Stateless makes an unfinished last character come out as a replacement character instead
        // of being held for a further call; the check after decoding relies on that.
        QStringDecoder declared(charset.constData(), QStringDecoder::Flag::Stateless);
        if (declared.isValid()) {
            QString text = declared(body);
            if (cut && text.endsWith(QChar::ReplacementCharacter))
                text.chop(1); // a character split by the cap
            return text;
        }
    }
    // Without this, a character split by the cap would count as a decoding error and send the
    // whole page to Latin-1.
    if (cut)
        body.truncate(withoutPartialCharacter(body));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(body);
    // One invalid sequence anywhere rejects UTF-8 for the whole body.
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(body);
}

std::optional<QString> LinkMetadata::metaContent(const QString& html, const QString& attribute, const QString& value)
{
    const QString escaped = QRegularExpression::escape(value);
    // One pattern for each order of the two attributes. The value is escaped so that its
    // punctuation matches literally, while the attribute name goes in as it is and must hold no
    // pattern characters.
    const QString patterns[] = {
        "<meta[^>]*\\b" + attribute + "\\s*=\\s*[\"']" + escaped + "[\"'][^>]*\\bcontent\\s*=\\s*[\"']([^\"']*)[\"']",
        "<meta[^>]*\\bcontent\\s*=\\s*[\"']([^\"']*)[\"'][^>]*\\b" + attribute + "\\s*=\\s*[\"']" + escaped + "[\"']",
    };
    for (const QString& pattern : patterns) {
        const auto content = firstCapture(pattern, html);
        // Blank content is passed over so that the caller's next candidate gets its turn.
        if (content && !content->trimmed().isEmpty())
            return decodeEntities(content->trimmed());
    }
    return std::nullopt;
}

std::optional<QString> LinkMetadata::linkHref(const QString& html, const QStringList& relMatching)
{
    // The order of relMatching is the order of preference: the first name is searched for in the
    // whole page before the second, wherever the tags stand. A name matches anywhere inside the
    // rel value, so "icon" also finds "shortcut icon". It is inserted unescaped.
    for (const QString& candidate : relMatching) {
        const QString patterns[] = {
            "<link[^>]*\\brel\\s*=\\s*[\"'][^\"']*" + candidate +
                "[^\"']*[\"'][^>]*\\bhref\\s*=\\s*[\"']([^\"']*)[\"']",
            "<link[^>]*\\bhref\\s*=\\s*[\"']([^\"']*)[\"'][^>]*\\brel\\s*=\\s*[\"'][^\"']*" + candidate +
                "[^\"']*[\"']",
        };
        for (const QString& pattern : patterns) {
            const auto href = firstCapture(pattern, html);
            if (href && !href->trimmed().isEmpty())
                return href->trimmed();
        }
    }
    return std::nullopt;
}

QString LinkMetadata::decodeEntities(const QString& text)
{
    static const std::pair<QLatin1StringView, QChar> named[] = {
        {QLatin1StringView("&amp;"), QChar(0x26)},     {QLatin1StringView("&lt;"), QChar(0x3C)},
        {QLatin1StringView("&gt;"), QChar(0x3E)},      {QLatin1StringView("&quot;"), QChar(0x22)},
        {QLatin1StringView("&#39;"), QChar(0x27)},     {QLatin1StringView("&apos;"), QChar(0x27)},
        {QLatin1StringView("&nbsp;"), QChar(0x20)},    {QLatin1StringView("&mdash;"), QChar(0x2014)},
        {QLatin1StringView("&ndash;"), QChar(0x2013)}, {QLatin1StringView("&hellip;"), QChar(0x2026)},
        {QLatin1StringView("&rsquo;"), QChar(0x27)},   {QLatin1StringView("&lsquo;"), QChar(0x27)},
        {QLatin1StringView("&ldquo;"), QChar(0x201C)}, {QLatin1StringView("&rdquo;"), QChar(0x201D)},
    };
    QString result = text;
    for (const auto& [entity, replacement] : named)
        result.replace(entity, QString(replacement), Qt::CaseSensitive);

    if (result.contains(QLatin1StringView("&#"))) {
        static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
        // One pass that copies the text between references: replacing each in place moved the rest of
        // the page every time, which made a page of references cost its size squared.
        QString decoded;
        // The result is no longer than the input, because a reference takes more characters than
        // what it stands for.
        decoded.reserve(result.size());
        qsizetype copied = 0;
        for (auto it = numeric.globalMatch(result); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            bool ok = false;
            // "&#65;" is read in base 10 and "&#x41;" in base 16, both giving 65. "&#1F;" fits the
            // pattern but fails in base 10, so it stays as written.
            const uint value = m.capturedView(2).toUInt(&ok, m.capturedLength(1) == 0 ? 10 : 16);
            // U+0000 is refused like a surrogate: it would end the text in every C string it reaches.
            if (!ok || value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
                continue;
            // A value above 0xFFFF needs two QChars, which fromUcs4 produces.
            const char32_t scalar = value;
            // A refused reference does not advance `copied`, so its text is carried over here with
            // the next stretch. In "a&#65;b" this adds "a", then "A" follows, `copied` becomes 6
            // and the tail "b" is added after the loop.
            decoded += QStringView(result).sliced(copied, m.capturedStart() - copied);
            decoded += QString::fromUcs4(&scalar, 1);
            copied = m.capturedEnd();
        }
        decoded += QStringView(result).sliced(copied);
        result = std::move(decoded);
    }
    // A literal U+0000 goes for the same reason as "&#0;" stays.
    result.remove(QChar(0));
    // Trimmed after decoding because a reference such as "&nbsp;" may have left a space at an end.
    return result.trimmed();
}

LinkMetadata::Result LinkMetadata::parse(const QString& html, const QUrl& baseURL)
{
    // Builds a search to be run later by firstOf. It holds a reference to html, which is valid
    // because the searches run before parse returns.
    const auto meta = [&html](const char* attribute, const char* value) {
        return [&html, attribute, value] {
            return metaContent(html, QLatin1StringView(attribute), QLatin1StringView(value));
        };
    };
    Result result;
    result.title = firstOf({meta("property", "og:title"), meta("name", "og:title"), meta("name", "twitter:title"),
                            [&html] { return titleElement(html); }});
    result.description =
        firstOf({meta("property", "og:description"), meta("name", "og:description"), meta("name", "description")});
    result.siteName = firstOf({meta("property", "og:site_name"), meta("name", "og:site_name")});
    // The first non-blank candidate is final: if it does not resolve, the later ones are not
    // tried.
    result.imageURL =
        resolved(firstOf({meta("property", "og:image"), meta("name", "og:image"), meta("name", "twitter:image")}),
                 baseURL);
    // The conventional path is used only when the page names no icon at all; a named one that does
    // not resolve leaves the field empty.
    if (const auto href = linkHref(html, {QStringLiteral("apple-touch-icon"), QStringLiteral("icon")})) {
        result.faviconURL = resolved(href, baseURL);
    } else if (!baseURL.host().isEmpty()) {
        // Only the host is carried over from the base, and the scheme is https even for a page
        // that came over http.
        QUrl conventional;
        conventional.setScheme(QStringLiteral("https"));
        conventional.setHost(baseURL.host());
        conventional.setPath(QStringLiteral("/favicon.ico"));
        result.faviconURL = conventional;
    }
    return result;
}

void LinkMetadata::fetch(const QUrl& url, std::function<void(std::optional<Result>)> completion)
{
    HttpClient::Request request;
    request.url = url;
    request.userAgent = userAgent;
    request.headers = {QByteArrayLiteral("Accept: text/html,application/xhtml+xml")};
    request.maxBytes = pageByteLimit;
    // A page's metadata normally stands near its start, so a prefix is still worth parsing.
    request.overflow = HttpClient::Request::Overflow::cut;
    // Each path through the callback calls completion once, so a caller can count on an answer
    // when the callback runs.
    session()->get(std::move(request), [completion = std::move(completion)](const HttpClient::Response& response) {
        if (!response.ok || response.status < 200 || response.status > 399) {
            completion(std::nullopt);
            return;
        }
        // Relative references are resolved against the response's address, not the requested one,
        // since the two may differ after a redirect.
        completion(parse(decodePage(response.body, response.contentType, response.cut), response.url));
    });
}

void LinkMetadata::fetchImage(const QUrl& url, std::function<void(std::optional<QByteArray>)> completion)
{
    HttpClient::Request request;
    request.url = url;
    request.userAgent = userAgent;
    request.maxBytes = imageByteLimit;
    // A prefix of an image is of no use, unlike that of a page, so an oversized one fails as a
    // whole.
    request.overflow = HttpClient::Request::Overflow::fail;
    session()->get(std::move(request), [completion = std::move(completion)](const HttpClient::Response& response) {
        if (!response.ok || response.status < 200 || response.status > 299 || response.body.isEmpty()) {
            completion(std::nullopt);
            return;
        }
        completion(response.body);
    });
}

std::shared_ptr<HttpClient> LinkMetadata::session()
{
    // Held while the client is created, so two first callers cannot each make one. The returned
    // copy keeps its client alive even if setSession replaces it meanwhile.
    std::lock_guard guard(sessionMutex);
    // Shared with the site-icon backfill: its threads are not enrichment's, whoever asks first.
    if (!sharedSession)
        ThreadPriority::atNormalWeight([] { sharedSession = std::make_shared<HttpClient>(); });
    return sharedSession;
}

void LinkMetadata::setSession(std::shared_ptr<HttpClient> client)
{
    // Declared before the guard so that it is destroyed after the lock is released. If it holds
    // the last reference, the old client's destructor then runs with the mutex free, and code it
    // waits for can still call session().
    std::shared_ptr<HttpClient> previous;
    std::lock_guard guard(sessionMutex);
    previous = std::exchange(sharedSession, std::move(client));
}

bool LinkMetadata::isOnDeliveryQueue()
{
    // This creates the client when there is none yet.
    return session()->deliveryQueue().isCurrent();
}
