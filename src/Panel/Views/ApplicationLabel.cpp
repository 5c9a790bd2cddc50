/*
 * Builds an application's label from its desktop entry and keeps it in a process-wide map keyed by
 * local path, so later changes to the entry do not show.
 */
#include "Panel/Views/ApplicationLabel.h"

#include <QFileInfo>
#include <unordered_map>

#include "Panel/AppIconCache.h"
#include "Platform/DesktopEntryIndex.h"

const ApplicationLabel& ApplicationLabel::of(const QUrl& application)
{
    static std::unordered_map<QString, ApplicationLabel> labels;
    const QString path = application.toLocalFile();
    auto it = labels.find(path);
    if (it != labels.end())
        return it->second;

    // The desktop-file id without ".desktop" is the application's identity.
    const QString identity = QFileInfo(path).completeBaseName();
    ApplicationLabel label;
    if (const auto entry = DesktopEntryIndex::parse(path, identity))
        label.name = entry->name;
    if (label.name.isEmpty())
        label.name = identity;
    if (auto icon = AppIconCache::shared().icon(identity))
        label.icon = *icon;
    // The returned reference stays valid as the map grows, because unordered_map does not move its
    // elements.
    return labels.emplace(path, std::move(label)).first->second;
}
