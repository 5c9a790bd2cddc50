#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Model/ItemKind.h"

// What a copied file is, as far as capture needs to know: its kind, size, content type, the name people
// see and, for an image small enough to keep, its bytes. Looking means touching the file system, which
// blocks for as long as the file's mount does not answer (a network share whose server went away): it
// is done by a child process, which only that mount can hold.
struct CopiedFile {
    ItemKind kind = ItemKind::file;
    // All absent when the file cannot be read.
    std::optional<qint64> size;
    std::optional<QString> contentType;
    std::optional<QString> localisedName;
    // The whole image, for an image file of at most `maximumImageBytes` that could be read.
    std::optional<QByteArray> imageBytes;

    // At most this many looks run at once.
    static constexpr int kLookingThreads = 4;
    // How long a look waits for its child process (FileReadProcess) before it gives up on the file.
    static constexpr double kReadSeconds = 5;

    using Inspector = std::function<CopiedFile(const QUrl& fileURL, std::optional<ItemKind> kind, qint64 maximumImageBytes)>;

    // Looks at the file, waiting at most `kReadSeconds`; `kind`, when given, is taken instead of the
    // classifier's. Nothing is known of a file that did not answer by then.
    static CopiedFile inspect(const QUrl& fileURL, std::optional<ItemKind> kind, qint64 maximumImageBytes);

    // Runs `inspector` on one of a few threads kept for it and waits at most `seconds` for it; none when
    // it did not answer in time, or when every thread is still held by an earlier call. A call that
    // hangs is left to its thread, which is free again whenever the call returns.
    static std::optional<CopiedFile> inspectWithin(double seconds, const Inspector& inspector, const QUrl& fileURL,
        std::optional<ItemKind> kind, qint64 maximumImageBytes);
};
