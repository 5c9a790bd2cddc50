/*
 * Finds application icons by identity and remembers the answers. A request goes to the table first
 * and to the lookup function only on a first sight. The default lookup asks for the application's
 * icon name, then tries it as a file, in Qt's theme and in IconTheme, in that order.
 */
#include "Panel/AppIconCache.h"

#include <QFileInfo>

#include "Enrichment/IconTheme.h"
#include "Platform/Workspace.h"
#include "Util/MainQueue.h"

namespace {

constexpr int themeLookupPixels = 64;

} // namespace

AppIconCache& AppIconCache::shared()
{
    static AppIconCache cache;
    return cache;
}

AppIconCache::AppIconCache(Lookup lookup) : lookup_(std::move(lookup)) {}

std::optional<QIcon> AppIconCache::icon(const std::optional<QString>& bundleID)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (!bundleID || bundleID->isEmpty())
        return std::nullopt;
    if (auto it = icons_.find(*bundleID); it != icons_.end())
        return it->second;
    std::optional<QIcon> found = lookup_ ? lookup_(*bundleID) : std::nullopt;
    // A null icon counts as a miss, so callers never receive one.
    if (found && found->isNull())
        found.reset();
    icons_.emplace(*bundleID, found);
    return found;
}

std::optional<QIcon> AppIconCache::systemIcon(const QString& identity)
{
    const std::optional<QString> name = Workspace::shared().applicationIconName(identity);
    if (!name || name->isEmpty())
        return std::nullopt;
    // An absolute path is used as a file or not at all; it never falls through to the theme
    // lookups.
    if (QFileInfo(*name).isAbsolute())
        return QFileInfo(*name).isFile() ? std::optional<QIcon>(QIcon(*name)) : std::nullopt;
    QIcon themed = QIcon::fromTheme(*name);
    if (!themed.isNull())
        return themed;
    const QString file = IconTheme::findIcon(*name, themeLookupPixels);
    if (file.isEmpty())
        return std::nullopt;
    return QIcon(file);
}
