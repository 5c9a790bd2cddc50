// The journal of the copies the library could not take: a frame cut short is found and the frames
// before it kept, it is the user's alone (0600) and goes once drained; without it, memory keeps copies
// up to its bound, and only a copy neither can keep is lost.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "Store/PendingCopies.h"
#include "Store/ClipStoreFixture.h"
#include "Support/QtPrinters.h"

namespace {

class PendingCopiesTest : public ClipStoreFixture {
protected:
    QString journal() const { return paths.root + "/pending-copies"; }

    PendingCopy copyMade(const QString& text, double at)
    {
        return PendingCopy{makeItem(text, ItemKind::text, at), {}, {}};
    }

    QStringList storedInOrder()
    {
        QStringList texts;
        for (const Row& row : db().query("SELECT text FROM items ORDER BY rowid"))
            texts << row.value("text").textValue().value_or("<none>");
        return texts;
    }

    static QStringList texts(const std::vector<PendingCopy>& copies)
    {
        QStringList out;
        for (const PendingCopy& copy : copies)
            out << copy.item.text.value_or("<none>");
        return out;
    }
};

} // namespace

TEST_F(PendingCopiesTest, AFrameCutShortIsFoundAndTheFramesBeforeItAreStored)
{
    const struct {
        const char* label;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"cut inside the last frame", [](QByteArray& bytes) { bytes.chop(9); }},
        {"stray bytes after the last frame", [](QByteArray& bytes) { bytes.append("TVPC\x00\x00\x01", 7); }},
        {"a byte of the last frame changed", [](QByteArray& bytes) { bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x5a); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        open();
        store->deleteHistory(true);
        refuseItemInserts(db(), true);
        const int frames = QString(c.label).startsWith("stray") ? 3 : 2;
        for (int n = 1; n <= 3; ++n) {
            const ClipStore::Keeping kept = store->storeOrKeepAside(copyMade(QStringLiteral("copy %1").arg(n), clock + n));
            EXPECT_EQ(kept.outcome, ClipStore::Keeping::Outcome::keptAside);
            EXPECT_FALSE(kept.failure.isEmpty());
        }
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(journal()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        store.reset();
        QFile file(journal());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        c.damage(bytes);
        ASSERT_TRUE(file.resize(0));
        ASSERT_TRUE(file.seek(0));
        file.write(bytes);
        file.close();
        qint64 intact = -1;
        EXPECT_EQ(texts(PendingCopies::readJournal(journal(), &intact)).size(), frames);
        EXPECT_LT(intact, bytes.size());

        // The next copy kept aside follows the whole frames, not the torn one.
        open();
        refuseItemInserts(db(), true);
        EXPECT_EQ(store->storeOrKeepAside(copyMade("copy 4", clock + 4)).outcome, ClipStore::Keeping::Outcome::keptAside);
        QStringList expected;
        for (int n = 1; n <= frames; ++n)
            expected << QStringLiteral("copy %1").arg(n);
        expected << "copy 4";
        EXPECT_EQ(texts(PendingCopies::readJournal(journal())), expected);
        refuseItemInserts(db(), false);
        open(); // read back at the next opening
        EXPECT_EQ(store->storeKeptAside(), frames + 1);
        EXPECT_EQ(storedInOrder(), expected);
        EXPECT_FALSE(QFile::exists(journal()));
        EXPECT_EQ(store->storeKeptAside(), 0);
    }
}

TEST_F(PendingCopiesTest, WithoutItsJournalMemoryKeepsCopiesUpToItsBound)
{
    ASSERT_TRUE(QDir().mkpath(journal())); // a folder where the journal goes: it cannot be written
    refuseItemInserts(db(), true);
    EXPECT_EQ(store->storeOrKeepAside(copyMade("kept in memory", clock + 1)).outcome, ClipStore::Keeping::Outcome::keptAside);
    PendingCopy large = copyMade("too large to keep in memory", clock + 2);
    large.item.kind = ItemKind::image;
    large.content = QByteArray(PendingCopies::kMemoryBytes, 'x');
    large.extension = "png";
    const ClipStore::Keeping lost = store->storeOrKeepAside(large);
    EXPECT_EQ(lost.outcome, ClipStore::Keeping::Outcome::lost);
    EXPECT_FALSE(lost.failure.isEmpty());
    EXPECT_EQ(store->storeOrKeepAside(copyMade("kept in memory too", clock + 3)).outcome, ClipStore::Keeping::Outcome::keptAside);
    EXPECT_EQ(store->count(), 0);
    refuseItemInserts(db(), false);
    EXPECT_EQ(store->storeKeptAside(), 2);
    EXPECT_EQ(storedInOrder(), QStringList({"kept in memory", "kept in memory too"}));
    const ClipStore::Keeping now = store->storeOrKeepAside(copyMade("stored at once", clock + 4));
    EXPECT_EQ(now.outcome, ClipStore::Keeping::Outcome::stored);
    ASSERT_TRUE(now.stored.has_value());
    EXPECT_EQ(store->count(), 3);
    ASSERT_TRUE(QDir().rmdir(journal()));
}

// The journal had no bound: a library that stayed unable to take copies while large images kept coming
// filled the disk. Past its room a copy is kept in memory, up to memory's bound, then it is lost and the
// user told; rewriting the journal after some were stored keeps it within its room too.
TEST_F(PendingCopiesTest, TheJournalKeepsCopiesUpToItsRoomThenMemoryThenTheyAreLost)
{
    PendingCopies& pending = ClipStoreInternals::pendingCopies(*store);
    refuseItemInserts(db(), true);
    const auto image = [&](int n) {
        PendingCopy copy = copyMade(QStringLiteral("copy %1").arg(n), clock + n);
        copy.item.kind = ItemKind::image;
        copy.content = QByteArray(4000, char('a' + n));
        copy.extension = "png";
        return copy;
    };
    ASSERT_EQ(store->storeOrKeepAside(image(1)).outcome, ClipStore::Keeping::Outcome::keptAside);
    const qint64 frame = QFileInfo(journal()).size(); // every copy here takes as much
    ASSERT_GT(frame, 4000);
    pending.setJournalBytes(2 * frame + frame / 2);
    pending.setMemoryBytes(frame + frame / 2);
    const struct {
        int copy;
        ClipStore::Keeping::Outcome outcome;
        qint64 journalBytes;
        qint64 inMemory;
    } steps[] = {
        {2, ClipStore::Keeping::Outcome::keptAside, 2 * frame, 0},
        {3, ClipStore::Keeping::Outcome::keptAside, 2 * frame, 1},
        {4, ClipStore::Keeping::Outcome::lost, 2 * frame, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.copy);
        const ClipStore::Keeping kept = store->storeOrKeepAside(image(step.copy));
        EXPECT_EQ(kept.outcome, step.outcome);
        EXPECT_FALSE(kept.failure.isEmpty());
        EXPECT_EQ(QFileInfo(journal()).size(), step.journalBytes);
        EXPECT_EQ(pending.inMemory(), step.inMemory);
    }

    // Copy 1 is stored, copy 2 refused: the journal is written anew with copy 2, and copy 3 stays in
    // memory, as the journal has no room beside it.
    refuseItemInserts(db(), false);
    db().execute("CREATE TEMP TRIGGER refuse_copy_2 BEFORE INSERT ON items WHEN NEW.text = 'copy 2' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    pending.setJournalBytes(frame + frame / 2);
    EXPECT_EQ(store->storeKeptAside(), 1);
    EXPECT_EQ(texts(PendingCopies::readJournal(journal())), QStringList({"copy 2"}));
    EXPECT_EQ(pending.inMemory(), 1);
    db().execute("DROP TRIGGER refuse_copy_2");
    EXPECT_EQ(store->storeKeptAside(), 2);
    EXPECT_EQ(storedInOrder(), QStringList({"copy 1", "copy 2", "copy 3"}));
    EXPECT_FALSE(QFile::exists(journal()));
    EXPECT_EQ(pending.inMemory(), 0);
}
