#include "Support/FakeShortcutsPortal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

} // namespace

FakeShortcutsPortal::FakeShortcutsPortal(QDBusConnection connection) : connection_(std::move(connection))
{
    registerPortalShortcutTypes();
    registered_ = connection_.registerVirtualObject(desktopPath, this, QDBusConnection::SubPath)
        && connection_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakeShortcutsPortal::~FakeShortcutsPortal()
{
    connection_.unregisterObject(desktopPath, QDBusConnection::UnregisterTree);
    connection_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QString FakeShortcutsPortal::introspect(const QString&) const
{
    return {};
}

void FakeShortcutsPortal::answer(const QDBusMessage& message, const QVariantMap& options, uint code,
    const QVariantMap& results)
{
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request =
        QStringLiteral("%1/request/%2/%3").arg(desktopPath, sender, options.value("handle_token").toString());
    connection_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response =
        QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    connection_.send(response);
}

bool FakeShortcutsPortal::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session") && message.member() == "Close") {
        closedSessions << message.path();
        connection_.send(message.createReply());
        return true;
    }
    if (message.interface() != shortcutsInterface || message.path() != desktopPath)
        return false;
    if (!offersShortcuts) {
        connection_.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
        return true;
    }
    const QVariantList args = message.arguments();
    if (message.member() == QLatin1String("CreateSession") && args.size() == 1) {
        const QVariantMap options = qdbus_cast<QVariantMap>(args[0]);
        const QString session =
            QStringLiteral("%1/session/%2").arg(desktopPath, options.value("session_handle_token").toString());
        sessions << session;
        answer(message, options, 0, {{QStringLiteral("session_handle"), session}});
        return true;
    }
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
