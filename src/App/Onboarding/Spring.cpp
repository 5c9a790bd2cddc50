#include "App/Onboarding/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double settleTolerance = 0.001;
constexpr double settleStep = 0.001;
constexpr double longestSettle = 10.0;
} // namespace

double Spring::value(double t) const
{
    if (t <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / std::max(response, 1e-6);
    const double zeta = std::max(dampingFraction, 0.0);
    const double decay = std::exp(-zeta * omega * t);
    if (std::abs(zeta - 1) < 1e-9)
        return 1 - (1 + omega * t) * decay;
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return 1 - decay * (std::cos(omegaD * t) + (zeta * omega / omegaD) * std::sin(omegaD * t));
    }
    const double omegaD = omega * std::sqrt(zeta * zeta - 1);
    return 1 - decay * (std::cosh(omegaD * t) + (zeta * omega / omegaD) * std::sinh(omegaD * t));
}

double Spring::settleTime() const
{
    // The last moment the value is still outside the tolerance, found by stepping: the ringing of an
    // underdamped spring crosses the band several times, so the envelope alone would end too late.
    double lastOutside = 0;
    for (double t = 0; t <= longestSettle; t += settleStep) {
        if (std::abs(1 - value(t)) >= settleTolerance)
            lastOutside = t;
    }
    return std::min(lastOutside + settleStep, longestSettle);
}
