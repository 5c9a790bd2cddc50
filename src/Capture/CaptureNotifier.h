#pragma once

#include <QObject>
#include <QString>

// The process-wide "app.tavrix.didCapture" announcement: emitted on the capturing thread after each
// newly stored item, with the item's id.
class CaptureNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* didCaptureNotification = "app.tavrix.didCapture";

    static CaptureNotifier& shared();

Q_SIGNALS:
    void didCapture(const QString& itemID);
    // A copy could not be stored; `cause` says why in words for the user, the same words each time
    // for the same cause.
    void didFailToStore(const QString& cause);

private:
    CaptureNotifier() = default;
};
