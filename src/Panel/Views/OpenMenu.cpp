/*
 * Turns the open options and application names into what the open button shows, from plain values
 * and without a widget. Names go through displayName before they enter a title or an entry, so
 * both show the same text for one application.
 */
#include "Panel/Views/OpenMenu.h"

#include <QCoreApplication>

namespace OpenMenu {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OpenButton", text);
}

} // namespace

QString openTitle(bool launches, const QString& applicationName)
{
    return (launches ? tr("Open %1") : tr("Open in %1")).arg(displayName(applicationName));
}

QString openToolTip(const QString& openTitle)
{
    return tr("%1 (Ctrl+O)").arg(openTitle);
}

bool hasMenu(const OpenOptions& options)
{
    return !options.alternatives.empty() || options.revealable;
}

std::vector<Entry> menuEntries(const OpenOptions& options, const NameOf& nameOf)
{
    std::vector<Entry> entries;
    for (const QUrl& app : options.alternatives)
        entries.push_back({Entry::Kind::application, app, displayName(nameOf(app))});
    if (options.revealable) {
        if (!options.alternatives.empty())
            entries.push_back({Entry::Kind::separator, {}, {}});
        entries.push_back({Entry::Kind::reveal, {}, tr("Show in File Manager")});
    }
    return entries;
}

// The length test spares a name that is nothing but ".app": cutting it would leave an empty text.
// "Foo.app" has 7 characters and gives "Foo".
QString displayName(const QString& name)
{
    // Only a trailing suffix: "Foo.apple" keeps its name.
    if (name.endsWith(QLatin1String(".app")) && name.size() > 4)
        return name.left(name.size() - 4);
    return name;
}

} // namespace OpenMenu
