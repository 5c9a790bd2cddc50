/*
 * Serves the desktop portal's path and bus name on the given connection and plays its way of
 * answering: a method returns a Request path, and the result follows as a Response signal.
 * handleMessage deals with a session's Close itself and passes other messages to the derived
 * class, which replies through createSession, answer and refuseUnknown.
 */
#include "Support/FakePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

const QString FakePortal::desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

FakePortal::FakePortal(QDBusConnection connection) : connection_(std::move(connection))
{
    // The object comes before the name, so a client that sees the name appear finds the object
    // there. SubPath also brings in calls on the session paths below desktopPath.
    registered_ = connection_.registerVirtualObject(desktopPath, this, QDBusConnection::SubPath)
        && connection_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakePortal::~FakePortal()
{
    connection_.unregisterObject(desktopPath, QDBusConnection::UnregisterTree);
    connection_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QString FakePortal::introspect(const QString&) const
{
    return {};
}

void FakePortal::answer(const QDBusMessage& message, const QVariantMap& options, uint code, const QVariantMap& results)
{
    // The unique name ":1.42" becomes "1_42", so with the token "t1" the expected path ends in
    // /request/1_42/t1.
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected =
        QStringLiteral("%1/request/%2/%3").arg(desktopPath, sender, options.value("handle_token").toString());
    const QString request =
        ownRequestPaths ? QStringLiteral("%1/request/%2/own%3").arg(desktopPath, sender).arg(++ownPaths_) : expected;
    connection_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    const auto respond = [this](const QString& path, uint code, const QVariantMap& results) {
        QDBusMessage response =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        connection_.send(response);
    };
    // The Response follows the reply at once, so the client has to be listening on the expected
    // path before it calls.
    if (!ownRequestPaths) {
        respond(request, code, results);
        return;
    }
    // Later, so that the caller has the returned path by then.
    QTimer::singleShot(100, this, [respond, expected] { respond(expected, 2, {}); });
    // Having `this` as context drops both timers if the portal is destroyed before they fire.
    QTimer::singleShot(200, this, [respond, request, code, results] { respond(request, code, results); });
}

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session") && message.member() == "Close") {
        closedSessions << message.path();
        connection_.send(message.createReply());
        return true;
    }
    return handlePortalMessage(message);
}

bool FakePortal::createSession(const QDBusMessage& message)
{
    if (message.member() != QLatin1String("CreateSession") || message.arguments().size() != 1)
        return false;
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constFirst());
    // The token "s1" gives a path ending in /session/s1. It is stored before returning, so a
    // derived class finds the new session at sessions.back().
    const QString session = QStringLiteral("%1/session/%2").arg(desktopPath, options.value("session_handle_token").toString());
    sessions << session;
    answer(message, options, 0, {{QStringLiteral("session_handle"), session}});
    return true;
}

bool FakePortal::refuseUnknown(const QDBusMessage& message)
{
    connection_.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
    return true;
}
