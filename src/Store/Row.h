#pragma once

#include <QHash>
#include <QString>

#include "Store/SQLValue.h"

// One result row: column name (the AS alias, else the column's own name) to value. Of two columns with
// the same name the later one wins.
struct Row {
    QHash<QString, SQLValue> values;

    // NULL when the column is missing.
    SQLValue value(const QString& column) const { return values.value(column); }
};
