/*
 * Finds a row's values by column name: a hash gives the name's position, and the position gives
 * the value. Names and hash sit behind a shared pointer, so rows of one statement need only their
 * own values. A default-made row has no such pointer, which is why lookups and comparison test for
 * it first.
 */
#include "Store/Row.h"

#include <utility>

std::shared_ptr<const Row::Columns> Row::columns(const QStringList& names)
{
    auto columns = std::make_shared<Columns>();
    columns->names = names;
    columns->index.reserve(names.size());
    // Inserting replaces an earlier entry: names id, text, id leave id at 2 and text at 1, so the
    // index is then smaller than `names`.
    for (int column = 0; column < int(names.size()); ++column)
        columns->index.insert(names[column], column);
    return columns;
}

Row::Row(std::shared_ptr<const Columns> columns, std::vector<SQLValue> values)
    : columns_(std::move(columns)), values_(std::move(values))
{
}

Row::Row(const QHash<QString, SQLValue>& values)
{
    QStringList names;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        values_.push_back(it.value());
    }
    columns_ = columns(names);
}

qsizetype Row::place(const QString& column) const
{
    if (!columns_)
        return -1;
    const auto it = columns_->index.constFind(column);
    return it == columns_->index.constEnd() ? -1 : *it;
}

const SQLValue& Row::value(const QString& column) const
{
    // Static because a reference to it is returned and must outlive the call.
    static const SQLValue null;
    const qsizetype at = place(column);
    return at < 0 ? null : values_[size_t(at)];
}

const SQLValue& Row::value(const QString& column, qsizetype place) const
{
    // A later column of the same name would win: the place holds only when the name is unique there.
    if (columns_ && place >= 0 && place < columns_->names.size() && columns_->names[place] == column
        && columns_->index.size() == columns_->names.size())
        return values_[size_t(place)];
    return value(column);
}

bool Row::operator==(const Row& other) const
{
    const qsizetype names = columns_ ? columns_->index.size() : 0;
    const qsizetype otherNames = other.columns_ ? other.columns_->index.size() : 0;
    if (names != otherNames)
        return false;
    // Either row may lack columns here, and the loop below would dereference the null pointer.
    if (names == 0)
        return true;
    for (auto it = columns_->index.begin(); it != columns_->index.end(); ++it)
        if (!other.columns_->index.contains(it.key()) || other.value(it.key()) != values_[size_t(it.value())])
            return false;
    return true;
}
