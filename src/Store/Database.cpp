/*
 * Runs SQL on one SQLite connection and turns its rows and error codes into SQLValue, Row and
 * SQLiteError. A statement is prepared, bound, stepped and finalised within one task on queue_,
 * and its rows are copied out before the task ends. Failed prepares, steps and scripts pass
 * through noteFailure, which alerts the handlers before the error is thrown. writes_ counts what
 * may have changed the database, and transactionDepth_ decides whether a write level opens a
 * transaction or a savepoint inside one.
 */
#include "Store/Database.h"

#include <sqlite3.h>

namespace {

// SQLite copies text and blob bytes before the bind call returns.
const sqlite3_destructor_type kTransient = SQLITE_TRANSIENT;

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Valid only while the statement stands on a row. The bytes are copied, because SQLite's pointers
// die at the next step or at finalising.
SQLValue columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return SQLValue::Int{sqlite3_column_int64(statement, column)};
    case SQLITE_FLOAT: return SQLValue::Double{sqlite3_column_double(statement, column)};
    case SQLITE_TEXT: {
        // Read by byte length so that a text holding NUL comes back whole.
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // The length is asked for after the text: fetching the text may convert it to UTF-8, which
        // changes its byte count.
        return SQLValue::Text{QString::fromUtf8(text, sqlite3_column_bytes(statement, column))};
    }
    case SQLITE_BLOB: {
        auto bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        // SQLite gives a null pointer for a blob of no bytes; it comes back as an empty Blob,
        // distinct from Null.
        return SQLValue::Blob{bytes && size > 0 ? QByteArray(bytes, size) : QByteArray()};
    }
    default: return SQLValue::Null{};
    }
}

std::shared_ptr<const Row::Columns> columnsOf(sqlite3_stmt* statement)
{
    QStringList names;
    const int count = sqlite3_column_count(statement);
    for (int column = 0; column < count; ++column)
        names << fromUtf8(sqlite3_column_name(statement, column));
    return Row::columns(names);
}

// The names are read once per statement and shared by its rows.
Row makeRow(sqlite3_stmt* statement, const std::shared_ptr<const Row::Columns>& columns)
{
    std::vector<SQLValue> values;
    values.reserve(size_t(columns->names.size()));
    for (int column = 0; column < int(columns->names.size()); ++column)
        values.push_back(columnValue(statement, column));
    return Row(columns, std::move(values));
}

} // namespace

// Finalises its statement on every path, and counts it as a write when it can write.
class Database::Statement {
public:
    // `writes` is null for a statement that is not counted.
    Statement(sqlite3_stmt* statement, std::atomic<quint64>* writes) : statement_(statement), writes_(writes) {}
    // The moved-from statement is left null, so its destructor counts nothing and finalises
    // nothing.
    Statement(Statement&& other) noexcept
        : statement_(std::exchange(other.statement_, nullptr)), writes_(other.writes_) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement()
    {
        // Asked before finalising, while the statement still exists. A writing statement counts
        // even if its step failed, and once however often it was stepped.
        if (statement_ && writes_ && !sqlite3_stmt_readonly(statement_))
            writes_->fetch_add(1, std::memory_order_release);
        sqlite3_finalize(statement_);
    }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_;
    std::atomic<quint64>* writes_;
};

