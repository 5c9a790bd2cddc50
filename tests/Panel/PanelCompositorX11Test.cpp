#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "App/PlatformServices.h"
#include "Panel/ClipPanel.h"
#include "Panel/PanelController.h"
#include "Panel/PanelHostingView.h"
#include "Panel/PanelMetrics.h"
#include "Panel/PanelModel.h"
#include "Panel/Views/PanelShadow.h"
#include "Panel/Views/PanelView.h"
#include "Paste/ItemActions.h"
#include "Paste/Paster.h"
#include "Platform/WindowFocus.h"
#include "Store/ClipStore.h"
#include "Support/CompositingManager.h"
#include "Support/ViewTesting.h"
#include "Support/Xclip.h"

// The panel under compositing managers that draw shadows around windows, seen on the screen itself: the
// desktop beyond the cards' own shadows stays as it was, and what lies behind the cards does not read
// through them.
namespace {

// What lies under the panel: a frameless window over the whole screen, one colour with large text on it.
class Desktop final : public QWidget {
public:
    Desktop() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

    void setColours(QColor background, QColor text)
    {
        background_ = background;
        text_ = text;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), background_);
        QFont font = p.font();
        font.setPixelSize(56);
        font.setBold(true);
        p.setFont(font);
        p.setPen(text_);
        for (int y = 80; y < height(); y += 90)
            p.drawText(QPoint(40, y), QStringLiteral("History    Keep unpinned items for    History    Keep unpinned items for"));
    }

private:
    QColor background_{236, 236, 236};
    QColor text_{20, 20, 20};
};

QImage screenImage()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The screen around the panel window, for people to look at.
QString dumpAround(const QImage& screen, const QRect& window, const QString& name)
{
    return ViewTesting::dump(screen.copy(window.adjusted(-48, -48, 48, 48)), "panel-compositor", name);
}

bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class PanelCompositorX11Test : public ::testing::TestWithParam<CompositingManager::Kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.isValid());
        for (int i = 0; i < 3; ++i) {
            ClipItem item;
            item.id = ClipItem::makeID();
            item.text = QStringLiteral("copied text %1").arg(i);
            item.contentHash = *item.text;
            item.createdAt = item.updatedAt = 1700000000 - 60 * i;
            store->insert(item);
        }
        desktop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktop));
        compositor.emplace(GetParam());
        ASSERT_TRUE(compositor->isRunning()) << compositor->errorOutput().toStdString();
        PanelController::Services services = PanelController::Services::system();
        services.focus = PlatformServices::windowFocus();
        controller = std::make_unique<PanelController>(store, paster, &PanelView::make, services);
        ASSERT_TRUE(waitUntil([&] { return controller->model().items().size() == 3; }));
        // On a loaded machine the compositing manager may not have drawn the desktop yet.
        ASSERT_TRUE(waitUntil([] { return near(screenImage().pixel(4, 4), qRgb(236, 236, 236)); }));
        QTest::qWait(300);
        reference = screenImage();
    }

    void TearDown() override
    {
        controller->hide();
        controller.reset();
        compositor.reset();
    }

    void summon()
    {
        controller->show();
        ASSERT_TRUE(waitUntil([&] { return controller->panel().isActiveWindow(); }));
    }

    void copy(const QString& text)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.text = text;
        item.contentHash = text;
        item.createdAt = item.updatedAt = 1700000100;
        store->insert(item);
    }

    // Points of the screen that no card or card shadow of the panel reaches: just outside the window, and
    // inside its margin where the shadows have faded out.
    std::vector<QPoint> clearPoints() const
    {
        const QRect window = controller->panel().frameGeometry();
        const QMarginsF reach = PanelShadow::margins(false);
        const int m = int(PanelMetrics::windowMargin);
        std::vector<QPoint> points;
        for (int outside : {3, 8}) {
            points.push_back({window.left() - outside, window.center().y()});
            points.push_back({window.right() + outside, window.center().y()});
            points.push_back({window.center().x(), window.top() - outside});
            points.push_back({window.center().x(), window.bottom() + outside});
            points.push_back({window.left() - outside, window.bottom() + outside});
            points.push_back({window.right() + outside, window.bottom() + outside});
        }
        const int side = m - int(reach.left()) - 1, top = m - int(reach.top()) - 1;
        for (int y = window.top() + 2; y < window.bottom() - 2; y += 16) {
            points.push_back({window.left() + side / 2, y});
            points.push_back({window.right() - side / 2, y});
        }
        for (int x = window.left() + 2; x < window.right() - 2; x += 16)
            points.push_back({x, window.top() + top / 2});
        return points;
    }

    // Runs `change` and watches the screen while the panel settles (an image every few milliseconds for
    // `ms`). At the points clear of the panel before or after the change, every image shows the desktop,
    // or the panel as it was just before the change or as it is once settled: never anything else, such
    // as a box or a frame of the window's old size or shape.
    void expectOnlyDesktopAround(const QString& when, int ms, const std::function<void()>& change)
    {
        const std::vector<QPoint> before = clearPoints();
        const QImage shownBefore = screenImage();
        change();
        std::vector<QImage> frames;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            frames.push_back(screenImage());
            QTest::qWait(10);
        }
        QTest::qWait(200);
        const QImage settled = screenImage();
        std::vector<QPoint> points = clearPoints();
        points.insert(points.end(), before.begin(), before.end());
        frames.push_back(settled);
        for (size_t i = 0; i < frames.size(); ++i) {
            QStringList changed;
            for (const QPoint& p : points) {
                if (!frames[i].rect().contains(p))
                    continue;
                const QRgb now = frames[i].pixel(p);
                if (!near(now, reference.pixel(p)) && !near(now, shownBefore.pixel(p)) && !near(now, settled.pixel(p)))
                    changed << QStringLiteral("(%1, %2) %3 was %4").arg(p.x()).arg(p.y())
                                    .arg(QColor(now).name(), QColor(reference.pixel(p)).name());
            }
            // Once settled, only the desktop.
            if (i + 1 == frames.size())
                for (const QPoint& p : clearPoints())
                    if (frames[i].rect().contains(p) && !near(frames[i].pixel(p), reference.pixel(p)))
                        changed << QStringLiteral("settled (%1, %2) %3 was %4").arg(p.x()).arg(p.y())
                                        .arg(QColor(frames[i].pixel(p)).name(), QColor(reference.pixel(p)).name());
            EXPECT_TRUE(changed.isEmpty()) << when.toStdString() << ", image " << i + 1 << " of " << frames.size()
                                           << ": " << changed.mid(0, 6).join("; ").toStdString();
            if (!changed.isEmpty()) {
                dumpAround(frames[i], controller->panel().frameGeometry(),
                    QStringLiteral("%1-%2-changed").arg(GetParam().name, QString(when).replace(' ', '-')));
                break;
            }
        }
    }

    QTemporaryDir library;
    std::shared_ptr<ClipStore> store = std::make_shared<ClipStore>(LibraryPaths{library.path()});
    std::shared_ptr<Paster> paster =
        std::make_shared<Paster>(ItemActions(store, PlatformServices::opener()), &PlatformServices::pasterServices);
    Desktop desktop;
    std::optional<CompositingManager> compositor;
    std::unique_ptr<PanelController> controller;
    QImage reference;
};

} // namespace

void PrintTo(const CompositingManager::Kind& kind, std::ostream* os)
{
    *os << kind.name;
}

// The same, for the compositors whose shadows around windows the panel turns off and shapes away.
class PanelCompositorShadowX11Test : public PanelCompositorX11Test {};

TEST_P(PanelCompositorShadowX11Test, NothingButTheCardsAndTheirShadowsCoversTheDesktop)
{
    expectOnlyDesktopAround("first summon", 400, [&] { summon(); });
    dumpAround(screenImage(), controller->panel().frameGeometry(), QStringLiteral("%1-summoned").arg(GetParam().name));

    // The side preview widens the window, and closing it narrows it again.
    expectOnlyDesktopAround("preview opened", 500, [&] { controller->perform(PanelCommand::Kind::openPreview); });
    EXPECT_EQ(controller->panel().width(), int(PanelMetrics::openWindowWidth));
    dumpAround(screenImage(), controller->panel().frameGeometry(), QStringLiteral("%1-preview").arg(GetParam().name));
    expectOnlyDesktopAround("preview closed", 500, [&] { controller->perform(PanelCommand::Kind::closePreview); });

    // A new copy while the panel is up, then the next summon, whose list is a row longer.
    expectOnlyDesktopAround("new copy", 500, [&] { copy(QStringLiteral("a new copy")); });
    controller->hide();
    QTest::qWait(300);
    const int before = controller->panel().height();
    expectOnlyDesktopAround("summon after a copy", 500, [&] { summon(); });
    EXPECT_GT(controller->panel().height(), before);
    dumpAround(screenImage(), controller->panel().frameGeometry(), QStringLiteral("%1-grown").arg(GetParam().name));
}

