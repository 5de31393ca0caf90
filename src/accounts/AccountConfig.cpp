#include "accounts/AccountConfig.h"

#include "accounts/AccountRecords.h"
#include "accounts/RecordReferences.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/SharedBooks.h"
#include "core/Units.h"
#include "platform/Clock.h"
#include "storage/BooksStore.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <QStringList>
#include <cmath>

namespace {

const QString kBanks = QStringLiteral("BanksList");
const QString kSandogh = QStringLiteral("SandoghList");

struct Located {
    DataController* controller = nullptr;
    QString key;
    QString tag;
};

std::optional<std::size_t> indexOf(JsonView list, const QString& tag) {
    if (!list.is_array()) return std::nullopt;
    std::size_t i = 0;
    for (const JsonView record : list) {
        if (JsonFields::textOf(record, "Tag") == tag) return i;
        ++i;
    }
    return std::nullopt;
}

// A bank account when any bank record has the tag, else a cash box.
std::optional<Located> locate(const QString& tag) {
    if (indexOf(Database::bankCTRL().view(kBanks), tag)) return Located{&Database::bankCTRL(), kBanks, tag};
    if (indexOf(Database::sandoghCTRL().view(kSandogh), tag)) return Located{&Database::sandoghCTRL(), kSandogh, tag};
    return std::nullopt;
}

// Lets `change` edit the account's movements, renews "Balance" and
// "EditDate" and writes the account in its place: the rule runs on the
// list as it is then, so writes queued before it are kept.
QCoro::Task<WriteOutcome> rewrite(Located at, std::function<void(Json& movements)> change) {
    std::function<bool(Json&)> rule = [change = std::move(change)](Json& record) {
        if (!record.is_object()) return false;
        Json movements = record.contains("Movements") && record["Movements"].is_array() ? record["Movements"]
                                                                                        : Json::array();
        change(movements);
        record["Movements"] = std::move(movements);
        record["Balance"] = AccountConfig::accountBalance(record);
        record["EditDate"] = Clock::current().nowMillis();
        AccountRecords::plainAccount(record);
        return true;
    };
    const std::optional<WriteOutcome> outcome = co_await at.controller->changeRecord(at.key, at.tag, std::move(rule));
    co_return outcome ? *outcome : WriteOutcome::refused(AccountConfig::accountGoneText());
}

// The tags of the accounts (banks first) with a movement of the reference.
QStringList accountsHoldingRef(const QString& refTag) {
    QStringList holding;
    for (const QString& key : {kBanks, kSandogh}) {
        const JsonHold accounts =
            key == kBanks ? Database::bankCTRL().view(kBanks) : Database::sandoghCTRL().view(kSandogh);
        if (!accounts.is_array()) continue;
        for (const JsonView account : accounts) {
            const JsonView moves = account["Movements"];
            if (!moves.is_array()) continue;
            for (const JsonView move : moves)
                if (JsonFields::textOf(move, "RefTag") == refTag) {
                    holding << JsonFields::textOf(account, "Tag");
                    break;
                }
        }
    }
    return holding;
}

bool storesTook(const std::vector<WriteOutcome>& outcomes) {
    for (const WriteOutcome& outcome : outcomes)
        if (!outcome.isStored() && outcome.status != WriteOutcome::Status::queued) return false;
    return true;
}

} // namespace

std::optional<Json> AccountConfig::accountByTag(const QString& tag) const {
    const JsonHold accounts = view();
    if (tag.isEmpty() || !accounts.is_array()) return std::nullopt;
    for (const JsonView account : accounts)
        if (JsonFields::textOf(account, "Tag") == tag) return account.toJson();
    return std::nullopt;
}

const FieldNames& AccountConfig::formFieldNames() const {
    static const FieldNames box = {
        {"Name", QStringLiteral("نام")},
        {"Currency", QStringLiteral("واحد پول")},
        {"OpeningBalance", QStringLiteral("موجودی اولیه")},
    };
    static const FieldNames bank = {
        {"Name", QStringLiteral("عنوان حساب")},          {"Currency", QStringLiteral("واحد پول")},
        {"OpeningBalance", QStringLiteral("موجودی اولیه")}, {"BankName", QStringLiteral("نام بانک")},
        {"Branch", QStringLiteral("شعبه")},               {"AccountNumber", QStringLiteral("شماره حساب")},
        {"CardNumber", QStringLiteral("شماره کارت")},     {"Sheba", QStringLiteral("شماره شبا")},
    };
    return isBank ? bank : box;
}

