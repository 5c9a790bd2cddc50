#include "Panel/PanelControllerX11Fixture.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>

#include "Panel/Views/LongTextView.h"
#include "Panel/Views/PanelView.h"
#include "Panel/Views/PreviewContentArea.h"
#include "Panel/Views/PreviewDetails.h"
#include "Panel/Views/PreviewPane.h"
#include "Platform/Pasteboard.h"
#include "Support/LogCapture.h"
#include "Support/Xclip.h"

TEST_F(PanelControllerX11Test, SummonsCentredAboveTheWindowInFrontAndTakesTheKeyboard)
{
    LogCapture log("app.tavrix.ui");
    summon();
    EXPECT_EQ(controller->targetWindow(), targetWindow);
    QScreen* screen = QGuiApplication::primaryScreen();
    const double height = controller->model().panelHeight(false) + 64;
    EXPECT_EQ(controller->panel().geometry(), PanelPlacement::positionFrame(screen->availableGeometry(), false, height));
    EXPECT_TRUE(controller->isKeyMonitorInstalled());
    EXPECT_FALSE(log.lines().join('\n').contains("never became key"));
    // The window to return to is the other application's, never the panel: not even once the window
    // manager, which names the active window a moment after the panel has the keyboard, names the panel.
    ASSERT_TRUE(waitUntilNamedActive(controller->panel()));
    EXPECT_EQ(focus->frontmostWindow(), std::nullopt);
}

TEST_F(PanelControllerX11Test, TypedLettersReachTheSearchAndFilterTheList)
{
    summon();
    xdotool({"type", "--delay", "30", "gam"});
    EXPECT_TRUE(waitUntil([&] { return controller->model().query() == "gam"; })) << controller->model().query().toStdString();
    EXPECT_TRUE(waitUntil([&] { return shownTexts() == QStringList{"gamma three"}; }))
        << shownTexts().join(", ").toStdString();
    EXPECT_TRUE(controller->model().isTyping());
    EXPECT_EQ(surface->field()->text(), "gam");
}

TEST_F(PanelControllerX11Test, DownThenReturnPastesIntoTheOtherApplication)
{
    const std::optional<QString> pasted = pasteSecondRow(false);
    EXPECT_EQ(pasted, QString("beta two"));
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
    EXPECT_TRUE(focus->hasFocus(targetWindow));
}

TEST_F(PanelControllerX11Test, EscapePeelsThenReturnsTheKeyboardToTheOtherApplication)
{
    summon();
    xdotool({"type", "--delay", "30", "gam"});
    ASSERT_TRUE(waitUntil([&] { return shownTexts() == QStringList{"gamma three"}; }));
    xdotool({"key", "Right"}); // the caret is at the end: the preview opens
    ASSERT_TRUE(waitUntil([&] { return controller->model().presentation() == PreviewPresentation::side; }));
    EXPECT_TRUE(waitUntil([&] { return controller->panel().width() == 1080; }));

    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return controller->model().query().isEmpty(); }));
    EXPECT_EQ(controller->model().presentation(), PreviewPresentation::side);
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return controller->model().presentation() == PreviewPresentation::closed; }));
    EXPECT_TRUE(controller->panel().isVisible());
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return focus->hasFocus(targetWindow); }));
}

TEST_F(PanelControllerX11Test, APressOutsideTheCardsHidesThePanel)
{
    summon();
    const QPoint margin = controller->panel().mapToGlobal(QPoint(10, 100));
    xdotool({"mousemove", QString::number(margin.x()), QString::number(margin.y()), "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
    EXPECT_EQ(surface->presses, 0);
}

TEST_F(PanelControllerX11Test, AnotherWindowTakingTheKeyboardHidesThePanel)
{
    summon();
    X11TestWindow other({"other", "Other", "", "", "Other window"});
    other.activate();
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
    EXPECT_EQ(focus->frontmostWindow(), other.id()); // the keyboard is not handed back
}

TEST_F(PanelControllerX11Test, APasteThatDidNotLandBringsThePanelBackWithTheKeyboard)
{
    summon();
    // The window in front closes: the item can only be copied.
    target->process.terminate();
    ASSERT_TRUE(target->process.waitForFinished());
    ASSERT_TRUE(waitUntil([&] { return !focus->exists(targetWindow); }));
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return controller->model().notice() == PanelModel::copiedOnlyNotice(); }));
    EXPECT_TRUE(waitUntil([&] { return controller->panel().isVisible() && controller->panel().isActiveWindow(); }))
        << "visible " << controller->panel().isVisible() << " X focus ours "
        << focus->hasFocus(uint32_t(controller->panel().winId()));
    EXPECT_TRUE(controller->isKeyMonitorInstalled());
    // It took the keyboard again, so it still hides when another window takes it.
    X11TestWindow other({"other", "Other", "", "", "Other window"});
    other.activate();
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
}

