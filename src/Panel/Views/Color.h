#pragma once

#include <QColor>
#include <QStringView>
#include <optional>

// An sRGB colour read from a colour text ("#RRGGBB", "#RRGGBBAA", "rgb(…)", "rgba(…)"). Components are
// kept as parsed, unclamped (rgb(300,0,0) has red 300/255); only `toQColor` clamps.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // No colour when the text does not parse; short forms, names and hsl() give none.
    static std::optional<Color> fromHex(QStringView text);
    QColor toQColor() const;

    bool operator==(const Color&) const = default;
};
