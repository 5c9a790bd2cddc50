#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <optional>

#include "Platform/Appearance.h"

// How a library picture is drawn in its frame: its background (the tint, or a faint fill while nothing
// has loaded), then the picture scaled with its aspect kept, covering the frame or fitting inside it.
enum class ContentMode { fill, fit };

inline constexpr double thumbnailPlaceholderOpacity = 0.045;

// Clipped to `frame`; callers clip to a rounded shape themselves.
void paintThumbnail(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image, ContentMode mode,
    const std::optional<QColor>& tint, const Appearance& appearance);

// Where a picture of `imageSize` lands in `frame`.
QRectF thumbnailTarget(const QRectF& frame, QSizeF imageSize, ContentMode mode);
