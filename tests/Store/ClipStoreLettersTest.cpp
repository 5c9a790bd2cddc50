// Words of the scripts written without spaces, Korean compounds and Arabic words with joined prefixes
// are found where they stand, and only there: what a search finds equals what a scan of the texts for
// the query finds.
#include "Store/ClipStoreFixture.h"

#include <QSet>

#include "Store/UnspacedRuns.h"

namespace {

// Texts whose runs stand side by side in every way the index must keep apart: a space, a line break,
// punctuation, and a title (the text's first line) beside its own text.
const char* const kTexts[] = {
    "北京烤鸭",
    "南北 京都",
    "南北\n京都",
    "南北、京都",
    "京都 南北",
    "京都は南北に長い",
    "東京タワーへ行く",
    "東京タワ ー",
    "タワ\nー",
    "ภาษาไทย",
    "ไท ย",
    "ไท\nยอด",
    "ยอด ไท",
    "我 こんにちは",
    "我こそ",
    "こんにちは 我",
    // Korean compounds, and Arabic words with the prefixes written joined to them.
    "서울타워 전망대",
    "타워 브리지",
    "서울 타 워",
    "مرحبا بالعالم",
    "العالم كبير",
    "وبالعالم",
    "عالمي",
    "plain text, no such letters",
};

const char* const kQueries[] = {"北京", "京都", "南北", "タワー", "ไทย", "我こ", "こ我", "타워", "울타", "العالم", "عالم"};

} // namespace

class ClipStoreLetters : public ClipStoreFixture {
protected:
    void insertTexts()
    {
        for (const char* text : kTexts)
            byText[QString::fromUtf8(text)] = inserted(QString::fromUtf8(text)).id;
    }

    QSet<QString> found(const QString& query)
    {
        ClipStore::Filter filter;
        filter.limit = 500;
        QSet<QString> texts;
        for (const ClipItem& item : store->search(query, filter))
            texts.insert(item.text.value_or(QString()));
        return texts;
    }

    static QSet<QString> scanned(const QString& query)
    {
        QSet<QString> texts;
        for (const char* text : kTexts)
            if (QString::fromUtf8(text).contains(query))
                texts.insert(QString::fromUtf8(text));
        return texts;
    }

    void expectFoundAsScanned()
    {
        for (const char* query : kQueries)
            EXPECT_EQ(found(QString::fromUtf8(query)), scanned(QString::fromUtf8(query))) << query;
    }

    std::map<QString, QString> byText;
};

TEST_F(ClipStoreLetters, AWordIsFoundWhereItIsAndOnlyThere)
{
    insertTexts();
    expectFoundAsScanned();
    // ل before the article drops its alif, so no scan finds the word in it.
    const QString lam = inserted(QString::fromUtf8("للعالم")).id;
    QStringList ids;
    for (const ClipItem& item : store->search(QString::fromUtf8("العالم")))
        ids << item.id;
    EXPECT_TRUE(ids.contains(lam));
}

TEST_F(ClipStoreLetters, AnEarlierBuildsLettersAreRewrittenAtTheNextOpening)
{
    insertTexts();
    // The form an earlier build stored: the runs one a line, which a phrase reads across.
    db().write([&] {
        for (const Row& row : db().query("SELECT rowid AS r, unspaced FROM items_fts WHERE unspaced IS NOT NULL")) {
            QString earlier = row.value("unspaced").textValue().value_or(QString());
            earlier.replace(QStringLiteral(" ") + QChar(UnspacedRuns::kRunSeparator) + QLatin1Char(' '), QStringLiteral("\n"));
            db().run("UPDATE items_fts SET unspaced = ?1 WHERE rowid = ?2", {earlier, row.value("r")});
        }
        db().run("DELETE FROM library_state WHERE key = 'lettersForm'");
    });
    ASSERT_TRUE(found(QString::fromUtf8("北京")).contains(QString::fromUtf8("南北 京都"))) << "the earlier form reads across runs";

    open();
    ClipStoreInternals::awaitLettersRewrite(*store);
    expectFoundAsScanned();
    EXPECT_EQ(db().scalarInt("SELECT value FROM library_state WHERE key = 'lettersForm'"), 3);
    EXPECT_EQ(db().scalarInt("SELECT COUNT(*) AS count FROM library_state WHERE key = 'lettersRewrittenTo'"), 0);
    // Once rewritten, the next opening walks nothing again.
    open();
    ClipStoreInternals::awaitLettersRewrite(*store);
    expectFoundAsScanned();
}

TEST_F(ClipStoreLetters, ANewLibraryNeedsNoRewrite)
{
    EXPECT_EQ(db().scalarInt("SELECT value FROM library_state WHERE key = 'lettersForm'"), 3);
}

TEST_F(ClipStoreLetters, ALongRunIsAskedForAsShortPhrasesThatStillFindIt)
{
    QString run;
    for (int i = 0; i < 10000; ++i)
        run += QChar(char16_t(0x4E00 + (i * 7919) % 20000));
    const QString match = ClipStore::ftsQuery(run);
    const QStringList phrases = match.split(" AND ");
    EXPECT_LE(phrases.size(), ClipStore::kMaxSearchWords);
    for (const QString& phrase : phrases)
        EXPECT_LE(qsizetype(phrase.count(' ')) - 2, qsizetype(ClipStore::kMaxPhraseLetters) - 1) << phrase.toStdString();

    // A run longer than one phrase finds the text that holds it, and not one that holds its halves apart.
    const QString twenty = run.left(20);
    const QString holding = inserted("x" + twenty + "y").id;
    inserted(twenty.left(10) + " " + twenty.mid(10));
    ClipStore::Filter filter;
    QStringList ids;
    for (const ClipItem& item : store->search(twenty, filter))
        ids << item.id;
    EXPECT_EQ(ids, QStringList{holding});
}

TEST_F(ClipStoreLetters, ASearchThatFailsSaysSo)
{
    insertTexts();
    bool failed = false;
    EXPECT_FALSE(store->search(QString::fromUtf8("北京"), {}, nullptr, &failed).empty());
    EXPECT_FALSE(failed);
    EXPECT_TRUE(store->search("nowhere", {}, nullptr, &failed).empty());
    EXPECT_FALSE(failed);
    Database& search = searchDB();
    search.locked([&] {
        sqlite3_set_authorizer(
            search.rawHandle(),
            [](void*, int action, const char* table, const char*, const char*, const char*) {
                return action == SQLITE_READ && table && QByteArray(table).startsWith("items") ? SQLITE_DENY : SQLITE_OK;
            },
            nullptr);
    });
    for (const char* query : {"plain", "\xF0\x9F\x8E\x89"}) { // a word, and a sign the index keeps no word of
        failed = false;
        EXPECT_TRUE(store->search(QString::fromUtf8(query), {}, nullptr, &failed).empty());
        EXPECT_TRUE(failed) << query;
    }
    // A cancelled search is no failure.
    std::atomic<bool> cancelled{true};
    failed = false;
    store->search("plain", {}, &cancelled, &failed);
    EXPECT_FALSE(failed);
}
