#pragma once

#include <QString>
#include <QUrl>

// An installed application, as its desktop entry describes it.
struct DesktopApp {
    QString id;          // desktop-file id, e.g. "org.gnome.TextEditor.desktop"
    QString path;        // canonical path of the .desktop file: the application's address
    QString displayName; // the name shown for it

    QUrl url() const { return QUrl::fromLocalFile(path); }
    bool operator==(const DesktopApp&) const = default;
};