// xterm pastes the clipboard with no key at all, and Ctrl+V would type ^V into the program inside: it
// gets no keys, and the panel stays to say the item is only copied, and why.
TEST_F(PanelControllerX11Test, ATerminalWithoutAPasteKeyGetsNoKeysAndThePanelSaysSo)
{
    QTemporaryDir folder;
    const QString typed = folder.filePath("typed");
    QProcess xterm;
    xterm.start("xterm", {"-e", "sh", "-c", "stty raw -echo; exec cat > \"$0\"", typed});
    ASSERT_TRUE(xterm.waitForStarted());
    std::optional<uint32_t> terminal;
    ASSERT_TRUE(waitUntil([&] {
        terminal = focus->frontmostWindow();
        return terminal && *terminal != targetWindow && QFile::exists(typed);
    }, 20000));
    ASSERT_EQ(focus->applicationOf(*terminal).windowClass, "XTerm");

    summon();
    xdotool({"key", "Down"});
    ASSERT_TRUE(waitUntil([&] { return controller->model().selectedIndex() == 1; }));
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return controller->model().notice() == PanelModel::noPasteKeyNotice(); }));
    EXPECT_TRUE(waitUntil([&] { return controller->panel().isVisible(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta two");
    QTest::qWait(500); // what a typed key would have sent has long reached the file by now
    QFile file(typed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray());
    xterm.kill();
    xterm.waitForFinished();
}

TEST_F(PanelControllerX11Test, ExpandingEnlargesTheWindowAroundTheCardsAndCollapsingRestoresIt)
{
    summon();
    controller->perform(PanelCommand::Kind::openPreview);
    ASSERT_TRUE(waitUntil([&] { return controller->panel().width() == 1080; }));
    const QRect resting = controller->panel().geometry();
    controller->perform(PanelCommand::Kind::toggleExpanded);
    EXPECT_TRUE(controller->model().expandedIsVisible());
    QScreen* screen = controller->panel().screen();
    const auto room = PanelPlacement::roomFrames(resting, screen->availableGeometry());
    EXPECT_EQ(controller->model().canvasInset(), room.canvasInset);
    EXPECT_TRUE(waitUntil([&] { return controller->panel().geometry() == room.window; }));
    EXPECT_EQ(surface->animations, QStringList{"expand"});

    controller->perform(PanelCommand::Kind::escape); // the expanded card first
    EXPECT_EQ(controller->model().presentation(), PreviewPresentation::side);
    EXPECT_TRUE(waitUntil([&] { return controller->model().canvasInset() == QSizeF(0, 0); }));
    // The window manager reports the frames in the order it applied them: wait for the last one.
    EXPECT_TRUE(waitUntil([&] { return controller->panel().geometry() == resting; }));
    EXPECT_EQ(surface->animations, QStringList({"expand", "collapse"}));
}

TEST_F(PanelControllerWithViewX11Test, TypingFiltersTheViewsListAndDownReturnPastes)
{
    summon();
    EXPECT_FALSE(controller->panel().mask().isEmpty()) << "no compositing manager: masked to the cards";
    xdotool({"type", "--delay", "30", "gam"});
    EXPECT_TRUE(waitUntil([&] { return controller->model().query() == "gam"; }));
    EXPECT_EQ(searchField()->text(), "gam");
    EXPECT_TRUE(waitUntil([&] { return shownTexts() == QStringList{"gamma three"}; }))
        << shownTexts().join(", ").toStdString();
    xdotool({"key", "Escape"}); // the query goes, the browse list is back
    EXPECT_TRUE(waitUntil([&] { return shownTexts().size() == 3 && searchField()->text().isEmpty(); }));
    // The selection stayed on the item it was on: one up is the one before it.
    EXPECT_EQ(controller->model().selectedIndex(), 2);
    xdotool({"key", "Up"});
    EXPECT_EQ(pasteSecondRow(true), QString("beta two"));
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
}

TEST_F(PanelControllerWithViewX11Test, ReadiedAheadThePanelStaysHiddenAndTheKeyboardWithTheOtherApplication)
{
    controller->prewarm();
    QTest::qWait(300);
    EXPECT_TRUE(controller->panel().testAttribute(Qt::WA_WState_Created)) << "the window is made on the display";
    EXPECT_FALSE(controller->panel().isVisible());
    EXPECT_TRUE(focus->hasFocus(targetWindow));
    EXPECT_EQ(focus->frontmostWindow(), targetWindow);
    // The summon after it is an ordinary one.
    summon();
    EXPECT_EQ(controller->targetWindow(), targetWindow);
    EXPECT_EQ(shownTexts(), (QStringList{"alpha one", "beta two", "gamma three"}));
    EXPECT_EQ(controller->model().selectedIndex(), 0);
}

TEST_F(PanelControllerWithViewX11Test, ThePreviewCardWidensTheWindowAndTheMaskFollowsIt)
{
    summon();
    const QRegion closed = controller->panel().mask();
    xdotool({"key", "Right"});
    ASSERT_TRUE(waitUntil([&] { return controller->model().presentation() == PreviewPresentation::side; }));
    EXPECT_TRUE(waitUntil([&] { return controller->panel().width() == 1080; }));
    // The side card's middle comes into the mask once the window has its new width and is painted at
    // it; the gap between the cards never does.
    const QRectF side = PanelMetrics::sideCardRect.translated(32, 32);
    EXPECT_TRUE(waitUntil([&] { return controller->panel().mask().contains(side.center().toPoint()); }));
    EXPECT_NE(controller->panel().mask(), closed);
    EXPECT_FALSE(controller->panel().mask().contains(QPoint(32 + 588, 100)));
    // What the X server shows there, for people to look at: the cards, and through the mask the window
    // behind them.
    QTest::qWait(300);
    const QRect frame = controller->panel().frameGeometry();
    const QImage onScreen = controller->panel().screen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
        frame.height()).toImage();
    ViewTesting::dump(onScreen, "panel-window", "side-preview-on-x-server");
    EXPECT_EQ(onScreen.pixelColor(side.center().toPoint()).alpha(), 255);
}

TEST_F(PanelControllerWithViewX11Test, TheDetailsPopoverKeepsThePanelUpAndItsKeyboard)
{
    summon();
    xdotool({"key", "Right"});
    ASSERT_TRUE(waitUntil([&] { return controller->model().presentation() == PreviewPresentation::side; }));
    auto* view = controller->hosting().findChild<PanelView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->previewPane() && view->previewPane()->isVisible(); }));
    QTest::qWait(200); // the window has settled at its new width
    QWidget& button = view->previewPane()->detailsButton();
    const QPoint centre = button.mapToGlobal(button.rect().center());
    xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return view->previewPane()->showsDetails(); }));
    QTest::qWait(300);
    EXPECT_TRUE(controller->panel().isVisible()) << "opening the popover must not read as the panel losing focus";

    // A click elsewhere on the card closes the popover; the panel stays, with the keyboard.
    const QPoint onCard = view->previewPane()->mapToGlobal(QPoint(200, 200));
    xdotool({"mousemove", QString::number(onCard.x()), QString::number(onCard.y()), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return !view->previewPane()->showsDetails(); }));
    QTest::qWait(300);
    EXPECT_TRUE(controller->panel().isVisible());
    xdotool({"type", "--delay", "30", "be"});
    EXPECT_TRUE(waitUntil([&] { return controller->model().query() == "be"; }));
}