AccountConfig AccountConfig::banks() {
    AccountConfig c;
    c.isBank = true;
    c.accentLight = c.movementLight = 0xFF1A56C4;
    c.accentDark = c.movementDark = 0xFF7FB2FF;
    c.accentFill = c.movementFill = 0xFF1B4DB0;
    c.pluralTitle = QStringLiteral("بانک‌ها");
    c.newLabel = QStringLiteral("بانک جدید");
    c.singular = QStringLiteral("بانک");
    c.icon = 0xE84F;
    c.listKey = kBanks;
    c.tagPrefix = TagPrefix::bankAccount;
    c.listAccessor = []() -> const Json& { return Database::bankCTRL().get(kBanks); };
    c.viewAccessor = [] { return Database::bankCTRL().view(kBanks); };
    c.storeAccessor = [] { return Database::bankCTRL().store(); };
    return c;
}

AccountConfig AccountConfig::sandogh() {
    AccountConfig c;
    c.isBank = false;
    c.accentLight = c.movementLight = 0xFF4D942C;
    c.accentDark = c.movementDark = 0xFF9CCB7C;
    c.accentFill = c.movementFill = 0xFF3B7A22;
    c.pluralTitle = QStringLiteral("صندوق");
    c.newLabel = QStringLiteral("صندوق جدید");
    c.singular = QStringLiteral("صندوق");
    c.icon = 0xE2EB;
    c.listKey = kSandogh;
    c.tagPrefix = TagPrefix::cashbox;
    c.listAccessor = []() -> const Json& { return Database::sandoghCTRL().get(kSandogh); };
    c.viewAccessor = [] { return Database::sandoghCTRL().view(kSandogh); };
    c.storeAccessor = [] { return Database::sandoghCTRL().store(); };
    return c;
}

