#pragma once

#include <QSize>
#include <QSizeF>

// The frame a library picture is drawn into, in device pixels, and whether the picture fills it (cut to
// it) or fits inside it. An empty frame stands for the whole picture.
struct ThumbnailFrame {
    QSize pixels;
    bool fills = false;

    // Frames are rounded up to this many pixels, so that one resized by a few pixels keeps its picture.
    static constexpr int step = 32;
    // The frame of `logical` size on a device of `deviceScale` pixels to the logical pixel.
    static ThumbnailFrame drawn(QSizeF logical, double deviceScale, bool fills);
    bool isWhole() const { return pixels.isEmpty(); }
    bool operator==(const ThumbnailFrame&) const = default;
};
