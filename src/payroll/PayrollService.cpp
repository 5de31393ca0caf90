#include "payroll/PayrollService.h"

#include "accounts/AccountConfig.h"
#include "container/Completion.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/Tags.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceRecords.h"
#include "payroll/PayrollEngine.h"
#include "payroll/PayrollRecordFields.h"
#include "platform/Clock.h"
#include "storage/BooksStore.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <set>

namespace {

const QString kRunsKey = QStringLiteral("PayrollRuns");
const QString kRatesKey = QStringLiteral("RatesByYear");
const QString kExpencesKey = QStringLiteral("ExpencesList");
const QString kGroupsKey = QStringLiteral("ExpencesGroups");
const char* const kPayrollGroup = "GRP_PAYROLL";

QString payrollCategoryName() { return QStringLiteral("حقوق و دستمزد"); }

std::int64_t payrollNow() { return Clock::current().nowMillis(); }

bool payrollWriteTook(const WriteOutcome& outcome) {
    return outcome.isDone();
}

QString viewText(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (!value.is_string()) return QString();
    const std::string_view text = value.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string stdText(const QString& text) { return text.toStdString(); }

// Every store a payroll change writes to.
bool payrollBooksRefuseWrites() {
    for (const DataController* controller : std::initializer_list<const DataController*>{
             &Database::payrollCTRL(), &Database::expenceCTRL(), &Database::bankCTRL(), &Database::sandoghCTRL(),
             &Database::personCTRL()})
        if (controller->store() && StorageService::refusesWrites(controller->store())) return true;
    return false;
}

// ---- turns: one payroll change at a time ----

struct PayrollTurns {
    bool busy = false;
    std::deque<std::shared_ptr<Completion>> waiting;
};

PayrollTurns& payrollTurns() {
    static PayrollTurns turns;
    return turns;
}

QCoro::Task<void> takePayrollTurn() {
    PayrollTurns& turns = payrollTurns();
    if (!turns.busy) {
        turns.busy = true;
        co_return;
    }
    auto mine = std::make_shared<Completion>();
    turns.waiting.push_back(mine);
    // Handed over by the one before, still busy.
    co_await Completion::wait(mine);
}

void releasePayrollTurn() {
    PayrollTurns& turns = payrollTurns();
    if (turns.waiting.empty()) {
        turns.busy = false;
        return;
    }
    std::shared_ptr<Completion> next = turns.waiting.front();
    turns.waiting.pop_front();
    next->finish();
}

QCoro::Task<PayrollChange> inPayrollTurn(std::function<QCoro::Task<PayrollChange>()> work) {
    co_await takePayrollTurn();
    PayrollChange answer;
    std::exception_ptr failure;
    try {
        PayrollChange done = co_await work();
        answer = std::move(done);
    } catch (...) {
        failure = std::current_exception();
    }
    releasePayrollTurn();
    if (failure) std::rethrow_exception(failure);
    co_return answer;
}

// ---- take-back inside a group ----

// The keys a change touches as they were before it; a write that did not
// take puts back every key the change wrote and nobody changed since.
class PayrollUndoLog {
  public:
    void watch(DataController& controller, const QString& key) {
        for (const Entry& entry : m_entries)
            if (entry.controller == &controller && entry.key == key) return;
        JsonHold now = controller.view(key);
        m_entries.push_back(Entry{&controller, key, now, now});
    }
    // After each write: what the change left.
    void note() {
        for (Entry& entry : m_entries)
            entry.after = entry.controller->view(entry.key);
    }
    QCoro::Task<void> takeBack() {
        note();
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            const Entry entry = *it;
            if (entry.after.sameValue(entry.before) || !entry.after.holdsValue()) continue;
            // Putting a value back writes it whole; only a failed group gets here.
            Json value = entry.before.holdsValue() ? entry.before.toJson()
                                                   : (entry.after.is_object() ? Json::object() : Json::array());
            WriteOutcome back = co_await entry.controller->write(entry.key, std::move(value));
            if (!payrollWriteTook(back))
                Database::logWarning(QStringLiteral("Payroll: not put back: ") + entry.key);
        }
    }

  private:
    struct Entry {
        DataController* controller;
        QString key;
        JsonHold before;
        JsonHold after;
    };
    std::vector<Entry> m_entries;
};

void watchPaymentKeys(PayrollUndoLog& undo) {
    undo.watch(Database::expenceCTRL(), kGroupsKey);
    undo.watch(Database::bankCTRL(), QStringLiteral("BanksList"));
    undo.watch(Database::sandoghCTRL(), QStringLiteral("SandoghList"));
    undo.watch(Database::expenceCTRL(), kExpencesKey);
    undo.watch(Database::payrollCTRL(), kRunsKey);
}

// Runs the work as one group and answers for the group: what the work
// answered when one of its writes did not take, else stored (queued inside
// an enclosing group).
QCoro::Task<WriteOutcome> runPayrollGroup(std::function<QCoro::Task<WriteOutcome>()> work, const char* what) {
    const bool nested = BooksStore::groupOpen();
    WriteOutcome outcome;
    try {
        outcome = co_await StorageService::batch<WriteOutcome>(std::move(work));
        if (StorageService::lastBatchKept()) co_return WriteOutcome::keptOffline();
    } catch (const GroupNotStored& failure) {
        Database::logWarning(QString::fromLatin1(what) + QStringLiteral(" not stored"));
        // Files take the whole group back; the server keeps it and sends it again.
        if (failure.kept()) co_return WriteOutcome::unsaved(failure.message(), true);
        co_return WriteOutcome::refused(failure.message());
    } catch (const std::exception& error) {
        Database::logError(QString::fromLatin1(what) + QStringLiteral(" not stored: ") +
                           QString::fromUtf8(error.what()));
        co_return WriteOutcome::refused(QString::fromUtf8(error.what()));
    }
    if (!payrollWriteTook(outcome)) co_return outcome;
    co_return nested ? WriteOutcome::queued() : WriteOutcome::stored();
}

PayrollChange changeOf(PayrollChange::Result result, std::optional<PayrollRun> run = std::nullopt,
                       WriteOutcome outcome = WriteOutcome::stored()) {
    PayrollChange change;
    change.result = result;
    change.run = std::move(run);
    change.outcome = std::move(outcome);
    return change;
}

// A group's outcome as a change: done when the books hold it (or will).
PayrollChange settledChange(const WriteOutcome& outcome, std::optional<PayrollRun> run) {
    const bool kept = payrollWriteTook(outcome) || (outcome.status == WriteOutcome::Status::unsaved && outcome.retrying);
    if (!kept) return changeOf(PayrollChange::Result::notStored, std::nullopt, outcome);
    return changeOf(PayrollChange::Result::done, std::move(run), outcome);
}

QString staleRunText() {
    return QStringLiteral("این دوره در این میان پرداخت شده است؛ دوره همان‌طور که ذخیره شده نشان داده می‌شود.");
}

// ---- runs in the list ----

// The run as the list keeps it: the stored map's keys in place (unknown
// ones survive), or the new map at the end.
QCoro::Task<std::pair<WriteOutcome, PayrollRun>> storeRun(PayrollRun run) {
    PayrollRun::Changes stamp;
    stamp.editedAt = payrollNow();
    run = run.copyWith(stamp);
    const Json fresh = run.toJson();
    // Keys the run does not know stay on the stored record.
    std::function<bool(Json&)> merge = [fresh](Json& stored) {
        if (!stored.is_object()) return false;
        for (const auto& [key, value] : fresh.items()) stored[key] = value;
        return true;
    };
    std::optional<WriteOutcome> outcome = co_await Database::payrollCTRL().changeRecord(kRunsKey, run.tag, std::move(merge));
    if (!outcome) outcome = co_await Database::payrollCTRL().putRecord(kRunsKey, fresh);
    co_return std::make_pair(std::move(*outcome), std::move(run));
}

bool holdsPaymentsBeyond(const PayrollRun& stored, const PayrollRun& given) {
    std::set<std::string> known;
    for (const Json& payment : given.payments)
        known.insert(JsonFields::textOf(payment, "ExpenceTag").toStdString());
    for (const Json& payment : stored.payments)
        if (!known.count(JsonFields::textOf(payment, "ExpenceTag").toStdString())) return true;
    return false;
}

PayrollRunStatus statusAfterPayments(const PayrollRun& run) {
    return run.isFullyPaid() ? PayrollRunStatus::paid : PayrollRunStatus::approved;
}

// ---- the payroll expense category ----

// The catalogue with the payroll category and its three items; nothing when
// none was missing.
std::optional<Json> withPayrollCategory(Json groups) {
    if (!groups.is_object()) groups = Json::object();
    bool changed = false;
    const auto found = groups.find(kPayrollGroup);
    if (found == groups.end() || !found->is_object()) {
        ExpenceCatalogue::Change made = ExpenceCatalogue::withCategory(std::move(groups), payrollCategoryName());
        groups = std::move(made.groups);
        const std::string madeTag = made.tag.toStdString();
        const Json entry = groups[madeTag];
        groups.erase(madeTag);
        // A fixed tag, named first, so every computer finds the same category.
        Json category = Json::object();
        category["Tag"] = kPayrollGroup;
        for (const auto& [key, value] : entry.items())
            category[key] = key == "Key" ? Json(kPayrollGroup) : value;
        groups[kPayrollGroup] = std::move(category);
        changed = true;
    }
    std::set<QString> present;
    const Json& items = JsonFields::field(groups[kPayrollGroup], "Items");
    if (items.is_array())
        for (const Json& item : items)
            present.insert(JsonFields::anyTextOf(item, "Tag"));
    for (const PayrollPaymentKind kind : allPayrollPaymentKinds) {
        const QString itemTag = payrollPaymentKindItemTag(kind);
        if (present.count(itemTag)) continue;
        ExpenceCatalogue::Change added =
            ExpenceCatalogue::withItem(std::move(groups), QString::fromLatin1(kPayrollGroup),
                                       payrollPaymentKindLabel(kind));
        groups = std::move(added.groups);
        for (Json& item : groups[kPayrollGroup]["Items"])
            if (JsonFields::anyTextOf(item, "Tag") == added.tag) item["Tag"] = itemTag.toStdString();
        changed = true;
    }
    if (!changed) return std::nullopt;
    return groups;
}

QCoro::Task<WriteOutcome> ensureCategoryNow() {
    std::optional<Json> groups = withPayrollCategory(ExpenceCatalogue::groups());
    if (!groups) co_return WriteOutcome::stored();
    WriteOutcome outcome = co_await ExpenceCatalogue::persist(std::move(*groups));
    co_return outcome;
}

// The expense record of a payment: the expense form's record with the
// payroll's three keys before "CreatedAt".
Json paymentExpense(const QString& tag, PayrollPaymentKind kind, const PayrollRun& run, const Json& source,
                    const QString& sourceTag, double amount, const QString& date, const QString& note,
                    const QString& personTag) {
    ExpenceRecords::Form form;
    form.categoryTag = QString::fromLatin1(kPayrollGroup);
    form.itemTag = payrollPaymentKindItemTag(kind);
    form.currency = run.currency;
    form.sourceTag = sourceTag;
    form.amountText = QString::fromStdString(DecimalMath::decOf(amount).toString());
    form.dateText = date;
    form.noteText = note;
    const std::int64_t now = payrollNow();
    const Json built = ExpenceRecords::buildRecord(form, ExpenceCatalogue::groups(), source, tag,
                                                   PayrollService::_nextExpenceId(), now);
    Json record = Json::object();
    for (const auto& [key, value] : built.items()) {
        if (key == "CreatedAt") {
            record["PayrollRunTag"] = stdText(run.tag);
            record["PayrollKind"] = stdText(payrollPaymentKindName(kind));
            record["PersonTag"] = stdText(personTag);
        }
        record[key] = value;
    }
    record["CategoryName"] = stdText(payrollCategoryName());
    record["ItemName"] = stdText(payrollPaymentKindLabel(kind));
    record["Amount"] = amount;
    return record;
}

struct PostState {
    bool noAccount = false;
    std::optional<PayrollRun> run;
};

} // namespace

