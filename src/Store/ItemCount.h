#pragma once

#include <QUuid>
#include <functional>
#include <optional>

#include "Util/Lifetime.h"

class ClipStore;

// How many items the library holds, as last read: read on the library's queue after each change, never
// on the main thread, so a menu that shows it never waits behind a long write (a prune deletes in
// hundreds of steps, each a change). Changes that come while a read is under way make one more read
// after it. Main thread.
class ItemCount {
public:
    // `changed` runs on the main thread after a read that answered a new number.
    ItemCount(ClipStore& store, std::function<void()> changed);
    ~ItemCount();
    ItemCount(const ItemCount&) = delete;
    ItemCount& operator=(const ItemCount&) = delete;

    // None until the first read has answered.
    std::optional<qint64> value() const { return value_; }
    void refresh();

private:
    void arrived(qint64 count);

    ClipStore& store_;
    std::function<void()> changed_;
    std::optional<qint64> value_;
    bool reading_ = false;
    bool readAgain_ = false;
    QUuid observer_;
    Lifetime lifetime_;
};
