#pragma once

#include <QImage>
#include <QString>
#include <QTextStream>
#include <vector>
#include <string>

class LaunchOptions;

// `--dmg-background <path.png>`: draws the installer window's background (640 x 396 points at twice the
// resolution) and writes it as PNG. Touches neither the library nor the settings.
namespace DiskImageBackground {

inline constexpr int pointWidth = 640;
inline constexpr int pointHeight = 396;
inline constexpr int scale = 2;

// The picture itself: 1280 x 792 pixels with alpha, device pixel ratio 2. A null image when it cannot be
// allocated.
QImage render();

// Reads the output path after "--dmg-background" in `options`, renders, encodes and writes; prints one
// line to `out` and answers the exit status (0 written, 1 otherwise). Nothing is written unless the
// encoding succeeded, and no folder is created.
int run(const LaunchOptions& options, QTextStream& out);

} // namespace DiskImageBackground
