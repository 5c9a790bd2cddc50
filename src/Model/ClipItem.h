#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <map>
#include <optional>

#include "Model/EnrichmentState.h"
#include "Model/ItemKind.h"
#include "Model/SourceContext.h"

// One clipping. Created memberwise; equal when every field is equal.
struct ClipItem {
    QString id; // upper-case UUID, 36 characters
    ItemKind kind = ItemKind::text;
    double createdAt = 0;
    double updatedAt = 0;
    std::optional<double> lastAccessedAt;
    std::optional<QString> title;
    std::optional<QString> text;
    std::optional<QString> ocrText;
    SourceContext source;
    std::optional<QString> blobPath;      // relative to the library root
    std::optional<QString> thumbnailPath; // relative to the library root
    std::optional<QString> fileName;
    std::optional<QString> uti;
    std::optional<int64_t> byteSize;
    bool isSaved = false;
    std::optional<QString> contentHash;
    EnrichmentState enrichment;
    std::map<QString, QString> metadata;

    bool operator==(const ClipItem&) const = default;

    // The one title shown for the item wherever a single title is shown.
    QString displayTitle() const;
    // The address the item stands for. For a link, its own text when that is a URL with a scheme, else the
    // page it was copied from; for other kinds, the page it was copied from.
    std::optional<QUrl> sourceURL() const;

    // A new identity in the standard upper-case UUID form.
    static QString makeID();
};

// The first non-blank line of `text`, trimmed, cut to `limit` user-perceived characters plus "…" when longer.
QString firstLine(const QString& text, int limit);

// `text` without white space and line breaks at either end.
QString trimmed(const QString& text);

// The trimmed value, or none when it is missing or blank.
std::optional<QString> trimmedIfPresent(const std::optional<QString>& value);
