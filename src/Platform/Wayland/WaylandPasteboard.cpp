#include "Platform/Wayland/WaylandPasteboard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPointer>
#include <QTime>
#include <QImage>
#include <QMimeData>
#include <algorithm>

#include "Platform/Wayland/PipeTransfer.h"
#include "Platform/Wayland/WaylandConnection.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"

namespace {

const QString pngType = QStringLiteral("image/png");

} // namespace

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::create(std::shared_ptr<WaylandConnection> connection, QObject* parent)
{
    std::unique_ptr<WaylandPasteboard> pasteboard(new WaylandPasteboard(parent));
    WaylandPasteboard* self = pasteboard.get();
    // Runs on the connection's thread; the clipboard is destroyed first in the destructor, after which
    // it runs no more, and the queued call is dropped once this object is gone.
    pasteboard->selectionChanged_ = [self](std::shared_ptr<const WaylandClipboard::Offer> offer) {
        {
            std::lock_guard lock(self->mutex_);
            self->arrived_.push_back(std::move(offer));
        }
        QMetaObject::invokeMethod(self, [self] { self->applyChanges(); }, Qt::QueuedConnection);
    };
    pasteboard->ownContentsRead_ = [self, open = pasteboard->openReads_, alive = pasteboard->lifetime_.watch()](
                                       const QString& type) -> std::function<void(pid_t, bool)> {
        // Nobody names the reader on Wayland. The read is told once the reader has taken the data, on the
        // writer's thread, which may outlive this object.
        const qint64 read = self->noteReadBegun();
        ++*open;
        return [self, read, type, open, alive](pid_t reader, bool watcher) {
            --*open;
            // A clipboard watcher reads each new clipboard at once: its read is not the window's, which
            // may ask later (a loaded browser did, after the earlier clipboard had come back).
            if (watcher) {
                Log::debug(Log::ui(), "a clipboard watcher (process %d) read what Tavrix put on the clipboard, as %s", int(reader), qUtf8Printable(type));
                return;
            }
            MainQueue::async(alive, [self, read, type] { Q_EMIT self->ownContentsRead(0, read, type); });
        };
    };
    pasteboard->clipboard_ = WaylandClipboard::create(std::move(connection), pasteboard->selectionChanged_,
        pasteboard->ownContentsRead_);
    if (!pasteboard->clipboard_)
        return nullptr;
    pasteboard->watchEnd();
    // A lost connection is made again by the keeper; the device is made again on the new one.
    QPointer<WaylandPasteboard> guarded(self);
    pasteboard->connectionHandler_ = WaylandConnectionKeeper::shared().addHandler([guarded] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guarded] {
            if (guarded)
                guarded->remakeIfLost();
        }, Qt::QueuedConnection);
    });
    return pasteboard;
}

WaylandPasteboard::WaylandPasteboard(QObject* parent) : Pasteboard(parent) {}

WaylandPasteboard::~WaylandPasteboard()
{
    WaylandConnectionKeeper::shared().removeHandler(connectionHandler_);
    clipboard_.reset();
}

namespace {

std::mutex interruptionMutex;
std::optional<QString> lastInterruption;

void noteInterruption(QString text)
{
    std::lock_guard lock(interruptionMutex);
    lastInterruption = std::move(text);
}

QString clockTime()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

std::optional<QString> WaylandPasteboard::interruption()
{
    std::lock_guard lock(interruptionMutex);
    return lastInterruption;
}

void WaylandPasteboard::watchEnd()
{
    QPointer<WaylandPasteboard> guarded(this);
    clipboard_->onEnded([guarded] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guarded] {
            if (guarded)
                guarded->remake(QStringLiteral("the compositor ended Tavrix's clipboard device"));
        }, Qt::QueuedConnection);
    });
}

