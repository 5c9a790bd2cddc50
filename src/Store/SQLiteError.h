#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Every failure of the SQLite wrapper.
class SQLiteError : public std::exception {
public:
    enum class Kind { Open, Step, Prepare };

    // `code` is SQLite's result code, 0 where the failure has none of its own.
    static SQLiteError Open(const QString& message, int code = 0) { return SQLiteError(Kind::Open, message, {}, code); }
    static SQLiteError Step(const QString& message, int code = 0) { return SQLiteError(Kind::Step, message, {}, code); }
    static SQLiteError Prepare(const QString& message, const QString& sql, int code = 0)
    {
        return SQLiteError(Kind::Prepare, message, sql, code);
    }

    Kind kind() const { return kind_; }
    int code() const { return code_; }
    // The database file is damaged (SQLITE_CORRUPT, or SQLITE_NOTADB for a damaged header): its pages do
    // not hold what SQLite wrote there.
    bool isCorrupt() const;
    // The disk could not read or write the file (SQLITE_IOERR): the file may be sound.
    bool isIOError() const;
    const QString& message() const { return message_; }
    const QString& sql() const { return sql_; }
    QString description() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    SQLiteError(Kind kind, QString message, QString sql, int code);

    Kind kind_;
    int code_;
    QString message_;
    QString sql_;
    QByteArray what_;
};
