#include "core/JsonFields.h"

#include <cmath>

namespace JsonFields {

namespace {
QString textOfView(JsonView text) {
    const std::string_view bytes = text.text();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}
} // namespace

QString textOf(JsonView record, const char* key, const QString& fallback) {
    const JsonView value = field(record, key);
    return value.is_string() ? textOfView(value) : fallback;
}

double numberOf(JsonView record, const char* key, double fallback) {
    const JsonView value = field(record, key);
    if (!value.is_number()) return fallback;
    const double number = value.get<double>();
    return std::isfinite(number) ? number : fallback;
}

bool boolOf(JsonView record, const char* key, bool fallback) {
    const JsonView value = field(record, key);
    return value.is_boolean() ? value.get<bool>() : fallback;
}

QString asText(JsonView value) {
    return value.is_string() ? textOfView(value) : QString::fromStdString(value.dump());
}

QString anyTextOf(JsonView record, const char* key, const QString& fallback) {
    const JsonView value = field(record, key);
    return value.is_null() ? fallback : asText(value);
}

const Json& field(const Json& record, const char* key) {
    static const Json absent;
    if (!record.is_object()) return absent;
    auto it = record.find(key);
    return it == record.end() ? absent : *it;
}


QString textOrEmpty(JsonView value) {
    return value.is_null() ? QString() : asText(value);
}

bool sameApartFrom(const Json& a, const Json& b, std::initializer_list<const char*> stamps) {
    // Compared as unordered objects: a writer may put a key back in another place.
    nlohmann::json left(a);
    nlohmann::json right(b);
    for (const char* key : stamps) {
        if (left.is_object()) left.erase(key);
        if (right.is_object()) right.erase(key);
    }
    return left == right;
}

} // namespace JsonFields
