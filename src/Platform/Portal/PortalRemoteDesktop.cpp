/*
 * Obtains a keyboard from the desktop portal over D-Bus and sends paste key chords through it.
 * Startup queries the portal's properties; if a keyboard is on offer and the last stored answer
 * was "allowed", the session is requested straight away, otherwise ask() has to be called. The
 * requests form a chain, CreateSession, SelectDevices, Start, where each answer's callback issues
 * the next call or ends the attempt through refuse() or fail(). The grant decides what is
 * permitted at each moment, while the user defaults carry the answer, the failure text and the
 * restore token to the next run.
 */
#include "Platform/Portal/PortalRemoteDesktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

#include "Platform/Portal/PortalRequests.h"
#include "Util/Log.h"

namespace {

const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// These words are the stored format as well: storedAnswer() compares against them, so changing one
// makes answers saved earlier read as none.
QString answerText(PortalRemoteDesktop::Answer answer)
{
    switch (answer) {
    case PortalRemoteDesktop::Answer::allowed: return QStringLiteral("allowed");
    case PortalRemoteDesktop::Answer::refused: return QStringLiteral("refused");
    case PortalRemoteDesktop::Answer::failed: return QStringLiteral("failed");
    case PortalRemoteDesktop::Answer::none: break;
    }
    return {};
}

} // namespace

PortalRemoteDesktop::PortalRemoteDesktop(QDBusConnection bus, const QString& defaultsDomain, QObject* parent)
    : QObject(parent), requests_(new PortalRequests(std::move(bus), QStringLiteral("tavrix_paste"), this)),
      defaults_(defaultsDomain)
{
    QDBusMessage get = QDBusMessage::createMethodCall(PortalRequests::service, PortalRequests::path,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    get << remoteDesktopInterface;
    // A false return means the call could not be sent, so neither slot will run. The field is set
    // directly because nothing can be connected to grantChanged during construction.
    if (!requests_->bus().callWithCallback(get, this, SLOT(offered(QDBusMessage)), SLOT(notOffered())))
        grant_ = Grant::unavailable;
}

void PortalRemoteDesktop::offered(const QDBusMessage& reply)
{
    // An empty reply becomes an empty map, whose missing device types read as 0 and end in
    // notOffered().
    const QVariantMap properties = reply.arguments().isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    // The device types are a bit mask: 3 & 1 is 1, so a keyboard is there, while 2 & 1 is 0 and
    // makes the route unavailable.
    if (!(properties.value(QStringLiteral("AvailableDeviceTypes")).toUInt() & keyboardDevice)) {
        notOffered();
        return;
    }
    version_ = properties.value(QStringLiteral("version")).toUInt();
    // The object path is left empty to match every session, since ours has no path yet;
    // sessionClosed() compares the path instead.
    requests_->bus().connect(PortalRequests::service, QString(), sessionInterface, QStringLiteral("Closed"), this,
        SLOT(sessionClosed(QDBusMessage)));
    // This has to come before ask(), which returns at once while the grant is still unknown. The
    // version is likewise read first, because selectDevices() depends on it.
    setGrant(Grant::unasked);
    // Allowed before: started again, which a kept permission lets through without a dialog.
    if (storedAnswer(defaults_) == Answer::allowed)
        ask();
}

void PortalRemoteDesktop::notOffered()
{
    setGrant(Grant::unavailable);
}

PortalRemoteDesktop::~PortalRemoteDesktop()
{
    // The request helper is a child object, deleted only later by the QObject base destructor, so
    // its bus is still usable here.
    closeSession();
}

PortalRemoteDesktop::Answer PortalRemoteDesktop::storedAnswer(const UserDefaults& defaults)
{
    const QString stored = defaults.stringForKey(QString::fromLatin1(answerKey)).value_or(QString());
    if (stored == answerText(Answer::allowed))
        return Answer::allowed;
    if (stored == answerText(Answer::refused))
        return Answer::refused;
    if (stored == answerText(Answer::failed))
        return Answer::failed;
    return Answer::none;
}

QString PortalRemoteDesktop::storedFailure(const UserDefaults& defaults)
{
    return defaults.stringForKey(QString::fromLatin1(failureKey)).value_or(QString());
}

void PortalRemoteDesktop::ask()
{
    // Returning while asking or granted keeps a second call from starting an overlapping request
    // or dropping a running session.
    if (grant_ != Grant::unasked && grant_ != Grant::refused && grant_ != Grant::failed)
        return;
    setGrant(Grant::asking);
    closeSession();
    const QVariantMap options{{QStringLiteral("session_handle_token"), requests_->nextToken()}};
    requests_->call(remoteDesktopInterface, QStringLiteral("CreateSession"), {options},
        [this](uint code, const QVariantMap& results) {
            // Stored before the code is checked, so that refuse() or fail() also closes a session
            // that came with an unsuccessful answer.
            session_ = PortalRequests::pathText(results.value(QStringLiteral("session_handle")));
            if (ended(code, QStringLiteral("the desktop could not open a session")))
                return;
            if (session_.isEmpty()) {
                fail(QStringLiteral("the desktop opened a session without a name"));
                return;
            }
            selectDevices();
        },
        [this] { fail(QStringLiteral("the desktop portal refused to open a session")); });
}

void PortalRemoteDesktop::selectDevices()
{
    QVariantMap options{{QStringLiteral("types"), keyboardDevice}};
    // Version 2 keeps the permission; the token it gave last time lets it through without asking.
    if (version_ >= 2) {
        options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
        const QString token = defaults_.stringForKey(QString::fromLatin1(restoreTokenKey)).value_or(QString());
        if (!token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
    }
    // The path is copied so the callback can tell whether its session is still the current one. If
    // the desktop closed it meanwhile, session_ is empty and the late answer is dropped.
    const QString session = session_;
    requests_->call(remoteDesktopInterface, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(session)), options},
        [this, session](uint code, const QVariantMap&) {
            if (session != session_)
                return;
            if (ended(code, QStringLiteral("the desktop could not give the session a keyboard")))
                return;
            start();
        },
        [this] { fail(QStringLiteral("the desktop portal refused to give the session a keyboard")); });
}

