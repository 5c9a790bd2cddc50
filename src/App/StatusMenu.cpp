/*
 * Turns the tray menu's state into a list of entries, then turns such a list into actions of a
 * QMenu. The first step makes no widgets, so its result can be compared as plain data. No state is
 * kept here between calls: a change shows only once both steps run again, and the second step
 * replaces what the menu held. Triggers travel back through the caller's `perform`, which receives
 * the whole entry.
 */
#include "App/StatusMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <algorithm>
#include <limits>

#include "Model/Shortcut.h"

namespace {

using StatusMenu::Command;
using StatusMenu::Entry;

// Qt fills in %n and picks the plural form only for a count of 0 or more; the default of -1 leaves
// the text as it is.
QString text(const char* source, int n = -1)
{
    return QCoreApplication::translate("StatusMenu", source, nullptr, n);
}

Entry action(const QString& title, Command command, const QString& keyHint = {})
{
    Entry entry;
    entry.title = title;
    entry.command = command;
    entry.keyHint = keyHint;
    return entry;
}

Entry separator()
{
    Entry entry;
    entry.kind = Entry::Kind::separator;
    return entry;
}

Entry pauseFor(const QString& title, std::optional<double> seconds)
{
    Entry entry = action(title, Command::pauseCapture);
    entry.pauseSeconds = seconds;
    return entry;
}

} // namespace

QString StatusMenu::countText(long long count)
{
    // Qt takes the count as an int, so larger ones are capped before the cast: 3,000,000,000 reads
    // as 2147483647 instead of wrapping.
    return text("%n item(s)", int(std::min<long long>(count, std::numeric_limits<int>::max())));
}

std::vector<Entry> StatusMenu::entries(bool trusted, bool paused, long long count, bool shortcutRegistered,
                                       const std::optional<Shortcut>& shortcut, const QString& connectionProblem,
                                       bool connecting)
{
    // The hint names the shortcut in effect: a menu here binds no key of its own, so it is all there is to read.
    std::vector<Entry> menu = {action(text("Open Clipboard"), Command::togglePanel, shortcut ? shortcut->displayString() : QString())};
    if (!shortcutRegistered) {
        Entry taken = action(text("The shortcut is taken by another app"), Command::none);
        taken.enabled = false;
        menu.push_back(taken);
    }
    // The problem text decides whether the line appears; `connecting` only picks its wording and
    // shows nothing alone.
    if (!connectionProblem.isEmpty()) {
        const QString line = connecting ? text("Connecting to the desktop: %1") : text("Wayland copies and paste not working yet: %1");
        Entry down = action(line.arg(connectionProblem), Command::none);
        down.enabled = false;
        menu.push_back(down);
    }
    if (!trusted) {
        menu.push_back(separator());
        menu.push_back(action(text("Allow Automatic Paste…"), Command::requestAccessibility));
    }
    menu.push_back(separator());
    if (paused) {
        menu.push_back(action(text("Resume Capture"), Command::resumeCapture));
    } else {
        Entry pause;
        pause.kind = Entry::Kind::submenu;
        pause.title = text("Pause Capture");
        // Pause lengths are in seconds: 15 × 60 = 900 and 60 × 60 = 3600.
        pause.children = {pauseFor(text("For 15 minutes"), 900), pauseFor(text("For 1 hour"), 3600),
            pauseFor(text("Until I resume"), std::nullopt)};
        menu.push_back(pause);
    }
    menu.push_back(separator());
    menu.push_back(action(text("Settings…"), Command::openSettings, "Ctrl+,"));
    menu.push_back(separator());
    Entry counted = action(countText(count), Command::none);
    counted.enabled = false;
    menu.push_back(counted);
    menu.push_back(separator());
    menu.push_back(action(text("Quit Tavrix"), Command::quit, "Ctrl+Q"));
    return menu;
}

void StatusMenu::fill(QMenu& menu, const std::vector<Entry>& entries, const std::function<void(const Entry&)>& perform)
{
    // clear() leaves the submenus of earlier fills alive as children.
    for (QMenu* submenu : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    menu.clear();
    for (const Entry& entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::separator:
            menu.addSeparator();
            break;
        case Entry::Kind::submenu:
            // Same function one level down: the new submenu is empty, so the clearing at the top
            // finds nothing there.
            fill(*menu.addMenu(entry.title), entry.children, perform);
            break;
        case Entry::Kind::action: {
            // QMenu draws what follows a tab in the shortcut column, so the hint is seen there
            // without any key being bound.
            QAction* action = menu.addAction(entry.keyHint.isEmpty() ? entry.title : entry.title + u'\t' + entry.keyHint);
            action->setEnabled(entry.enabled);
            // `perform` and `entry` are captured by value because the trigger comes long after
            // this call, when the caller's vector may be gone.
            if (entry.command != Command::none)
                QObject::connect(action, &QAction::triggered, &menu, [perform, entry] { perform(entry); });
            break;
        }
        }
    }
}
