// src/expenses/ holds expense records (ExpenceRecords: the record a save
// builds, its number, the two rules, the origin label, the delete question),
// their save and deletion each as one group of writes (ExpenceSaving), the
// two-level catalogue (ExpenceCatalogue), the list's filter, orders, pill
// counts and totals and the report's aggregates (ExpencesQuery).
//
// The expense record ("ExpencesList" of "ExpencesDB"): what the form's state
// makes of it, its number, the two validation rules, its origin and the
// question asked before it is deleted. Production runs and payroll payments
// write records of the same shape into the same list.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace ExpenceRecords {

inline constexpr const char* kListKey = "ExpencesList";
inline constexpr const char* kGroupsKey = "ExpencesGroups";

// The accent of the expense pages.
inline constexpr std::uint32_t kToneLight = 0xFF9E7026;
inline constexpr std::uint32_t kToneDark = 0xFFFFD54F;
// The buttons that create or confirm an expense.
inline constexpr std::uint32_t kActionFill = 0xFF7F5A1E;
std::uint32_t expencesTone(bool dark);

// What the form holds when it saves.
struct Form {
    std::optional<Json> editData;
    QString categoryTag;
    QString itemTag;
    QString currency = QStringLiteral("IRT");
    QString sourceTag;
    QString amountText;
    QString dateText;
    QString noteText;
};

// The typed amount: digits of any set, commas dropped; 0 when it does not parse.
double amountOf(const QString& text);
// The catalogue's category of the tag, or nullptr.
const Json* categoryOf(const Json& groups, const QString& tag);
QString categoryName(const Json& groups, const QString& tag);
// Copies of the category's items; empty when it or its "Items" is missing.
Json itemsOf(const Json& groups, const QString& categoryTag);
QString itemName(const Json& groups, const QString& categoryTag, const QString& itemTag);
// The first payment source of the tag (sources carry "_kind").
std::optional<Json> sourceOf(const Json& sources, const QString& tag);

// The two rules; nothing while the form was not submitted.
std::optional<QString> kindError(bool submitted, const Json& groups, const QString& categoryTag,
                                 const QString& itemTag);
std::optional<QString> moneyError(bool submitted, double amount, const std::optional<Json>& source);

// The largest "ID" of the list plus one, whoever wrote the records.
long long nextExpenceId(JsonView list);

// "تولید", "حقوق و دستمزد" or nothing.
std::optional<QString> originLabel(JsonView record);

// The record a save stores: an edit keeps every key of the stored record in
// its place and sets the form's keys; a new record has them in their order.
Json buildRecord(const Form& form, const Json& groups, const Json& source, const QString& newTag, long long newId,
                 std::int64_t now);
// The movement's note: category name, " - ", item name.
QString movementNote(const Json& record);

// The question asked before a deletion.
QString deleteQuestion(const Json& record);

} // namespace ExpenceRecords
