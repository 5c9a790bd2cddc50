#pragma once

#include <QString>

// Measures wrapped text for the expanded card's height. Behind an interface because font metrics differ
// between machines: tests of exact numbers use a fake.
class TextMeasurer {
public:
    struct Font {
        double pixelSize = 13;
        bool semibold = false;
        bool monospace = false;
    };

    virtual ~TextMeasurer() = default;
    // Height of `text` wrapped at `width` (unlimited height), with `lineSpacing` between lines; not rounded.
    virtual double height(const QString& text, double width, const Font& font, double lineSpacing) const = 0;
    // Height of one line's bounding box in the font.
    virtual double lineHeight(const Font& font) const = 0;

    // The system fonts through Qt's text layout (needs a QGuiApplication).
    static const TextMeasurer& system();
};
