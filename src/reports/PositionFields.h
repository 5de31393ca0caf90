// Reading fields of records seen through a JsonView, for the position, cash
// flow and ledger calculators: records come from other versions and other
// computers, so a field may be absent or of another kind, and no reading
// fails. The same rules as core/JsonFields, which reads ordinary Json.
#pragma once

#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace PositionFields {

inline QString textOf(JsonView value) {
    const std::string_view text = value.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The text of `key`; `fallback` when absent or not a text.
inline QString textOf(JsonView record, const char* key, const QString& fallback = QString()) {
    const JsonView value = record[key];
    return value.is_string() ? textOf(value) : fallback;
}

// The field as text whatever its kind (a number as its JSON form);
// `fallback` when absent or null.
inline QString anyTextOf(JsonView record, const char* key, const QString& fallback = QString()) {
    const JsonView value = record[key];
    if (value.is_null()) return fallback;
    if (value.is_string()) return textOf(value);
    return QString::fromStdString(value.dump());
}

// The number of `key`; `fallback` when absent, not a number or not finite.
inline double numberOf(JsonView record, const char* key, double fallback = 0) {
    const JsonView value = record[key];
    if (!value.is_number()) return fallback;
    const double number = value.get<double>();
    return std::isfinite(number) ? number : fallback;
}

inline bool isTrue(JsonView value) {
    return value.is_boolean() && value.get<bool>();
}

// A stored moment in epoch milliseconds, a real truncated; nothing when the
// field is not a finite number.
inline std::optional<qint64> millisOf(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (value.is_number_integer() && !value.is_number_unsigned()) return qint64(value.get<std::int64_t>());
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > 9.2e18) return std::nullopt;
    return qint64(number);
}

// When a dated record happened: the start of its Jalali day, else its
// "CreatedAt"; nothing when neither reads.
inline std::optional<qint64> momentOf(JsonView record, const char* dateKey) {
    const JsonView date = record[dateKey];
    if (date.is_string())
        if (const std::optional<qint64> start = JalaliDates::dayStartMs(textOf(date))) return start;
    return millisOf(record, "CreatedAt");
}

// The record as an ordinary Json for the helpers that read one (a view of a
// tree is that tree; a record of a compact list is copied, alone).
template <typename Read> auto withJson(JsonView record, Read&& read) {
    if (const Json* tree = record.tree()) return read(*tree);
    const Json copy = record.toJson();
    return read(copy);
}

} // namespace PositionFields
