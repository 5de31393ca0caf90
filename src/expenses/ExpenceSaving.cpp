#include "expenses/ExpenceSaving.h"

#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/Tags.h"
#include "platform/Clock.h"
#include "storage/BooksStore.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <optional>
#include <vector>

namespace ExpenceSaving {

namespace {

using Status = SaveAnswer::Status;

DataController& expences() { return Database::expenceCTRL(); }

// The movements of the account that pay the expense.
Json paymentsIn(const QString& accountTag, const QString& refTag) {
    Json found = Json::array();
    const std::optional<Json> account = AccountConfig::findAccountByTag(accountTag);
    if (!account || refTag.isEmpty()) return found;
    const Json& moves = JsonFields::field(*account, "Movements");
    if (moves.is_array())
        for (const Json& move : moves)
            if (JsonFields::anyTextOf(move, "RefTag") == refTag) found.push_back(move);
    return found;
}

// Puts removed movements back at the end of the account's movements.
QCoro::Task<void> putBack(QString accountTag, Json movements) {
    if (movements.empty()) co_return;
    std::function<bool(Json&)> edit = [movements = std::move(movements)](Json& account) {
        if (!account.is_object()) return false;
        Json moves = account.contains("Movements") && account["Movements"].is_array() ? account["Movements"]
                                                                                      : Json::array();
        for (const Json& move : movements) moves.push_back(move);
        account["Movements"] = std::move(moves);
        account["Balance"] = AccountConfig::accountBalance(account);
        return true;
    };
    co_await AccountConfig::changeAccount(accountTag, std::move(edit));
}

struct Writes {
    bool accountGone = false;
    std::vector<WriteOutcome> outcomes;
};

// Whether every write of a group reached the books; a group on the server
// answers only when it ends.
QCoro::Task<std::optional<QString>> refusal(const std::vector<WriteOutcome>& outcomes) {
    bool queued = false;
    for (const WriteOutcome& outcome : outcomes) {
        if (outcome.status == WriteOutcome::Status::queued) {
            queued = true;
            continue;
        }
        if (!outcome.isDone())
            co_return outcome.reason.isEmpty() ? QStringLiteral("ذخیره نشد") : outcome.reason;
    }
    if (queued) {
        try {
            co_await StorageService::flush();
        } catch (const std::exception& error) {
            co_return QString::fromUtf8(error.what());
        }
        for (BooksStore* store : {expences().store(), Database::bankCTRL().store(), Database::sandoghCTRL().store()})
            if (store && store->hasUnsaved()) co_return QStringLiteral("تغییر هنوز ذخیره نشده است.");
    }
    co_return std::nullopt;
}

} // namespace

namespace {
// The stored expense when the form would save it as it stands (its edit
// time aside) and its one payment is posted for its amount and date.
std::optional<Json> unchangedExpence(const ExpenceRecords::Form& form, const QString& tag, double amount) {
    if (tag.isEmpty()) return std::nullopt;
    // What the books have not stored yet is sent again by the usual way.
    for (BooksStore* store : {expences().store(), Database::bankCTRL().store(), Database::sandoghCTRL().store()})
        if (store && store->hasUnsaved()) return std::nullopt;
    std::optional<Json> stored = expenceByTag(tag);
    const std::optional<Json> source = ExpenceRecords::sourceOf(AccountConfig::allAccounts(), form.sourceTag);
    if (!stored || !source) return std::nullopt;
    const Json built = ExpenceRecords::buildRecord(form, expences().get(ExpenceRecords::kGroupsKey), *source, tag,
                                                   ExpenceRecords::nextExpenceId(expences().view(ExpenceRecords::kListKey)),
                                                   Clock::current().nowMillis());
    if (!JsonFields::sameApartFrom(*stored, built, {"EditDate"})) return std::nullopt;
    const Json payments = paymentsIn(form.sourceTag, tag);
    if (payments.size() != 1) return std::nullopt;
    const Json& paid = payments[0];
    // Its note is its writer's (a payroll payment names the employee): kept.
    if (JsonFields::numberOf(paid, "Amount") != -amount || JsonFields::textOf(paid, "Date") != form.dateText.trimmed())
        return std::nullopt;
    return stored;
}
} // namespace

std::optional<Json> expenceByTag(const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    const JsonHold list = expences().view(ExpenceRecords::kListKey);
    if (list.is_array())
        for (const JsonView record : list)
            if (JsonFields::anyTextOf(record, "Tag") == tag) return record.toJson();
    return std::nullopt;
}

const FieldNames& expenceFieldNames() {
    static const FieldNames names = {
        {"CategoryTag", QStringLiteral("دسته")},   {"ItemTag", QStringLiteral("مورد هزینه")},
        {"Amount", QStringLiteral("مبلغ")},        {"Currency", QStringLiteral("واحد پول")},
        {"SourceTag", QStringLiteral("پرداخت از")}, {"Date", QStringLiteral("تاریخ")},
        {"Note", QStringLiteral("توضیحات")},
    };
    return names;
}

QCoro::Task<SaveAnswer> saveExpence(ExpenceRecords::Form form) {
    SaveAnswer answer;
    const double amount = ExpenceRecords::amountOf(form.amountText);
    const QString oldTag = form.editData ? JsonFields::anyTextOf(*form.editData, "Tag") : QString();
    if (std::optional<Json> stored = unchangedExpence(form, oldTag, amount)) {
        // Nothing was changed: nothing is written, the payment stays as posted.
        answer.status = Status::saved;
        answer.record = std::move(*stored);
        co_return answer;
    }
    AccountConfig::Outflows outflows{{form.sourceTag, amount}};
    const bool go = co_await AccountConfig::confirmSandoghOutflow(outflows, oldTag);
    if (!go) {
        answer.status = Status::declined;
        co_return answer;
    }

    const std::int64_t now = Clock::current().nowMillis();
    const Json& groups = expences().get(ExpenceRecords::kGroupsKey);
    const std::optional<Json> source = ExpenceRecords::sourceOf(AccountConfig::allAccounts(), form.sourceTag);
    const QString newTag = oldTag.isEmpty() ? Database::generateTag(TagPrefix::expense) : oldTag;
    const long long newId = ExpenceRecords::nextExpenceId(expences().view(ExpenceRecords::kListKey));
    Json record = ExpenceRecords::buildRecord(form, groups, source.value_or(Json::object()), newTag, newId, now);
    answer.record = record;
    if (!source) {
        answer.status = Status::accountGone;
        co_return answer;
    }

    const QString tag = JsonFields::anyTextOf(record, "Tag");
    const QString oldSource = form.editData ? JsonFields::anyTextOf(*form.editData, "SourceTag") : QString();
    std::function<QCoro::Task<Writes>()> work = [=]() -> QCoro::Task<Writes> {
        Writes writes;
        // The account may have gone while the cash-box question was open.
        if (!AccountConfig::findAccountByTag(form.sourceTag)) {
            writes.accountGone = true;
            co_return writes;
        }
        const Json removed = paymentsIn(oldSource, tag);
        if (!oldSource.isEmpty()) {
            std::optional<WriteOutcome> out = co_await AccountConfig::removeAccountMovementByRef(oldSource, tag);
            if (out) writes.outcomes.push_back(*out);
        }
        const QString date = form.dateText.trimmed();
        const QString note = ExpenceRecords::movementNote(record);
        std::optional<WriteOutcome> posted = co_await AccountConfig::postAccountMovement(
            date, note, form.sourceTag, QStringLiteral("expense"), -amount, Json::object(), tag);
        if (!posted) {
            // The old payment stays where it was; no expense without its payment.
            co_await putBack(oldSource, removed);
            writes.accountGone = true;
            co_return writes;
        }
        writes.outcomes.push_back(*posted);
        // A record the list holds already (a save after a failed one) still
        // answers the real outcome: what is not stored yet is sent again.
        WriteOutcome written = co_await expences().putRecord(ExpenceRecords::kListKey, record);
        writes.outcomes.push_back(written);
        co_return writes;
    };
    Writes writes;
    try {
        writes = co_await StorageService::batch<Writes>(std::move(work));
        answer.kept = StorageService::lastBatchKept();
    } catch (const GroupNotStored& failure) {
        answer.reason = failure.message();
        // On the server the record stays and is sent again: the next save edits it.
        answer.pending = failure.kept();
        co_return answer;
    } catch (const std::exception& error) {
        Database::logError(QStringLiteral("Expense not stored: ") + QString::fromUtf8(error.what()));
        answer.reason = QString::fromUtf8(error.what());
        co_return answer;
    }
    if (writes.accountGone) {
        answer.status = Status::accountGone;
        co_return answer;
    }
    // Kept whole in the server's outbox: the save is done.
    std::optional<QString> refused;
    if (!answer.kept) refused = co_await refusal(writes.outcomes);
    if (refused) {
        answer.reason = *refused;
        bool keptAnywhere = false;
        for (const WriteOutcome& outcome : writes.outcomes)
            keptAnywhere = keptAnywhere || outcome.status == WriteOutcome::Status::unsaved ||
                           outcome.status == WriteOutcome::Status::queued;
        answer.pending = keptAnywhere;
        co_return answer;
    }
    answer.status = Status::saved;
    co_return answer;
}

QCoro::Task<Deletion> deleteExpenceRecord(Json record, Confirm confirm) {
    Deletion answer;
    if (!confirm) co_return answer;
    const bool yes = co_await confirm(ExpenceRecords::deleteQuestion(record));
    if (!yes) co_return answer;
    answer.status = Deletion::Status::notStored;
    const QString tag = JsonFields::anyTextOf(record, "Tag");
    const QString source = JsonFields::anyTextOf(record, "SourceTag");
    std::function<QCoro::Task<std::vector<WriteOutcome>>()> work =
        [tag, source]() -> QCoro::Task<std::vector<WriteOutcome>> {
        std::vector<WriteOutcome> outcomes;
        // The money goes back before the record leaves.
        if (!source.isEmpty()) {
            std::optional<WriteOutcome> out = co_await AccountConfig::removeAccountMovementByRef(source, tag);
            if (out) outcomes.push_back(*out);
        }
        const std::optional<WriteOutcome> removed = co_await expences().removeRecord(ExpenceRecords::kListKey, tag);
        const WriteOutcome written = removed.value_or(WriteOutcome::stored());
        outcomes.push_back(written);
        co_return outcomes;
    };
    std::vector<WriteOutcome> outcomes;
    try {
        outcomes = co_await StorageService::batch<std::vector<WriteOutcome>>(std::move(work));
    } catch (const std::exception& error) {
        Database::logError(QStringLiteral("Expense deletion not stored: ") + QString::fromUtf8(error.what()));
        answer.reason = QString::fromUtf8(error.what());
        co_return answer;
    }
    // Kept whole in the server's outbox: the deletion is done.
    std::optional<QString> refused;
    if (!StorageService::lastBatchKept()) refused = co_await refusal(outcomes);
    if (refused) {
        answer.reason = *refused;
        co_return answer;
    }
    answer.status = Deletion::Status::deleted;
    co_return answer;
}

} // namespace ExpenceSaving
