#include "Panel/PanelModelFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "Panel/ClipPanel.h"
#include "Panel/FrameMonitor.h"
#include "Panel/PanelController.h"
#include "Support/FakeWindowFocus.h"
#include "Support/TestPanelSurface.h"
#include "Support/Xclip.h"

// The scripted input a summon plays under the developer switches, on the offscreen platform.
namespace {

class PanelControllerDevQueryTest : public PanelModelFixture {
protected:
    void SetUp() override
    {
        PanelModelFixture::SetUp();
        addMany(3, "row", now - 100);
        add("xylophone", now - 1000);
        PanelController::Services services = PanelController::Services::system();
        services.focus = focus;
        services.reduceMotion = [] { return true; };
        controller = std::make_unique<PanelController>(
            store, actions, [](PanelModel& model) { return std::make_unique<TestPanelSurface>(model); }, services);
        controller->model().flushPendingWork();
    }

    // Turns the event loop for `seconds` from `start`.
    void waitUntilAfter(const QElapsedTimer& start, double seconds)
    {
        while (start.elapsed() < seconds * 1000)
            QTest::qWait(10);
    }

    std::shared_ptr<FakeWindowFocus> focus = std::make_shared<FakeWindowFocus>();
    std::unique_ptr<PanelController> controller;
};

} // namespace

TEST_F(PanelControllerDevQueryTest, TypingWinsOverEverythingAndIsClearedAfterwards)
{
    PanelDevFlags::Script script;
    script.typed = "row";
    script.clearAfterTyping = true;
    script.query = "x";
    script.preview = true;
    QElapsedTimer start;
    start.start();
    controller->applyDevQuery(script);
    EXPECT_EQ(controller->model().query(), "") << "only scheduled";
    waitUntilAfter(start, 0.45);
    EXPECT_EQ(controller->model().query(), "");
    // A machine under load only makes the steps later, never earlier.
    ASSERT_TRUE(waitUntil([&] { return controller->model().query() == "row"; }));
    EXPECT_GE(start.elapsed(), 640);
    ASSERT_TRUE(waitUntil([&] { return controller->model().query().isEmpty(); }));
    EXPECT_GE(start.elapsed(), 1210);
    EXPECT_EQ(controller->model().presentation(), PreviewPresentation::closed);
}

TEST_F(PanelControllerDevQueryTest, KeysReplayThroughTheKeyHandlingAndAQuerySetAtOnce)
{
    controller->model().setTyping(true);
    PanelDevFlags::Script script;
    script.keys = QString::fromUtf8("↓a ");
    script.query = "row";
    QElapsedTimer start;
    start.start();
    controller->applyDevQuery(script);
    EXPECT_EQ(controller->model().query(), "row");
    controller->model().flushPendingWork();
    controller->model().moveToEdge(PanelModel::Edge::top); // the list keeps an earlier selection: start at the top
    ASSERT_TRUE(waitUntil([&] { return controller->model().selectedIndex() == 1; }));
    EXPECT_GE(start.elapsed(), 1200);
    EXPECT_FALSE(controller->model().isTyping()); // Down ended typing and was not appended
    ASSERT_TRUE(waitUntil([&] { return controller->model().query() == "rowa "; })) // a letter, a lone Space: typed
        << controller->model().query().toStdString();
    EXPECT_TRUE(controller->model().isTyping());
}

TEST_F(PanelControllerDevQueryTest, AQueryWithPreviewOpensThenExpands)
{
    PanelDevFlags::Script script;
    script.query = "row";
    script.preview = true;
    script.expanded = true;
    QElapsedTimer start;
    start.start();
    controller->applyDevQuery(script);
    controller->model().flushPendingWork();
    ASSERT_TRUE(waitUntil([&] { return controller->model().presentation() == PreviewPresentation::side; }));
    EXPECT_GE(start.elapsed(), 1000);
    ASSERT_TRUE(waitUntil([&] { return controller->model().presentation() == PreviewPresentation::expanded; }));
    EXPECT_GE(start.elapsed(), 1600);
}

// Every summon plays the script again: the expand cycle and its frame monitor are restarted, never
// stacked, so a second summon does not double the switches or the frame reports.
TEST_F(PanelControllerDevQueryTest, AnExpandCycleIsRestartedNotStackedBySummons)
{
    PanelDevFlags::Script script;
    script.query = "row";
    script.preview = true;
    script.expandCycle = true;
    controller->applyDevQuery(script);
    controller->applyDevQuery(script);
    int cycles = 0;
    for (const QTimer* timer : controller->findChildren<QTimer*>())
        cycles += timer->interval() == 1400 && timer->isActive() ? 1 : 0;
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(controller->findChildren<FrameMonitor*>().size(), 1);
}
