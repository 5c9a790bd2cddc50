// Library store speed at 10,000 and 100,000 items: insert, update, searches and the browse listing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdlib>
#include <QProcess>
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

#include "Store/ClipStore.h"
#include "Support/ClipStoreInternals.h"

namespace {

// Common English words, most frequent first; drawn with a Zipf-like weight.
const char* const kCommon[] = {"the", "of", "and", "to", "in", "is", "you", "that", "it", "he", "was", "for", "on",
    "are", "as", "with", "his", "they", "at", "be", "this", "have", "from", "or", "one", "had", "by", "word", "but",
    "not", "what", "all", "were", "we", "when", "your", "can", "said", "there", "use", "an", "each", "which", "she",
    "do", "how", "their", "if", "will", "up", "other", "about", "out", "many", "then", "them", "these", "so", "some",
    "her", "would", "make", "like", "him", "into", "time", "has", "look", "two", "more", "write", "go", "see",
    "number", "no", "way", "could", "people", "my", "than", "first", "water", "been", "call", "who", "oil", "its",
    "now", "find", "long", "down", "day", "did", "get", "come", "made", "may", "part", "over", "new", "sound",
    "take", "only", "little", "work", "know", "place", "year", "live", "me", "back", "give", "most", "very", "after",
    "thing", "our", "just", "name", "good", "sentence", "man", "think", "say", "great", "where", "help", "through",
    "much", "before", "line", "right", "too", "mean", "old", "any", "same", "tell", "boy", "follow", "came", "want",
    "show", "also", "around", "form", "three", "small", "set", "put", "end", "does", "another", "well", "large",
    "must", "big", "even", "such", "because", "turn", "here", "why", "ask", "went", "men", "read", "need", "land",
    "different", "home", "us", "move", "try", "kind", "hand", "picture", "again", "change", "off", "play", "spell",
    "air", "away", "animal", "house", "point", "page", "letter", "mother", "answer", "found", "study", "still",
    "learn", "should", "america", "world", "high", "every", "near", "add", "food", "between", "own", "below",
    "country", "plant", "last", "school", "father", "keep", "tree", "never", "start", "city", "earth", "eye", "light",
    "thought", "head", "under", "story", "saw", "left", "few", "while", "along", "might", "close", "something",
    "seem", "next", "hard", "open", "example", "begin", "life", "always", "those", "both", "paper", "together", "got",
    "group", "often", "run", "important", "until", "children", "side", "feet", "car", "mile", "night", "walk",
    "white", "sea", "began", "grow", "took", "river", "four", "carry", "state", "once", "book", "hear", "stop",
    "without", "second", "later", "miss", "idea", "enough", "eat", "face", "watch", "far", "really", "almost",
    "let", "above", "girl", "sometimes", "mountain", "cut", "young", "talk", "soon", "list", "song", "being",
    "leave", "family", "meeting", "project", "budget", "invoice", "password", "address", "phone", "email", "report",
    "schedule", "review", "design", "release", "customer", "order", "payment", "account", "server", "deploy"};
const char* const kCode[] = {"func", "let", "var", "return", "if", "else", "for", "while", "struct", "class",
    "import", "const", "auto", "std::vector<int>", "nullptr", "self", "async", "await", "try", "catch", "print",
    "console.log", "def", "lambda", "map", "filter", "reduce", "{", "}", "(", ")", ";", "=", "==", "+=", "->",
    "string", "int", "bool", "true", "false", "null", "result", "value", "index", "count", "items", "error"};
const char* const kDomains[] = {"github.com", "stackoverflow.com", "en.wikipedia.org", "news.ycombinator.com",
    "docs.qt.io", "www.youtube.com", "developer.mozilla.org", "www.reddit.com", "medium.com", "example.org"};
const char* const kApps[] = {"Firefox", "Terminal", "Text Editor", "Files", "Chromium", "Slack", "Thunderbird"};
const char* const kSyllables[] = {"ka", "lo", "mi", "ter", "van", "sol", "dri", "pen", "qua", "rix", "bel", "tor",
    "nu", "fen", "gal", "sho", "zy", "mar", "cle", "dun", "ost", "phi", "ra", "wen"};

class Corpus {
public:
    explicit Corpus(quint32 seed) : random_(seed)
    {
        // A long tail of rarer words, as real text has.
        for (int i = 0; i < 30000; ++i) {
            QString w;
            const int parts = 2 + i % 3;
            for (int p = 0; p < parts; ++p)
                w += QLatin1String(kSyllables[(i * 7 + p * 13 + i / 24 * p) % std::size(kSyllables)]);
            tail_ << w + QString::number(i % 97);
        }
    }

