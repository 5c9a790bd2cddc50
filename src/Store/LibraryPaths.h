#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class LaunchOptions;

// The library folder: the database file and the folders of content-addressed files.
struct LibraryPaths {
    QString root;

    QString databaseFile() const { return root + QStringLiteral("/fenwix.sqlite"); }
    QString blobsDir() const { return root + QStringLiteral("/Blobs"); }
    QString thumbnailsDir() const { return root + QStringLiteral("/Thumbnails"); }

    // The folder the launch's "--library" names, else "Tavrix" in the user's data folder, moving a
    // "Fenwix" folder there once. Never fails.
    static LibraryPaths defaultPaths(const LaunchOptions& options);
    // Creates root, Blobs and Thumbnails in that order; throws std::filesystem::filesystem_error for the
    // first one that cannot be made.
    void createDirectories() const;
    // The file that a stored relative path names, when it is a content-file path inside this library;
    // anything else (absolute paths, "..", other folders) gives nothing and counts as a missing file.
    std::optional<QString> resolve(const QString& relativePath) const;
    // The bytes of the content file a stored relative path names; none for no path, a path that does not
    // resolve, or a file that cannot be read.
    std::optional<QByteArray> contents(const std::optional<QString>& relativePath) const;
    using Resolver = std::function<std::optional<QString>(const QString&)>;
    static std::optional<QByteArray> contents(const std::optional<QString>& relativePath, const Resolver& resolve);

    bool operator==(const LibraryPaths&) const = default;

private:
    static void migrateLegacyLibrary(const QString& from, const QString& to);
};
