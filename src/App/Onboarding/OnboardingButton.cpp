/*
 * Draws and sizes a push button in three styles without the platform's widget style. metricsFor
 * feeds both sizeHint and paintEvent, and buttonFont serves measuring and drawing alike, so the
 * text fits the size asked for. Mouse clicks are left to QAbstractButton; only the Return and
 * Enter keys are handled here.
 */
#include "App/Onboarding/OnboardingButton.h"

#include "App/Onboarding/FocusRing.h"
#include "App/Onboarding/OnboardingColors.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Fonts.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace {

struct Metrics {
    double height;
    double padding;
    double radius;
};

Metrics metricsFor(OnboardingButton::Style style)
{
    switch (style) {
    case OnboardingButton::Style::link: return {24, 2, 0};
    case OnboardingButton::Style::prominent: return {30, 16, 8};
    case OnboardingButton::Style::small: return {20, 8, 5};
    }
    // Reached only by a value outside the enum, since each style returns above.
    return {24, 8, 6};
}

// `colour` with its alpha laid over an opaque `under`: what the ring is drawn over at a border.
QColor over(const QColor& colour, const QColor& under)
{
    QColor opaque = colour;
    // mix blends alpha too. Left at 0.1, the colour's alpha would make the result 1 + (0.1 - 1) *
    // 0.1 = 0.91 instead of opaque.
    opaque.setAlpha(255);
    return OnboardingColors::mix(under, opaque, colour.alphaF());
}

} // namespace

OnboardingButton::OnboardingButton(const QString& text, Style style, const Appearance& appearance, QWidget* parent)
    : QAbstractButton(parent), style_(style), appearance_(appearance)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a mouse click does not give it the focus, so clicking brings up
    // no focus ring.
    setFocusPolicy(Qt::TabFocus);
}

void OnboardingButton::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

void OnboardingButton::setHiddenInPlace(bool hidden)
{
    hiddenInPlace_ = hidden;
    // The widget is not hidden in Qt's sense, which would let the layout close the gap. Disabling
    // it stops clicks and keys, and paintEvent draws nothing.
    setEnabled(!hidden);
    if (hidden)
        clearFocus();
    update();
}

QFont OnboardingButton::buttonFont() const
{
    switch (style_) {
    case Style::link: return Fonts::ui(13);
    case Style::prominent: return Fonts::ui(13, Fonts::Weight::Medium);
    case Style::small: return Fonts::ui(11);
    }
    return Fonts::ui(13);
}

QSize OnboardingButton::sizeHint() const
{
    const Metrics m = metricsFor(style_);
    const double textWidth = QFontMetricsF(buttonFont()).horizontalAdvance(text());
    // A prominent label 40 wide asks for 72 and is raised to 84. A small one 30.2 wide needs 46.2,
    // rounded up to 47 so that the text is not cut.
    double width = textWidth + 2 * m.padding;
    if (style_ == Style::prominent)
        width = std::max(width, 84.0);
    return QSize(int(std::ceil(width)), int(m.height));
}

bool OnboardingButton::isActivationKey(const QKeyEvent& event)
{
    // Enter on the number pad carries the keypad modifier, so that one is masked out; Shift+Return
    // still fails. Repeats are refused so that holding the key presses once.
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && !event.isAutoRepeat();
}

void OnboardingButton::keyPressEvent(QKeyEvent* event)
{
    // Return presses the button that has the focus and goes no further (not to the card's primary button).
    if (isActivationKey(*event)) {
        // The event stays accepted because nothing ignores it, which keeps Qt from passing it to
        // the parent.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void OnboardingButton::paintEvent(QPaintEvent*)
{
    if (hiddenInPlace_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metricsFor(style_);
    // Half a unit inside the widget, so that a border one unit wide, centred on this path, is not
    // cut at the edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool pressed = isDown();
    QColor textColour;
    switch (style_) {
    case Style::link:
        textColour = OnboardingColors::accent(appearance_, pressed ? 0.6 : 1);
        break;
    case Style::prominent: {
        QColor fill = OnboardingColors::accent(appearance_);
        if (pressed)
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(RoundedShape::continuousRoundedRect(bounds, m.radius));
        textColour = appearance_.alternateSelectedControlText;
        break;
    }
    case Style::small: {
        QColor fill = appearance_.level(Appearance::Level::Primary);
        fill.setAlphaF(pressed ? 0.16f : 0.08f);
        painter.setPen(QPen(appearance_.separator, 1));
        painter.setBrush(fill);
        painter.drawPath(RoundedShape::continuousRoundedRect(bounds, m.radius));
        textColour = appearance_.level(Appearance::Level::Primary);
        break;
    }
    }
    if (hasFocus()) {
        // On the filled button the ring sits one ring's width inside its edge, so the fill shows around it.
        const bool filled = style_ == Style::prominent;
        const double inset = filled ? FocusRing::width : 0;
        // At least 4 before the inset, so the link, whose radius is 0, still gets a rounded ring.
        // Taking the inset off keeps the ring's corners concentric with the fill's.
        const double radius = std::max(m.radius, 4.0) - inset;
        FocusRing::paint(painter, RoundedShape::continuousRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius),
                         filled ? appearance_.alternateSelectedControlText
                                : FocusRing::against(OnboardingColors::accent(appearance_),
                                      {appearance_.windowBackground, over(appearance_.separator, appearance_.windowBackground)}));
    }
    painter.setFont(buttonFont());
    painter.setPen(textColour);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
