#pragma once

#include <QFont>

#include "Panel/TextMeasurer.h"

// Text measurement with the system font (fixed-width system font for code) through QTextLayout.
class SystemTextMeasurer : public TextMeasurer {
public:
    double height(const QString& text, double width, const Font& font, double lineSpacing) const override;
    double lineHeight(const Font& font) const override;

private:
    static QFont qtFont(const Font& font);
};
