#pragma once

#include "App/Onboarding/Spring.h"

// The three springs every onboarding animation uses.
namespace Motion {

const Spring& page();     // changing screens
const Spring& entrance(); // parts and illustrations arriving
const Spring& state();    // page dots, pressed keys

} // namespace Motion
