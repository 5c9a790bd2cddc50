/*
 * Has GIO load a desktop entry and releases the object at once, keeping just whether that worked.
 */
#include "Platform/DesktopEntryLoader.h"

#include <QFile>
#include <gio/gdesktopappinfo.h>

bool DesktopEntryLoader::loads(const QString& path)
{
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData());
    if (!info)
        return false;
    g_object_unref(info);
    return true;
}
