#pragma once

#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <map>
#include <optional>

#include "Model/ClipItem.h"
#include "Platform/Appearance.h"

class AppIconCache;

// The small mark at the start of the expanded card's header: the item's site icon, else the icon the
// site-icon index knows for its domain, else its source application's icon, else nothing (taking no room).
namespace SourceMark {

inline constexpr double siteIconSide = 16;
inline constexpr double appIconSide = 18;
inline constexpr double siteIconRadius = 4;

struct Content {
    enum class Kind { none, siteIcon, appIcon };
    Kind kind = Kind::none;
    QString path; // siteIcon: a library path
    QIcon icon;   // appIcon
};

Content content(const ClipItem& item, const std::map<QString, QString>& pathsByHost, AppIconCache& icons);
QSizeF size(const Content& content);

// Draws the mark in `frame` (its own size); a site icon shows `image` once it has loaded.
void paint(QPainter& painter, const QRectF& frame, const Content& content, const std::optional<QImage>& image,
    const Appearance& appearance);

} // namespace SourceMark
