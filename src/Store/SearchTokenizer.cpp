// The full-text index's own tokenizer, asked through FTS5's tokenizer interface on a private in-memory
// connection that lives as long as the process.
#include "Store/SearchTokenizer.h"

#include <QByteArray>
#include <QList>
#include <mutex>
#include <sqlite3.h>

namespace {

// Owns the connection and the one tokenizer made from it. When a step of the set-up fails,
// instance_ stays null and words() answers an empty list.
class Tokenizer {
public:
    Tokenizer()
    {
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return;
        fts5_api* api = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
            // The fts5() function writes its API pointer into `api` through this binding when the
            // statement is stepped. The type name must match exactly, or SQLite gives the function
            // a null pointer instead.
            sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
            sqlite3_step(statement);
        }
        sqlite3_finalize(statement);
        if (!api)
            return;
        // The first part names the tokenizer, the rest are its arguments: "remove_diacritics" and
        // "2". `parts` must outlive xCreate, since `arguments` holds bare pointers into it.
        const QList<QByteArray> parts = QByteArray(SearchTokenizer::kTokenize).split(' ');
        std::vector<const char*> arguments;
        for (qsizetype i = 1; i < parts.size(); ++i)
            arguments.push_back(parts[i].constData());
        void* context = nullptr;
        if (api->xFindTokenizer(api, parts.front().constData(), &context, &module_) != SQLITE_OK)
            return;
        if (module_.xCreate(context, arguments.data(), int(arguments.size()), &instance_) != SQLITE_OK)
            instance_ = nullptr;
    }

    ~Tokenizer()
    {
        // The tokenizer goes before the connection whose module made it.
        if (instance_)
            module_.xDelete(instance_);
        sqlite3_close(db_);
    }

    std::vector<SearchTokenizer::Word> words(const QString& text)
    {
        std::vector<SearchTokenizer::Word> out;
        if (!instance_)
            return out;
        // FTS5 reports words as byte offsets into this UTF-8 text, not as QString positions, so
        // the bytes are kept for token() to cut from.
        const QByteArray utf8 = text.toUtf8();
        Collect collect{utf8, out};
        // One tokenizer instance keeps its folding buffer between calls: one caller at a time.
        std::lock_guard lock(mutex_);
        module_.xTokenize(instance_, &collect, FTS5_TOKENIZE_QUERY, utf8.constData(), int(utf8.size()), &Tokenizer::token);
        return out;
    }

private:
    struct Collect {
        const QByteArray& text;
        std::vector<SearchTokenizer::Word>& words;
    };

    static int token(void* context, int /*flags*/, const char* token, int length, int start, int end)
    {
        auto* collect = static_cast<Collect*>(context);
        // In "Le Été" the second word has start 3 and end 8, as each accented letter takes two
        // bytes: text is "Été", folded is "ete".
        collect->words.push_back({QString::fromUtf8(collect->text.constData() + start, end - start),
            QString::fromUtf8(token, length)});
        // Another result would make FTS5 stop before the remaining words.
        return SQLITE_OK;
    }

    sqlite3* db_ = nullptr;
    fts5_tokenizer module_{};
    Fts5Tokenizer* instance_ = nullptr;
    std::mutex mutex_;
};

} // namespace

std::vector<SearchTokenizer::Word> SearchTokenizer::words(const QString& text)
{
    static Tokenizer tokenizer;
    return tokenizer.words(text);
}
