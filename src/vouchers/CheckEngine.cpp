#include "vouchers/CheckEngine.h"

#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceManager.h"
#include "platform/Clock.h"

#include <set>

using JsonFields::textOf;

namespace CheckEngine {

namespace {

std::string s(const QString& text) { return text.toStdString(); }

QString directionOf(const Json& cheque) {
    return textOf(cheque, "_direction") == QLatin1String("Payment") ? QStringLiteral("Payment")
                                                                    : QStringLiteral("Receipt");
}

QString goneText() { return QStringLiteral("این چک دیگر در دفتر نیست."); }

QString refusedText(const QString& status) {
    return QStringLiteral("این کار برای چکی با وضعیت «") + statusLabel(status) + QStringLiteral("» ممکن نیست.");
}

// The live record of the cheque, or why the operation cannot go on.
struct Live {
    QString direction;
    QString tag;
    std::optional<Json> record;
    Result refusal;
};
Live liveCheque(const Json& cheque, Operation operation) {
    Live live{directionOf(cheque), textOf(cheque, "voucherTag"), std::nullopt, Result::done()};
    live.record = Vouchers::findVoucher(live.direction, live.tag);
    if (!live.record) {
        live.refusal = Result::failed(goneText());
        return live;
    }
    const QString status = Vouchers::checkStatusOf(*live.record);
    if (!allowed(operation, status, live.direction)) live.refusal = Result::failed(refusedText(status));
    return live;
}

QString busyText() { return QStringLiteral("کار دیگری روی این چک در جریان است؛ پس از پایان آن دوباره امتحان کنید."); }

// One action per cheque at a time: an action awaits its writes, and a second
// one started meanwhile would find the status the first has not written yet.
class ChequeTurn {
  public:
    explicit ChequeTurn(QString tag) : m_tag(std::move(tag)), m_held(busy().insert(m_tag).second) {}
    ~ChequeTurn() {
        if (m_held) busy().erase(m_tag);
    }
    ChequeTurn(const ChequeTurn&) = delete;
    ChequeTurn& operator=(const ChequeTurn&) = delete;
    bool held() const { return m_held; }