void WaylandPasteboard::remakeIfLost()
{
    // The keeper tells of the loss and again of the new connection; the first telling may be handled
    // here only once the new one is up. A device made on it already is kept: one destroyed while the
    // compositor may still send it an offer breaks the connection (libwayland drops an event to a
    // destroyed object without taking the id of the object it makes, so the next offer's id is refused).
    const auto connection = WaylandConnectionKeeper::shared().status().up ? WaylandConnection::shared() : nullptr;
    if (connection && clipboard_ && clipboard_->isOn(connection) && watching_)
        return;
    remake(QStringLiteral("the connection to the compositor was lost"));
}

void WaylandPasteboard::remake(const QString& why)
{
    auto connection = WaylandConnectionKeeper::shared().status().up ? WaylandConnection::shared() : nullptr;
    // A device of a seat that is gone would only end again.
    if (connection && !connection->offers("wl_seat"))
        connection.reset();
    std::shared_ptr<WaylandClipboard> made = WaylandClipboard::create(connection, selectionChanged_, ownContentsRead_);
    if (!made) {
        if (watching_) {
            Log::warning(Log::capture(), "Wayland copies are not captured: %s", qPrintable(why));
            stoppedAt_ = clockTime();
            noteInterruption(QStringLiteral("Capture of Wayland copies stopped at %1 (%2); it starts again once "
                                            "Tavrix is connected again.").arg(stoppedAt_, why));
        }
        watching_ = false;
        return;
    }
    // The old one saw its last change before its end: what it still had queued is applied first.
    applyChanges();
    clipboard_ = std::move(made);
    watchEnd();
    Log::info(Log::capture(), "the clipboard device is made again (%s)", qPrintable(why));
    const QString now = clockTime();
    noteInterruption(QStringLiteral("Capture of Wayland copies stopped at %1 (%2) and started again at %3. Of "
                                    "what was copied in between, only the last copy was recorded.")
            .arg(watching_ ? now : stoppedAt_, why, now));
    watching_ = true;
}

QString WaylandPasteboard::protocolName() const
{
    return clipboard_->protocolName();
}

void WaylandPasteboard::applyChanges()
{
    for (;;) {
        std::shared_ptr<const WaylandClipboard::Offer> offer;
        {
            std::lock_guard lock(mutex_);
            if (arrived_.empty())
                return;
            offer = std::move(arrived_.front());
            arrived_.pop_front();
        }
        apply(std::move(offer));
    }
}

void WaylandPasteboard::apply(std::shared_ptr<const WaylandClipboard::Offer> offer)
{
    // A cleared clipboard carries no marker: it is Tavrix's when a clear of its own is awaited.
    const bool clear = !offer;
    const bool awaited = !unannounced_.empty() && unannounced_.front() == clear;
    const bool own = clear ? awaited : offer->isOwn();
    if (own && awaited) {
        unannounced_.pop_front();
        // The write was counted when it was made; the change is only another when someone else's came between.
        if (!otherSinceWrite_) {
            change_ = std::make_shared<WaylandClipboardContents::Change>(changeCount(), std::move(offer));
            current_.reset();
            return;
        }
    }
    otherSinceWrite_ = !own;
    holds_ = own && !clear;
    change_ = std::make_shared<WaylandClipboardContents::Change>(changeCount() + 1, std::move(offer));
    current_.reset();
    if (own) {
        SelfWrite guard(*this);
        noteChange();
    } else {
        noteChange();
    }
}

bool WaylandPasteboard::ownsContents() const
{
    return holds_ && clipboard_->ownsSelection();
}

const WaylandClipboardContents& WaylandPasteboard::current() const
{
    if (!current_)
        current_ = std::make_unique<WaylandClipboardContents>(change_, sharedChangeCount(),
            WaylandClipboardContents::Timing{readTimeout, transferTimeout});
    return *current_;
}

std::shared_ptr<const PasteboardContents> WaylandPasteboard::contentsForAnyThread(double silenceSeconds) const
{
    // Tavrix's own contents are read here, from what it wrote.
    if (ownsContents() || !change_->offer)
        return nullptr;
    return std::make_shared<WaylandClipboardContents>(change_, sharedChangeCount(),
        WaylandClipboardContents::Timing{silenceSeconds, transferTimeout, true});
}

