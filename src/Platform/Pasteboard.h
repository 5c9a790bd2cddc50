#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/PasteboardContents.h"
#include "Platform/ServiceSlot.h"

class QMimeData;

// Every format on the clipboard at one moment, in the order offered (concealment markers included).
struct PasteboardSnapshot {
    std::vector<std::pair<QString, QByteArray>> formats;

    bool isEmpty() const { return formats.empty(); }
    bool operator==(const PasteboardSnapshot&) const = default;
};

// The general clipboard (the X11 CLIPBOARD selection; the primary selection is never used), read as its
// live contents. Used on the main thread.
class Pasteboard : public QObject, public PasteboardContents {
    Q_OBJECT
public:
    // How long one read may wait for a clipboard owner that sends nothing.
    static constexpr double readTimeout = 2.0;
    // The same for the contents read off the main thread for a capture: an owner that falls silent
    // for this long is taken to hang, and its copy is skipped.
    static constexpr double captureSilence = 0.3;
    // How long one read may take in all, however steadily the owner sends.
    static constexpr double transferTimeout = 5.0;

    explicit Pasteboard(QObject* parent = nullptr);
    ~Pasteboard() override;

    // The process's clipboard: the system one, made on first use (on the main thread) by the function the
    // application installed at start; tests may install their own.
    static Pasteboard& general() { return slot().get(); }
    static void setGeneral(Pasteboard* pasteboard) { slot().install(pasteboard); } // not owned; nullptr restores the system one
    // The system clipboard's maker; what it makes lives as long as the process.
    static void setSystemFactory(std::function<Pasteboard*()> make) { slot().setSystemFactory(std::move(make)); }

    // Bumped once for every change of the clipboard's contents, by anyone; starts at 0.
    qint64 changeCount() const { return changeCount_->load(); }

    // True when `changed` comes for each change as it happens (the X server announces every new owner of
    // the clipboard, as a data-control offer would), so a watcher reads each change on that signal while
    // it is current; false where changes can only be found by looking at `changeCount` now and then.
    virtual bool announcesChanges() const { return false; }

    // True while Tavrix itself holds the clipboard.
    virtual bool ownsContents() const = 0;
    // The contents of the current change as an object that any thread may read, waiting at most
    // `silenceSeconds` for each next piece (the shorter `captureSilence` unless given), so that a slow owner
    // never holds the main thread; none when they can only be read here, on the main thread.
    virtual std::shared_ptr<const PasteboardContents> contentsForAnyThread(double /*silenceSeconds*/ = captureSilence) const
    {
        return nullptr;
    }

    // Puts `contents` on the clipboard as Tavrix's own write (takes ownership).
    void write(QMimeData* contents);
    // Every readable format now on the clipboard.
    PasteboardSnapshot snapshot() const;
    // Puts every format of `snapshot` back, as Tavrix's own write; an empty snapshot clears the clipboard.
    void restore(const PasteboardSnapshot& snapshot);

    // True when the current contents were written by Tavrix (through `write`, `restore` or while a
    // `SelfWrite` guard was alive), so a clipboard watcher must not take them as a new clipping.
    bool isOwnChange() const;

    // While alive, every clipboard change counts as Tavrix's own.
    class SelfWrite {
    public:
        explicit SelfWrite(Pasteboard& pasteboard);
        ~SelfWrite();
        SelfWrite(const SelfWrite&) = delete;
        SelfWrite& operator=(const SelfWrite&) = delete;

    private:
        Pasteboard& pasteboard_;
    };

    static QMimeData* mimeData(const PasteboardSnapshot& snapshot);

    // How many reads of Tavrix's own contents have begun so far. Counted as each request arrives, on
    // whichever thread, while its `ownContentsRead` comes later on the main thread: a read that began
    // before some moment is told by its number, however late its notice.
    qint64 readsBegun() const { return readsBegun_->load(); }
    // Whether a program is still reading Tavrix's own contents, where the platform tells (Wayland: a
    // reader that has not yet let go of its pipe); its `ownContentsRead` comes once it has finished.
    virtual bool readsUnderWay() const { return false; }

Q_SIGNALS:
    // Emitted on the main thread after `changeCount` moved.
    void changed();
    // Emitted on the main thread after another program was handed Tavrix's own contents in one of their
    // formats (asking only which formats there are does not count). `reader` is a window of the program
    // that asked where the platform names one (X11: the requestor), else 0; `read` is the read's number
    // (`readsBegun` right after it began); `format` the one it was handed (X11: the target it named, such
    // as "UTF8_STRING" or "image/png"; Wayland: the MIME type).
    void ownContentsRead(uint32_t reader, qint64 read, const QString& format);
    // Emitted as another program asks Tavrix's own contents for a format they do not hold (X11 only:
    // Wayland clients ask only for what is offered); no read.
    void ownFormatRefused(uint32_t reader, const QString& format);

protected:
    // Implementations call this for every change of the contents.
    void noteChange();
    // Implementations call this, from any thread, as a read of their own contents begins: its number.
    qint64 noteReadBegun() const { return ++*readsBegun_; }
    virtual void setContents(QMimeData* contents) = 0;
    // `inner`, which serves this one, counts its reads in this one's count.
    void shareReadCount(Pasteboard& inner) const { inner.readsBegun_ = readsBegun_; }
    // The change count, for contents read on other threads that must tell when they are out of date.
    std::shared_ptr<const std::atomic<qint64>> sharedChangeCount() const { return changeCount_; }

private:
    static ServiceSlot<Pasteboard>& slot();

    std::shared_ptr<std::atomic<qint64>> changeCount_ = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<qint64>> readsBegun_ = std::make_shared<std::atomic<qint64>>(0);
    int selfWriteDepth_ = 0;
    qint64 lastOwnChange_ = -1;
};
