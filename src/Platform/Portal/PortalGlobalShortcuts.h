#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/HotKeys.h"
#include "Platform/Portal/PortalShortcut.h"
#include "Platform/UserDefaults.h"

class PortalRequests;
class QDBusMessage;

// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts on the session bus): the
// desktop binds the shortcut for Tavrix and reports its presses, whatever window has the focus. Tavrix
// first names itself to the portal by its desktop-file id (the host registry, where the portal has one,
// never waited for), and opens its sessions under one fixed token, so the desktop keeps one entry for Tavrix across starts.
// A grab opens a session and lists the shortcuts the desktop already has for it; only a combination
// never asked for before is proposed (BindShortcuts, which may open the desktop's shortcut settings), and
// that is remembered, so no later start asks again. The shortcut counts as bound only when an answer
// lists it with the trigger the desktop gave it. Every answer arrives later, on the main thread:
// `binding()` says how it stands. A portal without the interface makes the route `none`.
class PortalGlobalShortcuts final : public QObject, public HotKeys {
    Q_OBJECT
public:
    static constexpr const char* shortcutID = "open-panel";
    // The session token. KDE names Tavrix's entry in its shortcut settings after it: "Tavrix" where the
    // portal cannot tell the program's id, else the id followed by it ("app.tavrix.TavrixTavrix").
    static constexpr const char* sessionToken = "Tavrix";
    static constexpr const char* applicationID = "app.tavrix.Tavrix";
    // The user default that remembers the combination last proposed to the desktop.
    static constexpr const char* proposedTriggerKey = "portalShortcutProposed";
    // The user defaults that keep what the desktop last made of the shortcut, and its keys.
    static constexpr const char* stateKey = "portalShortcutState";
    static constexpr const char* triggerKey = "portalShortcutTrigger";

    // What the desktop last made of the shortcut, as a running Tavrix kept it in `memory`; idle when
    // nothing is known.
    static HotKeyBinding remembered(const UserDefaults& memory);

    // `memory` keeps what was proposed, across starts.
    explicit PortalGlobalShortcuts(QDBusConnection bus, std::shared_ptr<UserDefaults> memory, QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    bool grab(HotKeyID id, std::uint16_t keyCode, ModifierKeys modifiers, int* status) override;
    void ungrab(HotKeyID id) override;
    HotKeyBinding binding() const override { return binding_; }

    // The combination as the portal's shortcut format writes it ("LOGO+SHIFT+v"); empty for a key
    // without a name.
    static QString preferredTrigger(std::uint16_t keyCode, ModifierKeys modifiers);

private Q_SLOTS:
    void activated(const QDBusMessage& message);        // (o session, s shortcut, t timestamp, a{sv})
    void shortcutsChanged(const QDBusMessage& message); // (o session, a(sa{sv}) shortcuts)

private:
    using Answer = std::function<void(uint code, const QVariantMap& results)>;
    // Calls a GlobalShortcuts method that answers through a Request object; `failed` runs when the call
    // itself is refused.
    void request(const QString& method, QVariantList arguments, Answer answer, std::function<void()> failed);
    void registerHost();
    void createSession();
    void listShortcuts();
    void bindShortcut();
    // The shortcut as proposed to the desktop: its id, its name, and the grabbed combination.
    PortalShortcutList proposal() const;
    // The trigger the desktop gave shortcut `shortcutID` in a list of its answer; empty when not listed
    // or listed without one.
    static QString boundTrigger(const QVariant& shortcuts);
    void closeSession();
    void setBinding(HotKeyBinding::Route route, HotKeyBinding::State state, QString trigger);
    QString nextToken();
    static QString stateName(HotKeyBinding::State state);

    QDBusConnection bus_;
    std::shared_ptr<UserDefaults> memory_;
    bool hostRegistered_ = false; // Register sent
    HotKeyBinding binding_{HotKeyBinding::Route::desktop, HotKeyBinding::State::idle, {}};
    std::optional<HotKeyID> grabbed_;
    QString trigger_;          // what the last grab proposes
    QString session_;          // the open session's object path, empty while none
    bool creatingSession_ = false;
    PortalRequests* requests_;
};
