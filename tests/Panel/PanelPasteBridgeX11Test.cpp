#include "Panel/PanelControllerX11Fixture.h"

#include "Support/X11ClipboardBridge.h"

// A window manager that holds the clipboard for another side of the desktop (XWayland's does, for the
// Wayland clients) takes CLIPBOARD as the panel hides, with a newer time than the Return that chose the
// item. The item must be on the clipboard before that, and it is what the other application pastes.
TEST_F(PanelControllerX11Test, ReturnPastesTheChosenItemWhenTheClipboardIsTakenAsThePanelHides)
{
    X11ClipboardBridge bridge("the earlier clipboard");
    ASSERT_TRUE(bridge.isValid());
    summon();
    bridge.watch(uint32_t(controller->panel().winId()));
    xdotool({"key", "Down"});
    ASSERT_TRUE(waitUntil([&] { return controller->model().selectedIndex() == 1; }));
    xdotool({"key", "Return"});
    // On a loaded machine the window manager may be slower than the paster waits: the item is then
    // only copied, and the panel says so.
    if (const std::optional<QString> pasted = target->nextText(4000))
        EXPECT_EQ(*pasted, QString("beta two"));
    else
        EXPECT_EQ(controller->model().notice(), PanelModel::copiedOnlyNotice());
    EXPECT_TRUE(waitUntil([&] { return bridge.takes() >= 1 && bridge.text() == "beta two"; }))
        << bridge.takes() << " " << bridge.text().toStdString();
}
