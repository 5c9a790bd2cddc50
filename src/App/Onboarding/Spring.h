#pragma once

// A spring that carries a value from 0 to 1, described the way designers tune it: `response` is the
// period of the undamped oscillation in seconds, `dampingFraction` the damping ratio (1 is critically
// damped and never overshoots; below 1 overshoots and rings). The value starts at rest.
struct Spring {
    double response = 0.5;
    double dampingFraction = 1.0;

    // The spring's progress t seconds after it was released: 0 at t <= 0, tending to 1.
    double value(double t) const;
    // When the value stays within 0.001 of 1 for good: the moment an animation can end exactly on 1.
    double settleTime() const;

    friend bool operator==(const Spring&, const Spring&) = default;
};
