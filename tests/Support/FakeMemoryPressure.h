#pragma once

#include "Platform/MemoryPressure.h"

// Memory pressure that a test reports itself.
class FakeMemoryPressure : public MemoryPressure {
public:
    bool isMonitoring() const override { return true; }
    void warn(Level level = Level::low) { Q_EMIT lowMemoryWarning(level); }
};
