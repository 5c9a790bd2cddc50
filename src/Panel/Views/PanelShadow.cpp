/*
 * Draws a soft shadow around a card, with the card's own area cut out so that a see-through fill
 * is not darkened from beneath. paint() normally stretches a cached template, made once for each
 * radius, elevation and device scale, to the card's size; a card smaller than the template is
 * rendered directly. Both ways end in renderShadow(), which fills the shape, blurs its alpha and
 * removes the card. Margins, images and placement all rest on reach(), so they must change
 * together.
 */
#include "Panel/Views/PanelShadow.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <cmath>
#include <vector>

#include "Panel/Views/RoundedShape.h"

namespace {

// The blur radius is the Gaussian's reach; σ is half of it, and the shadow fades out by 3σ.
double sigma(const PanelShadow::Layer& s) { return s.blurRadius / 2; }
// In logical pixels. A blur radius of 18 has a σ of 9, which gives 27 and one more pixel to spare:
// 28.
int reach(const PanelShadow::Layer& s) { return int(std::ceil(3 * sigma(s))) + 1; }

// Three box blurs in a row approximate a Gaussian of `sigma` (pixels), on one channel.
void boxBlur(std::vector<float>& data, int width, int height, double sigmaPx)
{
    if (sigmaPx <= 0)
        return;
    const int passes = 3;
    // The width three equal boxes would need to match the Gaussian's variance. It is rarely an odd
    // whole number, and only odd boxes are centred on their pixel, so the passes are shared
    // between the odd widths on either side. For a σ of 9 the ideal is about 18.03: two passes are
    // 17 wide and one is 19.
    const double ideal = std::sqrt(12 * sigmaPx * sigmaPx / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const int useLower = int(std::lround((12 * sigmaPx * sigmaPx - passes * lower * lower - 4 * passes * lower - 3 * passes)
        / (-4.0 * lower - 4)));
    // Scratch for one row or column. Results wait here because the running sum still has to
    // subtract original values from `base`.
    std::vector<float> line(std::max(width, height));
    auto pass = [&](int radius, bool horizontal) {
        const int count = horizontal ? height : width;
        const int length = horizontal ? width : height;
        const int stride = horizontal ? 1 : width;
        const float scale = 1.0f / float(2 * radius + 1);
        for (int i = 0; i < count; ++i) {
            float* base = data.data() + (horizontal ? size_t(i) * width : size_t(i));
            float sum = 0;
            // The window for the first pixel. Positions outside the image count as transparent,
            // yet the scale still divides by the full width, so ink near an edge thins out.
            for (int k = -radius; k <= radius; ++k)
                if (k >= 0 && k < length)
                    sum += base[size_t(k) * stride];
            // The window slides by one pixel, adding the value that enters and subtracting the one
            // that leaves. The cost per pixel therefore does not grow with the radius.
            for (int j = 0; j < length; ++j) {
                line[j] = sum * scale;
                const int add = j + radius + 1, drop = j - radius;
                if (add < length)
                    sum += base[size_t(add) * stride];
                if (drop >= 0)
                    sum -= base[size_t(drop) * stride];
            }
            for (int j = 0; j < length; ++j)
                base[size_t(j) * stride] = line[j];
        }
    };
    for (int p = 0; p < passes; ++p) {
        const int radius = ((p < useLower ? lower : upper) - 1) / 2;
        pass(radius, true);
        pass(radius, false);
    }
}

// The shadow of a card of `cardSize` placed at (reach, reach) in an image `canvas` large.
QImage renderShadow(QSizeF canvas, QSizeF cardSize, double radius, const PanelShadow::Layer& s, double dpr)
{
    const int w = int(std::ceil(canvas.width() * dpr)), h = int(std::ceil(canvas.height() * dpr));
    const double pad = reach(s);
    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        // Only the shape that casts the shadow is moved down by the offset; the card cut out
        // further below stays at (pad, pad).
        p.fillPath(RoundedShape::continuousRoundedRect(QRectF(QPointF(pad, pad + s.offsetY), cardSize), radius),
            QColor(0, 0, 0, 255));
    }
    // Floats keep the faint outer values through six passes (three across, three down), where
    // rounding to bytes each time would lose them.
    std::vector<float> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = float(qAlpha(row[x])) * float(s.opacity);
    }
    // The image is in device pixels, so σ is scaled too: 9 at a scale of 2 blurs with 18.
    boxBlur(alpha, w, h, sigma(s) * dpr);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(alpha[size_t(y) * w + x])), 0, 255));
    }
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    // Erases by the source's alpha: opaque black clears the card's inside, and the antialiased
    // edge clears only in part. The colour itself does not matter.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.fillPath(RoundedShape::continuousRoundedRect(QRectF(QPointF(pad, pad), cardSize), radius), Qt::black);
    // The painter has to let go of the image before its pixel ratio is changed and it is returned.
    p.end();
    out.setDevicePixelRatio(dpr);
    return out;
}

struct Template {
    QImage image;
    QSizeF card; // the card inside the template, at (reach, reach)
};

