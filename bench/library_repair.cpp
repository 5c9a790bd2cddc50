// The repair of a damaged library as the application meets it: library_repair LIBRARY. Opens the
// library as the launch does (LibraryRecovery::open), turns on the repair of damage found while it is
// open and starts the read of every row beside the launch, then turns the main loop until the repair
// has said its outcome. Prints the wall time from the start of the opening to the outcome, the main
// thread's longest stall meanwhile (a 10 ms timer's widest gap, the opening included) and the longest
// one after the opening, the items kept and the peak memory added (VmHWM at the end less VmRSS before
// the opening). At each tick the main thread reads the panel's first page (20 items) as a summon does,
// so a stall includes any wait for the store (the swap's); with COPIES set in the environment it also
// copies an item every tenth tick while the repair runs, as a user copying meanwhile would. Run it in a new process on a fresh copy of
// a damaged library each time: bench/library-repair does.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "Store/ClipStore.h"

namespace {

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long statusKilobytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').front().toLong();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: library_repair LIBRARY\n");
        return 2;
    }
    const long baseline = statusKilobytes("VmRSS:");
    QElapsedTimer wall;
    wall.start();
    qint64 longest = 0;
    qint64 afterOpening = 0;
    bool opened = false;
    QElapsedTimer tick;
    QTimer meter;
    std::optional<LibraryRecovery::Outcome> outcome;
    std::shared_ptr<ClipStore> store;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 gap = tick.restart();
        longest = std::max(longest, gap);
        if (opened)
            afterOpening = std::max(afterOpening, gap);
        if (store && !outcome) {
            ClipStore::Filter firstPage;
            firstPage.limit = 20;
            store->items(firstPage);
            static int ticks = 0;
            if (qEnvironmentVariableIsSet("COPIES") && ++ticks % 10 == 0) {
                ClipItem item;
                item.id = ClipItem::makeID();
                item.text = QStringLiteral("copied during the repair %1").arg(ticks);
                item.createdAt = item.updatedAt = store->now();
                store->insert(item);
            }
        }
    });
    tick.start();
    meter.start(10);

    // The opening runs as the first thing the loop does, so that its stall is measured too.
    QTimer::singleShot(0, [&] {
        tick.restart();
        try {
            store = LibraryRecovery::open(LibraryPaths{QString::fromLocal8Bit(argv[1])}, outcome);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "could not open: %s\n", e.what());
            app.exit(1);
            return;
        }
        longest = std::max(longest, tick.restart());
        opened = true;
        if (outcome) {
            app.quit();
            return;
        }
        store->recoverFromDamage([&](const LibraryRecovery::Outcome& done) {
            outcome = done;
            app.quit();
        });
        store->readEveryRowAside();
    });
    const int status = app.exec();
    if (status != 0)
        return status;
    longest = std::max(longest, tick.elapsed());
    afterOpening = std::max(afterOpening, tick.elapsed());
    std::printf("wall %.0f ms, longest main-thread stall %lld ms (%lld ms after the opening), kept %lld items, peak added memory %.1f MB\n",
        double(wall.nsecsElapsed()) / 1e6, static_cast<long long>(longest), static_cast<long long>(afterOpening),
        static_cast<long long>(outcome->kept),
        double(statusKilobytes("VmHWM:") - baseline) / 1024.0);
    return 0;
}
