/*
 * Feeds hand-made update events to windows under a fake clock and checks which ones a frame
 * monitor stamps and how it sums them up.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include "Panel/FrameMonitor.h"

namespace {

void drawFrame(QWindow& window)
{
    // sendEvent delivers before it returns, so the stamp takes the value the clock has at this
    // call.
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &update);
}

TEST(FrameMonitor, StampsTheWatchedWindowsFramesAndReportsThemOnce)
{
    double now = 1.0;
    FrameMonitor monitor([&] { return now; });
    QWindow first, second;
    monitor.start(&first);
    for (int i = 0; i < 4; ++i) {
        drawFrame(first);
        now += 0.02;
    }
    EXPECT_EQ(monitor.frameTimes().size(), 4u);

    // Watching another window replaces the first: its frames no longer count, so none is counted twice.
    monitor.start(&second);
    drawFrame(first);
    drawFrame(second);
    now += 0.03;
    drawFrame(second);
    EXPECT_EQ(monitor.frameTimes().size(), 6u);

    QStringList lines;
    // Six stamps, 1.00, 1.02, 1.04, 1.06, 1.08 and 1.11, give five gaps: four of 20 ms and one of
    // 30 ms.
    monitor.report(true, ItemKind::image, [&](const QString& line) { lines << line; });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toStdString(), "[morph] expand image: 5 frames, worst 30.0ms, >25ms: 1");
    EXPECT_TRUE(monitor.frameTimes().empty());
    monitor.report(false, std::nullopt, [&](const QString& line) { lines << line; });
    EXPECT_EQ(lines.size(), 1); // nothing new to report
}

} // namespace
