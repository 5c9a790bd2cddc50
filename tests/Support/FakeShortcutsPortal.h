#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include "Platform/PortalShortcut.h"

// A desktop portal of the test's own on a private bus: org.freedesktop.portal.Desktop with the
// GlobalShortcuts interface (CreateSession, BindShortcuts, the Activated signal), answering through
// Request objects as the real portal does, and sessions that can be closed.
class FakeShortcutsPortal final : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit FakeShortcutsPortal(QDBusConnection connection);
    ~FakeShortcutsPortal() override;

    bool isValid() const { return registered_; }

    bool offersShortcuts = true; // false: the methods are unknown, as on a portal without the interface
    uint bindAnswer = 0;         // 0 bound, 1 the user cancelled
    QString triggerDescription = QStringLiteral("Meta+Shift+V"); // what a binding answers

    // What the client asked.
    QStringList sessions;       // every session created, by path
    QStringList closedSessions;
    PortalShortcutList bound;   // the shortcuts of the last BindShortcuts
    QString boundSession;       // and its session

    // The desktop reports a press of shortcut `id` in `session`.
    void activate(const QString& session, const QString& id);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    // Replies with a Request path and sends its Response.
    void answer(const QDBusMessage& message, const QVariantMap& options, uint code, const QVariantMap& results);

    QDBusConnection connection_;
    bool registered_ = false;
};
