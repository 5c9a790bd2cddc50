/*
 * Gives view tests fixed fonts, blank canvases to render on, and pixel measurements to judge the
 * result by. A test typically holds a PinnedFonts while it draws, then counts ink or compares
 * contrast between pictures; the measuring functions keep no state.
 */
#include "Support/ViewTesting.h"

#include <QDir>
#include <cmath>
#include <cstdlib>

#include "Platform/Fonts.h"

#ifndef TAVRIX_PNG_DIR
#define TAVRIX_PNG_DIR "png"
#endif

namespace ViewTesting {

PinnedFonts::PinnedFonts()
{
    Fonts::setFamilies(QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono"));
}

PinnedFonts::~PinnedFonts()
{
    Fonts::setFamilies({}, {});
}

QImage canvas(QSize size, const QColor& background, double devicePixelRatio)
{
    // Rounded up so that a fractional scale cuts off no edge: 101 logical pixels at 1.5 are 151.5,
    // which gives 152 device pixels.
    QImage image(QSize(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(background);
    return image;
}

QColor composite(const QColor& over, const QColor& under)
{
    // Black with alpha 51 (0.2) over white gives 255 * 0.8 = 204 in each channel; the result is
    // opaque, as the alpha of the lower colour is not used.
    const double a = over.alphaF();
    auto mix = [&](int o, int u) { return int(std::lround(o * a + u * (1 - a))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

int inkPixels(const QImage& image, const QColor& background, int threshold)
{
    int count = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            // The largest single channel difference decides, not the sum. Alpha has to be among
            // them: black ink on the default transparent background differs in alpha alone.
            const int diff = std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                std::abs(c.blue() - background.blue()), std::abs(c.alpha() - background.alpha())});
            if (diff > threshold)
                ++count;
        }
    return count;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light and
        // not of the stored values.
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // White has luminance 1 and black 0, so they give 1.05 / 0.05 = 21; taking the larger first
    // makes the order of the arguments irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int focusIndicatorPixels(const QImage& focused, const QImage& unfocused, double minimum)
{
    // Pictures of different sizes have no matching pixels, so they count as showing no indicator.
    if (focused.size() != unfocused.size())
        return 0;
    int count = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (contrastRatio(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= minimum)
                ++count;
    return count;
}

QString dump(const QImage& image, const QString& folder, const QString& name)
{
    const QString dir = QStringLiteral(TAVRIX_PNG_DIR "/") + folder;
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    image.save(path, "PNG");
    return path;
}

} // namespace ViewTesting
