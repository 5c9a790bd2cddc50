/*
 * Holds one snapshot of clipboard formats, replaced as a whole by setForeign or setContents. Each
 * replacement sets the owner, clears the per-format failures and then calls noteChange, so a test
 * must set failures after the contents they apply to. read() goes through those failures, while
 * contentsForAnyThread hands out a separate copy that knows nothing of them.
 */
#include "Support/FakePasteboard.h"

#include <QMimeData>
#include <memory>

namespace {

// A copy of one change's contents for reading on another thread.
class AsideContents final : public PasteboardContents {
public:
    AsideContents(PasteboardSnapshot contents, std::function<void()> beforeRead,
        std::shared_ptr<const std::atomic<qint64>> changeCount)
        : contents_(std::move(contents)), beforeRead_(std::move(beforeRead)), changeCount_(std::move(changeCount)),
          change_(changeCount_->load())
    {
    }
    QStringList types() const override
    {
        QStringList list;
        for (const auto& entry : contents_.formats)
            list.append(entry.first);
        return list;
    }
    PasteboardRead read(const QString& type, qint64 maximumBytes) const override
    {
        if (beforeRead_)
            beforeRead_();
        for (const auto& [name, bytes] : contents_.formats) {
            // An oversized format counts as absent here, whereas FakePasteboard::read answers
            // tooLarge.
            if (name == type && bytes.size() <= maximumBytes)
                return {PasteboardRead::Status::ok, bytes};
        }
        return {PasteboardRead::Status::absent, {}};
    }
    bool isCurrent() const override { return changeCount_->load() == change_; }

private:
    PasteboardSnapshot contents_;
    std::function<void()> beforeRead_;
    // Must stay declared before change_, whose initialiser reads it: members are initialised in
    // declaration order, and the constructor's parameter has been moved from by then.
    std::shared_ptr<const std::atomic<qint64>> changeCount_;
    qint64 change_;
};

} // namespace

FakePasteboard::FakePasteboard(QObject* parent) : Pasteboard(parent) {}

std::shared_ptr<const PasteboardContents> FakePasteboard::contentsForAnyThread(double) const
{
    // Null means there is no copy to read aside: either setReadsAside was not called, or the
    // contents are our own.
    if (!readsAside_ || ownedByUs_)
        return nullptr;
    return std::make_shared<AsideContents>(contents_, asideHook_, sharedChangeCount());
}

void FakePasteboard::setForeign(const PasteboardSnapshot& contents)
{
    contents_ = contents;
    ownedByUs_ = false;
    unreadable_.clear();
    refused_.clear();
    reportedSizes_.clear();
    noteChange();
}

void FakePasteboard::setForeignText(const QString& text)
{
    setForeign({{{QStringLiteral("text/plain;charset=utf-8"), text.toUtf8()},
        {QStringLiteral("text/plain"), text.toUtf8()}}});
}

void FakePasteboard::makeUnreadable(const QString& type)
{
    unreadable_.insert(type);
}

void FakePasteboard::makeRefused(const QString& type)
{
    refused_.insert(type);
}

void FakePasteboard::setReportedSize(const QString& type, qint64 bytes)
{
    reportedSizes_.insert(type, bytes);
}

QStringList FakePasteboard::types() const
{
    QStringList list;
    for (const auto& entry : contents_.formats)
        list.append(entry.first);
    return list;
}

PasteboardRead FakePasteboard::read(const QString& type, qint64 maximumBytes) const
{
    using Status = PasteboardRead::Status;
    // Counted before any check, so failed reads count too. The hook comes next and can still
    // change what the checks below find.
    ++dataReads_;
    if (readHook_)
        readHook_(type);
    if (unreadable_.contains(type))
        return {Status::timedOut, {}};
    if (refused_.contains(type))
        return {Status::refused, {}};
    // The reported size is checked apart from the bytes: a 3-byte format reported above the limit
    // answers tooLarge. A type without a report counts as 0 here and is judged by its real bytes
    // below; a size equal to the limit passes.
    if (reportedSizes_.value(type, 0) > maximumBytes)
        return {Status::tooLarge, {}};
    for (const auto& [name, bytes] : contents_.formats) {
        if (name == type)
            return bytes.size() > maximumBytes ? PasteboardRead{Status::tooLarge, {}} : PasteboardRead{Status::ok, bytes};
    }
    return {Status::absent, {}};
}

void FakePasteboard::setContents(QMimeData* contents)
{
    // Takes ownership first, so the data is freed on the refused path too, where the old contents
    // and their owner stay as they were.
    std::unique_ptr<QMimeData> owned(contents);
    if (refusesWrites_)
        return;
    contents_.formats.clear();
    for (const QString& type : owned->formats())
        contents_.formats.emplace_back(type, owned->data(type));
    // Writing data without formats empties the clipboard and leaves it unowned.
    ownedByUs_ = !contents_.formats.empty();
    unreadable_.clear();
    refused_.clear();
    reportedSizes_.clear();
    noteChange();
}
