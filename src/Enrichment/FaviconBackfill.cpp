/*
 * Looks up site icons for hosts that have none on record, at idle priority and after an optional
 * delay. run() moves the work to the shared pool, start() asks the store for the hosts and calls
 * fetch() for each, and fetch() tries the conventional address before it reads the home page for a
 * declared icon. Both attempts go through tryFetch(), which stores and records a usable icon. The
 * callbacks hold the store by reference, so it has to outlive the downloads.
 */
#include "Enrichment/FaviconBackfill.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <memory>

#include "Enrichment/FaviconCache.h"
#include "Enrichment/LinkMetadata.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"
#include "Util/ThreadPriority.h"

namespace {

// The https address of `host` with `path`; none when the two do not form one.
std::optional<QUrl> siteAddress(const QString& host, const QString& path)
{
    // StrictMode refuses a malformed host, such as one with a space in it, instead of repairing
    // it; the check below then returns none.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    url.setPath(path);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

void FaviconBackfill::run(ClipStore& store, double delaySeconds, std::function<void()> finished)
{
    auto begin = [&store, finished = std::move(finished)] {
        ThreadPriority::startOnSharedPool([&store, finished] {
            QThread* thread = QThread::currentThread();
            // A pool thread inherits its priority, which cannot be set back by name: it runs at the
            // normal one again afterwards.
            const QThread::Priority previous = thread->priority();
            thread->setPriority(QThread::IdlePriority);
            start(store, finished);
            thread->setPriority(previous == QThread::InheritPriority ? QThread::NormalPriority : previous);
        });
    };
    if (delaySeconds <= 0)
        begin();
    else
        MainQueue::after(delaySeconds, qApp, begin);
}

void FaviconBackfill::start(ClipStore& store, std::function<void()> finished)
{
    const QStringList hosts = store.hostsAwaitingFavicon(hostLimit);
    // With no hosts there is no fetch to count down, so the completion has to be called here.
    if (hosts.isEmpty()) {
        if (finished)
            finished();
        return;
    }
    Log::debug(Log::enrich(), "favicon backfill: %ld hosts", long(hosts.size()));
    // The counter starts at the full number because fetch() may finish before it returns. With
    // three hosts it goes 3, 2, 1, 0 and the last one calls finished; counting up inside the loop
    // could reach zero after the first host.
    auto remaining = std::make_shared<std::atomic<qsizetype>>(hosts.size());
    for (const QString& host : hosts) {
        fetch(host, store, [remaining, finished] {
            if (--*remaining == 0 && finished)
                finished();
        });
    }
}

void FaviconBackfill::fetch(const QString& host, ClipStore& store, std::function<void()> finished)
{
    const auto done = [finished] {
        if (finished)
            finished();
    };
    const auto conventional = siteAddress(host, QStringLiteral("/favicon.ico"));
    if (!conventional) {
        done();
        return;
    }
    tryFetch(*conventional, host, store, [host, &store, done](bool stored) {
        if (stored) {
            done();
            return;
        }
        const auto home = siteAddress(host, QStringLiteral("/"));
        if (!home) {
            done();
            return;
        }
        LinkMetadata::fetch(*home, [host, &store, done](std::optional<LinkMetadata::Result> page) {
            if (!page || !page->faviconURL) {
                // A miss is written only after the conventional address has failed too, so it
                // never replaces an icon that this call has just recorded.
                store.recordFavicon(host, std::nullopt);
                done();
                return;
            }
            tryFetch(*page->faviconURL, host, store, [host, &store, done](bool stored) {
                if (!stored)
                    store.recordFavicon(host, std::nullopt);
                done();
            });
        });
    });
}

void FaviconBackfill::tryFetch(const QUrl& url, const QString& host, ClipStore& store,
                               std::function<void(bool)> completion)
{
    LinkMetadata::fetchImage(url, [url, host, &store, completion](std::optional<QByteArray> bytes) {
        BlobStore::Lease lease; // keeps the new file until its record refers to it
        const auto path = FaviconCache::storeIcon(bytes, store.blobs(), &lease);
        // The record goes under the site's host even when the icon is served from another one, as
        // a declared icon may be.
        if (path)
            store.recordFavicon(host, *path);
        completion(path.has_value());
    });
}