// One open level of `write`: undoes it on destruction unless it was closed.
class Database::Level {
public:
    Level(Database& db, int depth) : db_(db), depth_(depth) { db_.transactionDepth_ = depth + 1; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level()
    {
        if (!closed_) {
            // A destructor must not let an exception out, least of all while another one is
            // unwinding. ROLLBACK TO undoes a savepoint's changes but leaves it open, so RELEASE
            // follows: depth 1 gives "ROLLBACK TO sp1; RELEASE sp1;".
            try {
                db_.executeUnsafe(depth_ == 0 ? QStringLiteral("ROLLBACK;")
                                              : QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1;").arg(depth_));
            } catch (const SQLiteError&) {
                // The undo's own failure is never reported: the error that caused it is.
            }
            // The undo also changes what this connection reads, so it counts like a commit.
            db_.countWrite();
        }
        db_.transactionDepth_ = depth_;
    }
    void close()
    {
        db_.executeUnsafe(depth_ == 0 ? QStringLiteral("COMMIT;") : QStringLiteral("RELEASE sp%1;").arg(depth_));
        closed_ = true;
        db_.countWrite(); // now that other connections and later reads see it
    }

private:
    Database& db_;
    int depth_;
    bool closed_ = false;
};

// Set on the queue, so that it cannot change under a failing statement there. An empty function
// turns the notice off.
void Database::setDamageHandler(std::function<void()> handler)
{
    queue_.sync([&] { damageHandler_ = std::move(handler); });
}

void Database::setReadErrorHandler(std::function<void()> handler)
{
    queue_.sync([&] { readErrorHandler_ = std::move(handler); });
}

QString Database::lastError() const
{
    return handle_ ? fromUtf8(sqlite3_errmsg(handle_)) : QStringLiteral("no handle");
}

// Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266
// & 0xff is 10, SQLITE_IOERR. Handlers are called in the middle of the failing call, before its
// error is thrown.
void Database::noteFailure(int code)
{
    // Folding the log into a damaged file on closing would write to it, and the pages the log holds
    // may be what can still be read of the library: the two stay as they are, together.
    if ((code & 0xff) == SQLITE_IOERR && readErrorHandler_)
        readErrorHandler_();
    // Codes such as SQLITE_BUSY or SQLITE_CONSTRAINT say nothing of damage and end here.
    if (((code & 0xff) != SQLITE_CORRUPT && (code & 0xff) != SQLITE_NOTADB) || !handle_)
        return;
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (damageHandler_)
        damageHandler_();
}

// Returns the error for the caller to throw. The failed statement is finalised only as that throw
// unwinds, after the message has been read.
SQLiteError Database::stepError(int code)
{
    noteFailure(code);
    return SQLiteError::Step(lastError(), code);
}

// Takes no turn on the queue and counts no write; both are left to the caller. Of several
// statements, those before the failing one keep their effect unless a transaction surrounds them.
void Database::executeUnsafe(const QString& sql)
{
    if (!handle_)
        throw SQLiteError::Step(QStringLiteral("no handle"));
    char* error = nullptr;
    if (const int code = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error); code != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed.
        const QString message = error ? fromUtf8(error) : lastError();
        sqlite3_free(error);
        noteFailure(code);
        throw SQLiteError::Step(message, code);
    }
}

// Only the first statement in the text is compiled. Text holding none, such as a lone comment,
// yields SQLITE_OK with a null statement and is thrown as a failure too.
Database::Statement Database::prepare(const QString& sql, const Bindings& bindings, bool counted)
{
    sqlite3_stmt* raw = nullptr;
    const int code = handle_ ? sqlite3_prepare_v2(handle_, sql.toUtf8().constData(), -1, &raw, nullptr) : SQLITE_MISUSE;
    if (code != SQLITE_OK || !raw) {
        sqlite3_finalize(raw);
        noteFailure(code);
        throw SQLiteError::Prepare(lastError(), sql, code);
    }
    // Owned before binding, so that a failed bind still finalises it.
    Statement statement(raw, counted ? &writes_ : nullptr);
    bind(raw, bindings, sql);
    return statement;
}

// Parameters count from 1, so bindings[0] fills ?1. Too many values fail with SQLITE_RANGE; with
// too few, the remaining parameters stay unbound and read as NULL.
void Database::bind(sqlite3_stmt* raw, const Bindings& bindings, const QString& sql)
{
    for (size_t i = 0; i < bindings.size(); ++i) {
        const int index = int(i) + 1;
        // Texts and blobs go by byte length, so embedded NULs are kept; every bind is checked, so a
        // value that cannot be bound fails the call instead of running the statement with NULL.
        const int code = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, SQLValue::Int>) {
                    return sqlite3_bind_int64(raw, index, v.value);
                } else if constexpr (std::is_same_v<T, SQLValue::Double>) {
                    return sqlite3_bind_double(raw, index, v.value);
                } else if constexpr (std::is_same_v<T, SQLValue::Text>) {
                    const QByteArray utf8 = v.value.toUtf8();
                    // A null pointer would bind NULL, so an empty text passes "" instead. SQLite
                    // must take its own copy, since utf8 is gone once this branch returns.
                    return sqlite3_bind_text64(raw, index, utf8.constData() ? utf8.constData() : "",
                        sqlite3_uint64(utf8.size()), kTransient, SQLITE_UTF8);
                } else if constexpr (std::is_same_v<T, SQLValue::Blob>) {
                    // Keeps an empty blob a blob, where a null data pointer would bind NULL.
                    if (v.value.isEmpty())
                        return sqlite3_bind_zeroblob(raw, index, 0);
                    return sqlite3_bind_blob64(raw, index, v.value.constData(), sqlite3_uint64(v.value.size()),
                        kTransient);
                } else {
                    return sqlite3_bind_null(raw, index);
                }
            },
            bindings[i].storage());
        if (code != SQLITE_OK)
            throw SQLiteError::Prepare(QStringLiteral("binding parameter %1: %2").arg(index).arg(fromUtf8(sqlite3_errstr(code))), sql);
    }
}

