#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>

#include "Store/ClipStore.h"
#include "Support/ClipStoreInternals.h"
#include "Util/Lifetime.h"
#include "Util/MainQueue.h"

// A store on a fresh library folder with a clock the test sets, and the change events it delivered.
class ClipStoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        paths = LibraryPaths{dir.filePath("library")};
        open();
    }

    // Change events still queued are delivered while the fixture lives: the observer holds `this`, and
    // would otherwise run in the next test, after this fixture is gone.
    void TearDown() override
    {
        store.reset();
        deliveredEvents();
    }

    void open()
    {
        store.reset();
        store = std::make_shared<ClipStore>(paths);
        store->setClock([this] { return clock; });
        // Events still queued when the test ends arrive after the fixture is gone: they find it expired.
        store->observe([this, alive = lifetime_.watch()](const ClipStore::Change& change) {
            if (!alive)
                return;
            EXPECT_TRUE(MainQueue::isCurrent());
            events.push_back(change);
        });
    }

    // Runs the main loop until every event posted so far has been delivered.
    std::vector<ClipStore::Change> deliveredEvents()
    {
        bool done = false;
        MainQueue::async([&] { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return std::exchange(events, {});
    }

    ClipItem makeItem(const QString& text, ItemKind kind = ItemKind::text, double createdAt = 0)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.kind = kind;
        item.createdAt = createdAt ? createdAt : clock;
        item.updatedAt = item.createdAt;
        item.text = text;
        return item;
    }

    ClipItem inserted(const QString& text, ItemKind kind = ItemKind::text, double createdAt = 0)
    {
        ClipItem item = makeItem(text, kind, createdAt);
        store->insert(item);
        return item;
    }

    QStringList foundTexts(const QString& query, const ClipStore::Filter& filter = {})
    {
        QStringList texts;
        for (const ClipItem& item : store->search(query, filter))
            texts << item.text.value_or("<none>");
        return texts;
    }

    static ClipStore::Filter savedOnly()
    {
        ClipStore::Filter filter;
        filter.savedOnly = true;
        return filter;
    }

    // The store's own connections.
    Database& db() { return ClipStoreInternals::database(*store); }
    Database& searchDB() { return ClipStoreInternals::searchDatabase(*store); }

    qint64 fullTextRows() { return db().scalarInt("SELECT COUNT(*) AS count FROM items_fts").value_or(-1); }

    // Refuses every write to the full-text table, as a full disk or a corrupt index would.
    void denyFullTextWrites()
    {
        db().locked([&] {
            sqlite3_set_authorizer(
                db().rawHandle(),
                [](void*, int action, const char* table, const char*, const char*, const char*) {
                    const bool write = action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
                    return write && table && QByteArray(table) == "items_fts" ? SQLITE_DENY : SQLITE_OK;
                },
                nullptr);
        });
    }

    // Refuses every insert into the item table while `refuse`, as a library that cannot be written does.
    static void refuseItemInserts(Database& connection, bool refuse)
    {
        connection.locked([&] {
            if (!refuse) {
                sqlite3_set_authorizer(connection.rawHandle(), nullptr, nullptr);
                return;
            }
            sqlite3_set_authorizer(
                connection.rawHandle(),
                [](void*, int action, const char* table, const char*, const char*, const char*) {
                    return action == SQLITE_INSERT && table && QByteArray(table) == "items" ? SQLITE_DENY : SQLITE_OK;
                },
                nullptr);
        });
    }

    // How many of the library's files (the file, its log) hold the word, in any case.
    int filesHolding(const QString& word) const
    {
        int holding = 0;
        for (const char* suffix : {"", "-wal"}) {
            QFile file(paths.databaseFile() + suffix);
            if (file.open(QIODevice::ReadOnly) && file.readAll().toLower().contains(word.toLower().toUtf8()))
                ++holding;
        }
        return holding;
    }

    QTemporaryDir dir;
    LibraryPaths paths;
    double clock = 1'700'000'000.25;
    std::shared_ptr<ClipStore> store;
    std::vector<ClipStore::Change> events;
    std::vector<std::shared_ptr<BlobStore::Lease>> leases;
    Lifetime lifetime_;
};
