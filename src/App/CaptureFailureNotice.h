#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

// Tells the user when copies cannot be stored (a full disk, a library that cannot be written): once
// for each cause, and for the same cause again only after a copy has been stored since, so a run of
// failed copies makes one notification, not one each. Main thread.
class CaptureFailureNotice final : public QObject {
    Q_OBJECT
public:
    using Tell = std::function<void(const QString& message, const QString& detail)>;

    // Listens to the capture announcements of the process (CaptureNotifier).
    explicit CaptureFailureNotice(Tell tell, QObject* parent = nullptr);

    void failed(const QString& cause);
    void stored();

private:
    Tell tell_;
    QSet<QString> told_; // the causes told since the last stored copy
};
