#include "Capture/CopiedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThreadPool>
#include <chrono>
#include <future>
#include <memory>

#include "Capture/ContentClassifier.h"
#include "Platform/DesktopEntryIndex.h"

CopiedFile CopiedFile::inspect(const QUrl& fileURL, std::optional<ItemKind> kind, qint64 maximumImageBytes)
{
    static const QMimeDatabase mimeDatabase;
    CopiedFile file;
    file.kind = kind.value_or(ContentClassifier::classify(fileURL));
    const QString path = fileURL.toLocalFile();
    const QFileInfo info(path);
    if (info.exists()) {
        file.size = info.size();
        const QMimeType type = mimeDatabase.mimeTypeForFile(info);
        if (type.isValid())
            file.contentType = type.name();
        file.localisedName = info.fileName();
        if (file.contentType == QLatin1String("application/x-desktop")) {
            if (auto entry = DesktopEntryIndex::parse(path, info.completeBaseName()); entry && !entry->name.isEmpty())
                file.localisedName = entry->name;
        }
    }
    if ((file.kind == ItemKind::image || file.kind == ItemKind::screenshot) && info.isFile() && info.size() <= maximumImageBytes) {
        QFile image(path);
        if (image.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = image.read(maximumImageBytes + 1);
            if (image.error() == QFileDevice::NoError && bytes.size() <= maximumImageBytes && !bytes.isEmpty())
                file.imageBytes = bytes;
        }
    }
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
