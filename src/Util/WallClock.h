#pragma once

// The wall clock as the model keeps times: seconds since 1970, with milliseconds.
namespace WallClock {

double now();

} // namespace WallClock
