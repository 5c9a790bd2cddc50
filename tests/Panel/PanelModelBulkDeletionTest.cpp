// The panel while the library deletes many items at once (the launch's prune of a long history): the
// summon's first page and a search come back as quickly as ever, and the main thread never stalls.
#include "Panel/PanelModelFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <thread>

#include "Support/MainThreadStallMeter.h"

namespace {

class PanelModelBulkDeletionTest : public PanelModelFixture {
protected:
    // `n` items of a few words each, created between 31 and 32 days ago, in transactions of 5,000.
    void addExpired(int n)
    {
        std::vector<ClipItem> batch;
        for (int i = 0; i < n; ++i) {
            ClipItem item;
            item.id = ClipItem::makeID();
            item.kind = ItemKind::text;
            item.createdAt = item.updatedAt = now - 31 * 86400.0 - i;
            item.text = QStringLiteral("expired note %1 about the harbour and its boats").arg(i);
            batch.push_back(std::move(item));
            if (batch.size() == 5000 || i == n - 1) {
                store->insertAll(batch);
                batch.clear();
            }
        }
    }

    // Turns the main loop until `done` holds or `limitMs` has passed; answers the milliseconds taken.
    static qint64 millisecondsUntil(const std::function<bool()>& done, qint64 limitMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return clock.elapsed();
    }
};

TEST_F(PanelModelBulkDeletionTest, TheFirstPageAndASearchAnswerWhileAPruneOfSixtyThousandItemsRuns)
{
    constexpr int expired = 60000;
    addExpired(expired);
    addMany(130, "fresh note", now - 60);
    addMany(20, "fresh quince note", now - 60 * 200);
    store->prepareSearch(); // as the application does at launch
    store->awaitSearchReady();
    auto model = makeModel();

    std::atomic<bool> pruning{true};
    qint64 pruned = -1;
    const quint64 writesBefore = store->writeCount();
    std::thread prune([&] {
        pruned = store->pruneHistory(30);
        pruning = false;
    });
    // Under way: the deletion has written its first rows.
    millisecondsUntil([&] { return store->writeCount() != writesBefore; }, 60000);
    ASSERT_TRUE(pruning) << "the prune ended before anything was measured";

    MainThreadStallMeter meter;
    QElapsedTimer clock;
    clock.start();
    model->prepare(); // the summon: the first page, read now since the library changed
    const qint64 firstPage = clock.elapsed();
    EXPECT_FALSE(model->rows().empty());
    model->setQuery("quince");
    const qint64 answer = millisecondsUntil([&] {
        const QStringList shown = texts(*model);
        return shown.size() == 20 && shown.filter("quince").size() == 20;
    });
    const bool measuredDuringThePrune = pruning;
    const qint64 longestStall = meter.longestMilliseconds();
    EXPECT_LT(firstPage, 150);
    EXPECT_LT(answer, 150);
    EXPECT_LT(longestStall, 150);
    EXPECT_TRUE(measuredDuringThePrune);

    prune.join();
    EXPECT_EQ(pruned, expired);
    model->setQuery(QString());
    model->flushPendingWork();
    EXPECT_EQ(store->count(), 150);
    EXPECT_EQ(model->rows().size(), 150u);
}

} // namespace
