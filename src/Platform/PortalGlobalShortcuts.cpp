/*
 * Gets one shortcut at a time bound by the desktop, in steps that each wait for an answer. grab
 * closes the earlier session and createSession asks for a new one; its answer stores session_ and
 * leads to bindShortcut, whose answer settles the binding. After that, signals for the same
 * session report presses or a changed trigger. The steps share grabbed_, trigger_ and session_,
 * which may have changed by the time an answer comes, so a new session is bound only if a grab
 * still stands.
 */
#include "Platform/PortalGlobalShortcuts.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

#include "Platform/KeyCodes.h"
#include "Platform/PortalRequests.h"
#include "Platform/PortalShortcut.h"
#include "Platform/SummonHelp.h"
#include "Util/Log.h"

namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(bus), requests_(new PortalRequests(std::move(bus), QStringLiteral("tavrix"), this))
{
    // bindShortcut sends its list as a custom D-Bus type, which cannot be marshalled until it is
    // registered.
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
    // The bus connection can outlive this object, so the portal is told that the session is over.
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
    // The route is none after the portal refused the CreateSession call itself. A grab made then
    // fails at once with status -1, as does one for a key without a name, and the earlier grab's
    // fields stay as they were.
    if (binding_.route == HotKeyBinding::Route::none || trigger.isEmpty()) {
        if (status)
            *status = -1;
        return false;
    }
    // Status 0 and the result true mean only that the request is under way; whether the desktop
    // binds the shortcut shows later in the binding.
    if (status)
        *status = 0;
    grabbed_ = id;
    trigger_ = trigger;
    // A session binds its shortcuts once: a new combination gets a new session.
    closeSession();
    setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::asking, {});
    // When a session is still being created this starts nothing: the answer on its way binds the
    // trigger_ stored above, so the newest combination is the one proposed.
    createSession();
    return true;
}

void PortalGlobalShortcuts::ungrab(HotKeyID id)
{
    // An id that a later grab has replaced is ignored, so a late ungrab cannot close the newer
    // session.
    if (grabbed_ != id)
        return;
    grabbed_.reset();
    closeSession();
    // A route of none is kept, since giving up a grab does not make the missing interface appear.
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

void PortalGlobalShortcuts::createSession()
{
    if (creatingSession_)
        return;
    creatingSession_ = true;
    // Two tokens go into this call: this one names the session, and PortalRequests adds the next
    // as handle_token for the Request. For a first grab they are tavrix1 and tavrix2.
    QVariantMap options{{QStringLiteral("session_handle_token"), nextToken()}};
    request(QStringLiteral("CreateSession"), {options}, [this](uint code, const QVariantMap& results) {
        creatingSession_ = false;
        const QString session = PortalRequests::pathText(results.value(QStringLiteral("session_handle")));
        // A success without a session path counts as a refusal too, as there would be nothing to
        // bind in or to close.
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
    // Copied into the answer below, which compares it with session_: a new grab may have replaced
    // the session before the desktop answers.
    const QString session = session_;
    // The closing map looks idle but is needed: PortalRequests takes the last argument off the
    // list as the options and puts it back with the handle token added.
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
            // The trigger stays empty when the answer leaves out this shortcut or its description;
            // the state becomes bound all the same.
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
    // With no session open there is nothing to do, so grab, ungrab and the destructor call this
    // without asking first.
    if (session_.isEmpty())
        return;
    bus_.asyncCall(QDBusMessage::createMethodCall(PortalRequests::service, session_, sessionInterface, QStringLiteral("Close")));
    // Cleared without waiting for the reply to Close, so that signals still on their way for the
    // old session no longer match.
    session_.clear();
}

void PortalGlobalShortcuts::activated(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // The size is checked before the first two arguments are read; a press that arrives after
    // ungrab or between two sessions is dropped.
    if (args.size() < 2 || !grabbed_ || session_.isEmpty())
        return;
    if (PortalRequests::pathText(args[0]) == session_ && args[1].toString() == QLatin1String(shortcutID))
        reportPress(*grabbed_);
}

void PortalGlobalShortcuts::shortcutsChanged(const QDBusMessage& message)
{
    if (message.arguments().size() < 2 || session_.isEmpty() || PortalRequests::pathText(message.arguments().at(0)) != session_)
        return;
    for (const PortalShortcut& s : portalShortcuts(message.arguments().at(1)))
        if (s.id == QLatin1String(shortcutID))
            setBinding(HotKeyBinding::Route::desktop, HotKeyBinding::State::bound,
                s.properties.value(QStringLiteral("trigger_description")).toString());
}

void PortalGlobalShortcuts::setBinding(HotKeyBinding::Route route, HotKeyBinding::State state, QString trigger)
{
    const HotKeyBinding next{route, state, std::move(trigger)};
    // An equal binding is not reported, so repeated answers with the same trigger cause no further
    // notice.
    if (next == binding_)
        return;
    // Stored before the report, so that a listener that reads binding() from it sees the new
    // state.
    binding_ = next;
    reportBindingChange();
}
