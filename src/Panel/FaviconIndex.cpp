/*
 * Answers which icon file belongs to a site's host from one static table that the two fillers and
 * the lookup share without a lock. For a host the store has a record for, loading and learning can
 * come in either order: the record overwrites, and items only fill gaps.
 */
#include "Panel/FaviconIndex.h"

#include "Model/MetadataKeys.h"
#include "Store/ClipStore.h"

namespace FaviconIndex {

std::map<QString, QString>& pathsByHost()
{
    static std::map<QString, QString> paths;
    return paths;
}

void load(ClipStore& store)
{
    merge(store.favicons());
}

void merge(const std::map<QString, QString>& records)
{
    for (const auto& [host, path] : records)
        pathsByHost()[host] = path;
}

void learn(const std::vector<ClipItem>& items)
{
    auto& paths = pathsByHost();
    for (const ClipItem& item : items) {
        const auto& host = item.source.domain;
        if (!host || host->isEmpty() || paths.count(*host))
            continue;
        const auto it = item.metadata.find(MetadataKeys::faviconPath);
        // An empty path is not taken, so a later item from the same host can still supply one.
        if (it == item.metadata.end() || it->second.isEmpty())
            continue;
        paths.emplace(*host, it->second);
    }
}

std::optional<QString> path(const ClipItem& item)
{
    const auto& host = item.source.domain;
    if (!host || host->isEmpty())
        return std::nullopt;
    const auto it = pathsByHost().find(*host);
    if (it == pathsByHost().end())
        return std::nullopt;
    return it->second;
}

} // namespace FaviconIndex