void PortalRemoteDesktop::start()
{
    const QString session = session_;
    requests_->call(remoteDesktopInterface, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(session)), QString(), QVariantMap()},
        [this, session](uint code, const QVariantMap& results) {
            if (session != session_)
                return;
            if (ended(code, QStringLiteral("the desktop could not start the session")))
                return;
            // The desktop may start the session with fewer devices than were selected, so success
            // alone does not prove there is a keyboard.
            if (!(results.value(QStringLiteral("devices")).toUInt() & keyboardDevice)) {
                fail(QStringLiteral("the desktop started the session without a keyboard"));
                return;
            }
            // A new token replaces the stored one for the next selectDevices(); an answer without
            // one leaves the stored token in place.
            const QString token = results.value(QStringLiteral("restore_token")).toString();
            if (!token.isEmpty())
                defaults_.setValue(QString::fromLatin1(restoreTokenKey), token);
            // This stored answer is what makes offered() request the session by itself at the next
            // start.
            defaults_.setValue(QString::fromLatin1(answerKey), answerText(Answer::allowed));
            defaults_.remove(QString::fromLatin1(failureKey));
            Log::info(Log::ui(), "the desktop lets Tavrix type the paste through its remote desktop portal");
            setGrant(Grant::granted);
        },
        [this] { fail(QStringLiteral("the desktop portal refused to start the session")); });
}

void PortalRemoteDesktop::refuse(const char* why)
{
    Log::info(Log::ui(), "the desktop's remote desktop portal %s; choosing an item copies it only", why);
    closeSession();
    // With "refused" stored, the next start does not ask by itself, though ask() may still be
    // called from this state.
    defaults_.setValue(QString::fromLatin1(answerKey), answerText(Answer::refused));
    defaults_.remove(QString::fromLatin1(failureKey));
    // A kept permission that no longer holds is not offered again.
    defaults_.remove(QString::fromLatin1(restoreTokenKey));
    setGrant(Grant::refused);
}

