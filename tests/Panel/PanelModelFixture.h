#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "Panel/PanelModel.h"
#include "Panel/ThumbnailCache.h"
#include "Store/ClipStore.h"
#include "Support/FakePanelActions.h"
#include "Support/QtPrinters.h"

// A real library in a temporary folder with its clock fixed at Wednesday 10 January 2024, 12:00 in Berlin.
class PanelModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        ASSERT_TRUE(dir.isValid());
        store = std::make_shared<ClipStore>(LibraryPaths{dir.path()});
        store->setClock([this] { return now; });
        actions = std::make_shared<FakePanelActions>(store);
    }

    static double at(int y, int mo, int d, int h, int mi)
    {
        return double(QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch());
    }

    ClipItem add(const QString& text, double createdAt, bool saved = false, std::optional<QString> hash = {})
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.kind = ItemKind::text;
        item.createdAt = createdAt;
        item.updatedAt = createdAt;
        item.text = text;
        item.isSaved = saved;
        item.contentHash = hash ? hash : std::optional<QString>(text + QStringLiteral("#hash"));
        store->insert(item);
        return item;
    }

    // Inserts n items a minute apart, the newest first; texts "<prefix> 0", "<prefix> 1", ...
    std::vector<ClipItem> addMany(int n, const QString& prefix, double newest, bool saved = false)
    {
        std::vector<ClipItem> items;
        for (int i = 0; i < n; ++i)
            items.push_back(add(QStringLiteral("%1 %2").arg(prefix).arg(i), newest - 60.0 * i, saved));
        return items;
    }

    // The model after its first load, with the inserts' change events already delivered.
    std::unique_ptr<PanelModel> makeModel()
    {
        QCoreApplication::sendPostedEvents();
        auto model = std::make_unique<PanelModel>(store, actions, &thumbnails);
        model->flushPendingWork();
        return model;
    }

    // "apple pie" and "banana" in the library, and a model that shows the list of `query`.
    std::unique_ptr<PanelModel> modelSearching(const QString& query)
    {
        add("apple pie", now - 10);
        add("banana", now - 30);
        auto model = makeModel();
        model->setQuery(query);
        model->flushPendingWork();
        return model;
    }

    static QStringList texts(const PanelModel& model)
    {
        QStringList out;
        for (const auto& row : model.rows())
            out << row.item.text.value_or(QString());
        return out;
    }

    QTemporaryDir dir;
    double now = at(2024, 1, 10, 12, 0);
    std::shared_ptr<ClipStore> store;
    std::shared_ptr<FakePanelActions> actions;
    ThumbnailCache thumbnails;
};