    QString word()
    {
        // Zipf-like: index ~ N^u - 1 falls off steeply; one word in six comes from the tail.
        if (random_.bounded(6) == 0)
            return tail_[int(std::pow(double(tail_.size()), random_.generateDouble())) - 1];
        const int n = int(std::size(kCommon));
        return QLatin1String(kCommon[int(std::pow(double(n), random_.generateDouble())) - 1]);
    }

    QString words(int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << word();
        return out.join(' ');
    }

    ClipItem item(double createdAt)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.createdAt = item.updatedAt = createdAt;
        item.source.appName = QLatin1String(kApps[random_.bounded(int(std::size(kApps)))]);
        const int roll = random_.bounded(100);
        if (roll < 60) {
            item.kind = ItemKind::text;
            // A few words, a sentence or two, or a few paragraphs.
            const int shape = random_.bounded(10);
            item.text = shape < 4 ? words(random_.bounded(2, 6)) : shape < 8 ? words(random_.bounded(10, 40))
                                                                             : words(random_.bounded(80, 300));
        } else if (roll < 75) {
            item.kind = ItemKind::link;
            const QString domain = QLatin1String(kDomains[random_.bounded(int(std::size(kDomains)))]);
            item.text = "https://" + domain + "/" + word() + "/" + word() + "-" + word();
            item.title = words(random_.bounded(3, 9));
            item.source.domain = domain;
        } else if (roll < 90) {
            item.kind = ItemKind::code;
            QStringList tokens;
            const int n = random_.bounded(10, 120);
            for (int i = 0; i < n; ++i)
                tokens << (random_.bounded(3) ? QLatin1String(kCode[random_.bounded(int(std::size(kCode)))]) : word());
            item.text = tokens.join(' ');
            item.metadata["language"] = "swift";
        } else {
            item.kind = ItemKind::screenshot;
            item.ocrText = words(random_.bounded(5, 60));
            item.blobPath = "Blobs/00/" + QString(64, '0') + ".png";
        }
        item.isSaved = random_.bounded(50) == 0;
        item.contentHash = BlobStore::hash(item.text.value_or(item.ocrText.value_or("")).toUtf8());
        return item;
    }

    QString tailWord(int rank) const { return tail_[rank]; }

private:
    QRandomGenerator random_;
    QStringList tail_;
};

struct Library {
    QTemporaryDir dir;
    std::unique_ptr<ClipStore> store;
    std::vector<ClipItem> items;
    Corpus corpus{7};
    // The first four letters of the newest titles as the library was built, before the insert
    // benchmark adds items of its own: the same twelve searches on every run.
    QStringList newestPrefixes;
};

// Built once per size and kept for every benchmark of that size.
Library& library(int size)
{
    static std::map<int, std::unique_ptr<Library>> libraries;
    auto& slot = libraries[size];
    if (!slot) {
        slot = std::make_unique<Library>();
        slot->store = std::make_unique<ClipStore>(LibraryPaths{slot->dir.filePath("library")});
        const double start = 1'700'000'000;
        Database& db = ClipStoreInternals::database(*slot->store);
        db.write([&] {
            for (int i = 0; i < size; ++i) {
                ClipItem item = slot->corpus.item(start + i);
                slot->store->insert(item);
                if (i % 97 == 0)
                    slot->items.push_back(std::move(item));
            }
        });
        db.execute("PRAGMA wal_checkpoint(TRUNCATE);");
        ClipStore::Filter newest;
        newest.limit = 12;
        for (const ClipItem& item : slot->store->items(newest))
            slot->newestPrefixes << item.displayTitle().left(4);
    }
    return *slot;
}

