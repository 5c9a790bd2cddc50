#include "Platform/Portal/PortalGlobalShortcuts.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

#include "Platform/KeyCodes.h"
#include "Platform/Portal/PortalRequests.h"
#include "Platform/Portal/PortalShortcut.h"
#include "Platform/SummonHelp.h"
#include "Util/Log.h"

namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString registryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, std::shared_ptr<UserDefaults> memory, QObject* parent)
    : QObject(parent), bus_(bus), memory_(std::move(memory)),
      requests_(new PortalRequests(std::move(bus), QStringLiteral("tavrix"), this))
{
    registerPortalShortcutTypes();
    // The signals' arguments are read from the message: a portal may send more than this version knows.
    if (!bus_.connect(PortalRequests::service, PortalRequests::path, shortcutsInterface, QStringLiteral("Activated"), this,
            SLOT(activated(QDBusMessage)))
        || !bus_.connect(PortalRequests::service, PortalRequests::path, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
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
    registerHost();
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
    return requests_->nextToken();
}

void PortalGlobalShortcuts::request(const QString& method, QVariantList arguments, Answer answer,
    std::function<void()> failed)
{
    requests_->call(shortcutsInterface, method, std::move(arguments), std::move(answer), std::move(failed));
}

void PortalGlobalShortcuts::registerHost()
{
    // The portal tells a program outside a sandbox by its desktop-file id only when told it, and only
    // before its first portal call. The bus keeps one sender's messages in order, so the session asked for
    // right after is asked for after it: nothing waits for the answer, which a portal before 1.19 (no
    // registry) may give late or never while the desktop starts. Such a portal knows Tavrix by its
    // session token alone.
    if (hostRegistered_)
        return;
    hostRegistered_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequests::service, PortalRequests::path, registryInterface, QStringLiteral("Register"));
    call << QString::fromLatin1(applicationID) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError())
            Log::info(Log::ui(), "the desktop portal keeps no registry of programs: %s", qPrintable(done->error().message()));
    });
}

QString PortalGlobalShortcuts::boundTrigger(const QVariant& shortcuts)
{
    for (const PortalShortcut& s : portalShortcuts(shortcuts))
        if (s.id == QLatin1String(shortcutID))
            return s.properties.value(QStringLiteral("trigger_description")).toString();
    return {};
}

void PortalGlobalShortcuts::createSession()
{
    if (creatingSession_)
        return;
    creatingSession_ = true;
    // The shortcut goes with the session too: KDE's backend 5.27 takes it only from there (measured with
    // portal 1.16: its BindShortcuts binds nothing, and its shortcut service then holds no entry for
    // Tavrix), and keeps it under the component "Tavrix" (the token, after the program's id where the
    // portal knows one). Later backends take it from BindShortcuts.
    QVariantMap options{{QStringLiteral("session_handle_token"), QString::fromLatin1(sessionToken)},
        {QStringLiteral("shortcuts"), QVariant::fromValue(proposal())}};
    request(QStringLiteral("CreateSession"), {options}, [this](uint code, const QVariantMap& results) {
        creatingSession_ = false;
        const QString session = PortalRequests::pathText(results.value(QStringLiteral("session_handle")));
        if (code != 0 || session.isEmpty()) {
            Log::warning(Log::ui(), "the desktop portal opened no shortcut session (answer %u)", code);
            setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::refused, {});
            return;
        }
        session_ = session;
        if (grabbed_)
            listShortcuts();
        else
            closeSession(); // ungrabbed meanwhile
    }, [this] {
        // No GlobalShortcuts here (the wlr portal, older desktops): nothing can bind the shortcut.
        creatingSession_ = false;
        setBinding(HotKeyBinding::Route::none, HotKeyBinding::State::idle, {});
    });
}

void PortalGlobalShortcuts::listShortcuts()
{
    const QString session = session_;
    request(QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap()},
        [this, session](uint code, const QVariantMap& results) {
            if (session != session_)
                return; // an older session's answer
            // A combination never proposed (the first start, or one the user recorded since) is proposed.
            if (!memory_ || memory_->stringForKey(QString::fromLatin1(proposedTriggerKey)) != trigger_) {
                bindShortcut();
                return;
            }
            // Proposed before: the desktop's entry says what came of it. Proposing it again would only
            // open the desktop's shortcut settings again, at every start.
            const QString trigger = code == 0 ? boundTrigger(results.value(QStringLiteral("shortcuts"))) : QString();
            if (trigger.isEmpty()) {
                Log::info(Log::ui(), "the desktop has no shortcut for Tavrix, and was asked for one before");
                // What came of it last time still says why: refused, or taken away since.
                const HotKeyBinding::State before = memory_ ? remembered(*memory_).state : HotKeyBinding::State::idle;
                const bool told = before == HotKeyBinding::State::refused || before == HotKeyBinding::State::removed;
                setBinding(HotKeyBinding::Route::desktop, told ? before : HotKeyBinding::State::unset, {});
                return;
            }
            setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::bound, trigger);
        },
        [this] { bindShortcut(); });
}

