#include "Platform/Pasteboard.h"

#include <QMimeData>
#include <memory>

namespace {

Pasteboard* installed = nullptr;
std::function<Pasteboard*()> systemFactory;

} // namespace

Pasteboard::Pasteboard(QObject* parent) : QObject(parent) {}

Pasteboard::~Pasteboard()
{
    if (installed == this)
        installed = nullptr;
}

Pasteboard& Pasteboard::general()
{
    if (installed)
        return *installed;
    static Pasteboard* system = [] {
        if (!systemFactory)
            qFatal("The system clipboard is used before the application installed it");
        return systemFactory();
    }();
    return *system;
}

void Pasteboard::setSystemFactory(std::function<Pasteboard*()> make)
{
    systemFactory = std::move(make);
}

void Pasteboard::setGeneral(Pasteboard* pasteboard)
{
    installed = pasteboard;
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
    return ownsContents() || lastOwnChange_ == changeCount();
}

void Pasteboard::noteChange()
{
    const qint64 count = ++*changeCount_;
    if (selfWriteDepth_ > 0)
        lastOwnChange_ = count;
    Q_EMIT changed();
}

Pasteboard::SelfWrite::SelfWrite(Pasteboard& pasteboard) : pasteboard_(pasteboard)
{
    ++pasteboard_.selfWriteDepth_;
}

Pasteboard::SelfWrite::~SelfWrite()
{
    --pasteboard_.selfWriteDepth_;
}
