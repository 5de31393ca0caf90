#include "persons/PersonsService.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/Tags.h"
#include "persons/PersonRecord.h"
#include "platform/Clock.h"

namespace PersonsService {

std::optional<Json> personByTag(const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    const JsonHold persons = Database::personCTRL().view(QStringLiteral("PersonsList"));
    for (const JsonView person : persons)
        if (JsonFields::anyTextOf(person, "Tag") == tag) return person.toJson();
    return std::nullopt;
}

const FieldNames& personFieldNames() {
    static const FieldNames names = {
        {"ID", QStringLiteral("شناسه")},
        {"Name", QStringLiteral("نام")},
        {"Family", QStringLiteral("نام خانوادگی")},
        {"ParentName", QStringLiteral("نام پدر / مادر")},
        {"GroupTag", QStringLiteral("گروه")},
        {"StartBalance", QStringLiteral("مانده اول دوره")},
        {"StartBalanceCurrency", QStringLiteral("واحد پول")},
        {"Mobiles", QStringLiteral("تلفن همراه")},
        {"Phones", QStringLiteral("تلفن ثابت")},
        {"Emails", QStringLiteral("ایمیل")},
        {"PostalCodes", QStringLiteral("کد پستی")},
        {"Addresses", QStringLiteral("آدرس")},
        {"BankAccounts", QStringLiteral("حساب‌های بانکی")},
    };
    return names;
}

QCoro::Task<WriteOutcome> _savePersons(Json persons) {
    WriteOutcome outcome = co_await Database::personCTRL().write(QStringLiteral("PersonsList"), std::move(persons));
    co_return outcome;
}

QCoro::Task<WriteOutcome> _saveGroups(Json groups) {
    WriteOutcome outcome = co_await Database::personCTRL().write(QStringLiteral("PersonsGroup"), std::move(groups));
    co_return outcome;
}

QCoro::Task<Added> addPerson(Json form) {
    const QString tag = Database::generateTag(TagPrefix::person, 4);
    Json persons = Database::personCTRL().get("PersonsList");
    if (!persons.is_array()) persons = Json::array();
    Json record = PersonRecord::newPersonRecord(tag, Clock::current().nowMillis(), form);
    const QString id = JsonFields::anyTextOf(record, "ID");
    persons.push_back(std::move(record));
    WriteOutcome outcome = co_await _savePersons(std::move(persons));
    if (outcome.isStored()) Database::logSuccess(QStringLiteral("Person saved — ID: ") + id + QStringLiteral(" | Tag: ") + tag);
    co_return Added{tag, outcome};
}

QCoro::Task<std::optional<WriteOutcome>> savePersonEdit(QString tag, Json form) {
    Json persons = Database::personCTRL().get("PersonsList");
    if (persons.is_array()) {
        for (Json& person : persons) {
            if (JsonFields::textOf(person, "Tag") != tag) continue;
            person = PersonRecord::mergePersonEdit(person, form, Clock::current().nowMillis());
            Database::logSuccess(QStringLiteral("Person updated — Tag: ") + tag);
            WriteOutcome outcome = co_await _savePersons(std::move(persons));
            co_return outcome;
        }
    }
    Database::logError(QStringLiteral("Person not found for tag: ") + tag);
    co_return std::nullopt;
}

QCoro::Task<WriteOutcome> deletePerson(QString tag) {
    Json persons = Database::personCTRL().get("PersonsList");
    Json kept = Json::array();
    if (persons.is_array())
        for (Json& person : persons)
            if (JsonFields::textOf(person, "Tag") != tag) kept.push_back(std::move(person));
    WriteOutcome outcome = co_await _savePersons(std::move(kept));
    co_return outcome;
}

} // namespace PersonsService
