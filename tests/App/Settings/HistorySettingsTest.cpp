#include <QThread>
#include "App/Settings/SettingsFixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "App/Settings/HistorySettings.h"
#include "App/Settings/SettingRow.h"
#include "App/Settings/SettingsSection.h"
#include "Support/ViewTesting.h"
#include "Store/LibraryRecovery.h"
#include "Support/ClipStoreInternals.h"
#include "Support/DamagedLibrary.h"
#include "Support/HeldReader.h"
#include "Support/MainThreadStallMeter.h"
#include "Support/QtPrinters.h"
#include "Support/Xclip.h" // waitUntil

#include <condition_variable>
#include <mutex>

namespace {

class HistorySettingsTest : public SettingsFixture {
protected:
    ClipItem add(const QString& text, bool pinned, const std::optional<QString>& blob = std::nullopt,
                 const std::optional<QString>& thumbnail = std::nullopt)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.kind = blob ? ItemKind::image : ItemKind::text;
        item.createdAt = item.updatedAt = 1'700'000'000;
        item.text = text;
        item.isSaved = pinned;
        item.blobPath = blob;
        item.thumbnailPath = thumbnail;
        store->insert(item);
        return item;
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(store->paths().root + "/" + relative); }

    // Clicks `opener` and answers the confirmation that says `text` as `answer` does, once it shows.
    static void confirmAnswering(QAbstractButton* opener, const QString& text, std::function<void(QMessageBox&)> answer)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), text);
            answer(*box);
            answered = true;
        });
        QTest::mouseClick(opener, Qt::LeftButton);
        EXPECT_TRUE(answered);
    }
    // Clicks "Clear…" and answers the confirmation as `answer` does.
    void clear(HistorySettings& pane, std::function<void(QMessageBox&)> answer)
    {
        confirmAnswering(pane.clearButton(), "Clear all unpinned history?", [&](QMessageBox& box) {
            EXPECT_EQ(box.informativeText(), "Pinned items are kept. Everything else is deleted along with its files.");
            answer(box);
        });
    }
    // Cancel, Escape and Return: the answers that keep everything.
    static std::vector<std::function<void(QMessageBox&)>> keepingAnswers()
    {
        return {
            [](QMessageBox& box) { button(box, "Cancel")->click(); },
            [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
            [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
        };
    }
    static QAbstractButton* button(QMessageBox& box, const QString& text)
    {
        for (QAbstractButton* b : box.buttons())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

TEST(HistoryRetentionTest, TheStoredDaysPickAChoiceOrNone)
{
    const struct {
        qint64 days;
        std::optional<int> row;
    } cases[] = {{7, 0}, {30, 1}, {90, 2}, {0, 4}, {45, std::nullopt}, {-3, std::nullopt}, {1, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(HistorySettings::retentionRow(c.days), c.row) << c.days;
    EXPECT_EQ(HistorySettings::storageText(2'314'240), "2.3 MB");
    EXPECT_EQ(HistorySettings::storageText(0), "0 bytes");
}

TEST_F(HistorySettingsTest, ThePickerShowsTheStoredChoiceAndWritesOnlyWhatTheUserPicks)
{
    struct Case {
        const char* name;
        std::optional<qint64> stored;
        QString shown;
    };
    const Case cases[] = {{"nothing stored", std::nullopt, "30 days"}, {"7", 7, "7 days"}, {"45", 45, ""}, {"forever", 0, "Forever"}};
    for (const Case& c : cases) {
        if (c.stored)
            settings->defaults().setInteger("historyRetentionDays", *c.stored);
        else
            settings->defaults().remove("historyRetentionDays");
        HistorySettings pane(*store, *settings);
        pane.show();
        EXPECT_EQ(pane.retentionPicker()->currentText(), c.shown) << c.name;
        EXPECT_EQ(settings->defaults().storedValue("historyRetentionDays").has_value(), c.stored.has_value()) << c.name;
    }

    // The stored 45 is kept until the user picks; then the pick is stored and announced.
    settings->defaults().setInteger("historyRetentionDays", 45);
    HistorySettings pane(*store, *settings);
    pane.show();
    QSignalSpy changes(settings.get(), &Settings::didChange);
    pane.retentionPicker()->setFocus();
    QTest::keyClick(pane.retentionPicker(), Qt::Key_End);
    EXPECT_EQ(pane.retentionPicker()->currentText(), "Forever");
    EXPECT_EQ(settings->defaults().integerForKey("historyRetentionDays"), 0);
    EXPECT_TRUE(settings->defaults().storedContains("historyRetentionDays"));
    EXPECT_EQ(changes.count(), 1);
    // Picking what is stored already writes nothing.
    Q_EMIT pane.retentionPicker()->activated(pane.retentionPicker()->currentIndex());
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(HistorySettingsTest, ClearingKeepsPinnedItemsAndTheFilesTheyStillUse)
{
    const QString shared = store->blobs().store("shared picture bytes", "png", BlobStore::Directory::blobs);
    const QString own = store->blobs().store("own picture bytes", "png", BlobStore::Directory::blobs);
    const QString thumbnail = store->blobs().store("own thumbnail bytes", "png", BlobStore::Directory::thumbnails);
    add("pinned note", true);
    add("pinned picture", true, shared);
    add("unpinned copy of the picture", false, shared);
    add("unpinned picture", false, own, thumbnail);
    // About 2 MB of unpinned text, so the compacted file is visibly smaller.
    const QString paragraph = QString("words of an unpinned paragraph ").repeated(32);
    ClipStoreInternals::database(*store).write([&] {
        for (int i = 0; i < 2000; ++i)
            add(paragraph + QString::number(i), false);
    });
    // The checkpointer copies the log back into the file a moment after a write: now, so the file
    // holds the items before it is measured.
    // (A checkpoint under way refuses a second one: busy = 1.)
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (ClipStoreInternals::database(*store).query("PRAGMA wal_checkpoint(TRUNCATE);").at(0).value("busy") != SQLValue(1))
            break;
        QThread::msleep(10);
    }

    HistorySettings pane(*store, *settings);
    pane.show();
    EXPECT_EQ(pane.itemCount(), 2004);
    EXPECT_EQ(pane.itemsText(), QLocale().toString(2004));
    const qint64 before = pane.storedBytes();
    EXPECT_EQ(before, store->databaseSizeBytes());

    for (const auto& answer : keepingAnswers()) {
        clear(pane, answer);
        EXPECT_EQ(store->count(), 2004);
        EXPECT_EQ(pane.itemCount(), 2004);
    }

    QSignalSpy cleared(&pane, &HistorySettings::cleared);
    clear(pane, [](QMessageBox& box) { button(box, HistorySettings::clearButtonText())->click(); });
    EXPECT_FALSE(pane.clearButton()->isEnabled()) << "while the clearing runs";
    ASSERT_TRUE(cleared.count() == 1 || cleared.wait(30000));
    EXPECT_TRUE(pane.clearButton()->isEnabled());
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(pane.itemCount(), 2);
    EXPECT_EQ(pane.itemsText(), "2");
    EXPECT_LT(pane.storedBytes(), before / 2);
    EXPECT_EQ(pane.storedBytes(), store->databaseSizeBytes());
    EXPECT_EQ(pane.storageText(), HistorySettings::storageText(store->databaseSizeBytes()));
    EXPECT_TRUE(exists(shared));
    EXPECT_FALSE(exists(own));
    EXPECT_FALSE(exists(thumbnail));
}

TEST_F(HistorySettingsTest, ClearingWhileAnotherConnectionReadsLeavesTheWindowResponsive)
{
    add("pinned note", true);
    const QString paragraph = QString("words of an unpinned paragraph ").repeated(32);
    ClipStoreInternals::database(*store).write([&] {
        for (int i = 0; i < 2000; ++i)
            add(paragraph + QString::number(i), false);
    });
    HistorySettings pane(*store, *settings);
    pane.show();
    QSignalSpy cleared(&pane, &HistorySettings::cleared);

    // A reader that would hold a waiting clear for its whole length lets go by itself after 3 s.
    HeldReader reader(store->paths().databaseFile(), std::chrono::seconds(3));
    MainThreadStallMeter meter;
    QElapsedTimer clock;
    clock.start();
    clear(pane, [](QMessageBox& box) { button(box, HistorySettings::clearButtonText())->click(); });
    meter.restart(); // from the confirmation's end: the dialog's own loop is not the clearing
    ASSERT_TRUE(cleared.count() == 1 || cleared.wait(30000));
    // Well short of the reader's 3 s, with room for a slow build (the sanitizers) on a busy machine.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_LT(meter.longestMilliseconds(), 100);
    EXPECT_EQ(pane.itemCount(), 1);
    EXPECT_EQ(pane.itemsText(), "1");
}

} // namespace

// The damaged file a repair set aside was named nowhere and kept for good, and it holds what the user
// deletes later. The History pane names it with its size and removes it once the user confirms.
TEST_F(HistorySettingsTest, TheDamagedLibraryARepairKeptIsNamedWithItsSizeAndCanBeRemoved)
{
    HistorySettings none(*store, *settings);
    EXPECT_TRUE(none.damagedSection()->isHidden());

    const QString aside = store->paths().root + "/fenwix-damaged-2026-12-16-213512.sqlite";
    for (const auto& [file, bytes] : {std::pair{aside, 2'000'000}, std::pair{aside + "-wal", 300'000}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(bytes, 'x'));
    }
    HistorySettings pane(*store, *settings);
    pane.resize(560, 480);
    pane.show();
    QApplication::processEvents();
    EXPECT_FALSE(pane.damagedSection()->isHidden());
    const QString described = pane.damagedRow()->findChildren<QLabel*>().size() ? [&] {
        QStringList texts;
        for (const QLabel* label : pane.damagedRow()->findChildren<QLabel*>())
            texts << label->text();
        return texts.join('\n');
    }() : QString();
    EXPECT_TRUE(described.contains("fenwix-damaged-2026-12-16-213512.sqlite")) << described.toStdString();
    EXPECT_TRUE(described.contains("2.3 MB")) << described.toStdString();
    ViewTesting::dump(pane.grab().toImage(), "settings", "history-damaged-copy");

    // Fixed: Remove deleted the file at once. It asks first; Cancel, Escape and Return keep it.
    const auto removeAnswering = [&](std::function<void(QMessageBox&)> answer) {
        confirmAnswering(pane.removeDamagedButton(), "Remove the damaged library the repair kept?", answer);
    };
    for (const auto& keep : keepingAnswers()) {
        removeAnswering(keep);
        EXPECT_TRUE(QFileInfo::exists(aside));
        EXPECT_FALSE(pane.damagedSection()->isHidden());
    }
    removeAnswering([](QMessageBox& box) { button(box, HistorySettings::removeButtonText())->click(); });
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_FALSE(QFileInfo::exists(aside + "-wal"));
    EXPECT_TRUE(pane.damagedSection()->isHidden());
}

// While a repair found at opening ran, the pane counted the interim library: "Items 0", and nothing
// said a repair was under way. It says so until the repair ends, then counts the repaired library.
TEST_F(HistorySettingsTest, ThePaneSaysARepairIsRunningAndCountsTheLibraryOnceItEnds)
{
    QTemporaryDir folder;
    const LibraryPaths paths{folder.filePath("library")};
    DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::root);
    std::mutex lock;
    std::condition_variable resumed;
    bool held = false, resume = false;
    std::optional<LibraryRecovery::Outcome> recovered;
    // Held while it copies, before the swap takes the store's lock.
    const std::shared_ptr<ClipStore> damaged = LibraryRecovery::open(paths, recovered, [&](LibraryRecovery::Step step, qint64 items) {
        if (step != LibraryRecovery::Step::copying || items < 500)
            return;
        std::unique_lock guard(lock);
        held = true;
        resumed.notify_all();
        resumed.wait(guard, [&] { return resume; }); // the repair waits here until the pane was read
    });
    ASSERT_TRUE(damaged->isOnInterimLibrary());
    damaged->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { recovered = outcome; });
    {
        std::unique_lock guard(lock);
        resumed.wait(guard, [&] { return held; });
    }
    HistorySettings pane(*damaged, *settings);
    EXPECT_TRUE(pane.itemsText().startsWith("Repairing your library… ")) << qPrintable(pane.itemsText());
    EXPECT_TRUE(pane.itemsText().endsWith(" items kept so far")) << qPrintable(pane.itemsText());
    {
        std::lock_guard guard(lock);
        resume = true;
    }
    resumed.notify_all();
    ASSERT_TRUE(waitUntil([&] { return recovered.has_value(); }, 60000));
    EXPECT_TRUE(waitUntil([&] { return pane.itemsText() == HistorySettings::itemCountText(damaged->count()); }, 5000))
        << qPrintable(pane.itemsText());
    EXPECT_GT(damaged->count(), 0);
}
