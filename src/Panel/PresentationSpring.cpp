/*
 * Evaluates the spring in closed form from the elapsed time, so skipped frames cause no drift.
 */
#include "Panel/PresentationSpring.h"

#include <cmath>
#include <numbers>

namespace {

// ωt at which (1 + ωt)·e^(−ωt) = 0.001.
constexpr double settledPhase = 9.2334;

} // namespace

double PresentationSpring::progress(double seconds) const
{
    // Tested first, so a zero response never reaches the division below. Halfway through a
    // response, ωt = π gives about 0.82.
    if (response <= 0 || seconds >= duration())
        return 1;
    if (seconds <= 0)
        return 0;
    const double wt = 2 * std::numbers::pi / response * seconds;
    return 1 - (1 + wt) * std::exp(-wt);
}

double PresentationSpring::duration() const
{
    return response <= 0 ? 0 : settledPhase * response / (2 * std::numbers::pi);
}