QString PayrollService::jalaliMonthName(int month) {
    const QString name = JalaliDates::monthName(month);
    return name.isEmpty() ? QString::number(month) : name;
}

// ---- rates ----

PayrollRates PayrollService::defaultRatesFor(int year) {
    PayrollRates rates;
    rates.year = year;
    rates.taxBrackets = {TaxBracket{0.0, 0}, TaxBracket{std::nullopt, 0.1}};
    return rates;
}

namespace {
// A key of "RatesByYear" as a year; 0 when it is not a whole number.
int rateYearOf(std::string_view key) {
    bool ok = false;
    const int year = QString::fromUtf8(key.data(), qsizetype(key.size())).toInt(&ok);
    return ok ? year : 0;
}

std::optional<PayrollRates> ratesUnder(JsonView ratesByYear, int year) {
    const JsonView stored = ratesByYear[std::to_string(year)];
    if (!stored.is_object()) return std::nullopt;
    std::optional<PayrollRates> rates = PayrollRates::fromJson(stored);
    if (!rates) Database::logWarning(QStringLiteral("Payroll rates unreadable: year ") + QString::number(year));
    return rates;
}
} // namespace

PayrollRates PayrollService::ratesForYear(JsonView ratesByYear, int year) {
    if (!ratesByYear.is_object()) return defaultRatesFor(year);
    if (std::optional<PayrollRates> own = ratesUnder(ratesByYear, year)) return *own;
    std::vector<int> earlier;
    for (auto entry = ratesByYear.begin(); entry != ratesByYear.end(); ++entry) {
        const int stored = rateYearOf(entry.key());
        if (stored > 0 && stored < year) earlier.push_back(stored);
    }
    std::sort(earlier.begin(), earlier.end(), std::greater<int>());
    for (const int stored : earlier)
        if (std::optional<PayrollRates> carried = ratesUnder(ratesByYear, stored)) {
            carried->year = year;
            carried->confirmed = false;
            return *carried;
        }
    return defaultRatesFor(year);
}

