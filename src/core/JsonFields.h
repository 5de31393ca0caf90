// Reading one field of a stored record with a default: records come from
// files other versions and other computers wrote, so a field may be absent,
// of another kind, or the record not an object at all.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <initializer_list>
#include <string>

namespace JsonFields {

// A text as stored in a record (UTF-8).
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The text of `key`; `fallback` when absent or not a text.
QString textOf(JsonView record, const char* key, const QString& fallback = QString());
// The number of `key`; `fallback` when absent, not a number or not finite.
double numberOf(JsonView record, const char* key, double fallback = 0);
// The flag of `key`; `fallback` when absent or not a flag.
bool boolOf(JsonView record, const char* key, bool fallback = false);

// Any value as text: a text as it is, anything else as its JSON form.
QString asText(JsonView value);
// The field as text whatever its kind (see asText); `fallback` when absent or
// null. For fields older versions stored as numbers ("Unit": 5).
QString anyTextOf(JsonView record, const char* key, const QString& fallback = QString());

// The field itself, or a null for an absent field and for any field of a
// value that is not a record.
const Json& field(const Json& record, const char* key);
inline JsonView field(JsonView record, const char* key) { return record[key]; }
// A value as text (see asText); empty for a null.
QString textOrEmpty(JsonView value);

// Whether two records hold the same values, the order of their keys aside,
// once the keys that only stamp a write (an edit time) are left out of both.
// A save whose record is the stored one but for those writes nothing.
bool sameApartFrom(const Json& a, const Json& b, std::initializer_list<const char*> stamps);

} // namespace JsonFields