PortalShortcutList PortalGlobalShortcuts::proposal() const
{
    return {{QString::fromLatin1(shortcutID),
        {{QStringLiteral("description"), SummonHelp::shortcutName()}, {QStringLiteral("preferred_trigger"), trigger_}}}};
}

void PortalGlobalShortcuts::bindShortcut()
{
    if (memory_)
        memory_->setValue(QString::fromLatin1(proposedTriggerKey), trigger_);
    const QString session = session_;
    request(QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(proposal()), QString(), QVariantMap()},
        [this, session](uint code, const QVariantMap& results) {
            if (session != session_)
                return; // an older session's answer
            // Only a shortcut the answer lists with the desktop's trigger is bound: an answer of 0 with an
            // empty list binds nothing, and leaves the shortcut without keys.
            const QString trigger = code == 0 ? boundTrigger(results.value(QStringLiteral("shortcuts"))) : QString();
            if (trigger.isEmpty()) {
                Log::info(Log::ui(), "the desktop did not bind the shortcut (answer %u)", code);
                setBinding(HotKeyBinding::Route::desktop,
                    code == 0 ? HotKeyBinding::State::unset : HotKeyBinding::State::refused, {});
                return;
            }
            setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::bound, trigger);
        },
        [this] { setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::refused, {}); });
}

void PortalGlobalShortcuts::closeSession()
{
    if (session_.isEmpty())
        return;
    bus_.asyncCall(QDBusMessage::createMethodCall(PortalRequests::service, session_, sessionInterface, QStringLiteral("Close")));
    session_.clear();
}

void PortalGlobalShortcuts::activated(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2 || !grabbed_ || session_.isEmpty())
        return;
    if (PortalRequests::pathText(args[0]) == session_ && args[1].toString() == QLatin1String(shortcutID))
        reportPress(*grabbed_);
}

void PortalGlobalShortcuts::shortcutsChanged(const QDBusMessage& message)
{
    if (message.arguments().size() < 2 || session_.isEmpty() || PortalRequests::pathText(message.arguments().at(0)) != session_)
        return;
    // The whole list as it now stands: ours missing, or left without keys, was taken away.
    const QString trigger = boundTrigger(message.arguments().at(1));
    if (!trigger.isEmpty())
        setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::bound, trigger);
    else
        setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::removed, {});
}

void PortalGlobalShortcuts::setBinding(HotKeyBinding::Route route, HotKeyBinding::State state, QString trigger)
{
    const HotKeyBinding next{route, state, std::move(trigger)};
    if (next == binding_)
        return;
    binding_ = next;
    // Kept for `tavrix --doctor`, which asks no portal itself; a wait is no outcome.
    if (memory_ && route == HotKeyBinding::Route::desktop && state != HotKeyBinding::State::asking
        && state != HotKeyBinding::State::idle) {
        memory_->setValue(QString::fromLatin1(stateKey), stateName(state));
        memory_->setValue(QString::fromLatin1(triggerKey), binding_.trigger);
    }
    reportBindingChange();
}

namespace {

const std::pair<HotKeyBinding::State, const char*> stateNames[] = {{HotKeyBinding::State::bound, "bound"},
    {HotKeyBinding::State::refused, "refused"}, {HotKeyBinding::State::unset, "unset"},
    {HotKeyBinding::State::removed, "removed"}};

} // namespace

QString PortalGlobalShortcuts::stateName(HotKeyBinding::State state)
{
    for (const auto& [known, name] : stateNames)
        if (known == state)
            return QString::fromLatin1(name);
    return {};
}

HotKeyBinding PortalGlobalShortcuts::remembered(const UserDefaults& memory)
{
    const QString name = memory.stringForKey(QString::fromLatin1(stateKey)).value_or(QString());
    for (const auto& [state, known] : stateNames)
        if (name == QLatin1String(known))
            return {HotKeyBinding::Route::desktop, state, memory.stringForKey(QString::fromLatin1(triggerKey)).value_or(QString())};
    return {HotKeyBinding::Route::desktop, HotKeyBinding::State::idle, {}};
}
