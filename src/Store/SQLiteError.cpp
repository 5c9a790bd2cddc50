#include "Store/SQLiteError.h"

#include <sqlite3.h>

SQLiteError::SQLiteError(Kind kind, QString message, QString sql, int code)
    : kind_(kind)
    , code_(code)
    , message_(std::move(message))
    , sql_(std::move(sql))
{
    what_ = description().toUtf8();
}

QString SQLiteError::description() const
{
    switch (kind_) {
    case Kind::Open: return QStringLiteral("sqlite open failed: ") + message_;
    case Kind::Step: return QStringLiteral("sqlite step failed: ") + message_;
    case Kind::Prepare: return QStringLiteral("sqlite prepare failed: ") + message_ + QStringLiteral("\nSQL: ") + sql_;
    }
    return message_;
}

bool SQLiteError::isCorrupt() const
{
    // A file whose header is damaged is "not a database" to SQLite, though every other page is sound.
    return (code_ & 0xff) == SQLITE_CORRUPT || (code_ & 0xff) == SQLITE_NOTADB;
}

bool SQLiteError::isIOError() const
{
    return (code_ & 0xff) == SQLITE_IOERR;
}
