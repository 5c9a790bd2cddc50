/*
 * Answers whether animations should stay off from two sources: KDE's settings file, read afresh on
 * each question, and GNOME's setting, kept in a file-wide variable. `askDesktop` fills that
 * variable from a D-Bus reply, so until a usable reply has come only KDE's file can turn motion
 * off.
 */
#include "Platform/MotionPreference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QCoreApplication>
#include <QDBusVariant>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

// GNOME's "enable-animations" as the portal answered it; none until it has (or where it never does).
std::optional<bool> gnomeAnimations;

// None means KDE has no say (no file, or no such key), which lets GNOME's answer count; false
// means KDE is set to animate, which settles the question.
std::optional<bool> kdeAnimationsInstant()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kdeglobals";
    if (!QFile::exists(path))
        return std::nullopt;
    QSettings kde(path, QSettings::IniFormat);
    const QVariant factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor"));
    if (!factor.isValid())
        return std::nullopt;
    bool ok = false;
    const double value = factor.toString().toDouble(&ok);
    // "0" gives true and "0.5" gives false. A value that is no number also gives false, not none,
    // so GNOME's setting is not consulted then.
    return ok && value == 0.0;
}

} // namespace

bool MotionPreference::desktopReducesMotion()
{
    if (const auto instant = kdeAnimationsInstant())
        return *instant;
    return gnomeAnimations && !*gnomeAnimations;
}

void MotionPreference::askDesktop(QDBusConnection bus, std::function<void()> answered)
{
    // The watcher below needs the application object as its parent, so nothing is asked before
    // that exists.
    if (!bus.isConnected() || !qApp)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Without a running portal the call ends in an error reply, and does not make the bus start
    // one.
    call.setAutoStartService(false);
    // A portal slow to answer (a desktop still starting) must hold up neither the launch nor a paint.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, answered = std::move(answered)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        QVariant value = reply.arguments().constFirst();
        // Read wraps the value in one or two variants.
        while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // An empty optional equals neither true nor false, so the first boolean reply always
        // passes and is stored; a reply that repeats the stored value ends here without calling
        // `answered`.
        if (value.typeId() != QMetaType::Bool || gnomeAnimations == value.toBool())
            return;
        gnomeAnimations = value.toBool();
        if (answered)
            answered();
    });
}
