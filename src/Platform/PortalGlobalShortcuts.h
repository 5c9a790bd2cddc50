#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "Platform/HotKeys.h"

class PortalRequests;
class QDBusMessage;

// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts on the session bus): the
// desktop binds the shortcut for Tavrix and reports its presses, whatever window has the focus. A grab
// opens a portal session and asks the desktop to bind the one shortcut in it, proposing the recorded
// combination; the desktop may ask the user and settle on another. Every answer arrives later, on the
// main thread: `binding()` says how it stands. A portal without the interface makes the route `none`.
class PortalGlobalShortcuts final : public QObject, public HotKeys {
    Q_OBJECT
public:
    static constexpr const char* shortcutID = "open-panel";

    explicit PortalGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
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
    void createSession();
    void bindShortcut();
    void closeSession();
    void setBinding(HotKeyBinding::Route route, HotKeyBinding::State state, QString trigger);
    QString nextToken();

    QDBusConnection bus_;
    HotKeyBinding binding_{HotKeyBinding::Route::desktop, HotKeyBinding::State::idle, {}};
    std::optional<HotKeyID> grabbed_;
    QString trigger_;          // what the last grab proposes
    QString session_;          // the open session's object path, empty while none
    bool creatingSession_ = false;
    PortalRequests* requests_;
};
