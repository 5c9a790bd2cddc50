/*
 * Checks the editor for excluded applications and the chooser that feeds it, from the name derived
 * for an identity to the clicks that change the list. Installed applications are desktop entries
 * in a temporary folder, or none at all through an empty index, so results do not depend on the
 * machine. The editor hands its whole new list to a callback, and the tests collect these lists:
 * their number tells how many edits were reported, the last one what the list became. The modal
 * chooser is either replaced by a prepared answer or driven by a timer queued before the click.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "App/Settings/AppChooser.h"
#include "App/Settings/ExcludedAppIcon.h"
#include "App/Settings/ExcludedAppList.h"
#include "Store/Settings.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

namespace {

// Desktop entries in a folder of their own: (file id, contents).
class InstalledApps {
public:
    explicit InstalledApps(const std::vector<std::pair<QString, QString>>& entries)
    {
        for (const auto& [id, contents] : entries) {
            // The file is closed and flushed when it goes out of scope at the end of each turn, so
            // the index built after the loop finds complete entries.
            QFile file(dir.filePath(id + ".desktop"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The shared header leaves each test to state only the keys it varies; without a Name
            // key the entry is a nameless application.
            file.write(("[Desktop Entry]\nType=Application\nExec=true\n" + contents).toUtf8());
        }
        index = std::make_unique<DesktopEntryIndex>(QStringList{dir.path()});
    }
    // Declared before the index, so the folder is removed only after the index is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<DesktopEntryIndex> index;
};

// An index over no folders. It is static, so the reference stays valid for editors that live
// longer than the calling function.
const DesktopEntryIndex& nothingInstalled()
{
    static const DesktopEntryIndex index{QStringList{}};
    return index;
}

// A row hidden by a search still counts in count(), so visibleOnly is needed to compare what the
// user sees.
QStringList rowTexts(const QListWidget* list, bool visibleOnly = false)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        if (!visibleOnly || !list->item(row)->isHidden())
            texts << list->item(row)->text();
    }
    return texts;
}

// Fixed: an application that is not installed showed a grid of small grey tiles, which reads as a drag
// handle. It shows one grey tile with the first letter of its name.
TEST(ExcludedAppIconTest, AnAppThatIsNotInstalledShowsItsInitialOnOneTile)
{
    ViewTesting::PinnedFonts fonts;
    // At a device pixel ratio of 2 the 16 point icon is 32 pixels wide, and the coordinates below
    // count those pixels.
    const QImage image = ExcludedAppIcon::missing(QPalette(), "keePassXC").pixmap(QSize(16, 16), 2.0).toImage();
    ViewTesting::dump(image, "settings", "excluded-app-missing-icon");
    const QColor grey = image.pixelColor(4, 4);
    // Leaving out a border of 6 pixels avoids the rounded corners and keeps 20 by 20. All 400
    // pixels must be opaque, which gaps between small tiles would break, and those more than 60
    // lighter than the sampled grey count as the letter.
    int tile = 0, letter = 0;
    for (int y = 6; y < image.height() - 6; ++y)
        for (int x = 6; x < image.width() - 6; ++x) {
            const QColor c = image.pixelColor(x, y);
            tile += c.alpha() == 255;
            letter += c.alpha() == 255 && c.lightness() > grey.lightness() + 60;
        }
    const int inner = (image.width() - 12) * (image.height() - 12);
    EXPECT_EQ(tile, inner) << "one tile, no gaps between tiles";
    EXPECT_GT(letter, 20) << "the letter K";
    // With no desktop entry, icon() must fall back to the very picture that missing() draws.
    EXPECT_EQ(ExcludedAppIcon::icon(nullptr, QPalette(), "Bitwarden").pixmap(16).toImage(),
        ExcludedAppIcon::missing(QPalette(), "Bitwarden").pixmap(16).toImage());
}

TEST(ExcludedAppListNames, ANameIsDerivedFromTheIdentityOfAnAppThatIsNotInstalled)
{
    // An identity is split at its dots, skipped words and empty parts are dropped, and the longest
    // part left wins. In com.acme.myApp, myApp has five characters against four for acme; in
    // COM.acme.tool both have four, so the earlier one is taken.
    const struct {
        const char* id;
        const char* name;
    } cases[] = {
        {"com.app.mac", "com.app.mac"},                // only skipped words: unchanged
        {"com.acme.superedit", "Superedit"},           // the longest part, capitalised
        {"com.acme.myApp", "Myapp"},                   // a lower-case initial loses the inner capitals
        {"com.acme.9tool", "9tool"},                   // a digit first: as it is
        {"com.acme.ToolKit", "ToolKit"},               // an upper-case first: as it is
        {"COM.acme.tool", "Acme"},                     // skipped words in any case; equal length, first wins
        {"org.keepassxc.Keepass", "Keepassxc"},         // equal length: the first part
        {"..io..", "..io.."},                          // empty parts are left out
        {"in.sinew.Enpass-Desktop", "Enpass-Desktop"},
        {"com.ñandú.x", "Ñandú"},                      // counted in characters
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExcludedAppList::displayName(QString::fromUtf8(c.id), nothingInstalled()), QString::fromUtf8(c.name)) << c.id;
}

// The defaults are named as the applications write their names, installed or not.
TEST(ExcludedAppListNames, TheDefaultsAreNamedAsTheyNameThemselves)
{
    const struct {
        const char* id;
        const char* name;
    } cases[] = {
        {"org.keepassxc.KeePassXC", "KeePassXC"},
        {"org.gnome.seahorse.Application", "Passwords and Keys"},
        {"org.kde.kwalletmanager5", "KWalletManager"},
        {"1password", "1Password"},
        {"bitwarden", "Bitwarden"},
        {"com.bitwarden.desktop", "Bitwarden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExcludedAppList::displayName(c.id, nothingInstalled()), c.name) << c.id;
    // The name in an installed entry goes before the built-in one: the same identity gave
    // Passwords and Keys above, with nothing installed.
    InstalledApps apps({{"org.gnome.seahorse.Application", "Name=Mots de passe et clés\n"}, {"org.example.Other", "Name=Other\n"}});
    EXPECT_EQ(ExcludedAppList::displayName("org.gnome.seahorse.Application", *apps.index), "Mots de passe et clés");
}

TEST(ExcludedAppListNames, AnInstalledAppShowsItsOwnName)
{
    // The Nameless entry is found but has no name, so one is derived from its identity. The
    // identity with the leading ../ must not reach the Editor entry; it is derived too, and
    // example, with seven letters, is its longest part.
    InstalledApps apps({{"org.example.Editor", "Name=Fancy Editor\n"}, {"org.example.Nameless", "Icon=x\n"}});
    EXPECT_EQ(ExcludedAppList::displayName("org.example.Editor", *apps.index), "Fancy Editor");
    EXPECT_EQ(ExcludedAppList::displayName("org.example.Nameless", *apps.index), "Nameless");
    // An identity that looks like a path is never one.
    EXPECT_EQ(ExcludedAppList::displayName("../org.example.Editor", *apps.index), "Example");
}

// Holds an editor with nothing installed and a chooser that answers at once. Calling make() again
// replaces the editor but keeps the changes collected so far.
class ExcludedAppListEditor : public ::testing::Test {
protected:
    void make(const QStringList& ids)
    {
        editor = std::make_unique<ExcludedAppList>(ids, [this](const QStringList& list) { changes.push_back(list); },
                                                   nothingInstalled());
        // The answer is read when the button is clicked, so a test can set it after make().
        editor->setChooser([this](QWidget*) { return chosen; });
        editor->show();
    }
    void select(int row) { editor->list()->setCurrentRow(row); }

    std::unique_ptr<ExcludedAppList> editor;
    std::vector<QStringList> changes;
    // No value stands for a chooser that was cancelled.
    std::optional<QString> chosen;
};

TEST_F(ExcludedAppListEditor, RowsFollowTheListInOrder)
{
    make({"com.acme.superedit", "bitwarden"});
    EXPECT_EQ(rowTexts(editor->list()), (QStringList{"Superedit", "Bitwarden"}));
    EXPECT_EQ(editor->list()->height() + 6, ExcludedAppList::listHeight);
    EXPECT_EQ(editor->addButton()->toolTip(), "Add an app to exclude");
    EXPECT_EQ(editor->removeButton()->toolTip(), "Stop excluding the selected app");
}

// Each application is one row, whichever of its identities are listed, and "−" stops excluding it
// under all of them.
TEST_F(ExcludedAppListEditor, TheDefaultsShowOneRowPerApplication)
{
    make(Settings::defaultExclusions());
    EXPECT_EQ(rowTexts(editor->list()),
              (QStringList{"KeePassXC", "Passwords and Keys", "KWalletManager", "1Password", "Bitwarden"}));
    select(4);
    // The selection is an identity, not the name shown in the row.
    EXPECT_EQ(editor->selection(), "bitwarden");
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    // The exact comparison would reveal another identity of the removed application left behind,
    // and the count above shows that the removal was reported as one change.
    EXPECT_EQ(changes.back(), (QStringList{"org.keepassxc.KeePassXC", "org.gnome.seahorse.Application",
                                           "org.kde.kwalletmanager5", "1password"}));

    // Listed apart, the two identities still make one row, where the first stands.
    make({"com.bitwarden.desktop", "a.one", "bitwarden"});
    // The row stands first because com.bitwarden.desktop does; the later bitwarden joins it
    // instead of adding a row after One.
    EXPECT_EQ(rowTexts(editor->list()), (QStringList{"Bitwarden", "One"}));
}

// An application that is not installed shows its initial on one grey tile: not a grid of small tiles,
// which reads as a drag handle, nor an empty square, which reads as a checkbox.
TEST_F(ExcludedAppListEditor, AnAppThatIsNotInstalledShowsAPlainApplicationIcon)
{
    ViewTesting::PinnedFonts fonts;
    make(Settings::defaultExclusions());
    for (const bool dark : {false, true}) {
        QPalette palette = editor->palette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
            palette.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
            palette.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
            palette.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
        }
        editor->setPalette(palette);
        editor->resize(360, editor->sizeHint().height());
        QApplication::processEvents();
        ViewTesting::dump(editor->grab().toImage(), "settings", dark ? "excluded-apps-dark" : "excluded-apps-light");
        // The icon is read after the palette has changed, so the second turn checks the tile drawn
        // for the dark colours.
        const QImage icon = editor->list()->item(0)->icon().pixmap(QSize(16, 16), 2.0).toImage();
        ASSERT_EQ(icon.size(), QSize(32, 32));
        // One tile (the initial on it): ink across it, clear only beyond its rounded corners.
        for (const QPoint probe : {QPoint(8, 8), QPoint(23, 8), QPoint(8, 23), QPoint(23, 23), QPoint(16, 4), QPoint(4, 16)})
            EXPECT_GT(icon.pixelColor(probe).alpha(), 200) << probe.x() << "," << probe.y() << " dark " << dark;
        // A clear corner together with opaque points inside tells a rounded tile from a full
        // square, and from an outline with an empty middle.
        EXPECT_LT(icon.pixelColor(QPoint(0, 0)).alpha(), 40) << " dark " << dark;
    }
}

TEST_F(ExcludedAppListEditor, AddingAppendsOnlyANewIdentity)
{
    make({"a.one"});
    // Selected before the additions, so the last check can show that they leave the selection
    // alone.
    select(0);
    // The cases share one editor and run in order, so lists and change counts build up: b.two is
    // added to the list that already holds A.one. Identities differing only in case count as
    // different.
    const struct {
        const char* name;
        std::optional<QString> chosen;
        QStringList expected;
        size_t changes;
    } cases[] = {
        {"cancelled", std::nullopt, {"a.one"}, 0},
        {"already listed", QString("a.one"), {"a.one"}, 0},
        {"listed in another case is new", QString("A.one"), {"a.one", "A.one"}, 1},
        {"new", QString("b.two"), {"a.one", "A.one", "b.two"}, 2},
    };
    for (const auto& c : cases) {
        chosen = c.chosen;
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        EXPECT_EQ(editor->bundleIDs(), c.expected) << c.name;
        ASSERT_EQ(changes.size(), c.changes) << c.name;
        // Reading back() from an empty vector is undefined, so it is skipped while no change is
        // expected; the assertion above ends the test if the count is off.
        if (c.changes) {
            EXPECT_EQ(changes.back(), c.expected) << c.name;
        }
    }
    // The selection survives additions.
    EXPECT_EQ(editor->selection(), "a.one");
}

TEST_F(ExcludedAppListEditor, RemovingDropsEveryCopyOfTheSelectedIdentity)
{
    make({"x.dup", "y.keep", "x.dup"});
    EXPECT_EQ(rowTexts(editor->list()), (QStringList{"Dup", "Keep"}));
    EXPECT_FALSE(editor->removeButton()->isEnabled());
    // A click can still be sent to the disabled button, and with nothing selected it must not
    // report a change.
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(changes.empty());

    select(0);
    EXPECT_TRUE(editor->removeButton()->isEnabled());
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    // The single row stood for both copies of x.dup, so removing one of them alone would bring the
    // row back.
    EXPECT_EQ(editor->bundleIDs(), QStringList{"y.keep"});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back(), QStringList{"y.keep"});
    // The selection is cleared instead of moving to the next row, so another click on the button
    // cannot remove a neighbour nobody chose.
    EXPECT_EQ(editor->selection(), std::nullopt);
    EXPECT_FALSE(editor->removeButton()->isEnabled());

    // Row 0 is now y.keep. Removing the last application is reported as well, with an empty list.
    select(0);
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    EXPECT_EQ(changes.back(), QStringList{});
    EXPECT_EQ(editor->list()->count(), 0);
}

TEST(AppChooserTest, PlusAddsTheInstalledAppFoundBySearchingForIt)
{
    InstalledApps apps({{"org.keepassxc.KeePassXC", "Name=KeePassXC\n"}, {"org.gnome.TextEditor", "Name=Text Editor\n"}});
    std::vector<QStringList> changes;
    ExcludedAppList editor({"bitwarden"}, [&](const QStringList& ids) { changes.push_back(ids); }, *apps.index);
    editor.show();
    // The first round leaves with Escape and must change nothing; the second confirms with Return.
    // One change after both rounds therefore belongs to the second.
    for (const bool confirm : {false, true}) {
        bool answered = false;
        // The click below does not return while the modal chooser is open, so the keystrokes are
        // queued first; the timer fires inside the chooser's own event loop.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<AppChooser*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            QTest::keyClicks(chooser->searchField(), "keepass");
            // No row is clicked: typing alone must have chosen the match that Return confirms.
            QTest::keyClick(chooser->searchField(), confirm ? Qt::Key_Return : Qt::Key_Escape);
            answered = true;
        });
        QTest::mouseClick(editor.addButton(), Qt::LeftButton);
        // The flag is set last in the timer's function, so it also shows that the chooser was
        // found and given its keys before the click returned.
        EXPECT_TRUE(answered);
    }
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back(), (QStringList{"bitwarden", "org.keepassxc.KeePassXC"}));
    EXPECT_EQ(rowTexts(editor.list()), (QStringList{"Bitwarden", "KeePassXC"}));
}

TEST(AppChooserTest, ListsInstalledAppsByNameAndFindsThemByNameOrIdentity)
{
    InstalledApps apps({
        {"org.keepassxc.KeePassXC", "Name=KeePassXC\n"},
        {"org.gnome.TextEditor", "Name=Text Editor\n"},
        {"com.example.hidden", "Name=Hidden Helper\nNoDisplay=true\n"},
        {"org.gnome.Calculator", "Name=Calculator\n"},
    });
    ViewTesting::PinnedFonts fonts;
    AppChooser chooser(*apps.index);
    // The rows are sorted by name, not in the order of the entries above, and the entry with
    // NoDisplay=true is left out.
    EXPECT_EQ(rowTexts(chooser.list()), (QStringList{"Calculator", "KeePassXC", "Text Editor"}));
    chooser.show();
    ViewTesting::dump(chooser.grab().toImage(), "settings", "app-chooser");
    EXPECT_FALSE(chooser.excludeButton()->isEnabled());

    // The word gnome occurs in two identities but in neither name, so both fields are searched,
    // and the first row shown becomes the choice. The query text EDIT shows that case is ignored.
    const struct {
        const char* query;
        QStringList shown;
        std::optional<QString> chosen;
    } cases[] = {
        {"keepass", {"KeePassXC"}, "org.keepassxc.KeePassXC"},
        {"gnome", {"Calculator", "Text Editor"}, "org.gnome.Calculator"},
        {"text EDIT", {"Text Editor"}, "org.gnome.TextEditor"},
        {"nothing like it", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Without this a row chosen in the case before could pass for the result; the choice has
        // to come from the new search.
        chooser.list()->setCurrentItem(nullptr);
        chooser.searchField()->setText(c.query);
        EXPECT_EQ(rowTexts(chooser.list(), true), c.shown) << c.query;
        EXPECT_EQ(chooser.chosenIdentity(), c.chosen) << c.query;
        // The button follows the choice: a query with no match leaves no identity and disables it.
        EXPECT_EQ(chooser.excludeButton()->isEnabled(), c.chosen.has_value()) << c.query;
    }
}

} // namespace

namespace {

// What a tooltip shows: Qt renders one that looks like markup as rich text.
QString shownTooltip(const QString& tip)
{
    // Text that would be rendered as markup is converted the same way, so an unescaped tag
    // vanishes and the comparison with the identity fails. Other text is returned as it is, so
    // needless escapes would show as well.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

// Identities come from an editable setting and from files anyone can install: markup in them was
// rendered in the tooltips.
TEST(ExcludedAppListTooltips, IdentitiesShowAsTheyAreInBothLists)
{
    // Holds a tag that is never closed and a bare ampersand, two things that rich text would not
    // show literally. The identity also serves as the entry's file name.
    const QString marked = "org.<b>BOLD.App&x";
    InstalledApps apps({{marked, "Name=Marked\n"}});
    ExcludedAppList editor({marked}, {}, *apps.index);
    ASSERT_EQ(editor.list()->count(), 1);
    EXPECT_EQ(shownTooltip(editor.list()->item(0)->toolTip()), marked);
    AppChooser chooser(*apps.index);
    ASSERT_EQ(chooser.list()->count(), 1);
    EXPECT_EQ(shownTooltip(chooser.list()->item(0)->toolTip()), marked);
}

TEST_F(ExcludedAppListEditor, AnAddedAppIsScrolledIntoView)
{
    QStringList many;
    // Gives App00 to App29. The derived name is Example for each of them, since example is longer
    // than App00, yet they keep separate rows: an equal name does not merge different identities.
    for (int i = 0; i < 30; ++i)
        many << QString("org.example.App%1").arg(i, 2, 10, QChar('0'));
    make(many);
    chosen = QString("org.example.Added");
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QListWidget* list = editor->list();
    ASSERT_EQ(list->count(), 31);
    // The rectangle is in viewport coordinates, so a row still below the visible part would have a
    // y beyond the viewport's height. contains() asks for the whole row, not just its upper edge.
    const QRect row = list->visualItemRect(list->item(30));
    EXPECT_TRUE(list->viewport()->rect().contains(row)) << row.y() << " of " << list->viewport()->height();
}
