#include "Platform/Workspace.h"

#include <QRegularExpression>
#include <atomic>

#include "Platform/DesktopEntryIndex.h"

namespace {

std::atomic<Workspace*> installed{nullptr};
std::function<Workspace*()> systemFactory;

} // namespace

Workspace& Workspace::shared()
{
    if (Workspace* w = installed.load())
        return *w;
    static Workspace* system = [] {
        if (!systemFactory)
            qFatal("The system workspace is used before the application installed it");
        return systemFactory();
    }();
    return *system;
}

void Workspace::setSystemFactory(std::function<Workspace*()> make)
{
    systemFactory = std::move(make);
}

void Workspace::setShared(Workspace* workspace)
{
    installed = workspace;
}

std::optional<QString> Workspace::applicationIconName(const QString& identity) const
{
    static const QRegularExpression plainIdentity(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!plainIdentity.match(identity).hasMatch())
        return std::nullopt;
    const DesktopEntryIndex::Entry* entry = DesktopEntryIndex::shared().entry(identity);
    if (!entry || entry->icon.isEmpty())
        return std::nullopt;
    return entry->icon;
}