PayrollRates PayrollService::ratesForYear(int year) {
    return ratesForYear(Database::payrollCTRL().view(kRatesKey), year);
}

std::vector<int> PayrollService::yearsWithRates(JsonView ratesByYear) {
    std::vector<int> years;
    if (!ratesByYear.is_object()) return years;
    for (auto entry = ratesByYear.begin(); entry != ratesByYear.end(); ++entry)
        if (const int year = rateYearOf(entry.key()); year > 0) years.push_back(year);
    std::sort(years.begin(), years.end(), std::greater<int>());
    return years;
}

std::vector<int> PayrollService::yearsWithRates() {
    return yearsWithRates(Database::payrollCTRL().view(kRatesKey));
}

QCoro::Task<WriteOutcome> PayrollService::savePayrollRates(PayrollRates rates) {
    const Json& current = Database::payrollCTRL().get(kRatesKey);
    Json all = current.is_object() ? current : Json::object();
    all[std::to_string(rates.year)] = rates.toJson();
    WriteOutcome outcome = co_await Database::payrollCTRL().write(kRatesKey, std::move(all));
    co_return outcome;
}

// ---- employees ----

std::vector<EmployeeProfile> PayrollService::payrollEmployees(JsonView persons, bool activeOnly) {
    std::vector<EmployeeProfile> employees;
    for (const JsonView person : persons) {
        const JsonView stored = person["Payroll"];
        if (!stored.is_object()) continue;
        std::optional<EmployeeProfile> profile = EmployeeProfile::fromJson(stored);
        if (!profile) {
            Database::logWarning(QStringLiteral("Payroll profile unreadable: ") + viewText(person, "Tag") +
                                 QStringLiteral(" Payroll"));
            continue;
        }
        if (activeOnly && !profile->active) continue;
        profile->personTag = viewText(person, "Tag");
        profile->personName = EmployeeProfile::displayName(person, profile->personName);
        employees.push_back(std::move(*profile));
    }
    // Character codes, not the locale's collation.
    std::stable_sort(employees.begin(), employees.end(), [](const EmployeeProfile& a, const EmployeeProfile& b) {
        return a.personName < b.personName;
    });
    return employees;
}

