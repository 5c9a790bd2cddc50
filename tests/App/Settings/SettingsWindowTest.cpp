#include "App/Settings/SettingsFixture.h"

#include <functional>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "App/Onboarding/ToggleSwitch.h"
#include "App/Settings/AboutSettings.h"
#include "App/Settings/ExcludedAppList.h"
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
// focus. Then the controls the desktop's style draws showed it as that style does: Fusion's push buttons,
// recorder, picker, tool buttons and list marked it with a line under 3:1 against the control unfocused.
// The walk with Tab through each pane meets no scroll area and only stops of the table's styles; each
// style's focus changes at least a line of pixels around the control by 3:1, in light and dark.
TEST_F(SettingsWindowTest, EveryTabStopShowsARingOfContrastInLightAndDark)
{
    ViewTesting::PinnedFonts fonts;
    accessibility->value = Accessibility::Access::portal; // the paste row shows its Allow… button
    SettingsWindow& w = openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // Every style of control that takes the focus in Settings, and where one of each is.
    const auto general = [&] { return qobject_cast<GeneralSettings*>(w.currentPane()); };
    const auto history = [&] { return qobject_cast<HistorySettings*>(w.currentPane()); };
    const auto privacy = [&] { return qobject_cast<PrivacySettings*>(w.currentPane()); };
    const struct {
        const char* style;
        SettingsPane pane;
        std::function<QWidget*()> control;
    } styles[] = {
        {"push button", SettingsPane::general, [&] { return general()->allowButton(); }},
        {"destructive push button", SettingsPane::history, [&] { return history()->clearButton(); }},
        {"shortcut recorder", SettingsPane::general, [&] { return general()->recorder(); }},
        {"switch", SettingsPane::general, [&] { return general()->loginToggle(); }},
        {"combo box", SettingsPane::history, [&] { return history()->retentionPicker(); }},
        {"flat tool button", SettingsPane::privacy, [&] { return privacy()->excludedApps()->addButton(); }},
        {"list", SettingsPane::privacy, [&] { return privacy()->excludedApps()->list(); }},
        {"menu tool button", SettingsPane::general, [&] { return w.menuButton(); }},
    };
    const auto styleOf = [&](QWidget* stop) -> QString {
        if (stop == w.sidebar())
            return QStringLiteral("sidebar");
        if (qobject_cast<ToggleSwitch*>(stop))
            return QStringLiteral("switch");
        if (qobject_cast<ShortcutRecorder*>(stop))
            return QStringLiteral("shortcut recorder");
        if (qobject_cast<QComboBox*>(stop))
            return QStringLiteral("combo box");
        if (auto* tool = qobject_cast<QToolButton*>(stop))
            return tool->autoRaise() ? QStringLiteral("flat tool button") : QStringLiteral("menu tool button");
        if (auto* button = qobject_cast<QPushButton*>(stop)) {
            // The destructive buttons' text is the system red (of the light palette they were made in).
            const bool red = button->palette().color(QPalette::ButtonText)
                == SettingsStyle::system(SettingsStyle::SystemColor::red, QApplication::palette());
            return red ? QStringLiteral("destructive push button") : QStringLiteral("push button");
        }
        if (qobject_cast<QListWidget*>(stop))
            return QStringLiteral("list");
        return QString::fromLatin1(stop->metaObject()->className());
    };
    QStringList known{QStringLiteral("sidebar")};
    for (const auto& s : styles)
        known << QString::fromLatin1(s.style);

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
            EXPECT_TRUE(known.contains(styleOf(stop))) << "a style the table below does not measure: "
                                                       << styleOf(stop).toStdString();
        }
        EXPECT_TRUE(stops.contains(w.sidebar()));
    }

    // Each style, focused and not, as the window draws it: the control and a few pixels around it.
    for (const bool dark : {false, true}) {
        if (dark)
            w.setPalette(darkPalette());
        for (const auto& s : styles) {
            const QString name = QStringLiteral("%1-%2").arg(QString::fromLatin1(s.style).replace(' ', '-'), dark ? "dark" : "light");
            SCOPED_TRACE(name.toStdString());
            w.selectPane(s.pane);
            QApplication::processEvents();
            QWidget* control = s.control();
            ASSERT_NE(control, nullptr);
            control->show(); // the menu button shows only without status icons
            ASSERT_TRUE(control->isVisibleTo(&w));
            if (!dark)
                EXPECT_EQ(styleOf(control), QString::fromLatin1(s.style));
            const QRect place(control->mapTo(&w, QPoint(-3, -3)), control->size() + QSize(6, 6));
            control->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(control->hasFocus());
            const QImage ringed = w.grab(place).toImage();
            w.sidebar()->setFocus();
            QApplication::processEvents();
            const QImage plain = w.grab(place).toImage();
            ViewTesting::dump(ringed, "settings-focus", name);
            ViewTesting::dump(plain, "settings-focus", name + "-unfocused");
            // About a line of pixels all around the control (its rounded corners cut some off).
            EXPECT_GE(ViewTesting::focusIndicatorPixels(ringed, plain), 3 * (control->width() + control->height()) / 2);
        }
    }

    // The sidebar's focused row, drawn with the focus and without, in light and dark.
    PaneLabel label;
    const QModelIndex index = w.sidebar()->model()->index(1, 0);
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? darkPalette() : QApplication::palette();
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
