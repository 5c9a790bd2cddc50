#pragma once

#include <QObject>

// Tells when the desktop reports that the system is running short of memory, so that what can be made
// again (decoded images) is given back before the kernel has to reclaim it or end processes.
// Signals arrive on the thread that made the object (the main thread).
class MemoryPressure : public QObject {
    Q_OBJECT
public:
    enum class Level { low, medium, critical };

    using QObject::QObject;
    ~MemoryPressure() override;

    // False when this session has nobody who reports memory pressure: the signal never comes.
    virtual bool isMonitoring() const = 0;

Q_SIGNALS:
    void lowMemoryWarning(MemoryPressure::Level level);
};
