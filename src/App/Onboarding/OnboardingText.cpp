/*
 * Draws one block of text with a single measure for both height and painting: the block wraps to
 * the width it is given.
 */
#include "App/Onboarding/OnboardingText.h"

#include <QPainter>
#include <cmath>

OnboardingText::OnboardingText(const AlignedText& block, Appearance::Level level, const Appearance& appearance,
                               QWidget* parent)
    : QWidget(parent), block_(block), level_(level), appearance_(appearance)
{
    // The text is painted, not held by a label, so assistive tools get it through this name.
    setAccessibleName(block.text);
}

void OnboardingText::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

int OnboardingText::heightForWidth(int width) const
{
    // Rounds up, so a height of 31.2 becomes 32 and the last line is not cut.
    return int(std::ceil(block_.size(width).height()));
}

int OnboardingText::lineCount(double width) const
{
    return block_.lineCount(width);
}

void OnboardingText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    block_.paint(painter, QRectF(rect()), appearance_.level(level_));
}
