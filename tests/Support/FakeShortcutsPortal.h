#pragma once

#include <map>

#include "Platform/Portal/PortalShortcut.h"
#include "Support/FakePortal.h"

// The portal's GlobalShortcuts interface (CreateSession, ListShortcuts, BindShortcuts, the Activated
// signal), and the host registry (org.freedesktop.host.portal.Registry) that names a program outside a
// sandbox. Like a desktop, it keeps what it bound under the session's token and lists it in later
// sessions of that token.
class FakeShortcutsPortal final : public FakePortal {
    Q_OBJECT
public:
    explicit FakeShortcutsPortal(QDBusConnection connection);

    bool offersShortcuts = true; // false: the methods are unknown, as on a portal without the interface
    bool offersRegistry = true;  // false: Register is unknown, as on portals before 1.19
    bool registryAnswers = true; // false: Register is never answered, as by a portal busy at login
    uint bindAnswer = 0;         // 0 bound, 1 the user cancelled
    bool bindLists = true;       // false: a binding answers 0 with an empty list and binds nothing
    QString triggerDescription = QStringLiteral("Meta+Shift+V"); // what a binding answers
    // true: as KDE's backend 5.27, the shortcuts come with CreateSession's options and are kept there (a
    // shortcut the session's token already has keeps its keys); BindShortcuts binds nothing and answers
    // what the session has.
    bool bindsWithTheSession = false;

    // What the client asked.
    QStringList calls;          // every method of the two interfaces called, by name, in order
    QStringList registeredIDs;  // the application ids the client registered
    QStringList sessionTokens;  // the token each session was asked under
    int bindCalls = 0;
    PortalShortcutList bound;   // the shortcuts of the last BindShortcuts
    PortalShortcutList sessionShortcuts; // the shortcuts the last CreateSession's options carried
    QString boundSession;       // and its session

    // The desktop reports a press of shortcut `id` in `session`.
    void activate(const QString& session, const QString& id);
    // The user changes the shortcuts of `session` in the desktop's settings: `shortcuts` is all it now has.
    void changeShortcuts(const QString& session, const PortalShortcutList& shortcuts);

protected:
    bool handlePortalMessage(const QDBusMessage& message) override;

private:
    bool handleRegistry(const QDBusMessage& message);
    QString tokenOf(const QString& session) const;
    // Each shortcut as the desktop answers it, with its trigger.
    PortalShortcutList answered(const PortalShortcutList& asked) const;

    std::map<QString, PortalShortcutList> kept_; // by session token
};
