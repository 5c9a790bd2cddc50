#pragma once

#include <QByteArray>

// Image fixtures shared by the self-checks and the demo library.
namespace SelfTest {

// A 1200 x 800 opaque checkerboard of 40-pixel squares, dark (20, 24, 40) where (x / 40 + y / 40) is
// even, so the top-left square is dark, and light (235, 240, 245) elsewhere; PNG bytes, made afresh.
QByteArray checkerboardPNG();

} // namespace SelfTest