TEST_F(PanelControllerWithViewX11Test, SpaceExpandsUnderTheViewsSpringAndEscapeCollapsesBackToTheRestingFrame)
{
    summon();
    xdotool({"key", "Right"}); // opens the preview and ends typing
    ASSERT_TRUE(waitUntil([&] { return controller->panel().width() == 1080; }));
    const QRect resting = controller->panel().geometry();
    auto* view = qobject_cast<PanelView*>(controller->surface().widget());
    ASSERT_NE(view, nullptr);
    xdotool({"key", "space"});
    ASSERT_TRUE(waitUntil([&] { return controller->model().expandedIsVisible(); }));
    const auto room = PanelPlacement::roomFrames(resting, controller->panel().screen()->availableGeometry());
    EXPECT_TRUE(waitUntil([&] { return controller->panel().geometry() == room.window; }));
    EXPECT_TRUE(waitUntil([&] { return !view->isAnimating(); }));
    QTest::qWait(200);
    const QRect frame = controller->panel().frameGeometry();
    ViewTesting::dump(controller->panel().screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                          .toImage(),
        "panel-window", "expanded-on-x-server");
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return controller->model().presentation() == PreviewPresentation::side; }));
    // The window keeps its enlarged frame until the collapse has ended.
    EXPECT_TRUE(waitUntil([&] { return controller->model().canvasInset() == QSizeF(0, 0); }));
    EXPECT_FALSE(view->isAnimating());
    EXPECT_TRUE(waitUntil([&] { return controller->panel().geometry() == resting; }));
    EXPECT_TRUE(controller->panel().isVisible());
}