// Counts the pixels of the list card's inside (clear of its rounded corners) that differ between two
// screen images, beyond the probes' tolerance.
int differingCardPixels(const QImage& a, const QImage& b, const QRect& card)
{
    int differing = 0;
    const QRect inside = card.adjusted(24, 24, -24, -24);
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2)
            differing += near(a.pixel(x, y), b.pixel(x, y)) ? 0 : 1;
    return differing;
}

// The screen once two images taken 100 ms apart agree inside `area` (at most a few seconds), so a
// loaded machine's late repaint is not taken for what the panel shows.
QImage settledScreen(const QRect& area)
{
    QImage last = screenImage();
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(100);
        QImage next = screenImage();
        if (next.copy(area) == last.copy(area))
            return next;
        last = std::move(next);
    }
    return last;
}

TEST_P(PanelCompositorX11Test, WhatLiesBehindTheCardsReadsThroughOnlyWhereTheCompositorBlursIt)
{
    const auto listCard = [&] {
        auto* view = controller->hosting().findChild<PanelView*>();
        return view->listCardRect().toAlignedRect().translated(controller->panel().frameGeometry().topLeft());
    };
    const auto overDark = [&] {
        desktop.setColours(QColor(20, 20, 20), QColor(236, 236, 236));
        const QImage dark = settledScreen(controller->panel().frameGeometry());
        desktop.setColours(QColor(236, 236, 236), QColor(20, 20, 20));
        settledScreen(controller->panel().frameGeometry());
        return dark;
    };

    summon();
    const QImage light = settledScreen(controller->panel().frameGeometry());
    const QImage dark = overDark();
    dumpAround(light, controller->panel().frameGeometry(), QStringLiteral("%1-over-text").arg(GetParam().name));
    EXPECT_EQ(differingCardPixels(light, dark, listCard()), 0) << "the card is see-through with nothing blurred";
    const QString window = QString::number(controller->panel().winId());
    EXPECT_FALSE(QProcess::execute("sh", {"-c", "xprop -id " + window + " _KDE_NET_WM_BLUR_BEHIND_REGION | grep -q '='"}) == 0);
    controller->hide();
    QTest::qWait(300); // the window manager sees the unmap before the next summon

    // A compositor that blurs behind windows announces it on the root window: the cards ask for it and
    // keep their see-through material.
    ASSERT_EQ(QProcess::execute("xprop", {"-root", "-f", "_KDE_NET_WM_BLUR_BEHIND_REGION", "32c", "-set",
                  "_KDE_NET_WM_BLUR_BEHIND_REGION", "0"}), 0);
    summon();
    QTest::qWait(300);
    QProcess xprop;
    xprop.start("xprop", {"-id", window, "_KDE_NET_WM_BLUR_BEHIND_REGION"});
    xprop.waitForFinished();
    const QStringList values = QString::fromUtf8(xprop.readAllStandardOutput()).section('=', 1).split(',', Qt::SkipEmptyParts);
    QRegion blurred;
    for (int i = 0; i + 3 < values.size(); i += 4)
        blurred += QRect(values[i].toInt(), values[i + 1].toInt(), values[i + 2].toInt(), values[i + 3].toInt());
    const QPoint cardCentre = listCard().center() - controller->panel().frameGeometry().topLeft();
    EXPECT_TRUE(blurred.contains(cardCentre)) << values.join(',').toStdString();
    EXPECT_FALSE(blurred.contains(QPoint(2, 2))); // the margin is not the cards'
    EXPECT_GT(differingCardPixels(settledScreen(controller->panel().frameGeometry()), overDark(), listCard()), 0);
    QProcess::execute("xprop", {"-root", "-remove", "_KDE_NET_WM_BLUR_BEHIND_REGION"});
}

std::string kindName(const ::testing::TestParamInfo<CompositingManager::Kind>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(ShadowingCompositors, PanelCompositorX11Test,
    ::testing::Values(CompositingManager::shadowingXcompmgr(), CompositingManager::shadowingPicom()), kindName);
INSTANTIATE_TEST_SUITE_P(ShadowingCompositors, PanelCompositorShadowX11Test,
    ::testing::Values(CompositingManager::shadowingXcompmgr(), CompositingManager::shadowingPicom()), kindName);
