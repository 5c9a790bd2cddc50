/*
 * Sends key events through a mutter remote desktop session. The constructor creates the session,
 * starts it and taps one key; press and tap then address it by the object path kept in session_,
 * and the destructor stops it.
 */
#include "Support/MutterKeyboard.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {

const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

} // namespace

MutterKeyboard::MutterKeyboard() : bus_(QDBusConnection::sessionBus())
{
    const QDBusMessage created = bus_.call(QDBusMessage::createMethodCall(service,
        QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service, QStringLiteral("CreateSession")));
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty())
        return;
    // The reply carries the object path of the new session; Start, Stop and the key calls go to
    // that path, not to the service's root object.
    const QString session = created.arguments().front().value<QDBusObjectPath>().path();
    const QDBusMessage started = bus_.call(QDBusMessage::createMethodCall(service, session, sessionInterface, QStringLiteral("Start")));
    if (started.type() != QDBusMessage::ReplyMessage)
        return;
    // Stored only once Start was answered, so isValid() stands for a started session. It must be
    // set before the tap, because press() sends to this path.
    session_ = session;
    tap(42); // the virtual keyboard is made with its first key
}

MutterKeyboard::~MutterKeyboard()
{
    if (!session_.isEmpty())
        bus_.call(QDBusMessage::createMethodCall(service, session_, sessionInterface, QStringLiteral("Stop")));
}

bool MutterKeyboard::press(unsigned code, bool down)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, session_, sessionInterface, QStringLiteral("NotifyKeyboardKeycode"));
    // D-Bus matches argument types strictly: the code goes out as an unsigned 32-bit integer and
    // the state as a boolean.
    call << code << down;
    return bus_.call(call).type() == QDBusMessage::ReplyMessage;
}

bool MutterKeyboard::tap(unsigned code)
{
    return press(code, true) && press(code, false);
}