// True tells the calling callback to stop, as the grant has already been settled. Any code other
// than 0 and 1 counts as a failure.
bool PortalRemoteDesktop::ended(uint code, const QString& failure)
{
    // 1: the user said no in the desktop's dialog; 2: the desktop could not do it.
    if (code == 0)
        return false;
    if (code == 1)
        refuse("was refused by the user");
    else
        fail(failure);
    return true;
}

void PortalRemoteDesktop::fail(const QString& what)
{
    Log::warning(Log::ui(), "typing through the desktop's remote desktop portal failed: %s; choosing an item copies it only",
        qPrintable(what));
    closeSession();
    // Set before the grant changes, so a slot on grantChanged can already read failure().
    failure_ = what;
    defaults_.setValue(QString::fromLatin1(answerKey), answerText(Answer::failed));
    defaults_.setValue(QString::fromLatin1(failureKey), what);
    // The user refused nothing: a kept permission may still hold at the next try.
    setGrant(Grant::failed);
}

// Leaves the grant to the caller. Clearing the path also makes pending answers for this session,
// and its own Closed signal, be ignored.
void PortalRemoteDesktop::closeSession()
{
    if (session_.isEmpty())
        return;
    requests_->bus().asyncCall(
        QDBusMessage::createMethodCall(PortalRequests::service, session_, sessionInterface, QStringLiteral("Close")));
    session_.clear();
}

void PortalRemoteDesktop::sessionClosed(const QDBusMessage& message)
{
    if (session_.isEmpty() || message.path() != session_)
        return;
    // The desktop ended it (the user stopped the sharing): asked again only when the user says so.
    session_.clear();
    Log::info(Log::ui(), "the desktop ended Tavrix's remote desktop session; choosing an item copies it only");
    // The stored answer stays "allowed", so the next start requests a session again.
    setGrant(Grant::unasked);
}

void PortalRemoteDesktop::setGrant(Grant grant)
{
    if (grant == grant_)
        return;
    // Assigned before the signal, so slots that call grant() see the new value.
    grant_ = grant;
    Q_EMIT grantChanged(grant);
}

void PortalRemoteDesktop::notifyKey(int keysym, bool pressed)
{
    QDBusMessage key = QDBusMessage::createMethodCall(
        PortalRequests::service, PortalRequests::path, remoteDesktopInterface, QStringLiteral("NotifyKeyboardKeysym"));
    // The argument types must match the portal method's signature: the keysym is a signed integer,
    // the state an unsigned one, 1 for pressed and 0 for released.
    key << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap() << keysym << uint(pressed ? 1 : 0);
    // Sent in order on one connection, which the portal keeps.
    requests_->bus().asyncCall(key);
}

bool PortalRemoteDesktop::sendPaste(PasteKey key)
{
    // A granted state implies an open session, so notifyKey() has a valid path to send to.
    if (grant_ != Grant::granted || key == PasteKey::none)
        return false;
    // For controlShiftV the symbol is 0x56 (V) instead of 0x76 (v).
    const std::vector<std::uint32_t> chord = pasteChord(
        key, {controlKeysym, shiftKeysym, key == PasteKey::controlShiftV ? shiftedVKeysym : vKeysym});
    for (const std::uint32_t keysym : chord)
        notifyKey(int(keysym), true);
    // Released in reverse, so modifiers pressed first stay down longest: a chord of Control,
    // Shift, V is let go as V, Shift, Control.
    for (auto keysym = chord.rbegin(); keysym != chord.rend(); ++keysym)
        notifyKey(int(*keysym), false);
    // True means the key events were handed to the bus; their replies are not examined.
    return true;
}
