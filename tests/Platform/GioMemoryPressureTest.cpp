#include <gtest/gtest.h>

#include <gio/gio.h>
#include <optional>

#include "Platform/GioMemoryPressure.h"

// The desktop's memory monitor as GIO gives it to this session: made, connected, and its warning
// signal reaching the interface through GIO's own signal machinery.
TEST(GioMemoryPressure, TheSessionsMonitorIsConnectedAndItsWarningsArrive)
{
    GioMemoryPressure pressure;
    ASSERT_TRUE(pressure.isMonitoring());
    std::vector<MemoryPressure::Level> heard;
    QObject::connect(&pressure, &MemoryPressure::lowMemoryWarning, [&](MemoryPressure::Level level) { heard.push_back(level); });

    GMemoryMonitor* monitor = g_memory_monitor_dup_default(); // the one instance the process shares
    ASSERT_NE(monitor, nullptr);
    for (GMemoryMonitorWarningLevel level : {G_MEMORY_MONITOR_WARNING_LEVEL_LOW, G_MEMORY_MONITOR_WARNING_LEVEL_MEDIUM,
             G_MEMORY_MONITOR_WARNING_LEVEL_CRITICAL})
        g_signal_emit_by_name(monitor, "low-memory-warning", level);
    g_object_unref(monitor);
    EXPECT_EQ(heard, (std::vector<MemoryPressure::Level>{MemoryPressure::Level::low, MemoryPressure::Level::medium,
                         MemoryPressure::Level::critical}));
}

TEST(GioMemoryPressure, AGoneInterfaceHearsNothingMore)
{
    int heard = 0;
    {
        GioMemoryPressure pressure;
        QObject::connect(&pressure, &MemoryPressure::lowMemoryWarning, [&] { ++heard; });
    }
    GMemoryMonitor* monitor = g_memory_monitor_dup_default();
    ASSERT_NE(monitor, nullptr);
    g_signal_emit_by_name(monitor, "low-memory-warning", G_MEMORY_MONITOR_WARNING_LEVEL_LOW); // must not reach freed memory
    g_object_unref(monitor);
    EXPECT_EQ(heard, 0);
}
