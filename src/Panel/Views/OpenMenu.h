#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

#include "Panel/OpenOptions.h"

// The texts and entries of the preview card's open button and its "Open With" menu.
namespace OpenMenu {

struct Entry {
    enum class Kind { application, separator, reveal };
    Kind kind = Kind::application;
    QUrl application; // application entries
    QString title;    // application and reveal entries

    bool operator==(const Entry&) const = default;
};

using NameOf = std::function<QString(const QUrl& application)>;

// "Open <name>" when opening launches the item itself, else "Open in <name>".
QString openTitle(bool launches, const QString& applicationName);
// The title with the shortcut that opens it: "Open in Files (Ctrl+O)".
QString openToolTip(const QString& openTitle);
// Whether the button has its menu part: other applications, or a file to show.
bool hasMenu(const OpenOptions& options);
// The alternatives in order, then, when the item's file can be shown, a separator (only after
// alternatives) and "Show in File Manager".
std::vector<Entry> menuEntries(const OpenOptions& options, const NameOf& nameOf);
// An application's name as shown: a trailing ".app" is not part of it.
QString displayName(const QString& name);

} // namespace OpenMenu
