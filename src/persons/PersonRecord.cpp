#include "persons/PersonRecord.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"

#include <array>
#include <cmath>
#include <set>

namespace PersonRecord {

namespace {
constexpr std::array<std::uint32_t, 16> kPalette = {
    0xFF2A416A, 0xFF1699BA, 0xFF305955, 0xFF258786, 0xFFCA7558, 0xFFF07075, 0xFF907CCA, 0xFF604E94,
    0xFFDC9E2B, 0xFFD28A58, 0xFFA86034, 0xFFA07C60, 0xFF5C483C, 0xFF74A854, 0xFF42702C, 0xFF454545};
constexpr std::uint32_t kGrey = 0xFF9C9C9C;

Json defaultOf(const std::string& key) {
    if (key == "ID") return Json();
    if (key == "StartBalance") return 0.0;
    if (key == "StartBalanceCurrency") return "IRT";
    if (key == "Name" || key == "Family" || key == "ParentName" || key == "GroupTag") return "";
    return Json::array();
}

// The form's value of a key; "StartBalance" always a real number.
Json formValue(const Json& form, const char* key) {
    const std::string name(key);
    Json value = form.is_object() && form.contains(name) ? form.at(name) : defaultOf(name);
    if (name == "StartBalance") {
        const double number = value.is_number() ? value.get<double>() : 0.0;
        return Json(std::isfinite(number) ? number : 0.0);
    }
    return value;
}
} // namespace

long long idOf(JsonView person) {
    const double id = JsonFields::numberOf(person, "ID", 0);
    return static_cast<long long>(id);
}

long long _nextPersonId(JsonView persons) {
    if (!persons.is_array() || persons.empty()) return 1;
    long long largest = 0;
    for (const JsonView person : persons) largest = std::max(largest, idOf(person));
    return largest + 1;
}

long long _firstFreeId(JsonView persons) {
    std::set<long long> used;
    if (persons.is_array())
        for (const JsonView person : persons) used.insert(idOf(person));
    long long candidate = 1;
    while (used.count(candidate)) ++candidate;
    return candidate;
}

IdStatus checkId(JsonView persons, const QString& typed, std::optional<long long> numberWhenOpened) {
    const QString text = AmountText::normalizeNumbers(typed.trimmed());
    if (text.isEmpty()) return IdStatus::automatic;
    bool ok = false;
    const long long number = text.toLongLong(&ok);
    if (!ok) return IdStatus::taken;
    if (numberWhenOpened && *numberWhenOpened == number) return IdStatus::automatic;
    if (persons.is_array())
        for (const JsonView person : persons)
            if (person.is_object() && person.contains("ID") && idOf(person) == number) return IdStatus::taken;
    return IdStatus::valid;
}

Json startBalanceOf(const QString& amountText, bool creditor) {
    const double amount = AmountText::parseAmount(amountText.trimmed());
    // A zero creditor stays 0.0, not -0.0.
    return Json(creditor && amount != 0 ? -amount : amount);
}

Json newPersonRecord(const QString& tag, std::int64_t createdAt, const Json& form) {
    Json record = Json::object();
    record["Tag"] = tag.toStdString();
    record["CreatedAt"] = createdAt;
    for (const char* key : formKeys) record[key] = formValue(form, key);
    return record;
}

Json mergePersonEdit(const Json& stored, const Json& form, std::int64_t now) {
    Json record = stored.is_object() ? stored : Json::object();
    for (const char* key : formKeys) record[key] = formValue(form, key);
    record["UpdatedAt"] = now;
    return record;
}

QString fullName(JsonView person) {
    return (JsonFields::textOf(person, "Name") + QLatin1Char(' ') + JsonFields::textOf(person, "Family")).trimmed();
}

QString initials(JsonView person) {
    const QString name = JsonFields::textOf(person, "Name").trimmed();
    const QString family = JsonFields::textOf(person, "Family").trimmed();
    QString out;
    if (!name.isEmpty()) out += name.at(0);
    if (!family.isEmpty()) out += family.at(0);
    return out.isEmpty() ? QStringLiteral("?") : out;
}

std::optional<int> avatarIndex(JsonView person) {
    const QString joined = JsonFields::textOf(person, "Name") + JsonFields::textOf(person, "Family");
    if (joined.isEmpty()) return std::nullopt;
    return int(joined.at(0).unicode() % 16);
}

std::uint32_t avatarColor(JsonView person) {
    const std::optional<int> index = avatarIndex(person);
    return index ? kPalette[std::size_t(*index)] : kGrey;
}

} // namespace PersonRecord
