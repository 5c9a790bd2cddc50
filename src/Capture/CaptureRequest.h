#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <map>
#include <optional>

#include "Model/ItemKind.h"
#include "Model/SourceContext.h"

// One clipping waiting to be stored; built memberwise by whoever read it.
struct CaptureRequest {
    std::optional<ItemKind> kind;     // absent: the classifier decides
    std::optional<QString> text;      // as read, not trimmed
    std::optional<QByteArray> data;   // image bytes
    std::optional<QUrl> fileURL;      // a copied file or application
    std::optional<QString> fileName;  // for image bytes
    std::optional<QString> uti;       // type of the bytes ("public.png", or a MIME name)
    std::optional<QString> title;     // a title the creator already knows
    SourceContext source;
    double createdAt = 0;
    // Bypasses the capture gate, is stored pinned, and pins a recent unpinned duplicate instead of being dropped.
    bool isExplicit = false;
    std::map<QString, QString> metadata;
};
