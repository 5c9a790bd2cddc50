#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;

// Reads a web page's title, description, site name, preview image and site icon, and downloads
// images. Every request goes through the one shared HTTP client, `session()`; completions run on its
// delivery queue, one at a time, so callers must not block there for long.
class LinkMetadata {
public:
    struct Result {
        std::optional<QString> title;
        std::optional<QString> description;
        std::optional<QUrl> imageURL; // absolute
        std::optional<QString> siteName;
        std::optional<QUrl> faviconURL; // absolute

        bool operator==(const Result&) const = default;
    };

    static constexpr qint64 pageByteLimit = 524288;    // only this prefix of a page is read
    static constexpr qint64 imageByteLimit = 12582911; // larger images are refused
    static const QByteArray userAgent;

    // Returns at once. None when the page was not fetched (transport failure, refused address, status
    // outside 200–399) or not decoded.
    static void fetch(const QUrl& url, std::function<void(std::optional<Result>)> completion);
    // Returns at once. Bytes only for a status 200–299 and 1 to imageByteLimit bytes.
    static void fetchImage(const QUrl& url, std::function<void(std::optional<QByteArray>)> completion);

    // Total: every field may be none.
    static Result parse(const QString& html, const QUrl& baseURL);
    static std::optional<QString> metaContent(const QString& html, const QString& attribute, const QString& value);
    static std::optional<QString> linkHref(const QString& html, const QStringList& relMatching);
    // HTML entities replaced, ends trimmed.
    static QString decodeEntities(const QString& text);
    // The page text of a fetched body: its declared character set when it declares one this system
    // knows, else UTF-8, else Latin-1. `cut` says the body stopped at the cap, perhaps inside a character.
    static QString decodePage(QByteArray body, const QByteArray& contentType, bool cut);

    // The shared client, created on first use from the environment's fetch policy.
    static std::shared_ptr<HttpClient> session();
    // Replaces the shared client (tests, diagnostics). Requests running on the old client are abandoned
    // once nothing else holds it.
    static void setSession(std::shared_ptr<HttpClient> client);
    // Whether the caller runs on the shared client's delivery queue.
    static bool isOnDeliveryQueue();
};
