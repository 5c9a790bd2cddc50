#pragma once

#include "Platform/Opener.h"

// Opener over GIO's application database (desktop entries and mimeapps.list) and, for revealing,
// the file manager's org.freedesktop.FileManager1 D-Bus interface.
class GioOpener final : public Opener {
public:
    std::optional<DesktopApp> defaultForUrl(const QUrl& url) override;
    std::optional<DesktopApp> defaultForType(const QString& mimeType) override;
    std::vector<DesktopApp> allForUrl(const QUrl& url) override;
    std::vector<DesktopApp> allForType(const QString& mimeType) override;
    std::optional<DesktopApp> installedApp(const QString& desktopFilePath) override;

    bool open(const QUrl& url) override;
    bool openWith(const QUrl& url, const DesktopApp& app) override;
    bool launch(const DesktopApp& app) override;
    void reveal(const QUrl& file) override;

    // The content type GIO keys its associations by: the MIME type of a local file, else the scheme's
    // handler type "x-scheme-handler/<scheme>".
    static QString contentTypeFor(const QUrl& url);
};
