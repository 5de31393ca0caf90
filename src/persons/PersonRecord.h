// One person of "PersonsList": customers and suppliers share the record and
// are told apart only by the sign of their balance. Pure functions over the
// stored records; the writes are PersonsService's.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace PersonRecord {

// The thirteen keys the person form writes, in their stored order.
inline constexpr const char* formKeys[] = {"ID",     "Name",        "Family", "ParentName", "GroupTag",
                                           "StartBalance", "StartBalanceCurrency", "Mobiles", "Phones",
                                           "Emails", "PostalCodes", "Addresses", "BankAccounts"};

// A record's "ID"; 0 when it has none (older data).
long long idOf(JsonView person);
// The largest "ID" plus 1; 1 for an empty list.
long long _nextPersonId(JsonView persons);
// The smallest number from 1 that no record holds (the edited one included).
long long _firstFreeId(JsonView persons);

// The state of a typed number: "auto" (empty, or the edited person's own
// number), "taken" (not a whole number, or another record's) or "valid".
enum class IdStatus { automatic, taken, valid };
IdStatus checkId(JsonView persons, const QString& typed, std::optional<long long> numberWhenOpened);

// The opening balance the form stores: the amount text read as typed
// (Persian digits, separators), negated for a creditor; a real number.
Json startBalanceOf(const QString& amountText, bool creditor);

// A new record: "Tag", "CreatedAt", then the form's thirteen keys in their
// order (missing ones take their defaults; "StartBalance" a real number).
Json newPersonRecord(const QString& tag, std::int64_t createdAt, const Json& form);
// An edit: every key stays where it stands, the form's keys take their new
// values and "UpdatedAt" is set (appended the first time).
Json mergePersonEdit(const Json& stored, const Json& form, std::int64_t now);

// "Name" and "Family" joined by a space, trimmed as a whole.
QString fullName(JsonView person);
// First letters of the trimmed names; "?" when both are empty.
QString initials(JsonView person);
// 0xAARRGGBB picked by the first UTF-16 unit of "Name" + "Family".
std::uint32_t avatarColor(JsonView person);
// The palette index avatarColor picks; nullopt for the grey of no name.
std::optional<int> avatarIndex(JsonView person);

} // namespace PersonRecord
