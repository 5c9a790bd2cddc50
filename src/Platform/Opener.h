#pragma once

#include "Platform/DesktopApp.h"

#include <QUrl>
#include <optional>
#include <vector>

// Opening addresses and files with the desktop's applications, the freedesktop MIME associations and the
// file manager. Every call returns at once; what the launched program does afterwards is not seen.
class Opener {
public:
    virtual ~Opener() = default;

    // The application that opens the address (by its scheme, or for a local file by its type).
    virtual std::optional<DesktopApp> defaultForUrl(const QUrl& url) = 0;
    // The application that opens documents of that MIME type.
    virtual std::optional<DesktopApp> defaultForType(const QString& mimeType) = 0;
    // Every application able to open the address / the type, in the associations' order.
    virtual std::vector<DesktopApp> allForUrl(const QUrl& url) = 0;
    virtual std::vector<DesktopApp> allForType(const QString& mimeType) = 0;
    // The application whose desktop entry is this file, only when it is installed in one of the XDG
    // application folders (found there by its desktop-file id); any other file is no application.
    virtual std::optional<DesktopApp> installedApp(const QString& desktopFilePath) = 0;

    // Hand-offs: true when the request was handed to the desktop.
    virtual bool open(const QUrl& url) = 0;
    virtual bool openWith(const QUrl& url, const DesktopApp& app) = 0;
    virtual bool launch(const DesktopApp& app) = 0;
    // Shows the file selected in a file manager window, else opens its folder.
    virtual void reveal(const QUrl& file) = 0;
};