void Database::execute(const QString& sql)
{
    queue_.sync([&] {
        executeUnsafe(sql);
        countWrite(); // a script may write
    });
}

// Release order lets a thread that loads the counter with acquire also see what was done before
// the increment.
void Database::countWrite()
{
    writes_.fetch_add(1, std::memory_order_release);
}

qint64 Database::run(const QString& sql, const Bindings& bindings)
{
    return step(sql, bindings, true);
}

qint64 Database::runUncounted(const QString& sql, const Bindings& bindings)
{
    return step(sql, bindings, false);
}

// Steps once, so rows beyond the first are not fetched. The result is the connection's latest
// INSERT, UPDATE or DELETE count; a statement of another kind, such as CREATE, leaves the earlier
// number standing.
qint64 Database::step(const QString& sql, const Bindings& bindings, bool counted)
{
    beforeWrite();
    return queue_.syncResult([&]() -> qint64 {
        Statement statement = prepare(sql, bindings, counted);
        const int code = sqlite3_step(statement.get());
        if (code != SQLITE_ROW && code != SQLITE_DONE)
            throw stepError(code);
        return sqlite3_changes64(handle_);
    });
}

// Holds the whole result in memory. An error partway, including the interruption set up by
// readLevel, throws and discards the rows already read.
std::vector<Row> Database::query(const QString& sql, const Bindings& bindings)
{
    return queue_.syncResult([&] {
        Statement statement = prepare(sql, bindings);
        std::vector<Row> rows;
        const auto columns = columnsOf(statement.get());
        int code;
        while ((code = sqlite3_step(statement.get())) == SQLITE_ROW)
            rows.push_back(makeRow(statement.get(), columns));
        if (code != SQLITE_DONE)
            throw stepError(code);
        return rows;
    });
}

// Both statements run on this connection in one task. If the third insert fails, the first two
// rows stay unless the caller has a transaction open. A finished copy raises writes_ by one, not
// by its row count.
qint64 Database::copyRows(const QString& selectSql, const QString& insertSql,
    const std::function<Bindings(const Row&)>& bindRow)
{
    return queue_.syncResult([&]() -> qint64 {
        Statement select = prepare(selectSql, {});
        Statement insert = prepare(insertSql, {});
        qint64 copied = 0;
        const auto columns = columnsOf(select.get());
        int code;
        while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
            // SQLite refuses to bind a statement that has been stepped but not reset. Clearing
            // keeps a shorter list from inheriting the previous row's values.
            sqlite3_reset(insert.get());
            sqlite3_clear_bindings(insert.get());
            bind(insert.get(), bindRow(makeRow(select.get(), columns)), insertSql);
            const int step = sqlite3_step(insert.get());
            if (step != SQLITE_DONE && step != SQLITE_ROW)
                throw stepError(step);
            ++copied;
        }
        if (code != SQLITE_DONE)
            throw stepError(code);
        return copied;
    });
}

