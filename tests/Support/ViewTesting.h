#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <ostream>

// Helpers of the offscreen view tests: pinned fonts, canvases, colour probes and PNG dumps.
namespace ViewTesting {

// DejaVu Sans / DejaVu Sans Mono for the life of the object, so text measures the same everywhere.
class PinnedFonts {
public:
    PinnedFonts();
    ~PinnedFonts();
};

QImage canvas(QSize size, const QColor& background, double devicePixelRatio = 1.0);
// `over` composited on an opaque `under`, as the raster engine would.
QColor composite(const QColor& over, const QColor& under);
// Every channel within `tolerance`.
bool near(const QColor& a, const QColor& b, int tolerance = 3);
// Pixels whose alpha, or difference from `background`, is above `threshold`.
int inkPixels(const QImage& image, const QColor& background = Qt::transparent, int threshold = 8);

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black and white), by their relative
// luminance in sRGB.
double contrastRatio(const QColor& a, const QColor& b);
// How a control shows that it holds the focus: the pixels whose colour focused has at least `minimum`
// contrast with the same pixel unfocused. Both pictures are the same size, as the window draws them.
int focusIndicatorPixels(const QImage& focused, const QImage& unfocused, double minimum = 3);

// Writes `image` as <build>/png/<folder>/<name>.png for people to look at; answers the path.
QString dump(const QImage& image, const QString& folder, const QString& name);

} // namespace ViewTesting

inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "rgba(" << c.red() << ", " << c.green() << ", " << c.blue() << ", " << c.alpha() << ")";
}
