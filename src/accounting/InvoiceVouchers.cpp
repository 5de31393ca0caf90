#include "accounting/InvoiceVouchers.h"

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

void setAnswer(Json& record, const InvoiceLink& link, const VoucherAnswer& answer) {
    record["voucherType"] = answer.voucherType.toStdString();
    record["date"] = answer.date.toStdString();
    record["price"] = answer.price.toStdString();
    record["fromBank"] = answer.fromBank.toStdString();
    record["bank"] = answer.bank.toStdString();
    record["id"] = answer.id.toStdString();
    record["note"] = answer.note.toStdString();
    record["personName"] = link.personName.trimmed().toStdString();
    record["personTag"] = link.personTag.toStdString();
}

} // namespace

Json newInvoiceVoucher(int number, const QString& voucherTag, const InvoiceLink& link, const VoucherAnswer& answer,
                       qint64 createdAtMs) {
    Json record = Json::object();
    record["ID"] = number;
    record["voucherID"] = number;
    record["voucherTag"] = voucherTag.toStdString();
    record["hasInvoice"] = true;
    record["invoiceID"] = link.invoiceId;
    record["invoiceTag"] = link.invoiceTag.toStdString();
    record["CreatedAt"] = createdAtMs;
    record["transferMode"] = Database::transferModeForFactor(link.mode).toStdString();
    setAnswer(record, link, answer);
    record["moneyUnit"] = link.moneyUnit.toStdString();
    return record;
}

Json editedInvoiceVoucher(Json stored, const InvoiceLink& link, const VoucherAnswer& answer, qint64 updatedAtMs) {
    setAnswer(stored, link, answer);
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
    if (!editingTag.isEmpty()) {
        const std::optional<Json> stored = Vouchers::findVoucher(direction, editingTag);
        // Gone meanwhile: the invoice keeps its copy as it was.
        if (!stored) co_return SubmitResult{Vouchers::Result::done(), std::nullopt};
        if (Vouchers::chequeIsSettled(*stored) &&
            (answer.voucherType != QLatin1String("Check") ||
             AmountText::parseAmount(answer.price) != Vouchers::amountOf(*stored)))
            co_return SubmitResult{Vouchers::Result::failed(Vouchers::settledChequeMessage()), std::nullopt};
        const Json edited = editedInvoiceVoucher(*stored, link, answer, nowMs());
        std::function<QCoro::Task<Vouchers::Result>()> work = [direction, editingTag,
                                                              edited]() -> QCoro::Task<Vouchers::Result> {
            const std::optional<Json> live = Vouchers::findVoucher(direction, editingTag);
            if (!live) co_return Vouchers::Result::failed(QStringLiteral("ردیف مورد نظر یافت نشد"));
            Json list = Vouchers::listOf(direction);
            for (Json& record : list)
                if (textOf(record, "voucherTag") == editingTag) {
                    record = edited;
                    break;
                }
            Vouchers::Result step = co_await Vouchers::writeList(direction, std::move(list));
            if (!step.ok) co_return step;
            const QString account = textOf(edited, "accountTag");
            if (account.isEmpty()) co_return step;
            // The movement the voucher form posted follows the new amount and date.
            Vouchers::VoucherFields fields;
            fields.voucherType = textOf(edited, "voucherType");
            fields.date = textOf(edited, "date");
            fields.price = textOf(edited, "price");
            fields.personName = textOf(edited, "personName");
            fields.personTag = textOf(edited, "personTag");
            fields.accountTag = account;
            fields.moneyUnit = textOf(edited, "moneyUnit");
            step = co_await Vouchers::syncAccountMovement(direction, editingTag, account, fields);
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
    const Json record = newInvoiceVoucher(number.number, number.tag, link, answer, nowMs());
    Json list = Vouchers::listOf(direction);
    if (!list.is_array()) list = Json::array();
    list.push_back(record);
    const Vouchers::Result written = co_await Vouchers::writeList(direction, std::move(list));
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
        Json kept = Json::array();
        for (const Json& entry : Vouchers::listOf(direction))
            if (textOf(entry, "voucherTag") != voucherTag) kept.push_back(entry);
        step = co_await Vouchers::writeList(direction, std::move(kept));
        co_return step;
    };
    Vouchers::Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

} // namespace Accounting
