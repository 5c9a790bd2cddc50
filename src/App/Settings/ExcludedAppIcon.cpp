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
    // Four small tiles, the usual mark of "an application": a single square, filled or outlined, with a
    // bar or without, reads as a checkbox in a list beside switches.
    const qreal scale = 2;
    QPixmap pixmap(int(size * scale), int(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::system(SettingsStyle::SystemColor::gray, palette));
    const qreal tile = 5.5, gap = 2, origin = (size - 2 * tile - gap) / 2;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            painter.drawRoundedRect(QRectF(origin + column * (tile + gap), origin + row * (tile + gap), tile, tile), 1.5, 1.5);
    return QIcon(pixmap);
}

} // namespace ExcludedAppIcon
