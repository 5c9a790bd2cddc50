/*
 * Keeps a main-thread copy of the store's item count: a change or a call to refresh starts a count
 * on the library's queue, and arrived takes the answer back on the main thread.
 */
#include "Store/ItemCount.h"

#include <utility>

#include "Store/ClipStore.h"
#include "Util/MainQueue.h"

ItemCount::ItemCount(ClipStore& store, std::function<void()> changed) : store_(store), changed_(std::move(changed))
{
    Q_ASSERT(MainQueue::isCurrent());
    observer_ = store_.observe([this, alive = lifetime_.watch()](const ClipStore::Change&) {
        if (alive)
            refresh();
    });
    refresh();
}

ItemCount::~ItemCount()
{
    store_.removeObserver(observer_);
    lifetime_.end();
}

void ItemCount::refresh()
{
    Q_ASSERT(MainQueue::isCurrent());
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    // The count is answered on the library's queue and handed back here.
    store_.countLater([this, alive = lifetime_.watch()](qint64 count) {
        MainQueue::async(alive, [this, count] { arrived(count); });
    });
}

void ItemCount::arrived(qint64 count)
{
    reading_ = false;
    // An empty value_ differs from any count, so even a first answer of 0 is reported.
    const bool isNew = value_ != count;
    value_ = count;
    // The flag is cleared first, so ten changes during one read cost one more read.
    if (std::exchange(readAgain_, false))
        refresh();
    if (isNew && changed_)
        changed_();
}
