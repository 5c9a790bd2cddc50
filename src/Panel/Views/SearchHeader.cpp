/*
 * Shows the search row as one painted glyph and one child widget. The header draws the glyph
 * itself and places the field beside it on each resize.
 */
#include "Panel/Views/SearchHeader.h"

#include <QPainter>

#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/SearchBar.h"

SearchHeader::SearchHeader(PanelModel& model, QWidget* parent)
    : QWidget(parent)
    , bar_(new SearchBar(model, this))
{
    setFocusPolicy(Qt::NoFocus);
    setAppearance(appearance_);
}

void SearchHeader::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    bar_->setTextColors(appearance.level(Appearance::Level::Primary), appearance.level(Appearance::Level::Tertiary));
    update();
}

QRect SearchHeader::fieldRect() const
{
    // The field starts at 16 + 15 + 10 = 41. In a header 300 wide it gets 300 - 41 - 16 = 243, and
    // a header too narrow for both gives it 0 rather than a negative width.
    const int left = int(padding + glyphSize + spacing);
    const int fieldHeight = bar_->sizeHint().height();
    return QRect(left, (height() - fieldHeight) / 2, std::max(0, width() - left - int(padding)), fieldHeight);
}

void SearchHeader::resizeEvent(QResizeEvent*)
{
    bar_->setGeometry(fieldRect());
}

void SearchHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF glyph(padding, (height() - glyphSize) / 2, glyphSize, glyphSize);
    paintGlyph(painter, glyph, u"magnifyingglass", glyphSize, GlyphWeight::Regular,
        appearance_.level(Appearance::Level::Secondary));
}
