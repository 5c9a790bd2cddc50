/*
 * Both lookups derive from one constant table, built on first use, so an application added there
 * reaches the flat id list and the search by id together.
 */
#include "Store/DefaultExclusions.h"

namespace DefaultExclusions {

const std::vector<Application>& applications()
{
    static const std::vector<Application> table = {
        {QStringLiteral("KeePassXC"), {QStringLiteral("org.keepassxc.KeePassXC")}},
        {QStringLiteral("Passwords and Keys"), {QStringLiteral("org.gnome.seahorse.Application")}},
        {QStringLiteral("KWalletManager"), {QStringLiteral("org.kde.kwalletmanager5")}},
        {QStringLiteral("1Password"), {QStringLiteral("1password")}},
        // The Flatpak and Snap builds carry the reverse-domain identity, the others the plain one.
        {QStringLiteral("Bitwarden"), {QStringLiteral("bitwarden"), QStringLiteral("com.bitwarden.desktop")}},
    };
    return table;
}

const QStringList& ids()
{
    // Flattened once, in table order: the five entries give six ids, as the last has two.
    static const QStringList all = [] {
        QStringList out;
        for (const Application& app : applications())
            out << app.ids;
        return out;
    }();
    return all;
}

const Application* application(const QString& id)
{
    // Ids match whole and case-sensitively; the pointer answered leads into the static table, so
    // the caller must not free it.
    for (const Application& app : applications())
        if (app.ids.contains(id))
            return &app;
    return nullptr;
}

} // namespace DefaultExclusions
