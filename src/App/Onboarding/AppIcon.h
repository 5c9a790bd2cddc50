#pragma once

#include <QImage>

// The application's icon as a picture of `pixels` square: the bundled "AppIcon" resource, read afresh
// each time; else the application's window icon; else the product mark on an accent tile.
namespace AppIcon {

QImage image(int pixels, double devicePixelRatio = 1);

} // namespace AppIcon
