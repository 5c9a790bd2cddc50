#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Store/BlobStore.h"

class ClipStore;

// The site icons that link enrichment has stored in this process, keyed by the library folder and the
// icon's full address (two sites whose icons live on one shared host keep their own icons; two libraries
// each get a file of their own). One download per library and address at a time; a failed address is
// downloaded again at its next request. Nothing is kept across launches.
class FaviconCache {
public:
    using Completion = std::function<void(std::optional<QString>)>;

    static FaviconCache& shared();

    // The library-relative path of the stored icon, or none. The completion runs exactly once: at once on
    // the caller's thread for an address without a host or an icon already stored, else on the HTTP
    // client's delivery queue. A newly stored icon is kept until the completion returns: a caller that
    // records it later holds it itself (BlobStore::hold). The store is used for its content files only;
    // when it is gone before the download ends, nothing is stored and the answer is none.
    void favicon(const QUrl& url, ClipStore& store, Completion completion);

    // The site-icon acceptance rule: more than 60 bytes that make a thumbnail, which is what is stored,
    // in the thumbnails folder. None on any failure.
    static std::optional<QString> storeIcon(const std::optional<QByteArray>& bytes, BlobStore& blobs,
                                            BlobStore::Lease* lease = nullptr);
    static constexpr qsizetype minimumIconBytes = 61;

private:
    // The library folder and the icon's address.
    using Key = std::pair<QString, QString>;

    std::mutex lock_;
    std::map<Key, QString> pathsByAddress_;
    std::map<Key, std::vector<Completion>> pending_;
};