  private:
    static std::set<QString>& busy() {
        static std::set<QString> tags;
        return tags;
    }
    QString m_tag;
    bool m_held;
};

// The live record again, inside the group: what was checked before the group
// may have changed while it waited for its turn.
Result stillAllowed(const Json& cheque, Operation operation) { return liveCheque(cheque, operation).refusal; }

// Merges the patch into the live record and writes the direction's list.
QCoro::Task<Result> patchCheck(QString direction, QString tag, Json patch) {
    std::function<bool(Json&)> edit = [patch = std::move(patch)](Json& record) {
        for (const auto& [key, value] : patch.items()) record[key] = value;
        record["UpdatedAt"] = Clock::current().nowMillis();
        return true;
    };
    const std::optional<Result> written = co_await Vouchers::changeVoucher(direction, tag, std::move(edit));
    co_return written ? *written : Result::failed(goneText());
}

QCoro::Task<Result> post(QString accountTag, QString type, double amount, QString date, QString note, QString ref) {
    const std::optional<WriteOutcome> posted =
        co_await AccountConfig::postAccountMovement(date, note, accountTag, type, amount, Json::object(), ref);
    if (!posted) co_return Result::failed(QStringLiteral("حساب این چک در دفتر نیست؛ پولی جابه‌جا نشد."));
    if (!Vouchers::took(*posted))
        co_return Result::failed(posted->reason.isEmpty() ? QStringLiteral("تغییر در دفتر ذخیره نشد.") : posted->reason);
    co_return Result::done();
}

QCoro::Task<Result> dropMovements(QString accountTag, QString ref) {
    const std::optional<WriteOutcome> outcome = co_await AccountConfig::removeAccountMovementByRef(accountTag, ref);
    if (outcome && !Vouchers::took(*outcome)) co_return Result::failed(outcome->reason);
    co_return Result::done();
}

QString noteOf(const char* lead, const Json& record) {
    return QString::fromUtf8(lead) + JsonFields::anyTextOf(record, "id") + QStringLiteral(" - ") +
           JsonFields::anyTextOf(record, "personName");
}

} // namespace

std::function<QCoro::Task<void>()>& beforeWrites() {
    static std::function<QCoro::Task<void>()> hook;
    return hook;
}

Json allChecks() {
    Json rows = Json::array();
    for (const char* direction : {"Receipt", "Payment"}) {
        const JsonHold list = Vouchers::viewOf(QString::fromLatin1(direction));
        if (!list.is_array()) continue;
        for (const JsonView record : list) {
            if (!Vouchers::isCheque(record)) continue;
            if (JsonFields::boolOf(record, "endorsement")) continue;
            Json row = record.toJson();
            row["_direction"] = direction;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

double checkAmount(const Json& cheque) { return Vouchers::amountOf(cheque); }

QString statusLabel(const QString& status) {
    if (status == QLatin1String("pending")) return QStringLiteral("در جریان");
    if (status == QLatin1String("cleared")) return QStringLiteral("وصول شده");
    if (status == QLatin1String("bounced")) return QStringLiteral("برگشت خورده");
    if (status == QLatin1String("endorsed")) return QStringLiteral("خرج شده");
    if (status == QLatin1String("void")) return QStringLiteral("باطل");
    return status;
}

bool allowed(Operation operation, const QString& status, const QString& direction) {
    const bool pending = status.isEmpty() || status == QLatin1String("pending");
    switch (operation) {
    case Operation::clear: return pending;
    case Operation::endorse: return pending && direction != QLatin1String("Payment");
    case Operation::voidCheck: return pending || status == QLatin1String("cleared");
    case Operation::returnCheck: return status == QLatin1String("cleared");
    case Operation::revertReturn: return status == QLatin1String("bounced");
    case Operation::revertEndorse: return status == QLatin1String("endorsed");
    case Operation::remove: return true;
    }
    return false;
}

QCoro::Task<Result> clearCheck(QString accountTag, Json cheque, QString date) {
    const Live live = liveCheque(cheque, Operation::clear);
    if (!live.refusal.ok) co_return live.refusal;
    ChequeTurn turn(live.direction + QLatin1Char('|') + live.tag);
    if (!turn.held()) co_return Result::failed(busyText());
    if (beforeWrites()) co_await beforeWrites()();
    const std::optional<Json> account = AccountConfig::findAccountByTag(accountTag);
    if (!account) co_return Result::failed(QStringLiteral("حساب انتخاب‌شده در دفتر نیست؛ چک وصول نشد."));
    const Json record = *live.record;
    const double amount = checkAmount(record);
    const bool received = live.direction == QLatin1String("Receipt");
    Json patch = Json::object();
    patch["checkStatus"] = "cleared";
    patch["checkAccountTag"] = s(accountTag);
    patch["checkAccountName"] = s(textOf(*account, "Name"));
    patch["checkClearDate"] = s(date);
    std::function<QCoro::Task<Result>()> work = [=]() -> QCoro::Task<Result> {
        if (Result now = stillAllowed(cheque, Operation::clear); !now.ok) co_return now;
        Result step = co_await post(accountTag, QStringLiteral("check-clear"), received ? amount : -amount, date,
                                    noteOf("وصول چک ", record), live.tag);
        if (!step.ok) co_return step;
        step = co_await patchCheck(live.direction, live.tag, patch);
        // A status the books refused takes its money back with it.
        if (!step.ok) co_await dropMovements(accountTag, live.tag);
        co_return step;
    };
    Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

QCoro::Task<Result> endorseCheck(Json cheque, QString date, QString receiverName, QString receiverTag) {
    const Live live = liveCheque(cheque, Operation::endorse);
    if (!live.refusal.ok) co_return live.refusal;
    ChequeTurn turn(live.direction + QLatin1Char('|') + live.tag);
    if (!turn.held()) co_return Result::failed(busyText());
    if (beforeWrites()) co_await beforeWrites()();
    std::optional<Invoice> number;
    InvoiceManager numbers(QStringLiteral("Payment"), false);
    if (!receiverTag.isEmpty()) {
        try {
            co_await numbers.load();
            number = co_await numbers.createConfirmed();
        } catch (const NumberClaimFailed&) {
            co_return Result::failed(NumberClaimFailed::message());
        }
    }
    const Json record = *live.record;
    std::function<QCoro::Task<Result>()> work = [=]() -> QCoro::Task<Result> {
        if (Result now = stillAllowed(cheque, Operation::endorse); !now.ok) co_return now;
        if (number) {
            Result step = co_await Vouchers::putVoucher(
                QStringLiteral("Payment"), Vouchers::endorsementPayment(number->number, number->tag, record, date,
                                                                        receiverName, receiverTag,
                                                                        Clock::current().nowMillis()));
            if (!step.ok) co_return step;
        }
        Json patch = Json::object();
        patch["checkStatus"] = "endorsed";
        patch["endorsedTo"] = s(receiverName);
        patch["endorsedToTag"] = s(receiverTag);
        patch["endorseDate"] = s(date);
        patch["endorsePaymentTag"] = number ? s(number->tag) : std::string();
        Result step = co_await patchCheck(live.direction, live.tag, std::move(patch));
        co_return step;
    };
    Result result = co_await Vouchers::inOneGroup(std::move(work));
    if (number) {
        if (result.ok)
            co_await numbers.markPersisted(number->tag);
        else
            co_await numbers.release(number->tag);
    }
    co_return result;
}

QCoro::Task<Result> returnCheck(Json cheque, QString date) {
    const Live live = liveCheque(cheque, Operation::returnCheck);
    if (!live.refusal.ok) co_return live.refusal;
    ChequeTurn turn(live.direction + QLatin1Char('|') + live.tag);
    if (!turn.held()) co_return Result::failed(busyText());
    if (beforeWrites()) co_await beforeWrites()();
    const Json record = *live.record;
    const QString accountTag = textOf(record, "checkAccountTag");
    if (accountTag.isEmpty()) co_return Result::failed(QStringLiteral("حساب وصول این چک معلوم نیست."));
    const double amount = checkAmount(record);
    const bool received = live.direction == QLatin1String("Receipt");
    std::function<QCoro::Task<Result>()> work = [=]() -> QCoro::Task<Result> {
        if (Result now = stillAllowed(cheque, Operation::returnCheck); !now.ok) co_return now;
        const QString ref = live.tag + QStringLiteral("#return");
        Result step = co_await post(accountTag, QStringLiteral("check-return"), received ? -amount : amount, date,
                                    noteOf("برگشت چک ", record), ref);
        if (!step.ok) co_return step;
        Json patch = Json::object();
        patch["checkStatus"] = "bounced";
        patch["checkReturnDate"] = s(date);
        step = co_await patchCheck(live.direction, live.tag, std::move(patch));
        if (!step.ok) co_await dropMovements(accountTag, ref);
        co_return step;
    };
    Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

QCoro::Task<Result> revertReturn(Json cheque) {
    const Live live = liveCheque(cheque, Operation::revertReturn);
    if (!live.refusal.ok) co_return live.refusal;
    ChequeTurn turn(live.direction + QLatin1Char('|') + live.tag);
    if (!turn.held()) co_return Result::failed(busyText());
    if (beforeWrites()) co_await beforeWrites()();
    const QString accountTag = textOf(*live.record, "checkAccountTag");
    std::function<QCoro::Task<Result>()> work = [=]() -> QCoro::Task<Result> {
        if (Result now = stillAllowed(cheque, Operation::revertReturn); !now.ok) co_return now;
        Result step = co_await dropMovements(accountTag, live.tag + QStringLiteral("#return"));
        if (!step.ok) co_return step;
        Json patch = Json::object();
        patch["checkStatus"] = "cleared";
        patch["checkReturnDate"] = "";
        step = co_await patchCheck(live.direction, live.tag, std::move(patch));
        co_return step;
    };
    Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

QCoro::Task<Result> revertEndorse(Json cheque) {
    const Live live = liveCheque(cheque, Operation::revertEndorse);
    if (!live.refusal.ok) co_return live.refusal;
    ChequeTurn turn(live.direction + QLatin1Char('|') + live.tag);
    if (!turn.held()) co_return Result::failed(busyText());
    if (beforeWrites()) co_await beforeWrites()();
    const Json record = *live.record;
    std::function<QCoro::Task<Result>()> work = [=]() -> QCoro::Task<Result> {
        if (Result now = stillAllowed(cheque, Operation::revertEndorse); !now.ok) co_return now;
        Json endorsementOnly = Json::object();
        endorsementOnly["endorsePaymentTag"] = record.value("endorsePaymentTag", Json(""));
        Result step = co_await Vouchers::removeMoneyEffects(std::move(endorsementOnly));
        if (!step.ok) co_return step;
        Json patch = Json::object();
        patch["checkStatus"] = "pending";
        for (const char* key : {"endorsedTo", "endorsedToTag", "endorseDate", "endorsePaymentTag"}) patch[key] = "";
        step = co_await patchCheck(live.direction, live.tag, std::move(patch));
        co_return step;
    };
    Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

QCoro::Task<Result> voidCheck(Json cheque) {
    const Live live = liveCheque(cheque, Operation::voidCheck);
    if (!live.refusal.ok) co_return live.refusal;
    ChequeTurn turn(live.direction + QLatin1Char('|') + live.tag);
    if (!turn.held()) co_return Result::failed(busyText());
    if (beforeWrites()) co_await beforeWrites()();
    Json effects = *live.record;
    // A cheque never carries the form's account: only its own movements go.
    effects.erase("accountTag");
    std::function<QCoro::Task<Result>()> work = [=]() -> QCoro::Task<Result> {
        if (Result now = stillAllowed(cheque, Operation::voidCheck); !now.ok) co_return now;
        Result step = co_await Vouchers::removeMoneyEffects(effects);
        if (!step.ok) co_return step;
        Json patch = Json::object();
        patch["checkStatus"] = "void";
        patch["endorsePaymentTag"] = "";
        step = co_await patchCheck(live.direction, live.tag, std::move(patch));
        co_return step;
    };
    Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

QCoro::Task<Result> deleteCheck(Json cheque) {
    const Live live = liveCheque(cheque, Operation::remove);
    if (!live.refusal.ok) co_return live.refusal;
    ChequeTurn turn(live.direction + QLatin1Char('|') + live.tag);
    if (!turn.held()) co_return Result::failed(busyText());
    if (beforeWrites()) co_await beforeWrites()();
    Result result = co_await Vouchers::deleteVoucher(live.direction, live.tag);
    co_return result;
}

} // namespace CheckEngine

std::optional<int> checkDaysToDue(const Json& cheque) {
    const std::optional<JalaliDate> due = JalaliDates::parseJalali(JsonFields::anyTextOf(cheque, "date"));
    if (!due) return std::nullopt;
    const QDate dueDay = Jalali::toGregorian(*due);
    if (!dueDay.isValid()) return std::nullopt;
    // Calendar days: a day across a clock change is still one day.
    return int(Clock::current().nowLocal().date().daysTo(dueDay));
}
