#include "payroll/PayrollRecordFields.h"

#include <cmath>

namespace PayrollRecordFields {

QString text(JsonView record, const char* key, const QString& fallback) {
    const JsonView value = record[key];
    if (value.is_null()) return fallback;
    if (value.is_string()) {
        const std::string_view t = value.text();
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    return QString::fromStdString(value.dump());
}

std::int64_t integer(JsonView record, const char* key, std::int64_t fallback) {
    const JsonView value = record[key];
    if (value.is_null()) return fallback;
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (!value.is_number()) throw Malformed(key);
    const double number = std::trunc(value.get<double>());
    // Beyond what an integer holds: not a value any writer of ours stores.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) throw Malformed(key);
    return static_cast<std::int64_t>(number);
}

double real(JsonView record, const char* key, double fallback) {
    const JsonView value = record[key];
    if (value.is_null()) return fallback;
    if (!value.is_number()) throw Malformed(key);
    return value.get<double>();
}

bool flag(JsonView record, const char* key, bool fallback) {
    const JsonView value = record[key];
    if (value.is_null()) return fallback;
    if (!value.is_boolean()) throw Malformed(key);
    return value.get<bool>();
}

JsonView mapList(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (value.is_null()) return JsonView();
    if (!value.is_array()) throw Malformed(key);
    for (const JsonView element : value)
        if (!element.is_object()) throw Malformed(key);
    return value;
}

} // namespace PayrollRecordFields
