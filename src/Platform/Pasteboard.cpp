/*
 * Keeps the bookkeeping that tells Tavrix's own clipboard changes from those of others. `write`
 * holds a `SelfWrite` guard around `setContents`, and a `noteChange` that arrives meanwhile
 * records its count as an own change. `isOwnChange` later compares that record with the current
 * count.
 */
#include "Platform/Pasteboard.h"

#include <QMimeData>
#include <memory>

// Never destroyed, so it outlasts whatever uses it at exit.
ServiceSlot<Pasteboard>& Pasteboard::slot()
{
    static auto* slot = new ServiceSlot<Pasteboard>("clipboard");
    return *slot;
}

Pasteboard::Pasteboard(QObject* parent) : QObject(parent) {}

Pasteboard::~Pasteboard()
{
    slot().uninstall(this);
}

void Pasteboard::write(QMimeData* contents)
{
    SelfWrite own(*this);
    setContents(contents);
}

PasteboardSnapshot Pasteboard::snapshot() const
{
    PasteboardSnapshot snapshot;
    for (const QString& type : types()) {
        if (auto bytes = data(type))
            snapshot.formats.emplace_back(type, std::move(*bytes));
    }
    return snapshot;
}

void Pasteboard::restore(const PasteboardSnapshot& snapshot)
{
    write(mimeData(snapshot));
}

QMimeData* Pasteboard::mimeData(const PasteboardSnapshot& snapshot)
{
    auto contents = std::make_unique<QMimeData>();
    for (const auto& [type, bytes] : snapshot.formats)
        contents->setData(type, bytes);
    return contents.release();
}

bool Pasteboard::isOwnChange() const
{
    // If a write moves the count from 4 to 5, 5 is recorded; another program's copy makes it 6 and
    // the match ends.
    return ownsContents() || lastOwnChange_ == changeCount();
}

void Pasteboard::noteChange()
{
    // Count and record are updated before the signal, so its receivers already get the right
    // `isOwnChange`.
    const qint64 count = ++*changeCount_;
    if (selfWriteDepth_ > 0)
        lastOwnChange_ = count;
    Q_EMIT changed();
}

Pasteboard::SelfWrite::SelfWrite(Pasteboard& pasteboard) : pasteboard_(pasteboard)
{
    // A depth, not a flag, so that an inner guard's end leaves an outer one in force.
    ++pasteboard_.selfWriteDepth_;
}

Pasteboard::SelfWrite::~SelfWrite()
{
    --pasteboard_.selfWriteDepth_;
}
