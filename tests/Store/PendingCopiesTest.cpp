// The journal of the copies the library could not take: a frame cut short is found and the frames
// before it kept, it is the user's alone (0600) and goes once drained; without it, memory keeps copies
// up to its bound, and only a copy neither can keep is lost.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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
