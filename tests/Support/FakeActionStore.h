#pragma once

#include "Paste/ActionStore.h"

#include <QTemporaryDir>

// An ActionStore over a temporary library folder that records every call.
class FakeActionStore final : public ActionStore {
public:
    QTemporaryDir root;
    QStringList touched;
    std::vector<std::pair<bool, QStringList>> savedCalls;
    std::vector<QStringList> deleteCalls;
    QStringList evicted;
    QStringList log; // "evict <path>", "delete <ids>" in call order
    bool deleteFails = false;

    // Writes a content file inside the library and returns its relative path.
    QString addFile(const QString& relativePath, const QByteArray& bytes);

    void touch(const QString& id) override { touched << id; }
    void setSaved(bool saved, const QStringList& ids) override { savedCalls.emplace_back(saved, ids); }
    void deleteItems(const QStringList& ids) override;
    std::optional<QString> resolve(const QString& relativePath) const override;
    void evictThumbnail(const QString& relativePath) override;
};
