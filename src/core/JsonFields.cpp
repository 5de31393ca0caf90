#include "core/JsonFields.h"

#include <cmath>

namespace JsonFields {

namespace {
// The field, or null when the record is not an object or lacks it.
const Json* find(const Json& record, const char* key) {
    if (!record.is_object()) return nullptr;
    const auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}
} // namespace

QString textOf(const Json& record, const char* key, const QString& fallback) {
    const Json* value = find(record, key);
    if (!value || !value->is_string()) return fallback;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

double numberOf(const Json& record, const char* key, double fallback) {
    const Json* value = find(record, key);
    if (!value || !value->is_number()) return fallback;
    const double number = value->get<double>();
    return std::isfinite(number) ? number : fallback;
}

bool boolOf(const Json& record, const char* key, bool fallback) {
    const Json* value = find(record, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

QString asText(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get_ref<const std::string&>())
                             : QString::fromStdString(value.dump());
}

QString anyTextOf(const Json& record, const char* key, const QString& fallback) {
    const Json* value = find(record, key);
    return !value || value->is_null() ? fallback : asText(*value);
}

const Json& field(const Json& record, const char* key) {
    static const Json absent;
    if (!record.is_object()) return absent;
    auto it = record.find(key);
    return it == record.end() ? absent : *it;
}

QString textOrEmpty(const Json& value) {
    return value.is_null() ? QString() : asText(value);
}

} // namespace JsonFields
