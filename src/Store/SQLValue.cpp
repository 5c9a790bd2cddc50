/*
 * Hands out a value only as the type it is stored as: an integer asked for through `doubleValue`
 * answers none, with no conversion.
 */
#include "Store/SQLValue.h"

namespace {

// `Case` must be one of the alternatives `Storage` holds.
template <typename Case>
auto payload(const SQLValue::Storage& storage) -> std::optional<decltype(Case::value)>
{
    if (auto v = std::get_if<Case>(&storage))
        return v->value;
    return std::nullopt;
}

} // namespace

std::optional<qint64> SQLValue::intValue() const { return payload<Int>(storage_); }
std::optional<double> SQLValue::doubleValue() const { return payload<Double>(storage_); }
std::optional<QString> SQLValue::textValue() const { return payload<Text>(storage_); }
std::optional<QByteArray> SQLValue::blobValue() const { return payload<Blob>(storage_); }
