#include "persons/PersonsService.h"

#include "accounts/RecordReferences.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/SharedBooks.h"
#include "core/Tags.h"
#include "persons/PersonRecord.h"
#include "platform/Clock.h"

#include <functional>
#include <memory>
#include <set>

namespace PersonsService {

namespace {
const QString kPersons = QStringLiteral("PersonsList");
} // namespace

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
    Json record = PersonRecord::newPersonRecord(tag, Clock::current().nowMillis(), form);
    const long long wanted = PersonRecord::idOf(record);
    std::set<long long> used;
    {
        const JsonHold persons = Database::personCTRL().view(kPersons);
        if (persons.is_array())
            for (const JsonView person : persons) used.insert(PersonRecord::idOf(person));
    }
    QCoro::Task<long long> claiming = SharedBooks::claimId(kPersons, tag, std::move(used), wanted);
    const long long id = co_await std::move(claiming);
    std::optional<long long> movedFrom;
    if (id != wanted) {
        record["ID"] = id;
        movedFrom = wanted;
    }
    // A new tag: the record goes at the end.
    QCoro::Task<WriteOutcome> writing = Database::personCTRL().putRecord(kPersons, std::move(record));
    WriteOutcome outcome = co_await std::move(writing);
    if (outcome.isStored())
        Database::logSuccess(QStringLiteral("Person saved — ID: ") + QString::number(id) + QStringLiteral(" | Tag: ") + tag);
    co_return Added{tag, outcome, id, movedFrom};
}

QCoro::Task<std::optional<WriteOutcome>> savePersonEdit(QString tag, Json form) {
    const std::int64_t now = Clock::current().nowMillis();
    // Merged when its turn comes, over the record as the writes before it left it.
    std::function<bool(Json&)> rule = [tag, form = std::move(form), now](Json& persons) {
        if (!persons.is_array()) return false;
        for (Json& person : persons) {
            if (JsonFields::textOf(person, "Tag") != tag) continue;
            person = PersonRecord::mergePersonEdit(person, form, now);
            return true;
        }
        return false;
    };
    QCoro::Task<std::optional<WriteOutcome>> changing = Database::personCTRL().change(kPersons, std::move(rule));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    if (outcome)
        Database::logSuccess(QStringLiteral("Person updated — Tag: ") + tag);
    else
        Database::logError(QStringLiteral("Person not found for tag: ") + tag);
    co_return outcome;
}

QSet<QString> removePersons(Json& persons, const QSet<QString>& tags) {
    QSet<QString> found;
    Json kept = Json::array();
    if (persons.is_array())
        for (Json& person : persons) {
            const QString tag = JsonFields::textOf(person, "Tag");
            if (tags.contains(tag))
                found.insert(tag);
            else
                kept.push_back(std::move(person));
        }
    persons = std::move(kept);
    return found;
}

namespace {
// The persons of the tags removed in one write. Nothing found: the list is
// written as it is, so the answer still says whether the books take writes.
QCoro::Task<WriteOutcome> dropPersons(QSet<QString> tags, std::shared_ptr<QSet<QString>> found) {
    PersonsController& persons = Database::personCTRL();
    int matches = 0;
    QString only;
    {
        const JsonHold list = persons.view(kPersons);
        if (list.is_array())
            for (const JsonView person : list)
                if (const QString tag = JsonFields::textOf(person, "Tag"); tags.contains(tag)) {
                    ++matches;
                    only = tag;
                }
    }
    std::optional<WriteOutcome> outcome;
    if (matches == 1) {
        // One record: a long list kept compact changes one chunk only.
        QCoro::Task<std::optional<WriteOutcome>> removing = persons.removeRecord(kPersons, only);
        outcome = co_await std::move(removing);
        if (outcome) found->insert(only);
    } else if (matches > 1) {
        std::function<bool(Json&)> rule = [tags, found](Json& list) {
            *found = removePersons(list, tags);
            return !found->isEmpty();
        };
        QCoro::Task<std::optional<WriteOutcome>> changing = persons.change(kPersons, std::move(rule));
        outcome = co_await std::move(changing);
    }
    if (!outcome) {
        QCoro::Task<WriteOutcome> writing = persons.writeHold(kPersons, persons.view(kPersons));
        outcome = co_await std::move(writing);
    }
    co_return *outcome;
}
} // namespace

QCoro::Task<WriteOutcome> deletePerson(QString tag) {
    // A person the books still use stays; nothing is written. Documents
    // another computer saved a moment ago count too.
    co_await SharedBooks::readOthersNow();
    if (const std::optional<QString> refusal = RecordReferences::personsRefusal({tag}))
        co_return WriteOutcome::refused(*refusal);
    QCoro::Task<WriteOutcome> dropping = dropPersons({tag}, std::make_shared<QSet<QString>>());
    WriteOutcome outcome = co_await std::move(dropping);
    co_return outcome;
}

QCoro::Task<std::vector<PersonDeleted>> deletePersons(QStringList tags) {
    std::vector<PersonDeleted> answers;
    answers.reserve(std::size_t(tags.size()));
    // One person the books still use keeps them all: nothing is written.
    co_await SharedBooks::readOthersNow();
    if (const std::optional<QString> refusal = RecordReferences::personsRefusal(tags)) {
        for (const QString& tag : tags) answers.push_back({tag, false, WriteOutcome::refused(*refusal)});
        co_return answers;
    }
    const auto found = std::make_shared<QSet<QString>>();
    QCoro::Task<WriteOutcome> dropping = dropPersons(QSet<QString>(tags.begin(), tags.end()), found);
    const WriteOutcome outcome = co_await std::move(dropping);
    for (const QString& tag : tags) answers.push_back({tag, found->contains(tag), outcome});
    co_return answers;
}

} // namespace PersonsService
