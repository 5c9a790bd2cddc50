/*
 * Paints the miniature panel in two stages. The list card and, if wanted, the preview card are
 * first drawn at natural size into the cached image cards_, which is then scaled onto the widget
 * above separately painted shadows. The entrance progress handed to paintArt() moves and fades the
 * preview, while the list stays where it is. The layout functions are static and work from the
 * same constants as the painting, so sizeHint() and the picture agree. The sample clippings are
 * shared, and their number sets the height of both cards.
 */
#include "App/Onboarding/PanelPortrait.h"

#include "App/Onboarding/Motion.h"
#include "App/Onboarding/SoftShadow.h"
#include "App/Onboarding/AlignedText.h"
#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/Hairline.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/ResultRow.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Fonts.h"
#include "Util/WallClock.h"

#include <QPainter>
#include <cmath>

namespace {

ClipItem sample(ItemKind kind, std::optional<QString> title, QString text, SourceContext source, double now)
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = kind;
    item.createdAt = now;
    item.updatedAt = now;
    item.title = std::move(title);
    item.text = std::move(text);
    item.source = std::move(source);
    return item;
}

QList<ClipItem> makeItems()
{
    // Read once, so that the four samples carry the same time and their rows show the same age.
    const double now = WallClock::now();
    return {
        sample(ItemKind::link, std::nullopt, QStringLiteral("https://payments.example.com/docs/invoicing"),
               SourceContext{QStringLiteral("Firefox"), {}, {}, QStringLiteral("payments.example.com"), {}}, now),
        sample(ItemKind::text, QStringLiteral("Invoice #2043"), QStringLiteral("Invoice #2043 — due 14 October"),
               SourceContext{QStringLiteral("Thunderbird"), {}, {}, {}, {}}, now),
        sample(ItemKind::code, std::nullopt, QStringLiteral("let total = items.reduce(0, +)"),
               SourceContext{QStringLiteral("Builder"), {}, {}, {}, {}}, now),
        sample(ItemKind::color, std::nullopt, QStringLiteral("#1688F2"), SourceContext{}, now),
    };
}

} // namespace

const QList<ClipItem>& PanelPortrait::items()
{
    // Built on first use, exactly once; its dates stay those of that moment.
    static const QList<ClipItem> list = makeItems();
    return list;
}

QSizeF PanelPortrait::naturalSize(bool showsPreview)
{
    const double width = showsPreview ? listWidth + cardGap + previewWidth : listWidth;
    // The height follows the number of samples, so adding one makes the picture, both cards and
    // the size hint taller.
    const double height = items().size() * ResultRow::height + headerHeight + Hairline::thickness + 2 * rowPadding;
    return QSizeF(width, height);
}

QSizeF PanelPortrait::scaledSize(bool showsPreview, double scale)
{
    return naturalSize(showsPreview) * scale;
}

