#pragma once

#include "Platform/Opener.h"

#include <QStringList>
#include <map>

// An Opener that records what it was asked to do and answers lookups from tables set by the test.
class FakeOpener final : public Opener {
public:
    std::map<QString, DesktopApp> defaults;             // by content key (see key())
    std::map<QString, std::vector<DesktopApp>> handlers; // by content key
    std::map<QString, DesktopApp> installed;            // by desktop file path
    bool handOffSucceeds = true;

    QStringList calls; // "open <url>", "openWith <url> <app id>", "launch <app id>", "reveal <url>"

    // A location's key is its scheme, or "file:<suffix>" for a local file; a document's is its MIME type.
    static QString key(const QUrl& url);

    std::optional<DesktopApp> defaultForUrl(const QUrl& url) override;
    std::optional<DesktopApp> defaultForType(const QString& mimeType) override;
    std::vector<DesktopApp> allForUrl(const QUrl& url) override;
    std::vector<DesktopApp> allForType(const QString& mimeType) override;
    std::optional<DesktopApp> installedApp(const QString& desktopFilePath) override;
    bool open(const QUrl& url) override;
    bool openWith(const QUrl& url, const DesktopApp& app) override;
    bool launch(const DesktopApp& app) override;
    void reveal(const QUrl& file) override;
};
