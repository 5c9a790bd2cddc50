/*
 * Turns the process-wide capture signals into user notifications and holds back repeats. failed()
 * and stored() share the set of causes already told: with failures A, A, B, then a stored copy,
 * then A, the user hears of A, B and A again.
 */
#include "App/CaptureFailureNotice.h"

#include "Capture/CaptureNotifier.h"
#include "Util/MainQueue.h"

CaptureFailureNotice::CaptureFailureNotice(Tell tell, QObject* parent) : QObject(parent), tell_(std::move(tell))
{
    // Queued: captures run on the clipboard's own thread.
    connect(&CaptureNotifier::shared(), &CaptureNotifier::didFailToStore, this, &CaptureFailureNotice::failed, Qt::QueuedConnection);
    connect(&CaptureNotifier::shared(), &CaptureNotifier::didCapture, this, &CaptureFailureNotice::stored, Qt::QueuedConnection);
}

void CaptureFailureNotice::failed(const QString& cause)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (told_.contains(cause))
        return;
    told_.insert(cause);
    tell_(tr("Tavrix could not store what you copied."), cause);
}

void CaptureFailureNotice::stored()
{
    Q_ASSERT(MainQueue::isCurrent());
    told_.clear();
}