PanelPortrait::PanelPortrait(bool showsPreview, double scale, bool animated, const Appearance& appearance,
                             QWidget* parent)
    : ArtWidget(Motion::entrance(), revealDelay, appearance, parent), showsPreview_(showsPreview), scale_(scale),
      animated_(animated)
{
    setAccessibleName(QString());
    // Presses on the picture go to the widget beneath it, as if it were plain background.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool PanelPortrait::previewShown() const
{
    // The same condition as `preview` in paintArt(); the two have to change together.
    return showsPreview_ && (!animated_ || progress() > 0);
}

QSize PanelPortrait::sizeHint() const
{
    const QSizeF size = scaledSize(showsPreview_, scale_);
    // Room for the shadow on each side, not scaled with the picture. At scale 0.5 with the
    // preview, 508 × 102.5 plus 80 each way gives a hint of 588 × 183.
    const double margin = 2 * shadowRadius;
    return QSize(int(std::ceil(size.width() + 2 * margin)), int(std::ceil(size.height() + 2 * margin)));
}

void PanelPortrait::startEntrance()
{
    // Not animated, or under Reduce Motion: the preview card is there from the first frame.
    if (!animated_ || reduceMotion())
        finishEntrance();
    else
        ArtWidget::startEntrance();
}

void PanelPortrait::paintList(QPainter& painter, const QRectF& card) const
{
    // Painted before the clip is set, since the surface's shadow lies outside the shape that the
    // clip keeps.
    paintPanelSurface(painter, card, cardRadius, false, appearance());
    painter.save();
    // Rows and hairline span the full card width; the clip cuts them to its rounded corners.
    painter.setClipPath(PanelChrome::surfaceShape(card, cardRadius));
    const QRectF header(card.left() + 16, card.top(), card.width() - 32, headerHeight);
    const double glyph = 18;
    paintGlyph(painter, QRectF(header.left(), header.center().y() - glyph / 2, glyph, glyph), u"magnifyingglass", glyph,
               GlyphWeight::Regular, appearance().level(Appearance::Level::Secondary));
    painter.setFont(Fonts::ui(21));
    painter.setPen(appearance().level(Appearance::Level::Primary));
    // On a card starting at 0 the glyph takes 16 to 34 and the text begins at 46, after the gap of
    // 12.
    painter.drawText(QRectF(header.left() + glyph + 12, header.top(), header.width() - glyph - 12, headerHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tr("invoice"));
    paintHairline(painter, QRectF(card.left(), card.top() + headerHeight, card.width(), Hairline::thickness),
                  Hairline{}, appearance());
    // Rows carry Ctrl+1 to Ctrl+4; the invoice is selected; with the preview open, in its open form.
    double y = card.top() + headerHeight + Hairline::thickness + rowPadding;
    const QList<ClipItem>& samples = items();
    for (int i = 0; i < samples.size(); ++i) {
        // Index 1 has to remain the invoice in makeItems(), because the preview card shows that
        // clipping with texts of its own.
        const ResultRow row{samples[i], i == 1, i + 1, showsPreview_};
        paintResultRow(painter, QRectF(card.left(), y, card.width(), ResultRow::height), row, appearance());
        y += ResultRow::height;
    }
    painter.restore();
}

void PanelPortrait::paintPreview(QPainter& painter, const QRectF& card) const
{
    paintPanelSurface(painter, card, cardRadius, false, appearance());
    painter.save();
    painter.setClipPath(PanelChrome::surfaceShape(card, cardRadius));
    const QRectF content = card.adjusted(16, 16, -16, -16);
    const AlignedText title{tr("Invoice #2043"), Fonts::ui(15, Fonts::Weight::Medium)};
    // Measured at the width it will be painted in, so the detail starts 8 below the title even
    // when a translation wraps.
    const double titleHeight = title.size(content.width()).height();
    title.paint(painter, QRectF(content.topLeft(), QSizeF(content.width(), titleHeight)),
                appearance().level(Appearance::Level::Primary));
    const AlignedText detail{tr("Due 14 October · £1,240.00\nBilling contact: accounts@northwind.example"),
                           Fonts::ui(12), Qt::AlignLeft, 3};
    detail.paint(painter, QRectF(content.left(), content.top() + titleHeight + 8, content.width(), content.height()),
                 appearance().level(Appearance::Level::Secondary));
    painter.restore();
}

void PanelPortrait::paintArt(QPainter& painter, QPointF centre, double p)
{
    // Taken with the preview's full width even before the preview appears, so the list doesn't
    // shift when it comes in.
    const QSizeF natural = naturalSize(showsPreview_);
    const QRectF list(0, 0, listWidth, natural.height());
    const bool preview = showsPreview_ && (!animated_ || p > 0);
    const double reveal = animated_ ? std::clamp(p, 0.0, 1.0) : 1.0;
    // The preview card moves in from its leading edge while it fades in.
    const double slide = (1 - std::clamp(p, 0.0, 1.5)) * (previewWidth + cardGap);
    const QRectF previewCard(listWidth + cardGap - (animated_ ? slide : 0), 0, previewWidth, natural.height());

    const QSizeF shown = natural * scale_;
    const QPointF origin = centre - QPointF(shown.width() / 2, shown.height() / 2);

    // The picture's own shadow, under the cards' surface shadows.
    QTransform shrink;
    shrink.translate(origin.x(), origin.y());
    shrink.scale(scale_, scale_);
    const QColor shadow = QColor::fromRgbF(0, 0, 0, 0.2f);
    // The outline is mapped to widget coordinates first, so the blur radius and the offset of 10
    // keep their size at every scale.
    SoftShadow::paintPath(painter, shrink.map(RoundedShape::continuousRoundedRect(list, cardRadius)), shadowRadius, shadow,
                          QPointF(0, 10), devicePixelRatioF());
    if (preview) {
        QColor faded = shadow;
        // The shadow fades with its card: halfway through the reveal its alpha is 0.1 instead of
        // 0.2.
        faded.setAlphaF(float(shadow.alphaF() * reveal));
        SoftShadow::paintPath(painter, shrink.map(RoundedShape::continuousRoundedRect(previewCard, cardRadius)),
                              shadowRadius, faded, QPointF(0, 10), devicePixelRatioF());
    }

    // The cards are drawn at their natural size and then shrunk as one picture, so the panel's own
    // surfaces (whose shadows are stretched from pieces) meet without seams at any scale.
    const double margin = 40;
    const double dpr = devicePixelRatioF();
    // At scale 0.5 on a display of ratio 2 the density is 2, so the cards with the preview take
    // 2192 pixels across for 1096 units. It never falls below 1.
    const double density = std::max(1.0, scale_ * dpr * 2); // enough pixels for smooth shrinking
    // Redrawn only when what it shows changes: the parent repaints it on every frame of its own motion.
    const Drawn wanted{p, dpr, appearance()};
    if (cards_.isNull() || !(drawn_ == wanted)) {
        cards_ = QImage(int(std::ceil((natural.width() + 2 * margin) * density)),
                        int(std::ceil((natural.height() + 2 * margin) * density)), QImage::Format_ARGB32_Premultiplied);
        cards_.fill(Qt::transparent);
        // This painter ends with the block, so cards_ is no longer being painted on when it is
        // drawn below.
        QPainter card(&cards_);
        card.setRenderHint(QPainter::Antialiasing);
        card.setRenderHint(QPainter::TextAntialiasing);
        card.scale(density, density);
        // Leaves a border of 40 around the cards for their surface shadows, which the image edge
        // would otherwise cut off.
        card.translate(margin, margin);
        if (preview) {
            card.save();
            card.setOpacity(reveal);
            paintPreview(card, previewCard);
            card.restore();
        }
        // Painted after the preview, so the list covers the part of that card still sliding out
        // from behind it.
        paintList(card, list);
        drawn_ = wanted;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The border is taken off again in scaled units: at scale 0.5 the image starts 20 left of and
    // above the origin, which puts the list card exactly on its shadow.
    painter.drawImage(QRectF(origin - QPointF(margin, margin) * scale_, (natural + QSizeF(2 * margin, 2 * margin)) * scale_),
                      cards_);
    painter.restore();
}
