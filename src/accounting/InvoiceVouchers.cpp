#include "accounting/InvoiceVouchers.h"

#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceManager.h"
#include "platform/Clock.h"
#include "vouchers/VoucherRecords.h"

using JsonFields::textOf;

namespace Accounting {

namespace {

qint64 nowMs() { return Clock::current().nowMillis(); }

void setInvoiceVoucherAnswer(Json& record, const InvoiceLink& link, const VoucherAnswer& answer,
                             const std::optional<VoucherAccount>& account) {
    QString fromBank = answer.fromBank;
    QString bank = answer.bank;
    // Our side of the money is the chosen account, as the voucher form has it.
    if (account) {
        const Vouchers::BankFields banks = Vouchers::resolveBankFields(
            answer.voucherType, Database::transferModeForFactor(link.mode), account->name, fromBank, bank);
        fromBank = banks.fromBank;
        bank = banks.bank;
    }
    record["voucherType"] = answer.voucherType.toStdString();
    record["date"] = answer.date.toStdString();
    record["price"] = answer.price.toStdString();
    record["fromBank"] = fromBank.toStdString();
    record["bank"] = bank.toStdString();
    record["id"] = answer.id.toStdString();
    record["note"] = answer.note.toStdString();
    record["personName"] = link.personName.trimmed().toStdString();
    record["personTag"] = link.personTag.toStdString();
}

void setVoucherAccount(Json& record, const VoucherAccount& account) {
    record["accountTag"] = account.tag.toStdString();
    record["accountName"] = account.name.toStdString();
    record["accountKind"] = account.kind.toStdString();
}

// The account of the tag as the books hold it now; nothing when none has it.
std::optional<VoucherAccount> voucherAccountOf(const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    const std::optional<Json> found = AccountConfig::findAccountByTag(tag);
    if (!found) return std::nullopt;
    const bool cash = AccountConfig::accountKindLabel(tag) == QStringLiteral("صندوق");
    return VoucherAccount{tag, textOf(*found, "Name"), cash ? QStringLiteral("cash") : QStringLiteral("bank")};
}

// What the movement of a voucher record is posted from.
Vouchers::VoucherFields voucherMovementFields(const Json& record) {
    Vouchers::VoucherFields fields;
    fields.voucherType = textOf(record, "voucherType");
    fields.date = textOf(record, "date");
    fields.price = textOf(record, "price");
    fields.personName = textOf(record, "personName");
    fields.personTag = textOf(record, "personTag");
    fields.accountTag = textOf(record, "accountTag");
    fields.moneyUnit = textOf(record, "moneyUnit");
    return fields;
}

} // namespace

Json newInvoiceVoucher(int number, const QString& voucherTag, const InvoiceLink& link, const VoucherAnswer& answer,
                       qint64 createdAtMs, const std::optional<VoucherAccount>& account) {
    Json record = Json::object();
    record["ID"] = number;
    record["voucherID"] = number;
    record["voucherTag"] = voucherTag.toStdString();
    record["hasInvoice"] = true;
    record["invoiceID"] = link.invoiceId;
    record["invoiceTag"] = link.invoiceTag.toStdString();
    record["CreatedAt"] = createdAtMs;
    record["transferMode"] = Database::transferModeForFactor(link.mode).toStdString();
    setInvoiceVoucherAnswer(record, link, answer, account);
    if (account) setVoucherAccount(record, *account);
    record["moneyUnit"] = link.moneyUnit.toStdString();
    return record;
}

Json editedInvoiceVoucher(Json stored, const InvoiceLink& link, const VoucherAnswer& answer, qint64 updatedAtMs,
                          const std::optional<VoucherAccount>& account) {
    setInvoiceVoucherAnswer(stored, link, answer, account);
    if (account)
        setVoucherAccount(stored, *account);
    else if (!textOf(stored, "accountTag").isEmpty())
        setVoucherAccount(stored, VoucherAccount{});
    stored["hasInvoice"] = true;
    stored["invoiceTag"] = link.invoiceTag.toStdString();
    stored["invoiceID"] = link.invoiceId;
    stored["transferMode"] = Database::transferModeForFactor(link.mode).toStdString();
    stored["moneyUnit"] = link.moneyUnit.toStdString();
    stored["UpdatedAt"] = updatedAtMs;
    return stored;
}

QCoro::Task<SubmitResult> _submitVoucher(InvoiceLink link, VoucherAnswer answer, QString editingTag,
                                         InvoiceManager* numbers) {
    const QString direction = Database::transferModeForFactor(link.mode);
    const std::optional<VoucherAccount> account = voucherAccountOf(answer.accountTag);
    if (!answer.accountTag.isEmpty() && !account)
        co_return SubmitResult{Vouchers::Result::failed(QStringLiteral("بانک یا صندوق انتخاب‌شده دیگر در دفتر نیست.")),
                               std::nullopt};
    if (!editingTag.isEmpty()) {
        const std::optional<Json> stored = Vouchers::findVoucher(direction, editingTag);
        // Gone meanwhile: the invoice keeps its copy as it was.
        if (!stored) co_return SubmitResult{Vouchers::Result::done(), std::nullopt};
        if (Vouchers::chequeIsSettled(*stored) &&
            (answer.voucherType != QLatin1String("Check") ||
             AmountText::parseAmount(answer.price) != Vouchers::amountOf(*stored)))
            co_return SubmitResult{Vouchers::Result::failed(Vouchers::settledChequeMessage()), std::nullopt};
        const Json edited = editedInvoiceVoucher(*stored, link, answer, nowMs(), account);
        std::function<QCoro::Task<Vouchers::Result>()> work = [direction, editingTag,
                                                              edited]() -> QCoro::Task<Vouchers::Result> {
            const std::optional<Json> live = Vouchers::findVoucher(direction, editingTag);
            if (!live) co_return Vouchers::Result::failed(QStringLiteral("ردیف مورد نظر یافت نشد"));
            Vouchers::Result step = co_await Vouchers::putVoucher(direction, edited);
            if (!step.ok) co_return step;
            const QString previous = textOf(*live, "accountTag");
            if (previous.isEmpty() && textOf(edited, "accountTag").isEmpty()) co_return step;
            // The movement follows the account, amount and date, or goes with the account.
            step = co_await Vouchers::syncAccountMovement(direction, editingTag, previous, voucherMovementFields(edited));
            co_return step;
        };
        Vouchers::Result result = co_await Vouchers::inOneGroup(std::move(work));
        if (!result.ok) co_return SubmitResult{result, std::nullopt};
        co_return SubmitResult{result, edited};
    }
    if (!numbers) co_return SubmitResult{Vouchers::Result::failed(QStringLiteral("خطا: عملیات ناموفق بود")), {}};
    Invoice number;
    try {
        number = co_await numbers->createConfirmed();
    } catch (const NumberClaimFailed&) {
        co_return SubmitResult{Vouchers::Result::failed(NumberClaimFailed::message()), std::nullopt};
    }
    const Json record = newInvoiceVoucher(number.number, number.tag, link, answer, nowMs(), account);
    std::function<QCoro::Task<Vouchers::Result>()> work = [direction, record]() -> QCoro::Task<Vouchers::Result> {
        Vouchers::Result step = co_await Vouchers::putVoucher(direction, record);
        if (!step.ok || textOf(record, "accountTag").isEmpty()) co_return step;
        step = co_await Vouchers::syncAccountMovement(direction, textOf(record, "voucherTag"), QString(),
                                                      voucherMovementFields(record));
        co_return step;
    };
    const Vouchers::Result written = co_await Vouchers::inOneGroup(std::move(work));
    // A voucher the books did not take gives its number back.
    if (written.ok)
        co_await numbers->markPersisted(number.tag);
    else
        co_await numbers->release(number.tag);
    if (!written.ok) co_return SubmitResult{written, std::nullopt};
    co_return SubmitResult{written, record};
}

QCoro::Task<Vouchers::Result> _removeVoucherFromTransferDb(QString mode, QString voucherTag) {
    const QString direction = Database::transferModeForFactor(mode);
    std::function<QCoro::Task<Vouchers::Result>()> work = [direction, voucherTag]() -> QCoro::Task<Vouchers::Result> {
        const std::optional<Json> record = Vouchers::findVoucher(direction, voucherTag);
        if (!record) co_return Vouchers::Result::done();
        Vouchers::Result step = co_await Vouchers::removeMoneyEffects(*record);
        if (!step.ok) co_return step;
        step = co_await Vouchers::removeVouchers(direction, voucherTag);
        co_return step;
    };
    Vouchers::Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

} // namespace Accounting
