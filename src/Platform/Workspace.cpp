/*
 * Holds the process-wide workspace slot and the answers a session's implementation inherits unless
 * it overrides them. Names come from the desktop entry index: nameByAppId turns an app id into the
 * identity that applicationIconName can later look up for the icon.
 */
#include "Platform/Workspace.h"

#include <QRegularExpression>

#include "Platform/Accessibility.h"
#include "Platform/DesktopEntryIndex.h"

// Never destroyed, so it outlasts whatever uses it at exit.
ServiceSlot<Workspace>& Workspace::slot()
{
    static auto* slot = new ServiceSlot<Workspace>("workspace");
    return *slot;
}

std::optional<QString> Workspace::applicationIconName(const QString& identity) const
{
    // At least one character and no slash or space, so an empty identity or a path is turned away
    // before the index is asked.
    static const QRegularExpression plainIdentity(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!plainIdentity.match(identity).hasMatch())
        return std::nullopt;
    const DesktopEntryIndex::Entry* entry = DesktopEntryIndex::shared().entry(identity);
    if (!entry || entry->icon.isEmpty())
        return std::nullopt;
    return entry->icon;
}

void Workspace::nameByAppId(FrontmostApplication& app, const QString& appId, const DesktopEntryIndex* index)
{
    const DesktopEntryIndex& entries = index ? *index : DesktopEntryIndex::shared();
    // An id the index cannot map serves as its own identity.
    const QString identity = entries.identityForAppId(appId).value_or(appId);
    app.identity = identity;
    const DesktopEntryIndex::Entry* entry = entries.entry(identity);
    app.name = entry && !entry->name.isEmpty() ? entry->name : appId;
}

std::optional<FrontmostApplication> Workspace::copyingApplication(const FrontmostApplication&) const
{
    return std::nullopt;
}

bool Workspace::seesEveryApplication() const
{
    return !Accessibility::isWaylandSession();
}
