/*
 * Draws a round information button and a popup of label and value rows with an arrow towards its
 * anchor. setRows() sizes the popup from contentHeight(), and showAt() uses that size to choose a
 * side and position, so the rows must be set first. paintEvent() walks the same rows with the same
 * metrics as contentHeight(); a change to spacing, fonts or widths in one has to be made in the
 * other.
 */
#include "Panel/Views/PreviewDetails.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>
#include <QToolTip>
#include <cmath>

#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/KeyHint.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Fonts.h"

namespace {

constexpr double circleOpacity = 0.065;
constexpr double glyphSize = 12;
constexpr double labelGap = 18;
constexpr double cornerRadius = 10;

QFont headingFont()
{
    return Fonts::ui(13, Fonts::Weight::Semibold);
}

QFont valueFont()
{
    return Fonts::ui(11);
}

double lineHeight(const QFont& font)
{
    // Rounded up to a whole pixel so that measuring and painting advance by the same step.
    return std::ceil(QFontMetricsF(font).height());
}

QStringList wrapped(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next line is created, because it decides where this one
        // ends and the next begins.
        line.setLineWidth(width);
        // Trimming removes the space left at a wrap, which would otherwise push right-aligned text
        // away from the edge.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

DetailsButton::DetailsButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(tr("More information"));
    setCursor(Qt::ArrowCursor);
}

void DetailsButton::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

void DetailsButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primaryAt(appearance_, circleOpacity));
    const QRectF circle(0, 0, side, side);
    painter.drawEllipse(circle);
    paintGlyph(painter, circle, u"info", glyphSize, GlyphWeight::Semibold, appearance_.level(Appearance::Level::Secondary));
}

bool DetailsButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tr("More Info"), this);
        // Handled here because the text is passed directly and no tooltip property is set on the
        // button.
        return true;
    }
    return QAbstractButton::event(event);
}

PreviewDetails::PreviewDetails(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // Only the body and its arrow are filled, so the corners and the strip beside the arrow stay
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoMouseReplay); // the click that closes it must not reopen it from the button
    setFocusPolicy(Qt::NoFocus);
}

void PreviewDetails::setRows(std::vector<PreviewPaneText::DetailsRow> rows)
{
    rows_ = std::move(rows);
    // The arrow's height is included whichever side it is on, so turning the popup over does not
    // change its size.
    resize(int(popoverWidth), int(std::ceil(contentHeight() + arrowHeight)));
    update();
}

void PreviewDetails::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

// Returns at most two lines. Line breaks in the value become spaces first, so that a short value
// of many lines does not use up the limit.
QStringList PreviewDetails::valueLines(const QString& value, double width)
{
    const QFont font = valueFont();
    const QString flat = QString(value).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (wrapped(flat, font, width).size() <= 2)
        return wrapped(flat, font, width);
    // Elide the middle until what is left fits two lines.
    const QFontMetricsF m(font);
    // Two full lines are only an upper bound, as wrapping at words can waste space and spill into
    // a third. For a width of 100 and an average character of 6 the budget goes 200, 188, 176
    // until the text fits.
    double budget = 2 * width;
    QString elided = flat;
    for (int i = 0; i < 64 && budget > 0; ++i) {
        elided = m.elidedText(flat, Qt::ElideMiddle, budget);
        if (wrapped(elided, font, width).size() <= 2)
            break;
        budget -= m.averageCharWidth() * 2;
    }
    // Keeps the limit of two even if the loop ran out of passes or budget before the text fitted.
    return wrapped(elided, font, width).mid(0, 2);
}

double PreviewDetails::contentHeight() const
{
    const double labelWidth = popoverWidth - 2 * padding;
    double h = padding + lineHeight(headingFont());
    for (const auto& row : rows_) {
        // The value gets what the label and the gap leave, so a longer label can make its value
        // wrap.
        const double valueWidth = labelWidth - labelGap - QFontMetricsF(panelCaptionFont()).horizontalAdvance(row.label);
        h += spacing + valueLines(row.value, valueWidth).size() * lineHeight(valueFont());
    }
    return h + padding;
}

