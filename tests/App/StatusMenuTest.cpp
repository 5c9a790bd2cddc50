/*
 * Checks the status menu from plain data to a live QMenu. StatusMenu::entries turns trust, pause,
 * item count and the state of shortcut and connection into a list of entries, and fill makes
 * actions of them that call back with their entry. StatusItem adds a State that decides which keys
 * are named, the icon, and a refill when a timed pause runs out. Several tests find entries by
 * position, so a new entry or separator shifts the indexes they use.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QCoreApplication>
#include <QEvent>
#include <QDeadlineTimer>
#include <QMenu>

#include "App/StatusItem.h"
#include "App/StatusMenu.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"
#include "Util/WallClock.h"

namespace {

using StatusMenu::Command;
using StatusMenu::Entry;

// One line per entry: "-" for a separator, "title ▸ a | b" for a submenu, "(title)" when disabled.
QStringList describe(const std::vector<Entry>& entries)
{
    QStringList lines;
    for (const Entry& e : entries) {
        if (e.kind == Entry::Kind::separator) {
            lines << "-";
        } else if (e.kind == Entry::Kind::submenu) {
            QStringList children;
            for (const Entry& child : e.children)
                children << child.title;
            lines << e.title + " ▸ " + children.join(" | ");
        } else {
            lines << (e.enabled ? e.title : "(" + e.title + ")");
        }
    }
    return lines;
}

} // namespace

TEST(StatusMenuTest, TheMenuFollowsTrustPauseAndCount)
{
    const QString pause = QStringLiteral("Pause Capture ▸ For 15 minutes | For 1 hour | Until I resume");
    // Trust takes away the Allow Automatic Paste entry with its separator, so 11 lines become 9. A
    // pause puts a plain Resume Capture in the place of the submenu.
    const struct { bool trusted; bool paused; long long count; QStringList expected; } cases[] = {
        {false, false, 0,
         {"Open Clipboard", "-", "Allow Automatic Paste…", "-", pause, "-", "Settings…", "-", "(0 items)", "-", "Quit Tavrix"}},
        {true, false, 1, {"Open Clipboard", "-", pause, "-", "Settings…", "-", "(1 item)", "-", "Quit Tavrix"}},
        {true, true, 1234, {"Open Clipboard", "-", "Resume Capture", "-", "Settings…", "-", "(1234 items)", "-", "Quit Tavrix"}},
        {false, true, 2,
         {"Open Clipboard", "-", "Allow Automatic Paste…", "-", "Resume Capture", "-", "Settings…", "-", "(2 items)", "-",
          "Quit Tavrix"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.join(", ").toStdString());
        EXPECT_EQ(describe(StatusMenu::entries(c.trusted, c.paused, c.count)), c.expected);
    }
}

TEST(StatusMenuTest, EntriesCarryTheirCommandsAndPauseLengths)
{
    // Not trusted and not paused gives the longest of the menus above: the separators stand at the
    // odd indexes, the pause submenu at 4 and the count at 8.
    const auto entries = StatusMenu::entries(false, false, 0);
    EXPECT_EQ(entries[0].command, Command::togglePanel);
    EXPECT_EQ(entries[0].keyHint, "Super+Shift+V");
    EXPECT_EQ(entries[2].command, Command::requestAccessibility);
    const auto& pauses = entries[4].children;
    ASSERT_EQ(pauses.size(), 3u);
    // 15 minutes are 15 × 60 = 900 seconds and 1 hour is 3600; no value stands for a pause without
    // an end.
    EXPECT_EQ(pauses[0].pauseSeconds, 900);
    EXPECT_EQ(pauses[1].pauseSeconds, 3600);
    EXPECT_EQ(pauses[2].pauseSeconds, std::nullopt);
    for (const Entry& p : pauses)
        EXPECT_EQ(p.command, Command::pauseCapture);
    EXPECT_EQ(entries[6].command, Command::openSettings);
    EXPECT_EQ(entries[6].keyHint, "Ctrl+,");
    EXPECT_EQ(entries[8].command, Command::none);
    EXPECT_EQ(entries.back().command, Command::quit);
    EXPECT_EQ(StatusMenu::entries(true, true, 0)[2].command, Command::resumeCapture);
}

TEST(StatusMenuTest, ATakenShortcutIsSaidUnderTheFirstItem)
{
    // The last argument says the shortcut could not be had. The line is there to be read, not
    // chosen: describe's parentheses mean it is disabled.
    const QStringList lines = describe(StatusMenu::entries(true, false, 3, false));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Open Clipboard");
    EXPECT_EQ(lines[1], "(The shortcut is taken by another app)");
}

// Keys the desktop left unbound (or another program holds) open nothing: the menu does not name them.
TEST(StatusMenuTest, KeysThatDoNotOpenThePanelAreNotNamed)
{
    EXPECT_EQ(StatusMenu::entries(true, false, 3, true, std::nullopt)[0].keyHint, QString());
    StatusItem::State state;
    state.shortcut = Shortcut::defaultShortcut();
    state.shortcutOpensPanel = false;
    QMenu menu;
    StatusItem::fill(menu, state, [](const StatusMenu::Entry&) {});
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_FALSE(menu.actions().front()->text().contains("Super+Shift+V")) << menu.actions().front()->text().toStdString();
    state.shortcutOpensPanel = true;
    // Filling replaces what the menu held, so the same menu can serve for both states.
    StatusItem::fill(menu, state, [](const StatusMenu::Entry&) {});
    EXPECT_TRUE(menu.actions().front()->text().contains("Super+Shift+V")) << menu.actions().front()->text().toStdString();
}

// Where the desktop bound the shortcut, the menu names the keys it gave, which the user may have changed
// in its settings: Tavrix's own combination opens nothing there.
TEST(StatusMenuTest, KeysTheDesktopGaveAreTheOnesNamed)
{
    StatusItem::State state;
    state.shortcut = Shortcut::defaultShortcut();
    state.desktopKeys = QStringLiteral("Meta+Alt+V");
    QMenu menu;
    StatusItem::fill(menu, state, [](const StatusMenu::Entry&) {});
    ASSERT_FALSE(menu.actions().isEmpty());
    // The desktop's keys win over state.shortcut. Qt shows the part after the tab in the shortcut
    // column.
    EXPECT_EQ(menu.actions().front()->text(), "Open Clipboard\tMeta+Alt+V");
    // The flag outranks desktopKeys, which are still set: hint and tab both go.
    state.shortcutOpensPanel = false; // removed in the desktop's settings since
    StatusItem::fill(menu, state, [](const StatusMenu::Entry&) {});
    EXPECT_EQ(menu.actions().front()->text(), "Open Clipboard");
}

// While Tavrix's Wayland connection is down, a line under the first item says what does not work, and why;
// while the compositor has not answered the open connection yet, that Tavrix is connecting.
TEST(StatusMenuTest, AConnectionThatIsDownIsSaidUnderTheFirstItem)
{
    const struct {
        const char* problem;
        bool connecting;
        const char* line;
    } cases[] = {
        {"the compositor did not answer within 30 s", false,
            "(Wayland copies and paste not working yet: the compositor did not answer within 30 s)"},
        {"the compositor has not answered yet", true, "(Connecting to the desktop: the compositor has not answered yet)"},
    };
    for (const auto& c : cases) {
        // The connecting flag chooses the wording and problem fills in the reason. The shortcut is
        // given as registered, so the line at index 1 comes from the connection and not from a
        // taken shortcut.
        const QStringList lines = describe(StatusMenu::entries(false, false, 3, true, Shortcut::defaultShortcut(),
            c.problem, c.connecting));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[1], c.line);
    }
    const QString up = describe(StatusMenu::entries(false, false, 3)).join('\n');
    EXPECT_FALSE(up.contains("not working yet") || up.contains("Connecting")) << up.toStdString();
}

TEST(StatusMenuTest, CountsAreWrittenInPlainDigits)
{
    // Just 1 takes the singular; 1234 and 1000000 get no grouping marks.
    const struct { long long count; const char* text; } cases[] = {
        {0, "0 items"}, {1, "1 item"}, {2, "2 items"}, {1234, "1234 items"}, {1000000, "1000000 items"}};
    for (const auto& c : cases)
        EXPECT_EQ(StatusMenu::countText(c.count), c.text);
}

TEST(StatusMenuTest, FillingAMenuTwiceLeavesOneMenuThatPerformsItsEntries)
{
    QMenu menu;
    std::vector<Entry> performed;
    const auto perform = [&](const Entry& e) { performed.push_back(e); };
    StatusMenu::fill(menu, StatusMenu::entries(true, false, 5), perform);
    StatusMenu::fill(menu, StatusMenu::entries(true, false, 5), perform);
    // No event loop runs here, so deletions put off until one does are carried out by hand.
    // Otherwise the submenu of the first fill could still be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QList<QAction*> actions = menu.actions();
    // Two fills leave the 9 actions of one: 5 entries and 4 separators.
    ASSERT_EQ(actions.size(), 9);
    EXPECT_EQ(actions[0]->text(), "Open Clipboard\tSuper+Shift+V");
    EXPECT_EQ(actions[6]->text(), "5 items");
    EXPECT_FALSE(actions[6]->isEnabled());
    ASSERT_NE(actions[2]->menu(), nullptr);
    EXPECT_EQ(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);

    // Index 1 in the submenu is the pause of 1 hour, so perform gets the child entry with its 3600
    // seconds and not the submenu's.
    actions[2]->menu()->actions()[1]->trigger();
    actions[0]->trigger();
    ASSERT_EQ(performed.size(), 2u);
    EXPECT_EQ(performed[0].pauseSeconds, 3600);
    EXPECT_EQ(performed[1].command, Command::togglePanel);
}

TEST(StatusMenuTest, TheMarkIsSeventeenHighWithItsOwnAspect)
{
    // The height is fixed and the width follows: 34 × 17 / 20 = 28.9 becomes 29.
    EXPECT_EQ(StatusItem::glyphSize({34, 20}), QSize(29, 17));
    EXPECT_EQ(StatusItem::glyphSize({17, 17}), QSize(17, 17));
    EXPECT_EQ(StatusItem::glyphSize({1, 2}), QSize(9, 17)); // 8.5 rounds away from zero
    const QIcon icon = StatusItem::menuBarIcon();
    ASSERT_FALSE(icon.isNull());
    // The mark is drawn, in the palette's text colour, on a 2× pixmap.
    QImage image = icon.pixmap(QSize(64, 17), 2.0).toImage();
    EXPECT_GT(ViewTesting::inkPixels(image), 20);
    QImage onMenu(image.size(), QImage::Format_ARGB32);
    onMenu.fill(QApplication::palette().color(QPalette::Window));
    // The painter is a temporary that ends with the statement, so the image is finished before it
    // is dumped.
    QPainter(&onMenu).drawImage(0, 0, image);
    ViewTesting::dump(onMenu, "status-item", "mark");
}

// A timed pause ends by itself: the menu is filled again then, without the user opening it, and offers
// pausing again.
TEST(StatusMenuTest, TheMenuIsRebuiltWhenATimedPauseEnds)
{
    const double ends = WallClock::now() + 0.2;
    int fills = 0;
    // The callback fills the menu and returns when it should be filled next, or nothing when no
    // change is due. It reads the clock on each call, so the second fill finds the pause over.
    StatusItem item([&](QMenu& menu) -> std::optional<double> {
        ++fills;
        StatusItem::State state;
        state.trusted = true;
        state.paused = WallClock::now() < ends;
        StatusItem::fill(menu, state, [](const Entry&) {});
        return state.paused ? std::optional<double>(ends) : std::nullopt;
    });
    const auto titles = [&] {
        QStringList texts;
        for (QAction* action : item.menu().actions())
            texts << action->text();
        return texts;
    };
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(titles().contains("Resume Capture"));
    QDeadlineTimer deadline(5000);
    while (fills < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(fills, 2);
    // A refill that came too early would find the pause still on and leave Resume Capture in the
    // menu.
    EXPECT_FALSE(titles().contains("Resume Capture")) << titles().join(" | ").toStdString();
}
