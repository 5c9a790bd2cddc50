/*
 * Answers lookups from the test's tables and logs hand-offs as text, without starting a program.
 * URL lookups go through key(), while MIME type and desktop path lookups use the argument as it
 * stands. A lookup that finds nothing gives nullopt or an empty list, and lookups leave `calls`
 * untouched.
 */
#include "Support/FakeOpener.h"

#include <QFileInfo>

QString FakeOpener::key(const QUrl& url)
{
    // The suffix is what follows the last dot, so /tmp/a.tar.gz gives "file:gz"; a file without a
    // dot gives "file:".
    if (url.isLocalFile())
        return QStringLiteral("file:") + QFileInfo(url.toLocalFile()).suffix();
    return url.scheme();
}

std::optional<DesktopApp> FakeOpener::defaultForUrl(const QUrl& url)
{
    auto it = defaults.find(key(url));
    return it == defaults.end() ? std::nullopt : std::optional(it->second);
}

std::optional<DesktopApp> FakeOpener::defaultForType(const QString& mimeType)
{
    auto it = defaults.find(mimeType);
    return it == defaults.end() ? std::nullopt : std::optional(it->second);
}

std::vector<DesktopApp> FakeOpener::allForUrl(const QUrl& url)
{
    auto it = handlers.find(key(url));
    return it == handlers.end() ? std::vector<DesktopApp>{} : it->second;
}

std::vector<DesktopApp> FakeOpener::allForType(const QString& mimeType)
{
    auto it = handlers.find(mimeType);
    return it == handlers.end() ? std::vector<DesktopApp>{} : it->second;
}

std::optional<DesktopApp> FakeOpener::installedApp(const QString& desktopFilePath)
{
    auto it = installed.find(desktopFilePath);
    return it == installed.end() ? std::nullopt : std::optional(it->second);
}

bool FakeOpener::open(const QUrl& url)
{
    // Logged before the answer is given, so a hand-off set to fail is still recorded.
    calls << QStringLiteral("open ") + url.toString();
    return handOffSucceeds;
}

bool FakeOpener::openWith(const QUrl& url, const DesktopApp& app)
{
    calls << QStringLiteral("openWith ") + url.toString() + QLatin1Char(' ') + app.id;
    return handOffSucceeds;
}

bool FakeOpener::launch(const DesktopApp& app)
{
    calls << QStringLiteral("launch ") + app.id;
    return handOffSucceeds;
}

void FakeOpener::reveal(const QUrl& file)
{
    calls << QStringLiteral("reveal ") + file.toString();
}
