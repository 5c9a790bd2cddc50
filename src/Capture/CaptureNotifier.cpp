#include "Capture/CaptureNotifier.h"

CaptureNotifier& CaptureNotifier::shared()
{
    static CaptureNotifier* notifier = new CaptureNotifier(); // lives as long as the process
    return *notifier;
}
