#pragma once

#include "Platform/PortalShortcut.h"
#include "Support/FakePortal.h"

// The portal's GlobalShortcuts interface (CreateSession, BindShortcuts, the Activated signal).
class FakeShortcutsPortal final : public FakePortal {
    Q_OBJECT
public:
    explicit FakeShortcutsPortal(QDBusConnection connection);

    bool offersShortcuts = true; // false: the methods are unknown, as on a portal without the interface
    uint bindAnswer = 0;         // 0 bound, 1 the user cancelled
    QString triggerDescription = QStringLiteral("Meta+Shift+V"); // what a binding answers

    // What the client asked.
    PortalShortcutList bound;   // the shortcuts of the last BindShortcuts
    QString boundSession;       // and its session

    // The desktop reports a press of shortcut `id` in `session`.
    void activate(const QString& session, const QString& id);

protected:
    bool handlePortalMessage(const QDBusMessage& message) override;
};
