#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "Platform/KeySynth.h"
#include "Platform/UserDefaults.h"

class PortalRequests;
class QDBusMessage;

// Typing through the desktop portal's remote desktop (org.freedesktop.portal.RemoteDesktop) where the
// compositor gives no program a keyboard of its own (GNOME): the desktop asks the user once, in its own
// dialog, whether Tavrix may use the keyboard. A portal of version 2 keeps that answer against a restore
// token, so later sessions start without asking; with an older one it is asked again at the next start.
// The session holds a keyboard only, and the paste key is sent as key symbols, so V is V in any layout.
// Main thread only; every answer arrives later, and `grant()` says how it stands.
class PortalRemoteDesktop final : public QObject, public KeySynth {
    Q_OBJECT
public:
    enum class Grant {
        unknown,     // the portal has not said yet what it offers
        unavailable, // no RemoteDesktop here, or one without a keyboard
        unasked,     // never asked, or the last session ended
        asking,      // the desktop's dialog is up (or the kept permission is being restored)
        granted,     // a session with the keyboard is running
        refused,     // the user said no
        failed,      // the desktop could not start the session (`failure()` says what failed)
    };
    // What came of the last request, kept between runs.
    enum class Answer { none, allowed, refused, failed };

    static constexpr uint keyboardDevice = 1;
    static constexpr uint persistUntilRevoked = 2;
    static constexpr int controlKeysym = 0xffe3; // Control_L
    static constexpr int shiftKeysym = 0xffe1;   // Shift_L
    static constexpr int vKeysym = 0x0076;       // v
    // V: what the V key gives with Shift held, which terminals on GTK's VTE widget match Ctrl+Shift+V by.
    static constexpr int shiftedVKeysym = 0x0056;
    static constexpr const char* answerKey = "remoteDesktopAnswer";
    static constexpr const char* restoreTokenKey = "remoteDesktopRestoreToken";
    static constexpr const char* failureKey = "remoteDesktopFailure";

    // Asks the portal what it offers; once it answers, and when the user allowed typing before, the
    // session is started again.
    // The answer is kept in the user-defaults domain named.
    explicit PortalRemoteDesktop(QDBusConnection bus = QDBusConnection::sessionBus(),
        const QString& defaultsDomain = QString::fromLatin1(UserDefaults::standardDomain), QObject* parent = nullptr);
    ~PortalRemoteDesktop() override;

    Grant grant() const { return grant_; }
    // The portal's interface version (2 and up keep a permission between sessions); 0 when unavailable.
    uint version() const { return version_; }
    // What failed, in words, when the grant is `failed` ("the desktop could not start the session").
    QString failure() const { return failure_; }
    // Asks the desktop for the keyboard (its dialog), unless a session holds it or is being asked for.
    void ask();

    // Sends the paste key through the session; false when there is none.
    bool sendPaste(PasteKey key) override;
    // The portal tells no client which keys are down.
    bool modifiersHeld() override { return false; }

    // What came of it last time, as kept in `defaults`; and what failed, when it failed.
    static Answer storedAnswer(const UserDefaults& defaults);
    static QString storedFailure(const UserDefaults& defaults);

Q_SIGNALS:
    void grantChanged(PortalRemoteDesktop::Grant grant);

private Q_SLOTS:
    void sessionClosed(const QDBusMessage& message);
    void offered(const QDBusMessage& reply);
    void notOffered();

private:
    void selectDevices();
    void start();
    void setGrant(Grant grant);
    void refuse(const char* why);
    // The desktop, not the user, ended the request: `what` failed.
    void fail(const QString& what);
    // Ends the request for an answer other than 0, as refused (1) or failed (`failure`); false for 0.
    bool ended(uint code, const QString& failure);
    void closeSession();
    void notifyKey(int keysym, bool pressed);

    PortalRequests* requests_;
    UserDefaults defaults_;
    Grant grant_ = Grant::unknown;
    uint version_ = 0;
    QString failure_;
    QString session_; // the session's object path, once created
};
