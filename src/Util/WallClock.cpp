/*
 * Converts Qt's epoch milliseconds to seconds.
 */
#include "Util/WallClock.h"

#include <QDateTime>

namespace WallClock {

double now()
{
    // Floating-point division keeps the fraction: 1500 becomes 1.5.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace WallClock
