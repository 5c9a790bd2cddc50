/*
 * Gives tests a shown PanelView on a PanelModel, ways to steer it, and a record of what it reports
 * back. A test fills the store, calls makeView(), then clicks or changes the model; the helpers
 * run the event loop afterwards, so the view has caught up when they return.
 */
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Panel/Views/ListCard.h"
#include "Panel/Views/PanelView.h"
#include "Panel/Views/PreviewPane.h"
#include "Panel/Views/ResultList.h"
#include "Panel/PanelModelFixture.h"
#include "Support/ManualClock.h"
#include "Support/ViewTesting.h"

// A panel view over a real library, with its callbacks counted, the fonts pinned, a fixed look and the
// preview card's scheduler on a manual clock.
class PanelViewFixture : public PanelModelFixture {
protected:
    void SetUp() override
    {
        PanelModelFixture::SetUp();
        clock = std::make_shared<ManualClock>();
    }

    // Tests also call this between two views. The store is left alone, so items stay for the next
    // makeView(), and a second call finds empty pointers and does nothing to them.
    void TearDown() override
    {
        // The view was built on *model, so it goes first.
        view.reset();
        model.reset();
        // Objects given to deleteLater() would otherwise wait for an event loop to return.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void makeView(const Appearance& appearance = Appearance::light())
    {
        model = makeModel();
        model->setExpandedScreen(QRectF(0, 0, 1920, 1080));
        view = std::make_unique<PanelView>(
            *model, [this](const ClipItem& item) { activated.push_back(item); }, [this] { ++expands; },
            [this] { ++collapses; }, [this](const ClipItem& item, const std::optional<QUrl>& app) {
                opened.push_back({item, app});
            },
            [this](const ClipItem& item) { revealed.push_back(item); });
        view->setPreviewClock(clock);
        view->setPreviewTime([this] { return now; });
        view->setAppearance(appearance);
        view->resize(1080, 520);
        view->show();
        QApplication::processEvents();
    }

    // The flush comes first because it can change the rows, which the events then bring to the
    // view.
    void settle()
    {
        model->flushPendingWork();
        QApplication::processEvents();
    }

    ResultList& list() const { return view->listCard().resultList(); }
    // Row tops are measured in the scrolled content: a top of 100 at scroll position 40 gives y =
    // 78. The index must be in range.
    QPoint rowCentre(int index) const
    {
        const auto& entry = list().entries()[size_t(index)];
        return QPoint(290, int(entry.rowTop - list().scrollPosition() + 18));
    }

    // Clicks go through the window, so they reach whichever widget is under the point.
    void clickAt(QPoint inView)
    {
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, view->mapTo(view->window(), inView));
        QApplication::processEvents();
    }
    void doubleClickAt(QPoint inView)
    {
        QTest::mouseDClick(view->windowHandle(), Qt::LeftButton, {}, view->mapTo(view->window(), inView));
        QApplication::processEvents();
    }
    QPoint rowInView(int index) const { return list().viewport()->mapTo(view.get(), rowCentre(index)); }

    void openSide(int index = 0)
    {
        // Counts the model's rows, not the list's entries as rowCentre() does.
        model->select(model->rows()[size_t(index)].item);
        model->setPreview(true);
        QApplication::processEvents();
    }

    void expand()
    {
        model->setExpandedPresentation(true);
        QApplication::processEvents();
    }

    ViewTesting::PinnedFonts fonts;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<PanelModel> model;
    // Declared after the model, so it is destroyed before it in any case.
    std::unique_ptr<PanelView> view;
    std::vector<ClipItem> activated;
    int expands = 0;
    int collapses = 0;
    std::vector<std::pair<ClipItem, std::optional<QUrl>>> opened;
    std::vector<ClipItem> revealed;
};
