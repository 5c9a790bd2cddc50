/*
 * Shows one item at a time, either in one of four stacked child widgets or, for colours and
 * symbols, by painting directly on this widget. apply() derives the text, layer, colour and name
 * from the item, feeds each child its input or an empty one, and then switches visibility.
 * paintEvent() reads the stored results, so apply() ends with a repaint request.
 */
#include "Panel/Views/PreviewContentArea.h"

#include "Panel/Views/TextLines.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/LinkPreviewView.h"
#include "Panel/Views/LongTextView.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/RoundedShape.h"
#include "Panel/Views/SelectableText.h"
#include "Panel/Views/TextSelection.h"
#include "Panel/Views/ThumbnailView.h"
#include "Platform/Fonts.h"

using Layer = PreviewContent::Layer;

PreviewContentArea::PreviewContentArea(QWidget* parent)
    : QWidget(parent)
    , plain_(new SelectableText(this))
    , long_(new LongTextView(this))
    , link_(new LinkPreviewView(this))
    , thumbnail_(new ThumbnailView(this))
{
    setFocusPolicy(Qt::NoFocus);
    // Both fonts are set once; the code flag passed in apply() tells the view which kind of text
    // it holds.
    long_->setFonts(Fonts::ui(textSize), Fonts::monospace(textSize));
    thumbnail_->setContentMode(ContentMode::fit);
    thumbnail_->setCornerRadius(pictureRadius);
    // Gives the children the default light look, so they have colours before the card passes its
    // own.
    setAppearance(appearance_);
}

void PreviewContentArea::apply(const ClipItem& item, bool isExpanded, double cardWidth, bool showsFullText)
{
    kind_ = item.kind;
    textContent_ = PreviewContent::textContent(item, isExpanded, showsFullText);
    // Depends on the capped text from the line before: a long text and a short one of the same
    // kind use different widgets.
    layer_ = PreviewContent::visibleLayer(item, textContent_);
    colorValue_ = PreviewContent::colorValue(item);
    symbolName_ = PreviewContent::symbolName(item);
    const bool isCode = item.kind == ItemKind::code;
    const bool picture = item.kind == ItemKind::image || item.kind == ItemKind::screenshot;

    TextBlock::Style style;
    style.font = isCode ? Fonts::monospace(textSize) : Fonts::ui(textSize);
    style.lineSpacing = plainLineSpacing;
    plain_->setTextStyle(style);
    // The text goes to one of the two text widgets and the other gets an empty string, so a hidden
    // widget holds no old text or selection.
    plain_->setText(layer_ == Layer::plainText ? textContent_ : QString());
    long_->apply(layer_ == Layer::longText ? textContent_ : QString(), isCode,
        PreviewContent::wrapWidth(cardWidth, isExpanded));
    link_->setPreview(LinkPreview{item, item.kind == ItemKind::link, isExpanded});
    // The payload picture itself is asked for only on the expanded card.
    thumbnail_->setPaths(picture ? item.thumbnailPath : std::nullopt,
        picture && isExpanded ? item.blobPath : std::nullopt);

    // Swatch and symbol are missing here because they have no widget. For them all four children
    // end up hidden, which leaves this widget's own painting in view.
    for (Layer layer : {Layer::plainText, Layer::longText, Layer::link, Layer::thumbnail}) {
        QWidget* widget = layerWidget(layer);
        widget->setVisible(layer == layer_);
    }
    update();
}

// Null for the two painted layers, so a caller has to check.
QWidget* PreviewContentArea::layerWidget(Layer layer) const
{
    switch (layer) {
    case Layer::plainText: return plain_;
    case Layer::longText: return long_;
    case Layer::link: return link_;
    case Layer::thumbnail: return thumbnail_;
    case Layer::swatch:
    case Layer::symbol: break;
    }
    return nullptr;
}

bool PreviewContentArea::copySelectedText() const
{
    QString selected;
    if (layer_ == Layer::plainText)
        selected = plain_->selectedText();
    else if (layer_ == Layer::longText)
        selected = long_->selectedText();
    // The clipboard is left alone when nothing is selected or another layer is showing.
    if (selected.isEmpty())
        return false;
    TextSelection::copy(selected);
    return true;
}

void PreviewContentArea::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    const QColor label = appearance.level(Appearance::Level::Primary);
    QColor selection = appearance.selectedContentBackground;
    // Translucent, so the selection tints what lies behind the text.
    selection.setAlphaF(0.35f);
    plain_->setColor(label);
    plain_->setSelectionColors(selection, label);
    long_->setTextColor(label);
    long_->setSelectionColor(selection);
    link_->setAppearance(appearance);
    thumbnail_->setAppearance(appearance);
    update();
}

// Hidden children are sized too, so a change of layer needs no new layout.
void PreviewContentArea::resizeEvent(QResizeEvent*)
{
    const QRect area = rect();
    plain_->setGeometry(area);
    long_->setGeometry(area);
    link_->setGeometry(area);
    thumbnail_->setGeometry(area);
}

void PreviewContentArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (layer_ == Layer::swatch)
        paintSwatch(painter);
    else if (layer_ == Layer::symbol)
        paintSymbol(painter);
}

void PreviewContentArea::paintSwatch(QPainter& painter)
{
    const QRectF area = rect();
    painter.fillPath(RoundedShape::continuousRoundedRect(area, pictureRadius), colorValue_);
    painter.setPen(QPen(primaryAt(appearance_, swatchOutlineOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so insetting the path by 0.5 keeps the whole outline
    // inside the area instead of clipping its outer half.
    painter.drawPath(RoundedShape::insetContinuousRoundedRect(area, pictureRadius, 0.5));
}

void PreviewContentArea::paintSymbol(QPainter& painter)
{
    const QFont font = Fonts::ui(12);
    // The name's lines, centred, wrapped at the area's width.
    QTextLayout layout(symbolName_, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Lays out the lines and returns their total height, so it must run before the centring below
    // and before the layout is drawn.
    const double textHeight = TextLines::stack(layout, width());

    const double total = symbolSize + symbolSpacing + textHeight;
    // Glyph, gap and name are centred as one block: with a text height of 15 the total is 42 + 10
    // + 15 = 67, and in an area 200 high it starts at 66.5. A name too tall for the area gives a
    // negative start and overflows equally at top and bottom.
    const double top = (height() - total) / 2;
    const QRectF glyph((width() - symbolSize) / 2, top, symbolSize, symbolSize);
    paintGlyph(painter, glyph, kind_ == ItemKind::app ? u"app.dashed" : u"doc", symbolSize, GlyphWeight::Thin,
        appearance_.level(Appearance::Level::Secondary));
    painter.setPen(appearance_.level(Appearance::Level::Primary));
    // Drawn from x = 0 because the lines are as wide as the area and the option centres the text
    // within them.
    layout.draw(&painter, QPointF(0, glyph.bottom() + symbolSpacing));
}
