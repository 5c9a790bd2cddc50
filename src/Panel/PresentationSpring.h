#pragma once

// The critically damped springs under which the panel controller changes the preview's presentation:
// x(t) = 1 − (1 + ωt)·e^(−ωt) with ω = 2π / response, run until it is within 0.1 % of its end.
struct PresentationSpring {
    double response = 0.18; // seconds

    static PresentationSpring expand() { return {0.24}; }
    static PresentationSpring collapse() { return {0.18}; }
    static PresentationSpring reshape() { return {0.18}; }

    // The spring's progress after `seconds` (0 to 1; exactly 1 from `duration()` on).
    double progress(double seconds) const;
    // When the spring is within 0.1 % of its end: 0.353 s for expand, 0.265 s for collapse.
    double duration() const;
};
