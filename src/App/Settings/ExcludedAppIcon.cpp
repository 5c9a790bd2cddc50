#include "App/Settings/ExcludedAppIcon.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include "App/Settings/SettingsStyle.h"
#include "Enrichment/IconTheme.h"

namespace ExcludedAppIcon {

QIcon icon(const DesktopEntryIndex::Entry* entry, const QPalette& palette)
{
    if (entry && !entry->icon.isEmpty()) {
        // Twice the size, for displays at two device pixels per point.
        const QString file = IconTheme::findIcon(entry->icon, 2 * size);
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            QIcon found(file);
            if (!found.isNull())
                return found;
        }
    }
    return missing(palette);
}

QIcon missing(const QPalette& palette)
{
    // A plain application: a filled tile holding a small window, so that a row of an application that
    // is not installed reads as excluded all the same (an outline read as an unticked box).
    const qreal scale = 2;
    QPixmap pixmap(int(size * scale), int(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::system(SettingsStyle::SystemColor::gray, palette));
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 3.5, 3.5);
    const QColor mark = palette.color(QPalette::Base);
    const QRectF window(4, 4.5, size - 8, size - 9);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mark, 1.2));
    painter.drawRoundedRect(window, 1, 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawRect(QRectF(window.left(), window.top(), window.width(), 2));
    return QIcon(pixmap);
}

} // namespace ExcludedAppIcon