QCoro::Task<WriteOutcome> AccountConfig::persist(Json accounts) const {
    DataController& controller = AccountRecords::controllerOf(*this);
    // A new value even when nothing changed, so every reader redraws.
    WriteOutcome outcome = co_await controller.write(listKey, AccountRecords::plainAccounts(std::move(accounts)));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> AccountConfig::removeAccount(QString tag) const {
    // An account the books still use, or that holds money, stays. Documents
    // another computer saved a moment ago count too.
    co_await SharedBooks::readOthersNow();
    if (const std::optional<QString> refusal = RecordReferences::accountsRefusal({tag}))
        co_return WriteOutcome::refused(*refusal);
    DataController& controller = AccountRecords::controllerOf(*this);
    std::optional<WriteOutcome> outcome = co_await controller.removeRecord(listKey, std::move(tag));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> AccountConfig::changeAccount(QString accountTag,
                                                                      std::function<bool(Json& account)> edit) {
    const std::optional<Located> at = locate(accountTag);
    if (!at) co_return std::nullopt;
    std::function<bool(Json&)> rule = [edit = std::move(edit)](Json& account) {
        if (!edit(account)) return false;
        AccountRecords::plainAccount(account);
        return true;
    };
    std::optional<WriteOutcome> outcome = co_await at->controller->changeRecord(at->key, accountTag, std::move(rule));
    co_return outcome;
}

std::optional<Json> AccountConfig::findAccountByTag(const QString& tag) {
    for (const QString& key : {kBanks, kSandogh}) {
        const JsonHold list = key == kBanks ? Database::bankCTRL().view(kBanks) : Database::sandoghCTRL().view(kSandogh);
        if (auto i = indexOf(list, tag)) return list[*i].toJson();
    }
    return std::nullopt;
}

Json AccountConfig::allAccounts() {
    Json out = Json::array();
    const auto add = [&out](JsonView list, const char* kind) {
        if (!list.is_array()) return;
        for (const JsonView record : list) {
            Json copy = record.is_object() ? record.toJson() : Json::object();
            copy["_kind"] = kind;
            out.push_back(std::move(copy));
        }
    };
    add(Database::bankCTRL().view(kBanks), "bank");
    add(Database::sandoghCTRL().view(kSandogh), "cash");
    return out;
}

double AccountConfig::accountBalance(JsonView account) {
    Decimal sum = DecimalMath::decOf(JsonFields::numberOf(account, "OpeningBalance", 0));
    if (const JsonView moves = account["Movements"]; moves.is_array())
        for (const JsonView move : moves) sum = sum + DecimalMath::decOf(JsonFields::numberOf(move, "Amount", 0));
    return sum.toDouble();
}

QString AccountConfig::accountKindLabel(const QString& tag) {
    if (indexOf(Database::bankCTRL().view(kBanks), tag)) return QStringLiteral("بانک");
    if (indexOf(Database::sandoghCTRL().view(kSandogh), tag)) return QStringLiteral("صندوق");
    return QString();
}

QCoro::Task<std::optional<WriteOutcome>> AccountConfig::postAccountMovement(QString date, QString note,
                                                                            QString accountTag, QString type,
                                                                            double amount, Json extra,
                                                                            QString refTag) {
    const std::optional<Located> at = locate(accountTag);
    if (!at) co_return std::nullopt;
    Json move = Json::object();
    move["Tag"] = Database::generateTag(TagPrefix::accountMove).toStdString();
    move["Type"] = type.toStdString();
    move["Amount"] = amount;
    move["Date"] = date.toStdString();
    move["Note"] = note.toStdString();
    move["RefTag"] = refTag.toStdString();
    move["CreatedAt"] = Clock::current().nowMillis();
    if (extra.is_object())
        for (const auto& [key, value] : extra.items()) move[key] = value;
    std::function<void(Json&)> append = [move = std::move(move)](Json& movements) { movements.push_back(move); };
    WriteOutcome outcome = co_await rewrite(*at, std::move(append));
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> AccountConfig::removeAccountMovementByRef(QString accountTag,
                                                                                   QString refTag) {
    if (accountTag.isEmpty() || refTag.isEmpty()) co_return std::nullopt;
    const std::optional<Located> at = locate(accountTag);
    if (!at) co_return std::nullopt;
    std::function<void(Json&)> drop = [ref = refTag](Json& movements) {
        Json kept = Json::array();
        for (Json& move : movements)
            if (JsonFields::textOf(move, "RefTag") != ref) kept.push_back(std::move(move));
        movements = std::move(kept);
    };
    WriteOutcome outcome = co_await rewrite(*at, std::move(drop));
    co_return outcome;
}

QCoro::Task<WriteOutcome> AccountConfig::removeAccountTransfer(QString refTag) {
    if (refTag.isEmpty()) co_return WriteOutcome::stored();
    // Both halves go together or neither does.
    std::function<QCoro::Task<WriteOutcome>()> work = [refTag]() -> QCoro::Task<WriteOutcome> {
        WriteOutcome answer = WriteOutcome::stored();
        const QStringList holding = accountsHoldingRef(refTag);
        for (const QString& accountTag : holding) {
            const std::optional<WriteOutcome> outcome = co_await removeAccountMovementByRef(accountTag, refTag);
            if (outcome && !storesTook({*outcome}) && storesTook({answer})) answer = *outcome;
        }
        co_return answer;
    };
    WriteOutcome answer;
    try {
        answer = co_await StorageService::batch<WriteOutcome>(std::move(work));
    } catch (const GroupNotStored& failure) {
        answer = WriteOutcome::refused(failure.message());
    }
    co_return answer;
}

QCoro::Task<std::optional<QString>> AccountConfig::postAccountTransfer(QString date, QString sourceTag, QString note,
                                                                       QString destinationTag, double amount) {
    const QString refTag = Database::generateTag(TagPrefix::accountMove);
    struct Halves {
        bool both = false;
        std::vector<WriteOutcome> outcomes;
    };
    std::function<QCoro::Task<Halves>()> work = [=]() -> QCoro::Task<Halves> {
        Halves halves;
        Json toDestination = Json::object();
        toDestination["CounterpartTag"] = destinationTag.toStdString();
        std::optional<WriteOutcome> out = co_await postAccountMovement(
            date, note, sourceTag, QStringLiteral("transfer-out"), -amount, std::move(toDestination), refTag);
        if (!out) co_return halves;
        halves.outcomes.push_back(*out);
        Json toSource = Json::object();
        toSource["CounterpartTag"] = sourceTag.toStdString();
        std::optional<WriteOutcome> in = co_await postAccountMovement(
            date, note, destinationTag, QStringLiteral("transfer-in"), amount, std::move(toSource), refTag);
        if (!in) co_return halves;
        halves.outcomes.push_back(*in);
        halves.both = true;
        co_return halves;
    };
    Halves halves;
    bool failed = false;
    try {
        halves = co_await StorageService::batch<Halves>(std::move(work));
    } catch (const std::exception& error) {
        Database::logError(QStringLiteral("Transfer not stored: ") + QString::fromUtf8(error.what()));
        failed = true;
    }
    bool stored = !failed && halves.both && storesTook(halves.outcomes);
    if (stored) {
        const bool queued = std::any_of(halves.outcomes.begin(), halves.outcomes.end(), [](const WriteOutcome& o) {
            return o.status == WriteOutcome::Status::queued;
        });
        // The group's commit tells whether its writes were stored.
        if (queued) {
            try {
                co_await StorageService::flush();
            } catch (...) {
                stored = false;
            }
            for (BooksStore* store : {Database::bankCTRL().store(), Database::sandoghCTRL().store()})
                if (store && store->hasUnsaved()) stored = false;
        }
    }
    if (stored) co_return refTag;
    // Half a transfer never stays, in memory or in the books.
    co_await removeAccountTransfer(refTag);
    co_return std::nullopt;
}

std::vector<AccountConfig::OutflowWarning> AccountConfig::sandoghOutflowWarnings(const Outflows& outflows,
                                                                                 const QString& replacingRefTag) {
    std::vector<OutflowWarning> warnings;
    const JsonHold boxes = Database::sandoghCTRL().view(kSandogh);
    for (const auto& [tag, amount] : outflows) {
        if (tag.isEmpty() || !(amount > 0)) continue;
        const std::optional<std::size_t> i = indexOf(boxes, tag);
        if (!i) continue;
        const JsonView box = boxes[*i];
        const Decimal balance = DecimalMath::decOf(accountBalance(box));
        Decimal replaced;
        if (const JsonView moves = box["Movements"]; !replacingRefTag.isEmpty() && moves.is_array())
            for (const JsonView move : moves)
                if (JsonFields::textOf(move, "RefTag") == replacingRefTag)
                    replaced = replaced + DecimalMath::decOf(JsonFields::numberOf(move, "Amount", 0));
        const Decimal after = balance - replaced - DecimalMath::decOf(amount);
        if (after < Decimal() && after < balance)
            warnings.push_back({tag, JsonFields::textOf(box, "Name"), balance.toDouble(), after.toDouble()});
    }
    return warnings;
}

AccountConfig::OutflowPrompt& AccountConfig::outflowPrompt() {
    static OutflowPrompt prompt;
    return prompt;
}

QCoro::Task<bool> AccountConfig::confirmSandoghOutflow(Outflows outflows, QString replacingRefTag) {
    std::vector<OutflowWarning> warnings = sandoghOutflowWarnings(outflows, replacingRefTag);
    if (warnings.empty()) co_return true;
    OutflowPrompt prompt = outflowPrompt();
    if (!prompt) {
        Database::logWarning(QStringLiteral("A cash box would go below zero and nobody can be asked"));
        co_return false;
    }
    const bool answer = co_await prompt(std::move(warnings));
    co_return answer;
}

QString AccountConfig::balanceFigure(double value) {
    return AmountText::localizeFigure(AmountText::formatWhole(value));
}

std::optional<QString> AccountConfig::accountMovementError(const std::optional<Json>& source,
                                                           const std::optional<Json>& destination,
                                                           const QString& kind, double amount) {
    const bool transfer = kind == QLatin1String("transfer");
    if (!source) return transfer ? QStringLiteral("حساب مبدأ را انتخاب کنید.") : QStringLiteral("حساب را انتخاب کنید.");
    if (transfer) {
        if (!destination) return QStringLiteral("حساب مقصد را انتخاب کنید.");
        if (JsonFields::textOf(*source, "Tag") == JsonFields::textOf(*destination, "Tag"))
            return QStringLiteral("مبدأ و مقصد نمی‌توانند یک حساب باشند.");
        const QString from = JsonFields::textOf(*source, "Currency", QStringLiteral("IRT"));
        const QString to = JsonFields::textOf(*destination, "Currency", QStringLiteral("IRT"));
        if (from != to)
            return QStringLiteral("واحد پولی دو حساب یکسان نیست (") + Database::moneyUnitName(from) +
                   QStringLiteral(" و ") + Database::moneyUnitName(to) +
                   QStringLiteral(")؛ انتقال فقط بین حساب‌های هم‌واحد ممکن است.");
    }
    if (!(amount > 0)) return QStringLiteral("مبلغ را وارد کنید.");
    return std::nullopt;
}
