#include "App/Settings/SettingsFixture.h"

#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "App/Settings/AboutSettings.h"
#include "App/Settings/GeneralSettings.h"
#include "App/Settings/HistorySettings.h"
#include "App/Settings/PaneLabel.h"
#include "App/Settings/PrivacySettings.h"
#include "App/Settings/SettingRow.h"
#include "App/Settings/SettingsLabel.h"
#include "App/Settings/SettingsStyle.h"
#include "App/Settings/SettingsWindowController.h"
#include "App/Settings/ShortcutRecorder.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

namespace {

using SettingsWindowTest = SettingsFixture;

TEST(SettingsPaneTest, PanesAreKnownByTheirRawValuesOnly)
{
    const struct {
        SettingsPane pane;
        const char* raw;
        const char* title;
        const char* symbol;
    } cases[] = {
        {SettingsPane::general, "general", "General", "gearshape.fill"},
        {SettingsPane::history, "history", "History", "clock.fill"},
        {SettingsPane::privacy, "privacy", "Privacy", "hand.raised.fill"},
        {SettingsPane::about, "about", "About", "info"},
    };
    ASSERT_EQ(SettingsPanes::all().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(SettingsPanes::all()[i], c.pane);
        EXPECT_EQ(SettingsPanes::rawValue(c.pane), c.raw);
        EXPECT_EQ(SettingsPanes::fromRawValue(c.raw), c.pane);
        EXPECT_EQ(SettingsPanes::title(c.pane), c.title);
        EXPECT_EQ(SettingsPanes::symbol(c.pane), c.symbol);
    }
    for (const char* other : {"General", "", "settings", " general"})
        EXPECT_EQ(SettingsPanes::fromRawValue(other), std::nullopt) << other;
}

TEST(SettingRowTest, TheDescriptionIsTintedOrSecondaryAndOptional)
{
    const QColor orange = SettingsStyle::system(SettingsStyle::SystemColor::orange, QPalette());
    SettingRow tinted("Open Tavrix", QString("Another app already uses this."), orange, nullptr);
    EXPECT_EQ(tinted.descriptionColor(), orange);
    SettingRow plain("Items", QString("Shown in the secondary colour."), std::nullopt, nullptr);
    EXPECT_EQ(plain.descriptionColor(), SettingsStyle::secondaryText(plain.palette()));
    SettingRow bare("Storage", std::nullopt, std::nullopt, nullptr);
    bare.show();
    EXPECT_EQ(bare.description(), std::nullopt);
    EXPECT_FALSE(bare.descriptionLabel()->isVisible());
    // Outside text is never read as markup.
    SettingRow markup("<b>x</b>", QString("<i>y</i>"), std::nullopt, nullptr);
    EXPECT_EQ(markup.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(markup.descriptionLabel()->textFormat(), Qt::PlainText);
}

TEST_F(SettingsWindowTest, TheChosenPaneIsBuiltAfreshAndKeptAcrossCloseAndReopen)
{
    SettingsWindowController controller(*store, *settings, delegate.get(), accessibility);
    controller.present();
    SettingsWindow& w = *controller.window();
    EXPECT_EQ(w.windowTitle(), "Tavrix Settings");
    EXPECT_EQ(w.pane(), SettingsPane::general);
    EXPECT_EQ(w.heading(), "General");
    EXPECT_NE(dynamic_cast<GeneralSettings*>(w.currentPane()), nullptr);

    w.selectPane(SettingsPane::history);
    EXPECT_NE(dynamic_cast<HistorySettings*>(w.currentPane()), nullptr);
    const QPointer<SettingsForm> history = w.currentPane();
    w.selectPane(SettingsPane::privacy);
    w.selectPane(SettingsPane::history);
    EXPECT_TRUE(history.isNull()) << "a switch builds the pane again";

    w.close();
    EXPECT_FALSE(w.isVisible());
    controller.present();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pane(), SettingsPane::history);
    EXPECT_EQ(w.heading(), "History");
}

TEST_F(SettingsWindowTest, WithNothingSelectedGeneralShowsUnderTheTitleSettings)
{
    SettingsWindow& w = openWindow();
    w.selectPane(SettingsPane::about);
    w.selectPane(std::nullopt);
    EXPECT_EQ(w.pane(), std::nullopt);
    EXPECT_EQ(w.heading(), "Settings");
    EXPECT_NE(dynamic_cast<GeneralSettings*>(w.currentPane()), nullptr);
}

TEST_F(SettingsWindowTest, TheSizeIsKeptAboveTheMinimumAndRememberedForTheNextWindow)
{
    SettingsWindow& w = openWindow();
    EXPECT_EQ(w.size(), QSize(680, 520));
    QApplication::processEvents();
    EXPECT_EQ(w.sidebar()->parentWidget()->width(), 200);
    w.resize(300, 200);
    EXPECT_EQ(w.size(), QSize(640, 420));
    w.resize(900, 700);
    w.close();
    EXPECT_EQ(SettingsWindow::frameFromText(*settings->defaults().stringForKey("TavrixSettings"))->size(), QSize(900, 700));

    SettingsWindow again(*store, *settings, delegate.get(), accessibility);
    EXPECT_EQ(again.size(), QSize(900, 700));
    for (const char* bad : {"", "1 2 3", "a b c d", "0 0 0 10"})
        EXPECT_EQ(SettingsWindow::frameFromText(bad), std::nullopt) << bad;
}

TEST_F(SettingsWindowTest, WithoutStatusIconsTheWindowOffersTheStatusMenu)
{
    SettingsWindow& w = openWindow();
    // Offscreen there is no tray.
    ASSERT_TRUE(w.menuButton()->isVisible());
    w.menuButton()->menu()->popup(QPoint());
    w.menuButton()->menu()->hide();
    EXPECT_EQ(delegate->menusBuilt, 1);
    EXPECT_EQ(w.menuButton()->menu()->actions().size(), 1);
}

// PNG dumps of each pane, light and dark, for people to look at.
TEST_F(SettingsWindowTest, EveryPaneIsDrawnInLightAndDark)
{
    ViewTesting::PinnedFonts fonts;
    ClipItem pinned;
    pinned.id = ClipItem::makeID();
    pinned.text = "pinned";
    pinned.isSaved = true;
    store->insert(pinned);
    delegate->registered = false; // General shows the conflict
    for (const bool dark : {false, true}) {
        SettingsWindow& w = openWindow();
        if (dark)
            w.setPalette(darkPalette());
        for (SettingsPane pane : SettingsPanes::all()) {
            w.selectPane(pane);
            QApplication::processEvents();
            const QImage image = w.grab().toImage();
            const QString name = SettingsPanes::rawValue(pane) + (dark ? "-dark" : "-light");
            ViewTesting::dump(image, "settings", name);
            // The sidebar tile of the pane is drawn in its colour.
            EXPECT_GT(ViewTesting::inkPixels(image, w.palette().color(QPalette::Window)), 1000) << qPrintable(name);
        }
        window.reset();
    }
}

// A Wayland desktop that binds no shortcut for apps and names no app in front: what the General and
// Privacy panes say there, drawn for people to look at.
TEST_F(SettingsWindowTest, TheGeneralAndPrivacyPanesSayWhatThisDesktopCannotDo)
{
    ViewTesting::PinnedFonts fonts;
    delegate->registered = false;
    delegate->binding = {HotKeyBinding::Route::none};
    qputenv("SWAYSOCK", "/run/user/0/sway-ipc.sock");
    GeneralSettings general(*settings, delegate.get(), accessibility);
    qunsetenv("SWAYSOCK");
    general.resize(560, 420);
    general.show();
    QApplication::processEvents();
    EXPECT_TRUE(general.shortcutRow()->description().value_or("").endsWith("bindsym $mod+Shift+v exec tavrix --open"));
    EXPECT_FALSE(general.recorder()->conflict());
    ViewTesting::dump(general.grab().toImage(), "settings", "general-no-desktop-shortcut");

    PrivacySettings privacy(*settings, false);
    privacy.resize(560, 520);
    privacy.show();
    QApplication::processEvents();
    const QImage image = privacy.grab().toImage();
    ViewTesting::dump(image, "settings", "privacy-no-app-sources");
    EXPECT_GT(ViewTesting::inkPixels(image, privacy.palette().color(QPalette::Window)), 1000);
    EXPECT_TRUE(PrivacySettings::excludedNote(false).startsWith("This desktop doesn't tell Tavrix which app copied"));
    EXPECT_TRUE(PrivacySettings::excludedNote(true).startsWith("Password managers are excluded out of the box."));
    // Copies by other programs while a listed app is in front are dropped as well; the note says so.
    EXPECT_TRUE(PrivacySettings::excludedNote(true).contains("copies made by other programs"));
    // Where it is worth saying, how the desktop tells the app in front, or why it does not.
    EXPECT_TRUE(PrivacySettings::excludedNote(true, "KWin tells Tavrix which window is in front, through its scripting.")
                    .startsWith("KWin tells Tavrix which window is in front, through its scripting. Password managers"));
}

} // namespace

