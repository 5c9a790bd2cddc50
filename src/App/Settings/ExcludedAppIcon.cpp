#include "App/Settings/ExcludedAppIcon.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include "App/Settings/SettingsStyle.h"
#include "Enrichment/IconTheme.h"

namespace ExcludedAppIcon {

QIcon icon(const DesktopEntryIndex::Entry* entry, const QPalette& palette, const QString& name)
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
    return missing(palette, entry ? entry->name : name);
}

QIcon missing(const QPalette& palette, const QString& name)
{
    // The name's first letter on a grey tile, as an application without an icon of its own is shown: a
    // grid of small tiles read as a drag handle, and an empty square as a checkbox beside switches.
    const qreal scale = 2;
    QPixmap pixmap(int(size * scale), int(size * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::system(SettingsStyle::SystemColor::gray, palette));
    const QRectF tile(0.5, 0.5, size - 1, size - 1);
    painter.drawRoundedRect(tile, 3.5, 3.5);
    const QString letter = name.trimmed().left(1).toUpper();
    if (!letter.isEmpty()) {
        painter.setPen(Qt::white);
        painter.setFont(SettingsStyle::font(10, Fonts::Weight::Semibold));
        painter.drawText(tile, Qt::AlignCenter, letter);
    }
    return QIcon(pixmap);
}

} // namespace ExcludedAppIcon
