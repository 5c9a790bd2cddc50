/*
 * Keeps one value together with the case it belongs to, in a variant of five small structs. The
 * converting constructors choose the case from the C++ type of the argument, and equality compares
 * case and content, so Int{1} and Double{1} differ.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

// One value crossing the SQLite boundary. The case follows the storage class of the stored value,
// not the column's declared type.
class SQLValue {
public:
    struct Int { qint64 value = 0; bool operator==(const Int&) const = default; };
    struct Double { double value = 0; bool operator==(const Double&) const = default; };
    struct Text { QString value; bool operator==(const Text&) const = default; };
    struct Blob { QByteArray value; bool operator==(const Blob&) const = default; };
    // Has no fields, so two Nulls compare equal here, unlike NULL = NULL in SQL.
    struct Null { bool operator==(const Null&) const = default; };
    using Storage = std::variant<Int, Double, Text, Blob, Null>;

    SQLValue() : storage_(Null{}) {}
    SQLValue(Int v) : storage_(v) {}
    SQLValue(Double v) : storage_(v) {}
    SQLValue(Text v) : storage_(std::move(v)) {}
    SQLValue(Blob v) : storage_(std::move(v)) {}
    SQLValue(Null v) : storage_(v) {}
    // With an overload for each signed integer type, a whole number matches one exactly and is not
    // ambiguous with double. A bool promotes to int, so true is kept as Int{1}.
    SQLValue(int v) : storage_(Int{v}) {}
    SQLValue(long v) : storage_(Int{v}) {}
    SQLValue(long long v) : storage_(Int{v}) {}
    SQLValue(double v) : storage_(Double{v}) {}
    SQLValue(const QString& v) : storage_(Text{v}) {}
    // A null pointer gives a Text with a null QString, not the Null case.
    SQLValue(const char* v) : storage_(Text{QString::fromUtf8(v)}) {}
    SQLValue(const QByteArray& v) : storage_(Blob{v}) {}
    // An absent optional is NULL.
    template <typename T>
    SQLValue(const std::optional<T>& v) : SQLValue(v ? SQLValue(*v) : SQLValue(Null{})) {}

    const Storage& storage() const { return storage_; }
    bool isNull() const { return std::holds_alternative<Null>(storage_); }
    // Each accessor answers only for its own case.
    std::optional<qint64> intValue() const;
    std::optional<double> doubleValue() const;
    std::optional<QString> textValue() const;
    std::optional<QByteArray> blobValue() const;

    bool operator==(const SQLValue&) const = default;

private:
    Storage storage_;
};
