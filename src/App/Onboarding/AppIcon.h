#pragma once

#include <QImage>

// The application's icon as a picture of `pixels` square: the icon bundled with the program, read
// afresh each time; else the application's window icon; else the product mark on an accent tile.
namespace AppIcon {

inline constexpr const char* resource = ":/app/app.tavrix.Tavrix.svg";

QImage image(int pixels, double devicePixelRatio = 1);

} // namespace AppIcon
