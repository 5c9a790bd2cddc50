#include "PanelControllerX11Fixture.h"

#include "Support/CpuLoad.h"
#include "Support/Mousepad.h"

#include <iostream>

// Return in the panel with Mousepad in front, on a machine whose every core is busy: the window manager,
// the X server and the editor all answer late, and the editor asks for the clipboard well after the
// keystroke reached it.
class PanelMousepadX11Test : public PanelControllerX11Test {
protected:
    void startTarget() override
    {
        mousepad.emplace();
        ASSERT_NE(mousepad->window(), 0u) << "Mousepad did not come up";
        targetWindow = mousepad->window();
    }

    // Back to the editor after a paste that did not land, for the next one.
    void returnToEditor()
    {
        controller->hide();
        focus->activate(targetWindow);
        waitUntil([&] { return focus->hasFocus(targetWindow); }, 30000);
    }

    std::optional<Mousepad> mousepad;
};

TEST_F(PanelMousepadX11Test, TenPastesOnABusyMachineEachLandTheChosenItem)
{
    constexpr int rounds = 10;
    // One spinning process per core starves nothing: the scheduler runs the window manager, the X
    // server and the editor first, since they sleep most of the time. Eight per core leave each of them
    // a ninth of a core, as a build of many jobs does.
    CpuLoad load(8);
    int landed = 0;
    QByteArray text = mousepad->savedText();
    for (int round = 0; round < rounds; ++round) {
        const QByteArray earlier = "earlier " + QByteArray::number(round);
        ASSERT_TRUE(Xclip::copy(earlier));
        summon();
        xdotool({"key", "Down"});
        ASSERT_TRUE(waitUntil([&] { return controller->model().selectedIndex() == 1; }, 30000));
        const QByteArray chosen = controller->model().selectedItem()->text.value_or(QString()).toUtf8();
        xdotool({"key", "Return"});

        // The editor's text changes, or the panel comes back and says why it did not.
        const auto saidWhy = [&] { return controller->panel().isVisible() && controller->model().notice(); };
        waitUntil([&] { return mousepad->isModified() || saidWhy(); }, 30000);
        QByteArray added;
        if (mousepad->isModified()) {
            const QByteArray saved = mousepad->save();
            added = saved.mid(text.size());
            text = saved;
        }
        std::cout << "round " << round << ": chose \"" << chosen.constData() << "\", the editor got \""
                  << added.constData() << "\"";
        if (saidWhy())
            std::cout << ", the panel says \"" << controller->model().notice()->toStdString() << "\"";
        else if (controller->panel().isVisible())
            std::cout << ", the panel is still up";
        std::cout << std::endl;
        EXPECT_EQ(added, chosen) << "round " << round;
        EXPECT_FALSE(added.contains("earlier")) << "the earlier clipboard was pasted in round " << round;
        if (added == chosen)
            ++landed;
        else
            returnToEditor();
    }
    std::cout << landed << " of " << rounds << " landed, " << load.processes()
              << " busy processes, /proc/loadavg " << CpuLoad::loadAverage().toStdString() << std::endl;
}