// The anchor is in global coordinates, as both the screen lookup and the move of a top-level
// window need.
void PreviewDetails::showAt(const QRect& anchor)
{
    const QSize size = this->size();
    // QRect::bottom() is the last row inside the rectangle, so adding 1 puts the popup directly
    // below the anchor.
    QPoint topLeft(anchor.center().x() - size.width() / 2, anchor.bottom() + 1);
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    const QRect room = screen ? screen->availableGeometry() : QRect(topLeft, size);
    // Turns upwards only when it does not fit below and does fit above. With a room of 0 to 799,
    // an anchor of 680 to 700 and a height of 150, 701 + 150 passes 799 and 680 - 150 = 530 is
    // within the room, so it opens at 530. If neither side fits it stays below.
    upwards_ = topLeft.y() + size.height() > room.bottom() && anchor.top() - size.height() >= room.top();
    if (upwards_)
        topLeft.setY(anchor.top() - size.height());
    // The inner maximum keeps the limits in order when the popup is wider than the screen; it then
    // lines up with the left edge.
    topLeft.setX(std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() - size.width())));
    move(topLeft);
    show();
}

void PreviewDetails::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves a strip as high as the arrow on the side facing the anchor.
    const QRectF body = upwards_ ? QRectF(0, 0, popoverWidth, height() - arrowHeight)
                                 : QRectF(0, arrowHeight, popoverWidth, height() - arrowHeight);
    QPainterPath shape = RoundedShape::continuousRoundedRect(body, cornerRadius);
    QPainterPath arrow;
    const double cx = popoverWidth / 2;
    if (upwards_) {
        arrow.moveTo(cx - arrowHeight, body.bottom());
        arrow.lineTo(cx, body.bottom() + arrowHeight);
        arrow.lineTo(cx + arrowHeight, body.bottom());
    } else {
        arrow.moveTo(cx - arrowHeight, body.top());
        arrow.lineTo(cx, body.top() - arrowHeight);
        arrow.lineTo(cx + arrowHeight, body.top());
    }
    arrow.closeSubpath();
    // Joined into one path so that the border runs round both, with no line where the arrow meets
    // the body.
    shape = shape.united(arrow);
    QColor fill = appearance_.windowBackground;
    // Forces an opaque fill even if the window colour is translucent.
    fill.setAlpha(255);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(PanelChrome::borderColor(appearance_), 1));
    painter.drawPath(shape);

    double y = body.top() + padding;
    const QFont heading = headingFont();
    painter.setFont(heading);
    painter.setPen(appearance_.level(Appearance::Level::Primary));
    painter.drawText(QPointF(padding, y + QFontMetricsF(heading).ascent()), tr("Details"));
    y += lineHeight(heading);

    const QFont caption = panelCaptionFont();
    const QFont value = valueFont();
    const double right = popoverWidth - padding;
    for (const auto& row : rows_) {
        y += spacing;
        // Label and value share their first baseline.
        const double baseline = y + QFontMetricsF(value).ascent();
        painter.setFont(caption);
        painter.setPen(panelCaptionColor(appearance_));
        painter.drawText(QPointF(padding, baseline), row.label);
        const double labelWidth = QFontMetricsF(caption).horizontalAdvance(row.label);
        // Must equal the width used in contentHeight(); otherwise a value could wrap into more
        // lines than the height allows for.
        const double valueWidth = right - padding - labelWidth - labelGap;
        painter.setFont(value);
        painter.setPen(appearance_.level(Appearance::Level::Primary));
        const QStringList lines = valueLines(row.value, valueWidth);
        for (int i = 0; i < lines.size(); ++i) {
            // Each line is measured by itself so that all of them end at the right edge.
            const double w = QFontMetricsF(value).horizontalAdvance(lines[i]);
            painter.drawText(QPointF(right - w, baseline + i * lineHeight(value)), lines[i]);
        }
        y += lines.size() * lineHeight(value);
    }
}

// Runs for every way of hiding, including Qt closing the popup on a click outside it, so onClosed
// needs no other trigger.
void PreviewDetails::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (onClosed)
        onClosed();
}
