/*
 * Converts shortcuts to and from their D-Bus form; the types have to be registered before a list
 * is sent as a call's argument.
 */
#include "Platform/Portal/PortalShortcut.h"

#include <QDBusMetaType>

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void registerPortalShortcutTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    (void)registered;
}

// A value fresh off the bus is still a raw QDBusArgument and is unpacked here; a list already
// typed is taken as it is, and anything else gives an empty list.
PortalShortcutList portalShortcuts(const QVariant& value)
{
    PortalShortcutList list;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> list;
    else if (value.canConvert<PortalShortcutList>())
        list = value.value<PortalShortcutList>();
    return list;
}
