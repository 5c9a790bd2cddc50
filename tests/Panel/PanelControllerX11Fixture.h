#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>

#include "App/PlatformServices.h"
#include "Panel/ClipPanel.h"
#include "Panel/PanelController.h"
#include "Panel/PanelHostingView.h"
#include "Panel/PanelMetrics.h"
#include "Panel/PanelModel.h"
#include "Panel/PanelPlacement.h"
#include "Panel/Views/PanelView.h"
#include "Paste/ItemActions.h"
#include "Paste/Paster.h"
#include "Platform/Pasteboard.h"
#include "Platform/WindowFocus.h"
#include "Store/ClipStore.h"
#include "Support/ActiveWindow.h"
#include "Support/HelperProcess.h"
#include "Support/TestPanelSurface.h"
#include "Support/ViewTesting.h"
#include "Support/X11TestWindow.h"
#include "Support/Xclip.h"

// The panel as a user meets it, on a real X server with a window manager: another application's window
// with a text field is in front when the panel is summoned, keys are typed through XTest.
class PanelControllerX11Test : public ::testing::Test {
public:
    static void xdotool(const QStringList& arguments) { QProcess::execute("xdotool", arguments); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.isValid());
        const double now = 1700000000;
        const char* texts[] = {"alpha one", "beta two", "gamma three"};
        for (int i = 0; i < 3; ++i)
            insertText(QString::fromLatin1(texts[i]), now - 60 * i);
        if (realView)
            controller = std::make_unique<PanelController>(store, paster, &PanelView::make, services());
        else
            controller = std::make_unique<PanelController>(store, paster, [this](PanelModel& model) {
                auto made = std::make_unique<TestPanelSurface>(model);
                surface = made.get();
                return made;
            }, services());
        waitUntil([&] { return controller->model().items().size() == 3; });

        ASSERT_NO_FATAL_FAILURE(startTarget());
        ASSERT_TRUE(waitUntil([&] { return focus->frontmostWindow() == targetWindow; }));
    }

    // Starts the other application and sets `targetWindow`: here the test helper's window with a text field.
    virtual void startTarget()
    {
        target.emplace(PASTE_TARGET_PROGRAM, QStringList{"--field"});
        const auto id = target->waitForLine("window ");
        ASSERT_TRUE(id);
        targetWindow = uint32_t(id->toULongLong());
    }

    void TearDown() override { controller->hide(); }

    void insertText(const QString& text, double createdAt)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.text = text;
        item.contentHash = text;
        item.createdAt = item.updatedAt = createdAt;
        store->insert(item);
    }

    static PanelController::Services services()
    {
        PanelController::Services s = PanelController::Services::system();
        s.focus = PlatformServices::windowFocus();
        return s;
    }

    void summon()
    {
        controller->show();
        ASSERT_TRUE(waitUntil([&] { return controller->panel().isActiveWindow(); }));
        ASSERT_TRUE(waitUntil([&] { return searchField() && searchField()->hasFocus(); }));
    }

    // Return on the second row ("beta two"), chosen already or after a summon and Down, and what reached
    // the other application. On a loaded machine the window manager may be slower than the paster waits:
    // such an attempt leaves the item copied and the panel back, and it is tried again.
    std::optional<QString> pasteSecondRow(bool chosen)
    {
        std::optional<QString> pasted;
        for (int attempt = 0; attempt < 3 && pasted != QString("beta two"); ++attempt) {
            if (attempt > 0) {
                controller->hide();
                focus->activate(targetWindow);
                waitUntil([&] { return focus->hasFocus(targetWindow); });
            }
            if (!chosen || attempt > 0) {
                summon();
                xdotool({"key", "Down"});
            }
            if (!waitUntil([&] { return controller->model().selectedIndex() == 1; }))
                return std::nullopt;
            xdotool({"key", "Return"});
            pasted = target->nextText(4000);
            if (pasted != QString("beta two"))
                std::cout << "attempt " << attempt << " did not land: "
                          << controller->model().notice().value_or("no notice").toStdString() << std::endl;
        }
        return pasted;
    }

    QLineEdit* searchField() const { return controller->hosting().findChild<QLineEdit*>(); }

    QStringList shownTexts() const
    {
        QStringList out;
        for (const ClipItem& item : controller->model().items())
            out << item.text.value_or(QString());
        return out;
    }

    QTemporaryDir library;
    std::shared_ptr<ClipStore> store = std::make_shared<ClipStore>(LibraryPaths{library.path()});
    std::shared_ptr<Paster> paster =
        std::make_shared<Paster>(ItemActions(store, PlatformServices::opener()), &PlatformServices::pasterServices);
    std::unique_ptr<PanelController> controller;
    bool realView = false;
    TestPanelSurface* surface = nullptr;
    std::unique_ptr<WindowFocus> focus = PlatformServices::windowFocus();
    std::optional<HelperProcess> target;
    uint32_t targetWindow = 0;
};

// The same with the panel's own view.
class PanelControllerWithViewX11Test : public PanelControllerX11Test {
protected:
    PanelControllerWithViewX11Test() { realView = true; }
};

