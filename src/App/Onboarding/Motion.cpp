/*
 * Holds the shared spring settings as function-local statics, so the returned references stay
 * valid while the program runs.
 */
#include "App/Onboarding/Motion.h"

namespace Motion {

const Spring& page()
{
    static const Spring spring{0.45, 0.86};
    return spring;
}

const Spring& entrance()
{
    static const Spring spring{0.5, 0.82};
    return spring;
}

const Spring& state()
{
    static const Spring spring{0.35, 0.7};
    return spring;
}

} // namespace Motion
