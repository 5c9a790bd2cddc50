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

// Writes `image` as <build>/png/<folder>/<name>.png for people to look at; answers the path.
QString dump(const QImage& image, const QString& folder, const QString& name);

} // namespace ViewTesting

inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "rgba(" << c.red() << ", " << c.green() << ", " << c.blue() << ", " << c.alpha() << ")";
}
