#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Every failure of the SQLite wrapper.
class SQLiteError : public std::exception {
public:
    enum class Kind { Open, Step, Prepare };

    static SQLiteError Open(const QString& message) { return SQLiteError(Kind::Open, message, {}); }
    static SQLiteError Step(const QString& message) { return SQLiteError(Kind::Step, message, {}); }
    static SQLiteError Prepare(const QString& message, const QString& sql) { return SQLiteError(Kind::Prepare, message, sql); }

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    const QString& sql() const { return sql_; }
    QString description() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    SQLiteError(Kind kind, QString message, QString sql);

    Kind kind_;
    QString message_;
    QString sql_;
    QByteArray what_;
};
