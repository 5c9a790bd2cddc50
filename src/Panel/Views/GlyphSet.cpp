/*
 * Paints named SVG symbols tinted to a colour, going from name and weight to a resource path, then
 * a parsed renderer, then a finished image. Renderers and images live in one process-wide cache
 * behind a mutex, which paintGlyph holds through lookup, rendering and insertion but releases
 * before drawing. Resource registration runs ahead of lookups in the functions that read the
 * files.
 */
#include "Panel/Views/GlyphSet.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSvgRenderer>
#include <cmath>
#include <memory>
#include <mutex>

#include "Panel/Views/TemplateImage.h"
#include "Util/Log.h"

// Stays outside the namespace because Q_INIT_RESOURCE declares an external function, which would
// otherwise be looked up inside the namespace and fail to link.
static void registerGlyphResources()
{
    Q_INIT_RESOURCE(Glyphs);
}

namespace {

constexpr qsizetype maxCachedRenders = 2048;

const char* weightSuffix(GlyphWeight weight)
{
    switch (weight) {
    case GlyphWeight::Thin: return "thin";
    case GlyphWeight::Regular: return "regular";
    case GlyphWeight::Medium: return "medium";
    case GlyphWeight::Semibold: return "semibold";
    }
    return "regular";
}

struct GlyphCache {
    std::mutex lock;
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers; // by resource; null for a missing one
    QHash<QString, QImage> renders;
    QSet<QString> reportedUnknown;
};

GlyphCache& cache()
{
    static GlyphCache instance;
    return instance;
}

// The caller must hold c.lock. A file that fails to load is stored as null, so later calls do not
// parse it again.
std::shared_ptr<QSvgRenderer> renderer(GlyphCache& c, const QString& resource)
{
    auto it = c.renderers.find(resource);
    if (it != c.renderers.end())
        return it.value();
    auto loaded = std::make_shared<QSvgRenderer>(resource);
    if (!loaded->isValid())
        loaded.reset();
    c.renderers.insert(resource, loaded);
    return loaded;
}

} // namespace

void ensureGlyphResources()
{
    static std::once_flag once;
    std::call_once(once, registerGlyphResources);
}

QString glyphResource(QStringView name, GlyphWeight weight)
{
    return QStringLiteral(":/glyphs/%1-%2.svg").arg(name, QLatin1String(weightSuffix(weight)));
}

bool glyphExists(QStringView name)
{
    ensureGlyphResources();
    // Tests the regular weight alone, so true does not promise the other weights.
    return QFile::exists(glyphResource(name, GlyphWeight::Regular));
}

QStringList glyphNames()
{
    ensureGlyphResources();
    QStringList names;
    const QString suffix = QStringLiteral("-regular.svg");
    for (const QString& file : QDir(QStringLiteral(":/glyphs")).entryList(QDir::Files, QDir::Name))
        if (file.endsWith(suffix))
            names << file.chopped(suffix.size());
    return names;
}

void paintGlyph(QPainter& painter, const QRectF& frame, QStringView name, double pointSize, GlyphWeight weight,
    const QColor& colour)
{
    if (pointSize <= 0 || colour.alpha() == 0)
        return;
    ensureGlyphResources();
    const double scale = painterDeviceScale(painter);
    // Rounds up so the image is not coarser than the screen: 13 points at scale 1.5 is 19.5,
    // giving 20 pixels.
    const int pixels = std::max(1, int(std::ceil(pointSize * scale)));
    const QString resource = glyphResource(name, weight);
    // The alpha is part of the colour, so two opacities of one colour are separate entries.
    const QString key = QStringLiteral("%1|%2|%3").arg(resource).arg(pixels).arg(colour.rgba64().toArgb32(), 8, 16);

    GlyphCache& c = cache();
    QImage image;
    {
        std::lock_guard guard(c.lock);
        image = c.renders.value(key);
        if (image.isNull()) {
            const std::shared_ptr<QSvgRenderer> svg = renderer(c, resource);
            if (!svg) {
                if (!c.reportedUnknown.contains(resource)) {
                    c.reportedUnknown.insert(resource);
                    Log::warning(Log::ui(), "no glyph named \"%s\"", qUtf8Printable(resource));
                }
                return;
            }
            image = renderTemplateImage(*svg, QSize(pixels, pixels), colour);
            // Emptying everything before the insert bounds the cache without tracking use, and
            // keeps the new image.
            if (c.renders.size() >= maxCachedRenders)
                c.renders.clear();
            c.renders.insert(key, image);
        }
    }
    const QRectF target(frame.center().x() - pointSize / 2, frame.center().y() - pointSize / 2, pointSize, pointSize);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}