// Fixed: two Tab stops of the settings showed nothing while they held the focus: the scroll area around
// the pane (a stop of its own, with no frame to draw a focus on), and the sidebar, whose rows drew no
// focus. The walk with Tab through each pane meets no scroll area, and the sidebar's focus changes at
// least a line of pixels around its row by 3:1. (The buttons, the picker and the lists the desktop's
// style draws show the focus as that style does.)
TEST_F(SettingsWindowTest, EveryTabStopShowsItHoldsTheFocus)
{
    ViewTesting::PinnedFonts fonts;
    SettingsWindow& w = openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (SettingsPane pane : SettingsPanes::all()) {
        w.selectPane(pane);
        QApplication::processEvents();
        QList<QWidget*> stops;
        w.sidebar()->setFocus();
        for (int i = 0; i < 30; ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (stops.contains(focused))
                break;
            stops << focused;
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        for (QWidget* stop : stops) {
            SCOPED_TRACE(stop->metaObject()->className());
            EXPECT_NE(qobject_cast<QScrollArea*>(stop), stop) << "a stop that draws no focus";
        }
        EXPECT_TRUE(stops.contains(w.sidebar()));
    }
    // The sidebar's focused row, drawn with the focus and without, in light and dark.
    PaneLabel label;
    const QModelIndex index = w.sidebar()->model()->index(1, 0);
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? darkPalette() : w.palette();
        const auto row = [&](bool focused) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 200, PaneLabel::rowHeight);
            option.palette = palette;
            option.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active;
            if (focused)
                option.state |= QStyle::State_HasFocus;
            QImage image(option.rect.size(), QImage::Format_ARGB32);
            image.fill(palette.color(QPalette::Window));
            {
                QPainter painter(&image);
                label.paint(&painter, option, index);
            }
            return image;
        };
        const QImage ringed = row(true);
        ViewTesting::dump(ringed, "settings-focus", dark ? "sidebar-row-dark" : "sidebar-row-light");
        EXPECT_GE(ViewTesting::focusIndicatorPixels(ringed, row(false)), 3 * (200 + PaneLabel::rowHeight) / 2) << dark;
    }
}