std::vector<EmployeeProfile> PayrollService::payrollEmployees(bool activeOnly) {
    return payrollEmployees(Database::personCTRL().view(QStringLiteral("PersonsList")), activeOnly);
}

std::optional<EmployeeProfile> PayrollService::employeeProfile(const QString& personTag) {
    for (EmployeeProfile& profile : payrollEmployees(false))
        if (profile.personTag == personTag) return std::move(profile);
    return std::nullopt;
}

namespace {
QCoro::Task<std::optional<WriteOutcome>> changeProfile(QString personTag, std::optional<Json> profile) {
    if (personTag.isEmpty()) co_return std::nullopt;
    std::function<bool(Json&)> edit = [profile = std::move(profile)](Json& record) {
        if (!record.is_object()) return false;
        if (profile)
            record["Payroll"] = *profile;
        else
            record.erase("Payroll");
        record["EditDate"] = payrollNow();
        return true;
    };
    std::optional<WriteOutcome> outcome =
        co_await Database::personCTRL().changeRecord(QStringLiteral("PersonsList"), personTag, std::move(edit));
    co_return outcome;
}
} // namespace

QCoro::Task<std::optional<WriteOutcome>> PayrollService::saveEmployeeProfile(EmployeeProfile profile) {
    // A profile stored as it stands: nothing is written.
    {
        const JsonHold persons = Database::personCTRL().view(QStringLiteral("PersonsList"));
        for (const JsonView person : persons)
            if (viewText(person, "Tag") == profile.personTag && person["Payroll"].is_object() &&
                JsonFields::sameApartFrom(person["Payroll"].toJson(), profile.toJson(), {}))
                co_return WriteOutcome::stored();
    }
    std::optional<WriteOutcome> outcome = co_await changeProfile(profile.personTag, profile.toJson());
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> PayrollService::removeEmployeeProfile(QString personTag) {
    std::optional<WriteOutcome> outcome = co_await changeProfile(personTag, std::nullopt);
    co_return outcome;
}

// ---- runs ----

std::vector<PayrollRun> PayrollService::payrollRuns(JsonView stored) {
    std::vector<PayrollRun> runs;
    for (const JsonView record : stored) {
        QString malformedKey;
        std::optional<PayrollRun> run = PayrollRun::fromJson(record, &malformedKey);
        if (!run) {
            Database::logWarning(QStringLiteral("Payroll run left out, unreadable: ") + viewText(record, "Tag") +
                                 QStringLiteral(" ") + malformedKey);
            continue;
        }
        runs.push_back(std::move(*run));
    }
    std::stable_sort(runs.begin(), runs.end(), [](const PayrollRun& a, const PayrollRun& b) {
        return a.year * 100 + a.month > b.year * 100 + b.month;
    });
    return runs;
}

std::vector<PayrollRun> PayrollService::payrollRuns() {
    return payrollRuns(Database::payrollCTRL().view(kRunsKey));
}

std::optional<PayrollRun> PayrollService::payrollRunFor(int year, int month) {
    for (PayrollRun& run : payrollRuns())
        if (run.year == year && run.month == month) return std::move(run);
    return std::nullopt;
}

std::optional<PayrollRun> PayrollService::storedRun(const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    const JsonHold runs = Database::payrollCTRL().view(kRunsKey);
    for (const JsonView record : runs)
        if (viewText(record, "Tag") == tag) return PayrollRun::fromJson(record);
    return std::nullopt;
}

PayrollRun PayrollService::currentRun(const PayrollRun& given) {
    const std::optional<PayrollRun> stored = storedRun(given.tag);
    if (!stored) return given;
    // From its first payment a run keeps the payslips it was paid with.
    if (!stored->payments.empty()) return *stored;
    PayrollRun current = given;
    current.payments = stored->payments;
    return current;
}

std::int64_t PayrollService::nextPayrollRunId(JsonView stored) {
    std::int64_t largest = 0;
    for (const JsonView record : stored) {
        const JsonView id = record["ID"];
        if (!id.is_number()) continue;
        const double value = std::trunc(id.get<double>());
        if (std::isfinite(value)) largest = std::max(largest, static_cast<std::int64_t>(value));
    }
    return largest + 1;
}

std::int64_t PayrollService::nextPayrollRunId() {
    return nextPayrollRunId(Database::payrollCTRL().view(kRunsKey));
}

PayrollRun PayrollService::buildPayrollRun(const std::vector<EmployeeProfile>& employees,
                                           const std::optional<PayrollRun>& existing,
                                           const std::vector<std::pair<QString, PayrollInputs>>& inputs, int month,
                                           const PayrollRates& rates, int year) {
    PayrollRun run;
    for (const EmployeeProfile& employee : employees) {
        PayrollInputs own;
        for (const auto& [person, values] : inputs)
            if (person == employee.personTag) {
                own = values;
                break;
            }
        run.payslips.push_back(PayrollEngine::computePayslip(employee, own, rates));
    }
    const std::int64_t now = payrollNow();
    run.tag = existing ? existing->tag : Database::generateTag(TagPrefix::payrollRun);
    run.id = existing ? existing->id : nextPayrollRunId();
    run.status = existing ? existing->status : PayrollRunStatus::draft;
    run.payments = existing ? existing->payments : Json::array();
    run.createdAt = existing ? existing->createdAt : now;
    run.year = year;
    run.month = month;
    run.inputs = inputs;
    run.rates = rates;
    run.currency = QStringLiteral("IRT");
    run.note = QString();
    run.editedAt = now;
    return run;
}

QCoro::Task<PayrollChange> PayrollService::savePayrollRun(PayrollRun run) {
    if (payrollBooksRefuseWrites())
        co_return changeOf(PayrollChange::Result::notStored, std::nullopt,
                           WriteOutcome::refused(WriteOutcome::readOnlyText()));
    std::function<QCoro::Task<PayrollChange>()> work = [run]() -> QCoro::Task<PayrollChange> {
        const std::optional<PayrollRun> stored = storedRun(run.tag);
        // A copy read before a payment would drop it.
        if (stored && holdsPaymentsBeyond(*stored, run))
            co_return changeOf(PayrollChange::Result::stale, stored, WriteOutcome::refused(staleRunText()));
        std::pair<WriteOutcome, PayrollRun> written = co_await storeRun(run);
        co_return settledChange(written.first, std::move(written.second));
    };
    PayrollChange answer = co_await inPayrollTurn(std::move(work));
    co_return answer;
}

QCoro::Task<PayrollChange> PayrollService::deletePayrollRun(PayrollRun run) {
    if (payrollBooksRefuseWrites())
        co_return changeOf(PayrollChange::Result::notStored, std::nullopt,
                           WriteOutcome::refused(WriteOutcome::readOnlyText()));
    std::function<QCoro::Task<PayrollChange>()> turn = [run]() -> QCoro::Task<PayrollChange> {
        const std::optional<PayrollRun> stored = storedRun(run.tag);
        const Json payments = stored ? stored->payments : run.payments;
        // The payments' expenses, and any other expense booked to the run.
        std::vector<std::pair<QString, QString>> expenses; // expense tag, source tag
        for (const Json& payment : payments)
            expenses.emplace_back(JsonFields::textOf(payment, "ExpenceTag"), JsonFields::textOf(payment, "SourceTag"));
        if (!run.tag.isEmpty()) {
            const JsonHold booked = Database::expenceCTRL().view(kExpencesKey);
            for (const JsonView record : booked)
                if (viewText(record, "PayrollRunTag") == run.tag)
                    expenses.emplace_back(viewText(record, "Tag"), viewText(record, "SourceTag"));
        }
        const QString tag = run.tag;
        std::function<QCoro::Task<WriteOutcome>()> work = [expenses, tag]() -> QCoro::Task<WriteOutcome> {
            PayrollUndoLog undo;
            watchPaymentKeys(undo);
            for (const std::pair<QString, QString>& expense : expenses) {
                QCoro::Task<std::optional<WriteOutcome>> removing =
                    _removePayrollExpense(expense.first, expense.second);
                const std::optional<WriteOutcome> removed = co_await std::move(removing);
                if (removed && !payrollWriteTook(*removed)) {
                    co_await undo.takeBack();
                    co_return *removed;
                }
            }
            const std::optional<WriteOutcome> removed = co_await Database::payrollCTRL().removeRecord(kRunsKey, tag);
            const WriteOutcome written = removed.value_or(WriteOutcome::stored());
            if (!payrollWriteTook(written)) co_await undo.takeBack();
            co_return written;
        };
        const WriteOutcome outcome = co_await runPayrollGroup(std::move(work), "Payroll run deletion");
        co_return settledChange(outcome, std::nullopt);
    };
    PayrollChange answer = co_await inPayrollTurn(std::move(turn));
    co_return answer;
}

// ---- payments ----

Json PayrollService::payrollSources(const QString& currency) {
    Json sources = Json::array();
    for (Json& account : AccountConfig::allAccounts())
        if (JsonFields::textOf(account, "Currency", QStringLiteral("IRT")) == currency)
            sources.push_back(std::move(account));
    return sources;
}

QCoro::Task<WriteOutcome> PayrollService::ensurePayrollExpenseCategory() {
    WriteOutcome outcome = co_await ensureCategoryNow();
    co_return outcome;
}

long long PayrollService::_nextExpenceId() {
    return ExpenceRecords::nextExpenceId(Database::expenceCTRL().view(kExpencesKey));
}

std::optional<Json> PayrollService::_accountByTag(const QString& tag) {
    if (std::optional<Json> bank = AccountConfig::banks().accountByTag(tag)) {
        (*bank)["_kind"] = "bank";
        return bank;
    }
    if (std::optional<Json> box = AccountConfig::sandogh().accountByTag(tag)) {
        (*box)["_kind"] = "cash";
        return box;
    }
    return std::nullopt;
}

QString PayrollService::paymentNote(PayrollPaymentKind kind, const QString& personName, const PayrollRun& run) {
    const QString dash = QStringLiteral(" — ");
    QString note = payrollPaymentKindLabel(kind);
    if (!personName.isEmpty()) note += dash + personName;
    return note + dash + run.periodLabel();
}

QCoro::Task<std::optional<WriteOutcome>> PayrollService::_removePayrollExpense(QString expenseTag,
                                                                              QString fallbackSource) {
    if (expenseTag.isEmpty()) co_return std::nullopt;
    bool found = false;
    QString source = fallbackSource;
    {
        const JsonHold list = Database::expenceCTRL().view(kExpencesKey);
        if (list.is_array())
            for (const JsonView record : list)
                if (JsonFields::textOf(record, "Tag") == expenseTag) {
                    found = true;
                    source = JsonFields::textOf(record, "SourceTag");
                    break;
                }
    }
    std::optional<WriteOutcome> answer;
    // Only an account still holding the movement is written.
    if (const std::optional<Json> account = AccountConfig::findAccountByTag(source)) {
        bool holds = false;
        const Json& moves = JsonFields::field(*account, "Movements");
        if (moves.is_array())
            for (const Json& move : moves)
                holds = holds || JsonFields::textOf(move, "RefTag") == expenseTag;
        if (holds) {
            answer = co_await AccountConfig::removeAccountMovementByRef(source, expenseTag);
            if (answer && !payrollWriteTook(*answer)) co_return answer;
        }
    }
    if (!found) co_return answer;
    const std::optional<WriteOutcome> removed = co_await Database::expenceCTRL().removeRecord(kExpencesKey, expenseTag);
    co_return removed.value_or(WriteOutcome::stored());
}

QCoro::Task<PayrollChange> PayrollService::postPayrollPayment(QString date, PayrollPaymentKind kind, PayrollRun run,
                                                              QString sourceTag, double amount, QString personTag,
                                                              QString personName) {
    if (!(amount > 0) || !std::isfinite(amount) || sourceTag.isEmpty()) co_return PayrollChange();
    if (payrollBooksRefuseWrites())
        co_return changeOf(PayrollChange::Result::notStored, std::nullopt,
                           WriteOutcome::refused(WriteOutcome::readOnlyText()));
    std::function<QCoro::Task<PayrollChange>()> turn = [=]() -> QCoro::Task<PayrollChange> {
        const PayrollRun base = currentRun(run);
        Decimal pay = DecimalMath::decOf(amount);
        if (kind == PayrollPaymentKind::salary) {
            if (!personTag.isEmpty() && base.isEmployeePaid(personTag))
                co_return changeOf(PayrollChange::Result::alreadyPaid, base);
        } else {
            // Never more than the books say is still owed.
            const Decimal remaining = base.remainingDec(kind);
            if (remaining < pay) pay = remaining;
            if (!(pay > Decimal())) co_return changeOf(PayrollChange::Result::nothing, base);
        }
        const double paid = pay.toDouble();
        if (!_accountByTag(sourceTag)) co_return changeOf(PayrollChange::Result::noAccount, base);

        auto state = std::make_shared<PostState>();
        std::function<QCoro::Task<WriteOutcome>()> work = [=]() -> QCoro::Task<WriteOutcome> {
            PayrollUndoLog undo;
            watchPaymentKeys(undo);
            WriteOutcome step = co_await ensureCategoryNow();
            if (!payrollWriteTook(step)) {
                co_await undo.takeBack();
                co_return step;
            }
            const std::optional<Json> source = _accountByTag(sourceTag);
            if (!source) {
                state->noAccount = true;
                co_await undo.takeBack();
                co_return WriteOutcome::stored();
            }
            const QString expenseTag = Database::generateTag(TagPrefix::expense);
            const QString note = paymentNote(kind, personName, base);
            Json expense = paymentExpense(expenseTag, kind, base, *source, sourceTag, paid, date, note, personTag);

            QCoro::Task<std::optional<WriteOutcome>> posting = AccountConfig::postAccountMovement(
                date, note, sourceTag, QStringLiteral("expense"), -paid, Json::object(), expenseTag);
            const std::optional<WriteOutcome> posted = co_await std::move(posting);
            if (!posted) {
                state->noAccount = true;
                co_await undo.takeBack();
                co_return WriteOutcome::stored();
            }
            if (!payrollWriteTook(*posted)) {
                co_await undo.takeBack();
                co_return *posted;
            }

            step = co_await Database::expenceCTRL().putRecord(kExpencesKey, std::move(expense));
            if (!payrollWriteTook(step)) {
                co_await undo.takeBack();
                co_return step;
            }

            Json entry = Json::object();
            entry["Kind"] = stdText(payrollPaymentKindName(kind));
            entry["Amount"] = paid;
            entry["Date"] = stdText(date);
            entry["SourceTag"] = stdText(sourceTag);
            entry["SourceName"] = stdText(JsonFields::anyTextOf(*source, "Name"));
            entry["ExpenceTag"] = stdText(expenseTag);
            entry["PersonTag"] = stdText(personTag);
            entry["PersonName"] = stdText(personName);
            entry["CreatedAt"] = payrollNow();
            Json payments = base.payments;
            payments.push_back(std::move(entry));
            PayrollRun next = base;
            next.payments = std::move(payments);
            next.status = statusAfterPayments(next);
            std::pair<WriteOutcome, PayrollRun> written = co_await storeRun(std::move(next));
            if (!payrollWriteTook(written.first)) {
                co_await undo.takeBack();
                co_return written.first;
            }
            state->run = std::move(written.second);
            co_return written.first;
        };
        const WriteOutcome outcome = co_await runPayrollGroup(std::move(work), "Payroll payment");
        if (state->noAccount) co_return changeOf(PayrollChange::Result::noAccount, base);
        PayrollChange change = settledChange(outcome, state->run);
        if (change.isDone()) change.amount = paid;
        co_return change;
    };
    PayrollChange answer = co_await inPayrollTurn(std::move(turn));
    co_return answer;
}

QCoro::Task<PayrollChange> PayrollService::reversePayrollPayment(QString expenseTag, PayrollRun run) {
    if (expenseTag.isEmpty()) co_return PayrollChange();
    if (payrollBooksRefuseWrites())
        co_return changeOf(PayrollChange::Result::notStored, std::nullopt,
                           WriteOutcome::refused(WriteOutcome::readOnlyText()));
    std::function<QCoro::Task<PayrollChange>()> turn = [=]() -> QCoro::Task<PayrollChange> {
        const PayrollRun base = currentRun(run);
        QString source;
        Json kept = Json::array();
        for (const Json& payment : base.payments) {
            if (JsonFields::textOf(payment, "ExpenceTag") == expenseTag) {
                if (source.isEmpty()) source = JsonFields::textOf(payment, "SourceTag");
                continue;
            }
            kept.push_back(payment);
        }
        auto state = std::make_shared<PostState>();
        std::function<QCoro::Task<WriteOutcome>()> work = [=]() -> QCoro::Task<WriteOutcome> {
            PayrollUndoLog undo;
            watchPaymentKeys(undo);
            // What the expense list left of the payment goes; nothing left is no failure.
            const std::optional<WriteOutcome> removed = co_await _removePayrollExpense(expenseTag, source);
            if (removed && !payrollWriteTook(*removed)) {
                co_await undo.takeBack();
                co_return *removed;
            }
            PayrollRun next = base;
            next.payments = kept;
            next.status = statusAfterPayments(next);
            std::pair<WriteOutcome, PayrollRun> written = co_await storeRun(std::move(next));
            if (!payrollWriteTook(written.first)) {
                co_await undo.takeBack();
                co_return written.first;
            }
            state->run = std::move(written.second);
            co_return written.first;
        };
        const WriteOutcome outcome = co_await runPayrollGroup(std::move(work), "Payroll payment reversal");
        co_return settledChange(outcome, state->run);
    };
    PayrollChange answer = co_await inPayrollTurn(std::move(turn));
    co_return answer;
}