// A card just big enough that the middle row and column of its shadow are straight runs.
Template makeTemplate(double radius, const PanelShadow::Layer& s, double dpr)
{
    // The blur disturbs each side up to `pad` beyond the corner's curve, and the 2 extra pixels
    // stay straight. With a pad of 28 and a corner of 40 the card is 2 * 68 + 2 = 138 wide. The
    // height also allows for the offset, which moves the shadow's curves down against the card's.
    const double pad = reach(s);
    const double corner = std::ceil(RoundedShape::cornerExtent * radius);
    const QSizeF card(2 * (pad + corner) + 2, 2 * (pad + s.offsetY + corner) + 2);
    const QSizeF canvas(card.width() + 2 * pad, card.height() + 2 * pad + s.offsetY);
    return {renderShadow(canvas, card, radius, s, dpr), card};
}

// The card's size is not in the key, as one template serves all cards large enough for it. The
// reference points into the hash, where a later insert may move entries, so use it before the next
// call.
const Template& cachedTemplate(double radius, bool isElevated, double dpr)
{
    static QHash<QString, Template> templates;
    const QString key = QStringLiteral("%1|%2|%3").arg(radius).arg(isElevated).arg(dpr);
    auto it = templates.find(key);
    if (it == templates.end())
        it = templates.insert(key, makeTemplate(radius, PanelShadow::layer(isElevated), dpr));
    return it.value();
}

} // namespace

PanelShadow::Layer PanelShadow::layer(bool isElevated)
{
    return isElevated ? Layer{0.30, 26, 12} : Layer{0.26, 18, 8};
}

// The shadow is shifted down, so it needs less room above and more below: a reach of 28 and an
// offset of 8 give 20 at the top and 36 at the bottom.
QMarginsF PanelShadow::margins(bool isElevated)
{
    const Layer s = layer(isElevated);
    const double pad = reach(s);
    return QMarginsF(pad, std::max(0.0, pad - s.offsetY), pad, pad + s.offsetY);
}

// The card sits at (pad, pad) in the image, so the caller draws it at the card's corner less the
// pad on both axes. The pixel ratio set on the image makes it appear at its logical size.
QImage PanelShadow::render(QSizeF size, double cornerRadius, bool isElevated, double devicePixelRatio)
{
    const Layer s = layer(isElevated);
    const double pad = reach(s);
    const double radius = RoundedShape::effectiveRadius(QRectF(QPointF(), size), cornerRadius);
    return renderShadow(QSizeF(size.width() + 2 * pad, size.height() + 2 * pad + s.offsetY), size, radius, s,
        devicePixelRatio);
}

void PanelShadow::paint(QPainter& painter, const QRectF& card, double cornerRadius, bool isElevated)
{
    if (card.isEmpty())
        return;
    const Layer s = layer(isElevated);
    const double pad = reach(s);
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double radius = RoundedShape::effectiveRadius(card, cornerRadius);
    const Template& t = cachedTemplate(radius, isElevated, dpr);
    const QPointF origin = card.topLeft() - QPointF(pad, pad);

    painter.save();
    if (card.width() < t.card.width() || card.height() < t.card.height()) {
        // Too small to stretch the template: blur this size itself (rare; small illustrations).
        painter.drawImage(origin, render(card.size(), cornerRadius, isElevated, dpr));
        painter.restore();
        return;
    }
    // Nine pieces: the corners 1:1, the middle row and column of the template stretched. A stretched piece
    // is uniform along its stretch, so plain scaling is exact (and smooth scaling of large areas is slow);
    // the centre lies inside the card, where the shadow has no ink.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double tw = t.image.width() / dpr, th = t.image.height() / dpr;
    const double midX = pad + t.card.width() / 2, midY = pad + t.card.height() / 2;
    // Cuts the template into its left part, one logical pixel from the straight middle, and its
    // right part; srcY does the same downwards.
    const double srcX[4] = {0, midX, midX + 1, tw};
    const double srcY[4] = {0, midY, midY + 1, th};
    const double outW = card.width() + 2 * pad, outH = card.height() + 2 * pad + s.offsetY;
    // The outer pieces keep their source size and only the middle one grows. For a template 194
    // wide with midX 97, a card 500 wide and a pad of 28, the stops are 0, 97, 460 and 556, so one
    // pixel is stretched to 363.
    const double dstX[4] = {0, midX, outW - (tw - midX - 1), outW};
    const double dstY[4] = {0, midY, outH - (th - midY - 1), outH};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1)
                continue;
            // Source rectangles count the image's own pixels, hence the factor dpr; targets are in
            // the painter's logical coordinates.
            const QRectF source(srcX[col] * dpr, srcY[row] * dpr, (srcX[col + 1] - srcX[col]) * dpr,
                (srcY[row + 1] - srcY[row]) * dpr);
            const QRectF target(origin.x() + dstX[col], origin.y() + dstY[row], dstX[col + 1] - dstX[col],
                dstY[row + 1] - dstY[row]);
            painter.drawImage(target, t.image, source);
        }
    painter.restore();
}
