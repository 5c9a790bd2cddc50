#include "PanelControllerX11Fixture.h"

#include "Support/CpuLoad.h"
#include "Support/ImageBytes.h"
#include "Support/Mousepad.h"

#include <QClipboard>
#include <QDateTime>
#include <QMimeData>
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

// Fixed: Return on an image with Mousepad in front pasted nothing (the editor takes only text) and said
// nothing, and the earlier clipboard came back. Now the panel says so and keeps the image copied; a text
// item still pastes with no notice, and the earlier clipboard comes back after it.
TEST_F(PanelMousepadX11Test, AnImageTheEditorDoesNotTakeIsSaidAndStaysCopied)
{
    ClipItem image;
    image.id = ClipItem::makeID();
    image.kind = ItemKind::image;
    image.blobPath = store->blobs().store(ImageBytes::solidBytes(40, 30, Qt::red), "png", BlobStore::Directory::blobs);
    image.contentHash = "red picture";
    image.createdAt = image.updatedAt = double(QDateTime::currentSecsSinceEpoch());
    store->insert(image);
    ASSERT_TRUE(waitUntil([&] { return controller->model().items().size() == 4; }));
    const struct {
        const char* label;
        ItemKind kind;
        bool taken;
    } cases[] = {
        {"a text", ItemKind::text, true},
        {"an image", ItemKind::image, false},
    };
    QByteArray text = mousepad->savedText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray earlier = QByteArray("earlier, before ") + c.label;
        ASSERT_TRUE(Xclip::copy(earlier));
        summon();
        // The first row of the kind (a paste moves its item to the top).
        for (int row = 0; row < 4 && controller->model().selectedItem()->kind != c.kind; ++row) {
            xdotool({"key", "Down"});
            ASSERT_TRUE(waitUntil([&] { return controller->model().selectedIndex() == row + 1; }));
        }
        ASSERT_EQ(controller->model().selectedItem()->kind, c.kind);
        const ClipItem chosen = *controller->model().selectedItem();
        xdotool({"key", "Return"});
        if (!c.taken) {
            EXPECT_TRUE(waitUntil([&] {
                return controller->panel().isVisible() && controller->model().notice() == PanelModel::imageNotTakenNotice();
            }, 30000)) << controller->model().notice().value_or("no notice").toStdString();
            EXPECT_FALSE(mousepad->isModified());
            const QMimeData* held = QGuiApplication::clipboard()->mimeData();
            EXPECT_TRUE(held && held->hasFormat("image/png")) << "the image is no longer on the clipboard";
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return mousepad->isModified(); }, 30000));
        const QByteArray saved = mousepad->save();
        EXPECT_EQ(saved.mid(text.size()), chosen.text.value_or(QString()).toUtf8());
        text = saved;
        // Once the paste is over the earlier clipboard is back, and nothing was said.
        EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == earlier; }, 30000));
        EXPECT_FALSE(controller->model().notice().has_value()) << controller->model().notice()->toStdString();
        EXPECT_FALSE(controller->panel().isVisible());
    }
}
