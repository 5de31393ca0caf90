// How payroll records read their stored keys: texts whatever their kind,
// numbers only from numbers, lists only of maps. A value of the wrong kind
// makes the whole record malformed (PayrollRecordFields::Malformed), which
// each fromJson turns into "no record".
#pragma once

#include "container/JsonTape.h"

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace PayrollRecordFields {

struct Malformed : std::runtime_error {
    explicit Malformed(const char* key) : std::runtime_error(key) {}
};

// The stored value as text (a number or a map as its JSON form); the
// fallback when absent or null.
QString text(JsonView record, const char* key, const QString& fallback = QString());
// A number with its fraction dropped (3.9 reads 3); the fallback when absent
// or null. Anything but a number is malformed.
std::int64_t integer(JsonView record, const char* key, std::int64_t fallback = 0);
// A number; the fallback when absent or null. Anything but a number is malformed.
double real(JsonView record, const char* key, double fallback = 0);
// A flag; the fallback when absent or null. Anything but a flag is malformed.
bool flag(JsonView record, const char* key, bool fallback);
// The list under the key, every element a map; an empty view when absent or
// null. Anything else is malformed.
JsonView mapList(JsonView record, const char* key);

} // namespace PayrollRecordFields