// Every loop runs on the connection's own thread (calls made there run at once), so the CPU column is
// the one core that does the work, and the time column what a caller waits, on a loaded machine too.
template <typename F>
void onConnectionThread(Library& lib, F&& loop)
{
    ClipStoreInternals::database(*lib.store).locked(std::forward<F>(loop));
}

void BM_Insert(benchmark::State& state)
{
    Library& lib = library(int(state.range(0)));
    std::vector<ClipItem> fresh;
    for (int i = 0; i < 2000; ++i)
        fresh.push_back(lib.corpus.item(1'800'000'000 + i));
    size_t i = 0;
    onConnectionThread(lib, [&] {
        for (auto _ : state) {
            ClipItem item = fresh[i++ % fresh.size()];
            item.id = ClipItem::makeID();
            lib.store->insert(item);
        }
    });
}

void BM_Update(benchmark::State& state)
{
    Library& lib = library(int(state.range(0)));
    std::vector<QString> texts;
    for (int i = 0; i < 500; ++i)
        texts.push_back(lib.corpus.words(30));
    size_t i = 0;
    onConnectionThread(lib, [&] {
        for (auto _ : state) {
            ClipItem item = lib.items[i % lib.items.size()];
            item.text = texts[i++ % texts.size()];
            lib.store->update(item);
        }
    });
}

void search(benchmark::State& state, const QString& query)
{
    Library& lib = library(int(state.range(0)));
    ClipStore::Filter filter;
    filter.limit = 200; // what the panel asks for
    size_t found = 0;
    // Searches have a connection of their own.
    ClipStoreInternals::searchDatabase(*lib.store).locked([&] {
        for (auto _ : state)
            found = lib.store->search(query, filter).size();
    });
    state.counters["found"] = double(found);
}

// The statement the search stands for, run as it reads (bm25 for every match, every match joined before
// the sort), on the main connection: the figure the search's shortcuts are measured against.
void plainSearch(benchmark::State& state, const QString& query)
{
    Library& lib = library(int(state.range(0)));
    const QString sql = QStringLiteral("SELECT items.*, bm25(items_fts, 8.0, 4.0, 3.0, 2.0, 1.0) AS rank\n"
                                       "FROM items_fts JOIN items ON items.id = items_fts.item_id\n"
                                       "WHERE items_fts MATCH ?1 ORDER BY rank LIMIT 200");
    const QString match = ClipStore::ftsQuery(query);
    size_t found = 0;
    onConnectionThread(lib, [&] {
        for (auto _ : state) {
            std::vector<ClipItem> items;
            for (const Row& row : ClipStoreInternals::database(*lib.store).query(sql, {match}))
                items.push_back(ClipStore::decode(row));
            found = items.size();
        }
    });
    state.counters["found"] = double(found);
}

double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What the health report and a user start with: the first four letters of the newest items' titles.
// The label names the slowest and lists all twelve.
// The time is all twelve searches; "slowest" is the slowest prefix's mean, on the connection's thread.
void BM_SearchTitlePrefixes(benchmark::State& state)
{
    Library& lib = library(int(state.range(0)));
    const QStringList& prefixes = lib.newestPrefixes;
    ClipStore::Filter filter;
    filter.limit = 200;
    std::vector<double> total(size_t(prefixes.size()), 0.0);
    ClipStoreInternals::searchDatabase(*lib.store).locked([&] {
        for (auto _ : state) {
            for (qsizetype i = 0; i < prefixes.size(); ++i) {
                const double start = threadMilliseconds();
                benchmark::DoNotOptimize(lib.store->search(prefixes[i], filter));
                total[size_t(i)] += threadMilliseconds() - start;
            }
        }
    });
    qsizetype slowest = 0;
    for (qsizetype i = 0; i < prefixes.size(); ++i)
        if (total[size_t(i)] > total[size_t(slowest)])
            slowest = i;
    state.counters["slowest_ms"] = total[size_t(slowest)] / double(state.iterations());
    state.counters["fastest_ms"] = *std::min_element(total.begin(), total.end()) / double(state.iterations());
    state.SetLabel(("slowest \"" + prefixes.value(slowest) + "\" of \"" + prefixes.join("\", \"") + "\"").toStdString());
}

void BM_SearchCommonWord(benchmark::State& state) { search(state, "time"); }
void BM_PlainSearchCommonWord(benchmark::State& state) { plainSearch(state, "time"); }
void BM_PlainSearchOneLetter(benchmark::State& state) { plainSearch(state, "s"); }
void BM_PlainSearchTwoLetters(benchmark::State& state) { plainSearch(state, "co"); }
void BM_PlainSearchPhrase(benchmark::State& state) { plainSearch(state, "the new project"); }
void BM_SearchRareWord(benchmark::State& state) { search(state, library(int(state.range(0))).corpus.tailWord(20000)); }
void BM_SearchOneLetter(benchmark::State& state) { search(state, "s"); }
void BM_SearchTwoLetters(benchmark::State& state) { search(state, "co"); }
void BM_SearchPhrase(benchmark::State& state) { search(state, "the new project"); }

// A query of signs only is a pass over the index's stored text; no item holds this one, so every row is read.
void BM_SearchSign(benchmark::State& state) { search(state, QString::fromUtf8("\xF0\x9F\x8E\x89")); }

// A query split into the index's words by the index's own tokenizer, as every search does first.
void BM_QueryWords(benchmark::State& state)
{
    const QString query = QStringLiteral("Dynamic Island quarterly revenue caf\u00E9 \u65E5\u672C\u8A9E");
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipStore::ftsQuery(query));
}

void BM_Browse(benchmark::State& state)
{
    Library& lib = library(int(state.range(0)));
    ClipStore::Filter pinned;
    pinned.savedOnly = true;
    pinned.limit = 20;
    ClipStore::Filter recent;
    recent.limit = 150;
    onConnectionThread(lib, [&] {
        for (auto _ : state) {
            benchmark::DoNotOptimize(lib.store->items(pinned));
            benchmark::DoNotOptimize(lib.store->items(recent));
        }
    });
}

#define SIZES ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Insert) SIZES;
BENCHMARK(BM_Update) SIZES;
BENCHMARK(BM_SearchCommonWord) SIZES;
BENCHMARK(BM_SearchRareWord) SIZES;
BENCHMARK(BM_SearchOneLetter) SIZES;
BENCHMARK(BM_SearchTwoLetters) SIZES;
BENCHMARK(BM_SearchPhrase) SIZES;
BENCHMARK(BM_SearchTitlePrefixes) SIZES;
BENCHMARK(BM_PlainSearchCommonWord) SIZES;
BENCHMARK(BM_PlainSearchOneLetter) SIZES;
BENCHMARK(BM_PlainSearchTwoLetters) SIZES;
BENCHMARK(BM_PlainSearchPhrase) SIZES;
BENCHMARK(BM_Browse) SIZES;
BENCHMARK(BM_SearchSign) SIZES;
BENCHMARK(BM_QueryWords)->Unit(benchmark::kMicrosecond);

} // namespace

