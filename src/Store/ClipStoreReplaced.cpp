// A library file that another program replaced while the store has it open.
#include <QCoreApplication>
#include <QFile>
#include <mutex>
#include <thread>
#include <utility>

#include "Store/Checkpointer.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"

struct ClipStore::ReplacedWatch {
    std::mutex following; // one writer follows the new file; the others wait for it, then write there
    std::function<void(const QString&)> told; // main thread
    bool said = false;                        // main thread
};

void ClipStore::watchForReplacement()
{
    replaced_ = std::make_shared<ReplacedWatch>();
    db_.setReplacedHandler([this] { followReplacedFile(); });
}

void ClipStore::tellWhenReplaced(std::function<void(const QString& file)> told)
{
    replaced_->told = std::move(told);
}

void ClipStore::followReplacedFile()
{
    // The writes of the following itself (the schema's) never follow again, whatever they meet.
    static thread_local bool following = false;
    if (following)
        return;
    struct Following {
        Following() { following = true; }
        ~Following() { following = false; }
    } mark;
    std::lock_guard guard(replaced_->following);
    // A repair swaps the file itself; an interim library is Tavrix's own.
    if (closing_ || interim_ || isRecovering() || !db_.fileReplacedByAnother())
        return;
    // The read beside the launch has the old file open too; it stops, unless this is its own write.
    if (asideReader_.joinable() && asideReader_.get_id() == std::this_thread::get_id())
        return;
    stopReadingAside();
    const QString file = databaseFile();
    Log::warning(Log::store(), "the library file %s was replaced by another program: Tavrix goes on with the new one as it is",
        qUtf8Printable(file));
    stopCheckpoints();
    // Every connection to the old file closes before any opens the new one: they would share its log
    // and index files, which are named by the path. SQLite keeps the log of a file that moved when its
    // last connection closes; it is the replaced file's, and read with the new one it would write the
    // old pages into it (the merge that damages it), so it goes with the file it belongs to.
    const auto reopenWriter = [&] {
        db_.reopen([&] {
            for (const char* suffix : {"-wal", "-shm"})
                QFile::remove(file + QLatin1String(suffix));
        });
    };
    try {
        if (searchDB_)
            searchDB_->reopen(reopenWriter);
        else
            reopenWriter();
        migrate();
        tieFullTextRows();
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not open the library file that replaced Tavrix's: %s", e.what());
    }
    if (!installRanking())
        Log::warning(Log::store(), "the library's search could not install its ranking function");
    notify({Change::Bulk{}});
    if (!QCoreApplication::instance())
        return;
    MainQueue::async([watch = std::weak_ptr<ReplacedWatch>(replaced_), file] {
        const std::shared_ptr<ReplacedWatch> alive = watch.lock();
        if (!alive || std::exchange(alive->said, true) || !alive->told)
            return;
        alive->told(file);
    });
}
