#pragma once

#include <QObject>

// The process-wide announcements that one part of the program makes and another, unrelated part
// observes. Signals are emitted on the main thread.
class NotificationHub final : public QObject {
    Q_OBJECT

public:
    static NotificationHub& shared();

    // "app.tavrix.panelSummoned": the panel toggle posts it just before it shows a hidden panel (never
    // when it hides it).
    void postPanelSummoned() { Q_EMIT panelSummoned(); }

Q_SIGNALS:
    void panelSummoned();

private:
    NotificationHub() = default;
};
