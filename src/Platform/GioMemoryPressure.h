#pragma once

#include "Platform/MemoryPressure.h"

// Memory pressure as GIO's memory monitor reports it: through the desktop portal inside a sandbox, else
// from the system's low-memory monitor, which watches the kernel's pressure stall information. GIO calls
// back in the main context that Qt's event loop runs.
class GioMemoryPressure final : public MemoryPressure {
    Q_OBJECT
public:
    explicit GioMemoryPressure(QObject* parent = nullptr);
    ~GioMemoryPressure() override;

    bool isMonitoring() const override { return monitor_ != nullptr && handler_ != 0; }

    // GIO's level number (50 low, 100 medium, 255 critical) as a level of this interface.
    static Level levelFor(int gioLevel);

private:
    void* monitor_ = nullptr; // the GMemoryMonitor, referenced
    unsigned long handler_ = 0;
};