// Steps on the library's connection that must stay short on a large library: searches of words in the
// scripts written without spaces (a long run among them), Korean and Arabic words, and one step of the
// content files' sweep. On a copy of the library TAVRIX_BENCH_LIBRARY names (made by `tavrix --load-test
// 100000 --library DIR`), with one item in ten given such text, as a user who writes them has; skipped
// without it.
namespace {

const char* const kRuns[] = {"北京烤鸭很好吃", "南北 京都", "東京タワーへ行く", "ภาษาไทย สวัสดี", "서울타워 전망대", "مرحبا بالعالم",
    "我こそ一番", "中华人民共和国的首都是北京", "タワーマンション", "ไทยแลนด์"};

struct ScratchLibrary {
    QTemporaryDir dir;
    std::unique_ptr<ClipStore> store;
    qint64 items = 0;
};

ScratchLibrary* scratchLibrary()
{
    static std::unique_ptr<ScratchLibrary> lib = [] {
        auto made = std::make_unique<ScratchLibrary>();
        const char* source = std::getenv("TAVRIX_BENCH_LIBRARY");
        if (!source)
            return std::unique_ptr<ScratchLibrary>();
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QString::fromLocal8Bit(source), made->dir.filePath("library")});
        made->store = std::make_unique<ClipStore>(LibraryPaths{made->dir.filePath("library")});
        ClipStoreInternals::awaitLettersRewrite(*made->store);
        made->items = made->store->count();
        std::vector<ClipItem> items;
        for (qint64 i = 0; i < made->items / 10; ++i) {
            ClipItem item;
            item.id = ClipItem::makeID();
            item.createdAt = item.updatedAt = 1'600'000'000.0 + double(i);
            item.text = QString::fromUtf8(kRuns[i % std::size(kRuns)]) + QStringLiteral(" %1").arg(i);
            items.push_back(item);
        }
        made->store->insertAll(items);
        made->items = made->store->count();
        return made;
    }();
    return lib.get();
}

