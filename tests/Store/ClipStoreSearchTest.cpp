/*
 * Checks how typed text becomes a full-text query and what searches and listings then return.
 * ClipStore::ftsQuery cuts the text into words and builds a MATCH expression, which search runs
 * against the index. Text without a word goes another way: blank text lists items as browsing
 * does, and signs are looked up literally. Most tests fill the fixture's library and compare the
 * ids or texts that come back, so order is checked along with membership. Item ages are written as
 * offsets from the fixture's clock, which makes newest first predictable. The later tests cover
 * plain reads and how searches behave beside an open write, a held connection, a cancel flag or a
 * closing store.
 */
#include "Store/ClipStoreFixture.h"

#include <QRandomGenerator>
#include <map>

#include "Support/ConnectionHold.h"

using ClipStoreSearch = ClipStoreFixture;

namespace {

// Keeps the order of the results, so comparing two lists also compares their ranking.
QStringList idsOf(const std::vector<ClipItem>& items)
{
    QStringList ids;
    for (const ClipItem& item : items)
        ids << item.id;
    return ids;
}

} // namespace
using ClipStoreReads = ClipStoreFixture;

// The quotes turn operators and punctuation into plain words, and the star makes each word a
// prefix. In "x' OR 1=1 --" the words are x, OR, 1 and 1 again; the second 1 is dropped, which
// leaves three terms. A repeated word keeps the spelling it had first. Digits that follow an
// unspaced run stay in its phrase, as 2024 does after タワー, while a spaced word beside it becomes a
// term of its own.
TEST(ClipStoreFtsQuery, WordsBecomeQuotedPrefixesJoinedByAnd)
{
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {" dynam ", R"("dynam"*)"},
        {"Dynamic Island", R"("Dynamic"* AND "Island"*)"},
        {"example.com", R"("example"* AND "com"*)"},
        {"!?-", ""},
        {"", ""},
        // Runs in scripts written without spaces become phrases of their letters.
        {QString::fromUcs4(U"\U00020000"), QString::fromUcs4(U"unspaced : \"\U00020000\"*")},
        {"東京タワー", "unspaced : \"東 京 タ ワ ー\"*"},
        {"Tokyo タワー2024", R"("Tokyo"* AND unspaced : "タ ワ ー 2024"*)"},
        {"ไทย ภาษาไทย ไทย", R"(unspaced : "ไ ท ย"* AND unspaced : "ภ า ษ า ไ ท ย"*)"},
        // The letter the index keeps between runs is never asked for.
        {QString::fromUtf8("北\u01C2京"), R"(unspaced : "北"* AND unspaced : "京"*)"},
        {QString::fromUtf8("e\xCC\x81"), QString::fromUtf8("\"e\xCC\x81\"*")},
        {"Café 42", QString::fromUtf8("\"Café\"* AND \"42\"*")},
        {"OR", R"("OR"*)"},
        {"title:foo", R"("title"* AND "foo"*)"},
        {"a*b", R"("a"* AND "b"*)"},
        {"\"", ""},
        {"NEAR(a b)", R"("NEAR"* AND "a"* AND "b"*)"},
        {"x' OR 1=1 --", R"("x"* AND "OR"* AND "1"*)"},
        // A repeated word counts once, whatever its case.
        {"time Time TIME time", R"("time"*)"},
        // Marks alone are no word: the variation selector after an emoji, a lone accent.
        {QString::fromUtf8("I love \xE2\x9D\xA4\xEF\xB8\x8F you"), R"("I"* AND "love"* AND "you"*)"},
        {QString::fromUtf8("\xCC\x81 e\xCC\x81"), QString::fromUtf8("\"e\xCC\x81\"*")},
        {QString::fromUtf8("\xEF\xB8\x8F"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipStore::ftsQuery(c.input), c.expected) << c.input.toStdString();
}

// The words of a query must all be in one item, but may be in different columns. "dynamic revenue"
// finds nothing because its words belong to two items. "Text" finds three because an item's kind
// is searchable too, and all but the screenshot are of kind text. "cafe" finds "Café" since the
// index ignores accents as well as case.
TEST_F(ClipStoreSearch, FindsWordsPrefixesAndEveryColumn)
{
    inserted("the dynamic island animates");
    ClipItem shot = makeItem("", ItemKind::screenshot);
    // Leaves the item with no text at all, rather than an empty one, so "revenue" can be found
    // only through ocrText.
    shot.text.reset();
    shot.ocrText = "quarterly revenue chart";
    store->insert(shot);
    ClipItem web = makeItem("copied sentence");
    web.source.domain = "wikipedia.org";
    store->insert(web);
    inserted("Café au lait");

    const struct {
        QString query;
        int found;
    } cases[] = {
        {"dynamic", 1}, {"dynam", 1}, {"ISLAND anim", 1}, {"revenue", 1}, {"wikipedia", 1},
        {"screenshot", 1}, {"CAFÉ", 1}, {"cafe", 1}, {"Text", 3}, {"nowhere", 0}, {"dynamic revenue", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store->search(c.query).size(), size_t(c.found)) << c.query.toStdString();
}

TEST_F(ClipStoreSearch, FindsAWordOfAScriptWithoutSpacesWhereverItStandsInARun)
{
    // The tokenizer keeps each of these texts' runs as one word (or cuts it at its marks); every query
    // here begins none of the pieces it keeps.
    const struct {
        const char* script;
        QString text;
        QStringList found;
    } cases[] = {
        {"Japanese", "東京タワーへ行く", {"タワー", "行く", "東京", "へ行"}},
        {"Chinese", "北京烤鸭", {"烤鸭", "北京", "京烤"}},
        {"Thai", "สวัสดีครับ ภาษาไทย", {"ไทย", "ภาษา", "สวัสดี", "ดีครับ"}},
        {"Lao", "ສະບາຍດີ ພາສາລາວ", {"ບາຍດີ", "ລາວ"}},
        {"Khmer", "ជំរាបសួរ", {"សួរ", "រាបសួរ"}},
        {"Burmese", "မင်္ဂလာပါ", {"လာ", "ဂလာပါ"}},
    };
    // Maps each script to the id of its item, so a hit on another script's item fails as clearly
    // as a miss.
    std::map<QString, QString> ids;
    for (const auto& c : cases)
        ids[c.script] = inserted(c.text).id;
    // A spaced text that none of the unspaced queries may bring up.
    inserted("Tokyo tower, a plain text");
    for (const auto& c : cases)
        for (const QString& query : c.found)
            EXPECT_EQ(idsOf(store->search(query)), QStringList{ids[c.script]})
                << c.script << ": " << query.toStdString();
    // A run and a spaced word together: both must be there.
    EXPECT_EQ(idsOf(store->search("タワー Tokyo")), QStringList{});
    // Two separate runs are two terms, so their order in the query does not matter: the text has
    // 東京 before タワー.
    EXPECT_EQ(idsOf(store->search("タワー 東京")), QStringList{ids["Japanese"]});
    // Written together, the letters form one phrase that must stand in that order in a single
    // item. Here the halves come from the Japanese and the Chinese text, so nothing matches.
    EXPECT_EQ(idsOf(store->search("タワー北京")), QStringList{});
}

// The text holds OR and NEAR as words but neither AND nor NOT, so "hello OR" matches and "hello
// NOT" does not. A lone quote has no word in it and is looked up literally, which the quoted
// "hello" satisfies; three quotes in a row stand nowhere in the text.
TEST_F(ClipStoreSearch, SyntaxInTheQueryIsInertAndNeverFails)
{
    inserted(R"(say "hello" OR NEAR( ) : - * world)");
    const struct {
        QString query;
        size_t found;
    } cases[] = {
        {R"(" * OR NEAR( ) : -)", 1}, {R"("hello")", 1}, {"hello OR", 1}, {"NEAR(hello world)", 1}, {"hello*", 1},
        {"-world", 1}, {"world:", 1}, {"^hello", 1}, {"\"", 1}, {"\"\"\"", 0}, {"'); DROP TABLE items; --", 0},
        {"hello AND NOT world", 0}, {"hello NOT", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store->search(c.query).size(), c.found) << c.query.toStdString();
    // The DROP TABLE input was only searched for: the table and its one item are still there.
    EXPECT_EQ(store->count(), 1);
}

TEST_F(ClipStoreSearch, RandomTextNeverMakesTheMatchFail)
{
    inserted("anything at all");
    // A fixed seed, so a text that fails once fails again on the next run.
    QRandomGenerator random(20240611);
    for (int n = 0; n < 500; ++n) {
        std::u32string text;
        // The upper bound is exclusive: texts have 1 to 11 characters.
        const int length = random.bounded(1, 12);
        for (int i = 0; i < length; ++i) {
            // Mostly ASCII punctuation and letters, sometimes any scalar value outside the surrogates.
            char32_t c = random.bounded(4) ? char32_t(random.bounded(0x20, 0x7F)) : char32_t(random.bounded(0x80, 0x10FFFF));
            // Surrogates are not characters on their own, so a draw from their range is replaced
            // by a plain letter.
            if (c >= 0xD800 && c <= 0xDFFF)
                c = U'x';
            text += c;
        }
        const QString match = ClipStore::ftsQuery(QString::fromStdU32String(text));
        // A text without words gives no expression to run.
        if (match.isEmpty())
            continue;
        // Run the statement itself, which throws where search would quietly answer nothing.
        EXPECT_NO_THROW(db().query("SELECT rowid FROM items_fts WHERE items_fts MATCH ?1", {match})) << match.toStdString();
    }
}

// Each item holds "budget" once, one in its text and the other in its title. The bodies are about
// equally long (13 and 12 words), so the two scores differ mainly by the weight of the column.
TEST_F(ClipStoreSearch, ATitleMatchRanksAboveABodyMatch)
{
    ClipItem body = makeItem("notes from the meeting about many things and the budget for next year");
    body.title = "Meeting notes";
    store->insert(body);
    ClipItem title = makeItem("figures for next year, checked twice by finance and the board members");
    title.title = "Budget";
    store->insert(title);
    const auto found = store->search("budget");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, title.id);
}

TEST_F(ClipStoreSearch, EqualScoresListTheNewerItemFirst)
{
    // The same text copied three times ranks the same each time: the latest copy comes first.
    std::vector<ClipItem> copies;
    for (int i = 0; i < 3; ++i) {
        ClipItem copy = makeItem("same words again", ItemKind::text, clock - 60 + i);
        // Pinned, so the same three copies pass both the plain filter and the pinned-only one
        // below.
        copy.isSaved = true;
        store->insert(copy);
        copies.push_back(copy);
    }
    for (const ClipStore::Filter& filter : {ClipStore::Filter{}, savedOnly()}) {
        QStringList ids;
        for (const ClipItem& item : store->search("same words", filter))
            ids << item.id;
        EXPECT_EQ(ids, (QStringList{copies[2].id, copies[1].id, copies[0].id})) << filter.savedOnly;
    }
}

// The one pinned match is a code item, so applying either the link filter or the offset of 5 would
// leave the result empty.
TEST_F(ClipStoreSearch, SavedOnlyIgnoresKindsAndOffset)
{
    ClipItem pinned = makeItem("apple pinned", ItemKind::code);
    pinned.isSaved = true;
    store->insert(pinned);
    inserted("apple loose");
    ClipStore::Filter filter = savedOnly();
    filter.kinds = {ItemKind::link};
    filter.offset = 5;
    EXPECT_EQ(foundTexts("apple", filter), QStringList{"apple pinned"});
    // Zero keeps no rows, unlike a negative limit, which the ranking tests use to get every match.
    filter.limit = 0;
    EXPECT_TRUE(foundTexts("apple", filter).isEmpty());
}

// Blank text honours offset and kinds, which a pinned-only search for words ignores. With three
// items and an offset of 1, "newest" is skipped and the other two remain.
TEST_F(ClipStoreSearch, AnEmptyQueryListsLikeBrowsing)
{
    inserted("older", ItemKind::text, clock - 10);
    inserted("newer link", ItemKind::link, clock - 5);
    inserted("newest", ItemKind::text, clock);
    ClipStore::Filter filter;
    filter.offset = 1;
    EXPECT_EQ(foundTexts("", filter), QStringList({"newer link", "older"}));
    EXPECT_EQ(foundTexts(" \t\n ", filter), QStringList({"newer link", "older"}));
    // Only one item is a link, so an offset of 1 would skip it.
    filter.offset = 0;
    filter.kinds = {ItemKind::link};
    EXPECT_EQ(foundTexts("", filter), QStringList{"newer link"});
}

// A query of signs only holds no word the index keeps: it finds the items whose title, text or address
// holds it, newest first, and never the whole library.
TEST_F(ClipStoreSearch, AQueryOfSignsFindsTheItemsThatHoldIt)
{
    inserted("an old \U0001F389 party", ItemKind::text, clock - 30);
    inserted("nothing to see", ItemKind::text, clock - 20);
    ClipItem titled = makeItem("plain body", ItemKind::text, clock - 15);
    // The arrow is in the title alone; the result is still listed by its text, "plain body".
    titled.title = "2 \u2192 3";
    store->insert(titled);
    ClipItem link = makeItem("https://example.com/a", ItemKind::link, clock - 12);
    // The two tildes are only in the source address, not in the item's text.
    link.source.url = "https://example.com/?q=%E2%9C%93&x=~~";
    store->insert(link);
    ClipItem pinned = makeItem("pinned \U0001F389", ItemKind::text, clock - 10);
    pinned.isSaved = true;
    store->insert(pinned);
    inserted("!? what", ItemKind::text, clock - 5);
    inserted("\U0001F389", ItemKind::text, clock);

    const struct {
        QString query;
        QStringList found;
    } cases[] = {
        {"\U0001F389", {"\U0001F389", "pinned \U0001F389", "an old \U0001F389 party"}},
        {" \U0001F389 ", {"\U0001F389", "pinned \U0001F389", "an old \U0001F389 party"}},
        {"\u2192", {"plain body"}},
        {"~~", {"https://example.com/a"}},
        {"!?", {"!? what"}},
        {"?!", {}},
        {"\U0001F38A", {}},
        {"\U0001F389 \u2192", {}},
        {"\U0001F389 !?", {}},
    };
    // The query is trimmed and then sought as one string. " 🎉 " therefore finds the item that is
    // the emoji alone, "?!" does not find "!?", and "🎉 !?" finds nothing although both signs occur
    // in the library, since no item holds them together with that space.
    for (const auto& c : cases)
        EXPECT_EQ(foundTexts(c.query), c.found) << c.query.toStdString();

    ClipStore::Filter filter = savedOnly();
    EXPECT_EQ(foundTexts("\U0001F389", filter), QStringList{"pinned \U0001F389"});
    filter.savedOnly = false;
    // The limit applies after sorting, so the newest of the three matches is the one kept.
    filter.limit = 1;
    EXPECT_EQ(foundTexts("\U0001F389", filter), QStringList{"\U0001F389"});
    // The literal lookup obeys the cancel flag too: already set, it gives an empty answer despite
    // three matches.
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(store->search("\U0001F389", {}, &cancelled).empty());
}

// The four items are a second apart, so newest first has only one possible order.
TEST_F(ClipStoreReads, ItemsFilterByKindsCollectionAndOffset)
{
    const ClipItem text = inserted("t", ItemKind::text, clock - 4);
    const ClipItem link = inserted("l", ItemKind::link, clock - 3);
    const ClipItem image = inserted("i", ItemKind::image, clock - 2);
    const ClipItem link2 = inserted("l2", ItemKind::link, clock - 1);
    const auto ids = [](const std::vector<ClipItem>& items) {
        QStringList out;
        for (const auto& i : items)
            out << i.id;
        return out;
    };
    ClipStore::Filter filter;
    EXPECT_EQ(ids(store->items(filter)), QStringList({link2.id, image.id, link.id, text.id}));
    filter.kinds = {ItemKind::image, ItemKind::link};
    EXPECT_EQ(ids(store->items(filter)), QStringList({link2.id, image.id, link.id}));
    // Paging comes after filtering: the kinds leave link2, image and link, and skipping one and
    // taking one gives image.
    filter.offset = 1;
    filter.limit = 1;
    EXPECT_EQ(ids(store->items(filter)), QStringList({image.id}));

    const auto empty = store->createCollection("Empty");
    const auto some = store->createCollection("Some");
    // Passed oldest first, yet the listing below comes back newest first.
    store->add({text.id, image.id}, some->id);
    ClipStore::Filter inCollection;
    inCollection.collectionID = empty->id;
    // A collection without items must list nothing, rather than act as if no collection were set.
    EXPECT_TRUE(store->items(inCollection).empty());
    inCollection.collectionID = some->id;
    EXPECT_EQ(ids(store->items(inCollection)), QStringList({image.id, text.id}));
    inCollection.kinds = {ItemKind::text};
    EXPECT_EQ(ids(store->items(inCollection)), QStringList({text.id}));
}

TEST_F(ClipStoreReads, CountsAndSingleReads)
{
    EXPECT_EQ(store->count(), 0);
    ClipItem pinned = makeItem("p");
    pinned.isSaved = true;
    store->insert(pinned);
    const ClipItem loose = inserted("l");
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(store->count(savedOnly()), 1);
    EXPECT_EQ(store->item(loose.id), loose);
    store->deleteItems({loose.id});
    EXPECT_EQ(store->item(loose.id), std::nullopt);
}

// Two items share a hash at ages 10 and 300, so a window of 90 finds the first and a window of 5
// finds neither. The third item is exactly 90 old and must still count. That holds only while the
// store's time equals the fixture's clock; a clock that moved on would push it out of the window.
TEST_F(ClipStoreReads, RecentItemLooksBackWithinTheWindowInclusively)
{
    const QString hash(64, 'a');
    ClipItem recent = makeItem("recent", ItemKind::text, clock - 10);
    recent.contentHash = hash;
    ClipItem old = makeItem("old", ItemKind::text, clock - 300);
    old.contentHash = hash;
    ClipItem edge = makeItem("edge", ItemKind::text, clock - 90);
    edge.contentHash = QString(64, 'b');
    for (const ClipItem& item : {recent, old, edge})
        store->insert(item);
    EXPECT_EQ(store->recentItem(hash, 90), recent);
    EXPECT_EQ(store->recentItem(hash, 5), std::nullopt);
    EXPECT_EQ(store->recentItem(QString(64, 'b'), 90), edge);
    EXPECT_EQ(store->recentItem(QString(64, 'c'), 90), std::nullopt);
}

// The size counts the write-ahead log too: see ClipStoreOpening.TheSizeCountsTheWriteAheadLog.
TEST_F(ClipStoreReads, ThePathsAreTheOnesItOpened)
{
    EXPECT_EQ(ClipStoreFixture::store->paths(), paths);
}

TEST_F(ClipStoreSearch, SearchesReadCommittedItemsWithoutWaitingForAWriteAndStopWhenCancelled)
{
    inserted("apple pie");
    // The insert inside joins this transaction, so "apple crumble" is not committed until the
    // lambda returns. The search reads through a connection of its own and sees the last committed
    // state; on the writing connection it would find both items.
    db().write([&] {
        inserted("apple crumble");
        // The write is still open: the search neither waits for it nor sees it.
        EXPECT_EQ(foundTexts("apple"), QStringList{"apple pie"});
    });
    EXPECT_EQ(foundTexts("apple").size(), 2);

    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(store->search("apple", {}, &cancelled).empty());
    // A flag that stays false changes nothing about the answer.
    const std::atomic<bool> running{false};
    EXPECT_EQ(store->search("apple", {}, &running).size(), 2u);
}

TEST_F(ClipStoreSearch, ListingNeverQueuesBehindASearch)
{
    inserted("apple pie");
    // Occupies the search connection as a long search would. If items() or count() needed it, they
    // would wait for a release that comes only after them.
    ConnectionHold search(searchDB());
    EXPECT_EQ(store->items().size(), 1u);
    EXPECT_EQ(store->count(), 1);
    search.release();
}

TEST_F(ClipStoreSearch, AnEmojiWithItsVariationSelectorDoesNotStopTheOtherWordsFromMatching)
{
    const QString text = QString::fromUtf8("I love \xE2\x9D\xA4\xEF\xB8\x8F you");
    inserted(text);
    inserted("I love them");
    EXPECT_EQ(foundTexts(text), QStringList{text});
    EXPECT_EQ(foundTexts(QString::fromUtf8("love\xEF\xB8\x8F")).size(), 2);
}

TEST_F(ClipStoreSearch, ALongQueryKeepsItsFirstWordsOnceEach)
{
    QStringList words;
    // The closing x keeps one word from being a prefix of another: "w1" would also match w10,
    // "w1x" does not.
    for (int i = 0; i < 800; ++i)
        words << QStringLiteral("w%1x").arg(i);
    // The list is given twice, yet the expression ends at w31x: 32 terms, w0x to w31x, joined by
    // 31 ANDs.
    const QString match = ClipStore::ftsQuery(words.join(' ') + ' ' + words.join(' '));
    EXPECT_EQ(match.count(QStringLiteral(" AND ")), ClipStore::kMaxSearchWords - 1);
    EXPECT_TRUE(match.startsWith(QStringLiteral("\"w0x\"*")));
    EXPECT_TRUE(match.endsWith(QStringLiteral("\"w31x\"*")));

    // The first item holds all 32 words that are kept and the second lacks w31x. Finding exactly
    // one shows that the last kept word is required and that the words after it are not.
    inserted(words.mid(0, 32).join(' '));
    inserted(words.mid(0, 31).join(' '));
    EXPECT_EQ(store->search(words.join(' ')).size(), 1u);
    // Four hundred copies of one word make a single term, which both items hold.
    EXPECT_EQ(store->search(QStringList(400, QStringLiteral("w5x")).join(' ')).size(), 2u);
}

// Readying the search connection ahead changes no answer, and a store closed while it is queued or
// under way ends without waiting for a whole search.
TEST_F(ClipStoreSearch, ASearchReadiedAheadAnswersTheSameAndAClosingStopsIt)
{
    // Both "every" and "evening" begin with "eve", so the query matches every item and gives the
    // search real work.
    for (int i = 0; i < 300; ++i)
        inserted(QStringLiteral("entry %1 every evening").arg(i));
    const QStringList before = foundTexts("eve");
    // Replaces the store, so the readying starts on a search connection that has not run a query
    // yet.
    open();
    store->prepareSearch();
    EXPECT_EQ(foundTexts("eve"), before);
    // Each open() closes the store that was just asked to get ready, and the last one is closed
    // when the test ends. Nothing is asserted here: what counts is that the closings return.
    // Several rounds give the closing a chance to fall at different moments of the preparation.
    for (int i = 0; i < 5; ++i) {
        open();
        store->prepareSearch();
    }
}
