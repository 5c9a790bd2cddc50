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
    const qreal scale = 2;
    QPixmap pixmap(int(size * scale), int(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(SettingsStyle::tertiaryText(palette), 1.2);
    pen.setDashPattern({2.0, 1.6});
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 3.5, 3.5);
    return QIcon(pixmap);
}

} // namespace ExcludedAppIcon
