#include "Support/FakePasteboard.h"

#include <QMimeData>
#include <memory>

FakePasteboard::FakePasteboard(QObject* parent) : Pasteboard(parent) {}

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
    ++dataReads_;
    if (readHook_)
        readHook_(type);
    if (unreadable_.contains(type))
        return {Status::timedOut, {}};
    if (refused_.contains(type))
        return {Status::refused, {}};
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
    std::unique_ptr<QMimeData> owned(contents);
    if (refusesWrites_)
        return;
    contents_.formats.clear();
    for (const QString& type : owned->formats())
        contents_.formats.emplace_back(type, owned->data(type));
    ownedByUs_ = !contents_.formats.empty();
    unreadable_.clear();
    refused_.clear();
    reportedSizes_.clear();
    noteChange();
}
