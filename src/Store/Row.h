#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "Store/SQLValue.h"

// One result row: its values in column order, with the column names (the AS alias, else the column's
// own name), which all rows of a statement share. Of two columns with the same name the later one wins.
class Row {
public:
    struct Columns {
        QStringList names;
        QHash<QString, int> index; // name to column, the later of two columns of one name
    };
    static std::shared_ptr<const Columns> columns(const QStringList& names);

    Row() = default;
    // `values` holds one value for each of the columns' names, in their order.
    Row(std::shared_ptr<const Columns> columns, std::vector<SQLValue> values);
    // A row of named values, in no particular order (rows made by hand).
    explicit Row(const QHash<QString, SQLValue>& values);

    // NULL when the column is missing.
    const SQLValue& value(const QString& column) const;
    // The same, looked for first at `place` (a caller that knows the usual order of the columns).
    const SQLValue& value(const QString& column, qsizetype place) const;
    // Where the column is, -1 when it is missing.
    qsizetype place(const QString& column) const;
    // The same names with the same values, whatever their order.
    bool operator==(const Row& other) const;

private:
    std::shared_ptr<const Columns> columns_;
    std::vector<SQLValue> values_;
};
