#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "Model/ItemKind.h"

// Decides what a new clipping is and derives the facts stored with it. Stateless; safe on any thread.
class ContentClassifier {
public:
    // text, code, link or color.
    static ItemKind classify(const QString& text, const std::optional<QString>& sourceBundleID);
    // image, screenshot, app or file. Reads at most `sniffedBytes` of a regular file, nothing of any other.
    static constexpr qint64 sniffedBytes = 64 * 1024;
    static ItemKind classify(const QUrl& fileURL);
    // The same from what was read of it elsewhere: whether it is a regular file, and its first bytes.
    static ItemKind classify(const QUrl& fileURL, bool regularFile, const QByteArray& head);
    // The http, https or ftp address that the whole (trimmed) text is, when it is one.
    static std::optional<QUrl> url(const QString& from);
    static bool looksLikeCode(const QString& text, const std::optional<QString>& sourceBundleID);
    // The stored form of a colour: "#RRGGBB" / "#RRGGBBAA" in upper case, or a functional colour in lower case.
    static std::optional<QString> normalizedColor(const QString& text);
    static std::optional<QString> inferLanguage(const QString& text);
    // A readable title made from a link's address before its page is fetched; never empty of meaning.
    static QString provisionalTitle(const QUrl& url);
    static bool isScreenshotFile(const QUrl& fileURL);
    // The lower-case host without a leading "www." label.
    static QString domainOf(const QUrl& url);

    // Identities of code editors and terminals whose longer clippings always count as code.
    static bool isCodeEditor(const QString& bundleID);

private:
    static bool isHexColor(const QString& trimmedText);
    static bool isFunctionalColor(const QString& trimmedText);
};
