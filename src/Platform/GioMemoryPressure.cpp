/*
 * Connects to GIO's memory monitor on construction and passes its warnings on as the
 * lowMemoryWarning signal.
 */
#include "Platform/GioMemoryPressure.h"

#include "Util/Log.h"

#include <gio/gio.h>

namespace {

void onWarning(GMemoryMonitor*, GMemoryMonitorWarningLevel level, gpointer self)
{
    auto* pressure = static_cast<GioMemoryPressure*>(self);
    Q_EMIT pressure->lowMemoryWarning(GioMemoryPressure::levelFor(int(level)));
}

} // namespace

GioMemoryPressure::GioMemoryPressure(QObject* parent) : MemoryPressure(parent)
{
    GMemoryMonitor* monitor = g_memory_monitor_dup_default();
    if (!monitor) {
        Log::info(Log::ui(), "no memory monitor in this session; display images are kept to their limits only");
        return;
    }
    monitor_ = monitor;
    handler_ = g_signal_connect(monitor, "low-memory-warning", G_CALLBACK(onWarning), this);
}

GioMemoryPressure::~GioMemoryPressure()
{
    if (!monitor_)
        return;
    // The monitor is shared and can outlive this object. A handler left connected would then be
    // called with a dangling pointer, so it goes before the reference does.
    if (handler_)
        g_signal_handler_disconnect(monitor_, handler_);
    g_object_unref(monitor_);
}

MemoryPressure::Level GioMemoryPressure::levelFor(int gioLevel)
{
    // Tested from the highest level down, so a number between two levels counts as the lower one:
    // 200 is medium, and anything below 100 is low.
    if (gioLevel >= G_MEMORY_MONITOR_WARNING_LEVEL_CRITICAL)
        return Level::critical;
    if (gioLevel >= G_MEMORY_MONITOR_WARNING_LEVEL_MEDIUM)
        return Level::medium;
    return Level::low;
}
