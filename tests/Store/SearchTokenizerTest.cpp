#include "Store/ClipStoreFixture.h"
#include "Store/SearchTokenizer.h"

#include <QChar>
#include <map>

TEST(SearchTokenizer, GivesEachWordAsWrittenAndAsTheIndexKeepsIt)
{
    const struct {
        QString text;
        QStringList written;
        QStringList folded;
    } cases[] = {
        {"Café au LAIT", {"Café", "au", "LAIT"}, {"cafe", "au", "lait"}},
        {"example.com/a-b", {"example", "com", "a", "b"}, {"example", "com", "a", "b"}},
        {"  !?  ", {}, {}},
        {"", {}, {}},
        {QString::fromUcs4(U"x\U00020000y"), {QString::fromUcs4(U"x\U00020000y")}, {QString::fromUcs4(U"x\U00020000y")}},
    };
    for (const auto& c : cases) {
        QStringList written, folded;
        for (const SearchTokenizer::Word& word : SearchTokenizer::words(c.text)) {
            written << word.text;
            folded << word.folded;
        }
        EXPECT_EQ(written, c.written) << c.text.toStdString();
        EXPECT_EQ(folded, c.folded) << c.text.toStdString();
    }
}

namespace {

// Code points of every class Qt knows, spread over the whole range, and the ones Qt's tables and
// SQLite's are known to class apart (a private-use letter, marks that became letters).
std::vector<char32_t> samplesOfEveryClass()
{
    std::map<int, std::vector<char32_t>> byClass;
    for (char32_t c = 1; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            byClass[QChar::category(c)].push_back(c);
    std::vector<char32_t> samples{0x19B0, 0x19C1, 0x1CF2, 0x1CF3, 0xE000, 0xF0000, 0x1F389};
    constexpr size_t perClass = 24;
    for (const auto& [category, members] : byClass)
        for (size_t i = 0; i < perClass && i < members.size(); ++i)
            samples.push_back(members[i * members.size() / std::min(perClass, members.size())]);
    return samples;
}

// A tag of three letters unique to `n`.
QString tag(size_t n)
{
    QString out;
    for (int i = 0; i < 3; ++i, n /= 26)
        out += QChar(char16_t(u'a' + n % 26));
    return out;
}

} // namespace

// The query is split exactly as the index splits text: an item is found by its own text, whatever
// character stands inside a word or alone.
TEST_F(ClipStoreFixture, EveryCopiedTextIsFoundByItselfWhateverItsCharacters)
{
    const std::vector<char32_t> samples = samplesOfEveryClass();
    struct Case {
        char32_t c;
        QString text;
        QString id;
    };
    std::vector<Case> cases;
    for (size_t n = 0; n < samples.size(); ++n) {
        const QString c = QString::fromUcs4(&samples[n], 1);
        QStringList texts{QLatin1Char('k') + tag(n) + c + QLatin1Char('q') + tag(n)};
        if (!c.trimmed().isEmpty())
            texts << c;
        for (const QString& text : texts)
            cases.push_back({samples[n], text, inserted(text).id});
    }
    ClipStore::Filter everything;
    everything.limit = int(cases.size()) + 1;
    int missed = 0;
    for (const Case& c : cases) {
        bool found = false;
        for (const ClipItem& item : store->search(c.text, everything))
            found = found || item.id == c.id;
        if (!found && ++missed <= 20)
            ADD_FAILURE() << "not found by its own text: U+" << QString::number(uint(c.c), 16).toUpper().toStdString()
                          << " in \"" << c.text.toStdString() << '"';
    }
    EXPECT_EQ(missed, 0);
}
