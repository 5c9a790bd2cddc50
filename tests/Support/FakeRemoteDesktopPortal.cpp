/*
 * Answers the RemoteDesktop interface and its properties, and keeps what the client asked in
 * public fields. Property reads and key events get a direct reply, while CreateSession,
 * SelectDevices and Start are answered through a Request. Start is decided by the options of the
 * last SelectDevices, whichever session they were for, so the order of those calls matters.
 */
#include "Support/FakeRemoteDesktopPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

} // namespace

bool FakeRemoteDesktopPortal::handlePortalMessage(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && message.path() == desktopPath) {
        // The first argument names the interface asked about; a missing one reads as an empty
        // string and gets the same error.
        if (!offersRemoteDesktop || args.value(0).toString() != remoteDesktopInterface) {
            connection_.send(message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No such interface")));
            return true;
        }
        const QVariantMap properties{{QStringLiteral("version"), version},
            {QStringLiteral("AvailableDeviceTypes"), availableDeviceTypes}};
        if (message.member() == QLatin1String("GetAll"))
            connection_.send(message.createReply(QVariant::fromValue(properties)));
        else
            connection_.send(message.createReply(
                QVariant::fromValue(QDBusVariant(properties.value(args.value(1).toString())))));
        return true;
    }
    if (message.interface() != remoteDesktopInterface || message.path() != desktopPath)
        return false;
    if (!offersRemoteDesktop)
        return refuseUnknown(message);
    // createSession is false for other members and has then sent nothing, so the checks below can
    // still answer.
    if (createSession(message))
        return true;
    if (message.member() == QLatin1String("SelectDevices") && args.size() == 2) {
        const QVariantMap options = qdbus_cast<QVariantMap>(args[1]);
        selected.push_back(options);
        answer(message, options, 0, {});
        return true;
    }
    if (message.member() == QLatin1String("Start") && args.size() == 3) {
        // The conditional yields a temporary copy, which the reference keeps alive; without a
        // SelectDevices it is an empty map.
        const QVariantMap& lastSelected = selected.empty() ? QVariantMap() : selected.back();
        // A valid restore token lets the session start without the dialog.
        const bool restored = lastSelected.value("restore_token").toString() == restoreToken;
        if (!restored)
            ++dialogs;
        // A matching token overrides startAnswer: with startAnswer 1 it still gives 0 and no
        // dialog is counted. Without one the dialog counts even if the answer is a cancel.
        const uint code = restored ? 0 : startAnswer;
        QVariantMap results;
        if (code == 0) {
            results.insert(QStringLiteral("devices"), lastSelected.value("types").toUInt());
            // With version 1, or with persist_mode 0 or missing, Start still succeeds but gives no
            // token back.
            if (version >= 2 && lastSelected.value("persist_mode").toUInt() != 0)
                results.insert(QStringLiteral("restore_token"), restoreToken);
        }
        answer(message, qdbus_cast<QVariantMap>(args[2]), code, results);
        return true;
    }
    if (message.member() == QLatin1String("NotifyKeyboardKeysym") && args.size() == 4) {
        keySessions << qdbus_cast<QDBusObjectPath>(args[0]).path();
        // args[1], the options, is ignored; the same index in keySessions and keysyms belongs to
        // the same key event.
        keysyms.emplace_back(args[2].toInt(), args[3].toUInt());
        connection_.send(message.createReply());
        return true;
    }
    return false;
}

void FakeRemoteDesktopPortal::closeSession(const QString& session)
{
    // Only sends the signal: closedSessions stays as it is, since it lists what the client closed.
    QDBusMessage closed = QDBusMessage::createSignal(session, sessionInterface, QStringLiteral("Closed"));
    closed << QVariantMap();
    connection_.send(closed);
}