QStringList WaylandPasteboard::types() const
{
    if (!ownsContents())
        return current().types();
    QStringList types;
    for (const auto& [type, bytes] : *own_.formats)
        types << type;
    if (own_.png)
        types << pngType;
    return types;
}

PasteboardRead WaylandPasteboard::read(const QString& type, qint64 maximumBytes) const
{
    using Status = PasteboardRead::Status;
    if (!ownsContents())
        return current().read(type, maximumBytes);
    auto answer = [&](const QByteArray& bytes) {
        return bytes.size() > maximumBytes ? PasteboardRead{Status::tooLarge, {}} : PasteboardRead{Status::ok, bytes};
    };
    for (const auto& [name, bytes] : *own_.formats) {
        if (name == type)
            return answer(bytes);
    }
    if (own_.png && type == pngType)
        return answer(own_.png->get());
    return {Status::absent, {}};
}

void WaylandPasteboard::setContents(QMimeData* contents)
{
    // What was announced before this write came before it.
    applyChanges();
    std::unique_ptr<QMimeData> owned(contents);
    auto formats = std::make_shared<WaylandClipboard::Formats>();
    for (const QString& type : owned->formats()) {
        // Qt's own entries (an image kept as an image) mean nothing to other programs.
        if (!type.startsWith(QLatin1String("application/x-qt")))
            formats->emplace_back(type, owned->data(type));
    }
    auto offered = [&](const QString& type) {
        return std::any_of(formats->begin(), formats->end(), [&](const auto& f) { return f.first == type; });
    };
    // Plain text is offered under the names Wayland and X11 programs ask for it by: UTF-8, except under
    // the X11 names that mean Latin-1 (ICCCM), where a character outside it reads "?".
    if (owned->hasText()) {
        const QString text = owned->text();
        const QByteArray utf8 = text.toUtf8();
        const QByteArray latin1 = text.toLatin1();
        const std::pair<const char*, const QByteArray&> names[] = {{"text/plain;charset=utf-8", utf8},
            {"text/plain", utf8}, {"UTF8_STRING", utf8}, {"STRING", latin1}, {"TEXT", latin1}};
        for (const auto& [name, bytes] : names) {
            const QString type = QString::fromLatin1(name);
            if (!offered(type))
                formats->emplace_back(type, bytes);
        }
    }
    // An image held as an image is offered as PNG, which keeps it whole; it is encoded on a thread of its
    // own and served once made, so neither this thread nor the connection's waits for it.
    Own own{formats, std::nullopt};
    WaylandClipboard::LaterFormats later;
    if (owned->hasImage() && !offered(pngType)) {
        auto made = std::make_shared<std::promise<QByteArray>>();
        std::shared_future<QByteArray> png = made->get_future().share();
        encoder_.async([made, image = qvariant_cast<QImage>(owned->imageData())] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG"))
                bytes.clear();
            made->set_value(std::move(bytes));
        });
        own.png = png;
        later.emplace_back(pngType, [png](int fd) { PipeTransfer::writeAllDetached(fd, png, WaylandClipboard::serveSilence); });
    }
    const bool clearing = formats->empty() && later.empty();
    if (!clearing && !offered(QLatin1String(WaylandClipboard::ownType)))
        formats->emplace_back(QLatin1String(WaylandClipboard::ownType), QByteArray());
    if (!clipboard_->setSelection(formats, std::move(later)))
        return;
    own_ = std::move(own);
    unannounced_.push_back(clearing);
    otherSinceWrite_ = false;
    holds_ = !clearing;
    change_ = std::make_shared<WaylandClipboardContents::Change>(changeCount() + 1, nullptr);
    current_.reset();
    noteChange(); // inside the write: Tavrix's own
}
