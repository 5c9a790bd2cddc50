/*
 * Turns a logical size into a frame of whole device pixels, rounded up in steps.
 */
#include "Panel/ThumbnailFrame.h"

#include <algorithm>
#include <cmath>

ThumbnailFrame ThumbnailFrame::drawn(QSizeF logical, double deviceScale, bool fills)
{
    auto round = [&](double length) {
        const int pixels = std::max(1, int(std::ceil(length * deviceScale - 1e-6)));
        // With step 32, 300 becomes 331 / 32 * 32 = 320.
        return (pixels + step - 1) / step * step;
    };
    if (logical.width() <= 0 || logical.height() <= 0)
        return {};
    return ThumbnailFrame{QSize(round(logical.width()), round(logical.height())), fills};
}
