#include "Capture/CopiedFile.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

#include "Capture/ContentClassifier.h"
#include "Platform/DesktopEntryIndex.h"
#include "Util/FileReadProcess.h"

CopiedFile CopiedFile::inspect(const QUrl& fileURL, std::optional<ItemKind> kind, qint64 maximumImageBytes)
{
    CopiedFile file;
    file.kind = kind.value_or(ItemKind::file);
    const QString path = fileURL.toLocalFile();
    if (path.isEmpty())
        return file;
    // Every look at the file is made by a child process (FileReadProcess): this thread never waits on
    // the file system, only on the child, for a bounded time. First the file's kind and first bytes;
    // then, for an image to keep or a desktop entry longer than that, the whole of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kReadSeconds);
    const auto secondsLeft = [&] { return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count(); };
    const std::optional<FileReadProcess::Answer> head = FileReadProcess::read(path, ContentClassifier::sniffedBytes, kReadSeconds);
    if (!head)
        return file;
    const QByteArray first = head->bytes.value_or(QByteArray());
    if (!kind)
        file.kind = ContentClassifier::classify(fileURL, head->regular, first);
    if (!head->exists)
        return file;
    file.size = head->size;
    if (const QMimeType type = FileReadProcess::typeOf(path, *head); type.isValid())
        file.contentType = type.name();
    file.localisedName = QFileInfo(path).fileName();
    const bool image = file.kind == ItemKind::image || file.kind == ItemKind::screenshot;
    const bool entry = file.contentType == QLatin1String("application/x-desktop");
    const qint64 wanted = image ? maximumImageBytes : entry ? DesktopEntryIndex::kMostBytes : 0;
    if (!head->regular || !head->bytes || head->size > wanted)
        return file;
    std::optional<QByteArray> whole = first;
    if (head->size > first.size()) {
        const std::optional<FileReadProcess::Answer> all = FileReadProcess::read(path, wanted + 1, std::max(0.0, secondsLeft()));
        whole = all ? all->bytes : std::nullopt;
    }
    if (!whole || whole->size() > wanted)
        return file;
    if (entry) {
        if (auto parsed = DesktopEntryIndex::parse(path, QFileInfo(path).completeBaseName(), *whole); parsed && !parsed->name.isEmpty())
            file.localisedName = parsed->name;
    }
    if (image && !whole->isEmpty())
        file.imageBytes = *whole;
    return file;
}

namespace {

// The threads that look at copied files. Never destroyed: a look that hangs on a dead mount would hold
// up the process's exit in the pool's destructor.
QThreadPool& lookers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(CopiedFile::kLookingThreads);
        p->setObjectName(QStringLiteral("app.tavrix.copiedfiles"));
        return p;
    }();
    return *pool;
}

} // namespace

std::optional<CopiedFile> CopiedFile::inspectWithin(double seconds, const Inspector& inspector, const QUrl& fileURL,
    std::optional<ItemKind> kind, qint64 maximumImageBytes)
{
    // The task owns its arguments, so it may outlive this call and its caller.
    auto task = std::make_shared<std::packaged_task<CopiedFile()>>(
        [inspector, fileURL, kind, maximumImageBytes] { return inspector(fileURL, kind, maximumImageBytes); });
    std::future<CopiedFile> answer = task->get_future();
    // With every thread held by a look that hangs, this one is not queued behind them: it would only wait
    // as they do.
    if (!lookers().tryStart([task] { (*task)(); }))
        return std::nullopt;
    if (answer.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}
