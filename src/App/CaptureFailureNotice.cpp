#include "App/CaptureFailureNotice.h"

#include "Capture/CaptureNotifier.h"

CaptureFailureNotice::CaptureFailureNotice(Tell tell, QObject* parent) : QObject(parent), tell_(std::move(tell))
{
    // Queued: captures run on the clipboard's own thread.
    connect(&CaptureNotifier::shared(), &CaptureNotifier::didFailToStore, this, &CaptureFailureNotice::failed, Qt::QueuedConnection);
    connect(&CaptureNotifier::shared(), &CaptureNotifier::didCapture, this, &CaptureFailureNotice::stored, Qt::QueuedConnection);
}

void CaptureFailureNotice::failed(const QString& cause)
{
    if (told_.contains(cause))
        return;
    told_.insert(cause);
    tell_(tr("Tavrix could not store what you copied."), cause);
}

void CaptureFailureNotice::stored()
{
    told_.clear();
}