// The SQL must name its result "value" or "count". No row, no integer and a failed query all give
// nullopt, so the caller's default covers each of them.
std::optional<qint64> Database::scalarInt(const QString& sql, const Bindings& bindings)
{
    try {
        const auto rows = query(sql, bindings);
        if (rows.empty())
            return std::nullopt;
        if (auto value = rows.front().value(QStringLiteral("value")).intValue())
            return value;
        return rows.front().value(QStringLiteral("count")).intValue();
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

// A failed read gives 0, the same as a database whose version was never set.
qint64 Database::userVersion()
{
    try {
        const auto rows = query(QStringLiteral("PRAGMA user_version;"));
        if (!rows.empty())
            return rows.front().value(QStringLiteral("user_version")).intValue().value_or(0);
    } catch (const SQLiteError&) {
    }
    return 0;
}

void Database::setUserVersion(qint64 version)
{
    try {
        execute(QStringLiteral("PRAGMA user_version=%1;").arg(version));
    } catch (const SQLiteError&) {
    }
}

int Database::transactionDepth()
{
    return queue_.syncResult([this] { return transactionDepth_; });
}

// Depth 0 opens a transaction, depth 1 the savepoint sp1 inside it. If an inner body throws and
// the outer one catches it, only the inner changes are undone. IMMEDIATE takes the write lock up
// front, so a busy database fails before the body has run.
void Database::writeLevel(const std::function<void()>& body)
{
    const int depth = transactionDepth_;
    executeUnsafe(depth == 0 ? QStringLiteral("BEGIN IMMEDIATE;") : QStringLiteral("SAVEPOINT sp%1;").arg(depth));
    // Made only after the BEGIN or SAVEPOINT succeeded, so a failed one is not followed by an
    // undo.
    Level level(*this, depth);
    body();
    level.close(); // a failed COMMIT or RELEASE leaves the level open, and the guard undoes it
}

void Database::readLevel(const std::function<void()>& body, const std::atomic<bool>* stop)
{
    // Checked here as well because the handler below is polled only about every 1000 virtual
    // machine instructions, which a short statement may never reach.
    if (stop && stop->load())
        throw SQLiteError::Step(QStringLiteral("interrupted"));
    // A nonzero answer makes SQLite end the running statement with SQLITE_INTERRUPT, which reaches
    // the caller as a SQLiteError.
    if (stop)
        sqlite3_progress_handler(handle_, 1000,
            [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(stop));
    // Runs whether the body returns or throws. It calls sqlite3_exec directly, as executeUnsafe
    // could throw out of the destructor.
    struct Restore {
        Database& db;
        bool began;
        bool stops;
        const std::atomic<bool>* outerStop;
        ~Restore()
        {
            if (began)
                sqlite3_exec(db.handle_, "COMMIT;", nullptr, nullptr, nullptr); // nothing was written
            if (stops)
                sqlite3_progress_handler(db.handle_, 0, nullptr, nullptr);
            db.stop_ = outerStop;
        }
    };
    // Saves the outer flag before stop_ is replaced. began stays false until BEGIN has succeeded,
    // so a failed one is not followed by COMMIT.
    Restore restore{*this, false, stop != nullptr, stop_};
    if (stop)
        stop_ = stop;
    // Inside an open transaction the body is part of it already.
    if (sqlite3_get_autocommit(handle_)) {
        // A plain BEGIN takes no lock yet; the body's first read fixes the state that its later
        // reads share.
        executeUnsafe(QStringLiteral("BEGIN;"));
        restore.began = true;
    }
    body();
}