namespace {

// What another client reads from `selection` ("primary" or "clipboard"); the event loop turns meanwhile,
// so that Tavrix can answer as the selection's owner.
std::optional<QString> xclipRead(const QString& selection)
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", selection});
    if (!waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000)) {
        xclip.kill();
        xclip.waitForFinished();
        return std::nullopt;
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

void xdotoolAt(QPoint global, const QStringList& then)
{
    PanelControllerX11Test::xdotool(
        QStringList{"mousemove", QString::number(global.x()), QString::number(global.y())} + then);
}

} // namespace

// Text selected in the long text of the expanded card is offered as the primary selection, and copied by
// Ctrl+C and by the context menu's Copy, as Tavrix's own clipboard writes; with nothing selected Ctrl+C
// copies the item, as always.
TEST_F(PanelControllerWithViewX11Test, SelectedLongTextIsCopiedByEveryRoute)
{
    QString note;
    for (int i = 0; i < 40; ++i)
        note += QStringLiteral("Paragraph %1 of a long note that needs the larger card.\n\n").arg(i);
    insertText(note, 1700000100);
    ASSERT_TRUE(waitUntil([&] { return controller->model().items().size() == 4; }));
    summon();
    xdotool({"key", "Right"});
    ASSERT_TRUE(waitUntil([&] { return controller->model().presentation() == PreviewPresentation::side; }));
    xdotool({"key", "space"});
    auto* view = qobject_cast<PanelView*>(controller->surface().widget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return controller->model().expandedIsVisible() && !view->isAnimating(); }));
    LongTextView& text = view->previewPane()->content().longText();
    ASSERT_TRUE(waitUntil([&] { return text.isVisible() && text.text().startsWith("Paragraph 0"); }));
    QTest::qWait(300); // the window has its enlarged frame

    const QPoint start = text.viewport()->mapToGlobal(QPoint(1, 8));
    const QPoint end = text.viewport()->mapToGlobal(QPoint(140, 8));
    xdotoolAt(start, {"mousedown", "1", "mousemove", QString::number(end.x()), QString::number(end.y()), "mouseup", "1"});
    ASSERT_TRUE(waitUntil([&] { return text.selectedText().startsWith("Paragraph 0"); }))
        << text.selectedText().toStdString();
    const QString selected = text.selectedText();
    EXPECT_TRUE(waitUntil([&] { return xclipRead("primary") == selected; }));

    xdotool({"key", "ctrl+c"});
    EXPECT_TRUE(waitUntil([&] { return xclipRead("clipboard") == selected; }));
    EXPECT_TRUE(Pasteboard::general().isOwnChange());
    EXPECT_TRUE(controller->panel().isVisible());

    ASSERT_TRUE(Xclip::copy("another application's copy"));
    xdotoolAt(text.viewport()->mapToGlobal(QPoint(40, 8)), {"click", "3"});
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu->actions().size(), 1);
    QTest::qWait(200);
    xdotoolAt(menu->mapToGlobal(menu->actionGeometry(menu->actions()[0]).center()), {"click", "1"});
    EXPECT_TRUE(waitUntil([&] { return xclipRead("clipboard") == selected; }));
    EXPECT_TRUE(Pasteboard::general().isOwnChange());
    EXPECT_TRUE(controller->panel().isVisible()) << "the menu must not read as the panel losing focus";

    // A click in the text takes the selection away: Ctrl+C is the panel's Copy of the item again.
    xdotoolAt(text.viewport()->mapToGlobal(QPoint(40, 8)), {"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return text.selectedText().isEmpty(); }));
    xdotool({"key", "ctrl+c"});
    EXPECT_TRUE(waitUntil([&] { return xclipRead("clipboard") == note; }));
    EXPECT_TRUE(waitUntil([&] { return !controller->panel().isVisible(); }));
}
