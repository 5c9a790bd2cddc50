/*
 * Lays out and paints one fixed-width settings row made of a symbol, wrapping text and an optional
 * accessory. The setters store new content and ask for a repaint; those that can alter the height
 * also call updateGeometry, so that a parent layout asks for the size again. Measuring and
 * painting share textWidth and textHeight, which keeps the reserved height in step with the drawn
 * text. The accessory is a child widget placed by relayout, while everything else is drawn in
 * paintEvent.
 */
#include "App/Onboarding/SetupRow.h"

#include "App/Onboarding/GlassTile.h"
#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/AlignedText.h"
#include "Panel/Views/GlyphSet.h"
#include "Platform/Fonts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace {

constexpr double tileRadius = 11;
constexpr double titleDetailSpacing = 1;

QFont titleFont()
{
    return Fonts::ui(12, Fonts::Weight::Medium);
}

QFont detailFont()
{
    QFont font = Fonts::ui(10.5);
    // Pixel sizes are whole numbers: 10.5 logical pixels are asked for in points at the screen's density.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // At 96 dots per inch this gives 10.5 × 72 / 96 = 7.875 points. The same density is assumed
    // when there is no screen.
    font.setPointSizeF(10.5 * 72.0 / (screen ? screen->logicalDotsPerInchY() : 96.0));
    return font;
}

} // namespace

SetupRow::SetupRow(const QString& symbol, const QString& title, const QString& detail, bool done,
                   const Appearance& appearance, QWidget* parent)
    : QWidget(parent), symbol_(symbol), title_(title), detail_(detail), done_(done), appearance_(appearance)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setAccessibleName(title);
    setAccessibleDescription(detail);
}

void SetupRow::setAccessory(QWidget* accessory)
{
    // Setting the current accessory again must stop here, since the next step would delete it.
    // Null removes the accessory and gives its width back to the text.
    if (accessory_ == accessory)
        return;
    delete accessory_;
    accessory_ = accessory;
    if (accessory_) {
        accessory_->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        accessory_->show();
    }
    updateGeometry();
    relayout();
    update();
}

void SetupRow::setTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

void SetupRow::setDetail(const QString& detail)
{
    if (detail == detail_)
        return;
    detail_ = detail;
    setAccessibleDescription(detail);
    updateGeometry();
    update();
}

void SetupRow::setDone(bool done)
{
    if (done == done_)
        return;
    done_ = done;
    // The check mark is drawn in the same frame as the symbol, so the size cannot change and a
    // repaint is enough.
    update();
}

void SetupRow::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

// Without an accessory, 420 − 24 − 13 − 10 leaves 373. An accessory 40 wide takes another 30 for
// the gaps, leaving 303.
double SetupRow::textWidth() const
{
    // symbol | text | gap (at least 10) | accessory, with the stack's spacing between each part.
    double width = rowWidth - 2 * horizontalPadding - symbolSize - spacing;
    if (accessory_)
        width -= spacing + minimumGap + spacing + accessory_->sizeHint().width();
    return width;
}

double SetupRow::textHeight() const
{
    const double title = AlignedText{title_, titleFont()}.size(textWidth()).height();
    const double detail = AlignedText{detail_, detailFont()}.size(textWidth()).height();
    return title + titleDetailSpacing + detail;
}

// The argument is ignored because the row's width is fixed. The tallest of text, symbol and
// accessory decides: a content height of 30.2 becomes 48.2 with the padding, rounded up to 49 so
// that nothing is cut off.
int SetupRow::heightForWidth(int) const
{
    double content = std::max(textHeight(), symbolSize);
    if (accessory_)
        content = std::max(content, double(accessory_->sizeHint().height()));
    return int(std::ceil(content + 2 * verticalPadding));
}

QSize SetupRow::sizeHint() const
{
    return QSize(int(rowWidth), heightForWidth(int(rowWidth)));
}

void SetupRow::resizeEvent(QResizeEvent*)
{
    relayout();
}

void SetupRow::relayout()
{
    if (!accessory_)
        return;
    const QSize size = accessory_->sizeHint();
    accessory_->setGeometry(int(width() - horizontalPadding - size.width()), (height() - size.height()) / 2,
                            size.width(), size.height());
}

void SetupRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, width(), height());
    glassTile(painter, tile, tileRadius, false, appearance_);

    const double centreY = height() / 2.0;
    const QRectF symbolFrame(horizontalPadding, centreY - symbolSize / 2, symbolSize, symbolSize);
    if (done_)
        paintGlyph(painter, symbolFrame, u"checkmark.circle.fill", symbolSize, GlyphWeight::Regular,
                   OnboardingColors::success());
    else
        paintGlyph(painter, symbolFrame, symbol_, symbolSize, GlyphWeight::Regular,
                   appearance_.level(Appearance::Level::Tertiary));

    const double textX = horizontalPadding + symbolSize + spacing;
    // Title and detail are centred as one block, so the text stays level with the symbol when the
    // accessory makes the row taller.
    const double textTop = centreY - textHeight() / 2;
    const AlignedText title{title_, titleFont()};
    const double titleHeight = title.size(textWidth()).height();
    title.paint(painter, QRectF(textX, textTop, textWidth(), titleHeight), appearance_.level(Appearance::Level::Primary));
    const AlignedText detail{detail_, detailFont()};
    detail.paint(painter, QRectF(textX, textTop + titleHeight + titleDetailSpacing, textWidth(), height()),
                 appearance_.level(Appearance::Level::Secondary));
}
