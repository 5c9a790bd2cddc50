#include "Platform/PortalGlobalShortcuts.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "Platform/KeyCodes.h"
#include "Platform/PortalShortcut.h"
#include "Platform/SummonHelp.h"
#include "Util/Log.h"

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// A session handle arrives as an object path from some portals and as a string from others.
QString pathText(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus))
{
    registerPortalShortcutTypes();
    // The signals' arguments are read from the message: a portal may send more than this version knows.
    if (!bus_.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
            SLOT(activated(QDBusMessage)))
        || !bus_.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
            SLOT(shortcutsChanged(QDBusMessage))))
        Log::warning(Log::ui(), "cannot follow the desktop portal's shortcut presses");
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    closeSession();
}

QString PortalGlobalShortcuts::preferredTrigger(std::uint16_t keyCode, ModifierKeys modifiers)
{
    const char* key = KeyCodes::keysymName(keyCode);
    if (!key)
        return {};
    QStringList parts = SummonHelp::modifierWords(modifiers, {{ModifierKey::Super, "LOGO"}, {ModifierKey::Ctrl, "CTRL"},
        {ModifierKey::Alt, "ALT"}, {ModifierKey::Shift, "SHIFT"}});
    parts << QString::fromLatin1(key);
    return parts.join(QLatin1Char('+'));
}

bool PortalGlobalShortcuts::grab(HotKeyID id, std::uint16_t keyCode, ModifierKeys modifiers, int* status)
{
    const QString trigger = preferredTrigger(keyCode, modifiers);
    if (binding_.route == HotKeyBinding::Route::none || trigger.isEmpty()) {
        if (status)
            *status = -1;
        return false;
    }
    if (status)
        *status = 0;
    grabbed_ = id;
    trigger_ = trigger;
    // A session binds its shortcuts once: a new combination gets a new session.
    closeSession();
    setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::asking, {});
    createSession();
    return true;
}

void PortalGlobalShortcuts::ungrab(HotKeyID id)
{
    if (grabbed_ != id)
        return;
    grabbed_.reset();
    closeSession();
    if (binding_.route == HotKeyBinding::Route::desktop)
        setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::idle, {});
}

QString PortalGlobalShortcuts::nextToken()
{
    return QStringLiteral("tavrix%1").arg(++tokens_);
}

void PortalGlobalShortcuts::request(const QString& method, QVariantList arguments, Answer answer,
    std::function<void()> failed)
{
    // The Request object's path is known before the call, so its Response cannot be missed.
    const QString token = nextToken();
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token);
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    pending_[path] = std::move(answer);
    bus_.connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
        SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path, method, failed = std::move(failed)](
                                                                    QDBusPendingCallWatcher* done) {
        done->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *done;
        if (!reply.isError())
            return;
        Log::warning(Log::ui(), "the desktop portal refused %s: %s", qPrintable(method),
            qPrintable(reply.error().message()));
        pending_.erase(path);
        bus_.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
            SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
        failed();
    });
}

void PortalGlobalShortcuts::requestAnswered(uint code, const QVariantMap& results, const QDBusMessage& message)
{
    const auto found = pending_.find(message.path());
    if (found == pending_.end())
        return;
    Answer answer = std::move(found->second);
    pending_.erase(found);
    bus_.disconnect(portalService, message.path(), requestInterface, QStringLiteral("Response"), this,
        SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
    answer(code, results);
}

void PortalGlobalShortcuts::createSession()
{
    if (creatingSession_)
        return;
    creatingSession_ = true;
    QVariantMap options{{QStringLiteral("session_handle_token"), nextToken()}};
    request(QStringLiteral("CreateSession"), {options}, [this](uint code, const QVariantMap& results) {
        creatingSession_ = false;
        const QString session = pathText(results.value(QStringLiteral("session_handle")));
        if (code != 0 || session.isEmpty()) {
            Log::warning(Log::ui(), "the desktop portal opened no shortcut session (answer %u)", code);
            setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::refused, {});
            return;
        }
        session_ = session;
        if (grabbed_)
            bindShortcut();
        else
            closeSession(); // ungrabbed meanwhile
    }, [this] {
        // No GlobalShortcuts here (the wlr portal, older desktops): nothing can bind the shortcut.
        creatingSession_ = false;
        setBinding(HotKeyBinding::Route::none, HotKeyBinding::State::idle, {});
    });
}

void PortalGlobalShortcuts::bindShortcut()
{
    const PortalShortcutList shortcuts{{QString::fromLatin1(shortcutID),
        {{QStringLiteral("description"), tr("Open Tavrix")}, {QStringLiteral("preferred_trigger"), trigger_}}}};
    const QString session = session_;
    request(QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString(), QVariantMap()},
        [this, session](uint code, const QVariantMap& results) {
            if (session != session_)
                return; // an older session's answer
            if (code != 0) {
                Log::info(Log::ui(), "the desktop did not bind the shortcut (answer %u)", code);
                setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::refused, {});
                return;
            }
            QString trigger;
            for (const PortalShortcut& s : portalShortcuts(results.value(QStringLiteral("shortcuts"))))
                if (s.id == QLatin1String(shortcutID))
                    trigger = s.properties.value(QStringLiteral("trigger_description")).toString();
            setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::bound, trigger);
        },
        [this] { setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::refused, {}); });
}

void PortalGlobalShortcuts::closeSession()
{
    if (session_.isEmpty())
        return;
    bus_.asyncCall(QDBusMessage::createMethodCall(portalService, session_, sessionInterface, QStringLiteral("Close")));
    session_.clear();
}

void PortalGlobalShortcuts::activated(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2 || !grabbed_ || session_.isEmpty())
        return;
    if (pathText(args[0]) == session_ && args[1].toString() == QLatin1String(shortcutID))
        reportPress(*grabbed_);
}

void PortalGlobalShortcuts::shortcutsChanged(const QDBusMessage& message)
{
    if (message.arguments().size() < 2 || session_.isEmpty() || pathText(message.arguments().at(0)) != session_)
        return;
    for (const PortalShortcut& s : portalShortcuts(message.arguments().at(1)))
        if (s.id == QLatin1String(shortcutID))
            setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::bound,
                s.properties.value(QStringLiteral("trigger_description")).toString());
}

void PortalGlobalShortcuts::setBinding(HotKeyBinding::Route route, HotKeyBinding::State state, QString trigger)
{
    const HotKeyBinding next{route, state, std::move(trigger)};
    if (next == binding_)
        return;
    binding_ = next;
    reportBindingChange();
}
