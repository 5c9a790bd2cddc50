#include "Support/FakeShortcutsPortal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

} // namespace

FakeShortcutsPortal::FakeShortcutsPortal(QDBusConnection connection) : FakePortal(std::move(connection))
{
    registerPortalShortcutTypes();
}

bool FakeShortcutsPortal::handlePortalMessage(const QDBusMessage& message)
{
    if (message.interface() != shortcutsInterface || message.path() != desktopPath)
        return false;
    if (!offersShortcuts)
        return refuseUnknown(message);
    if (createSession(message))
        return true;
    const QVariantList args = message.arguments();
    if (message.member() == QLatin1String("BindShortcuts") && args.size() == 4) {
        boundSession = qdbus_cast<QDBusObjectPath>(args[0]).path();
        bound = portalShortcuts(args[1]);
        PortalShortcutList answered;
        for (const PortalShortcut& s : bound)
            answered.push_back({s.id, {{QStringLiteral("description"), s.properties.value("description")},
                                          {QStringLiteral("trigger_description"), triggerDescription}}});
        QVariantMap results;
        if (bindAnswer == 0)
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(answered));
        answer(message, qdbus_cast<QVariantMap>(args[3]), bindAnswer, results);
        return true;
    }
    return false;
}

void FakeShortcutsPortal::activate(const QString& session, const QString& id)
{
    QDBusMessage signal = QDBusMessage::createSignal(desktopPath, shortcutsInterface, QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1234) << QVariantMap();
    connection_.send(signal);
}
