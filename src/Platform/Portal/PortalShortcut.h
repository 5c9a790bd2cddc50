#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// One shortcut as the desktop portal's GlobalShortcuts interface passes it: an id of the application's
// own and its properties ("description", "preferred_trigger"; "trigger_description" in answers). On
// the bus it is a (sa{sv}) structure, and a list of them a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;
Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcutList)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// Registers both types with the bus once (any thread).
void registerPortalShortcutTypes();
// The shortcuts in a portal answer's "shortcuts" entry, however the bus delivered it.
PortalShortcutList portalShortcuts(const QVariant& value);