void searchScratch(benchmark::State& state, const QString& query)
{
    ScratchLibrary* lib = scratchLibrary();
    if (!lib) {
        state.SkipWithError("TAVRIX_BENCH_LIBRARY names no library");
        return;
    }
    ClipStore::Filter filter;
    filter.limit = 200; // as the panel asks
    size_t found = 0;
    for (auto _ : state)
        found = lib->store->search(query, filter).size();
    state.counters["items"] = double(lib->items);
    state.counters["found"] = double(found);
}

QString ideographs(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(0x4E00 + (i * 7919) % 20000));
    return text;
}

void BM_SearchBeijing(benchmark::State& state) { searchScratch(state, QString::fromUtf8("北京")); }
void BM_SearchTower(benchmark::State& state) { searchScratch(state, QString::fromUtf8("タワー")); }
void BM_SearchThai(benchmark::State& state) { searchScratch(state, QString::fromUtf8("ไทย")); }
void BM_SearchKorean(benchmark::State& state) { searchScratch(state, QString::fromUtf8("타워")); }
void BM_SearchArabic(benchmark::State& state) { searchScratch(state, QString::fromUtf8("العالم")); }
void BM_SearchLongRun(benchmark::State& state) { searchScratch(state, ideographs(int(state.range(0)))); }
void BM_SearchLongRunOfCommonLetters(benchmark::State& state)
{
    QString text;
    while (text.size() < state.range(0))
        text += QString::fromUtf8("北京烤鸭很好吃");
    searchScratch(state, text.left(int(state.range(0))));
}

// One step's query of the references: 200 files, as a sweep step looks at.
void BM_SweepStep(benchmark::State& state)
{
    ScratchLibrary* lib = scratchLibrary();
    if (!lib) {
        state.SkipWithError("TAVRIX_BENCH_LIBRARY names no library");
        return;
    }
    QStringList candidates;
    for (int i = 0; i < 200; ++i)
        candidates << QStringLiteral("Blobs/ab/ab%1.png").arg(i, 62, 10, QLatin1Char('0'));
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipStoreInternals::removeUnreferencedFiles(*lib->store, candidates));
    state.counters["items"] = double(lib->items);
}

} // namespace

BENCHMARK(BM_SearchBeijing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTower)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchThai)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKorean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchArabic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLongRun)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLongRunOfCommonLetters)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
