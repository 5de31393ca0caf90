#include "vouchers/VoucherBooks.h"

#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/SharedBooks.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "platform/Clock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/StorageErrors.h"

using JsonFields::textOf;

namespace Vouchers {

namespace {

qint64 nowMs() { return Clock::current().nowMillis(); }

DataController& invoiceController(const InvoicePlace& place) {
    if (place.section == QLatin1String("SellDB")) return Database::sellCTRL();
    return Database::buyCTRL();
}

QString notStoredText() { return QStringLiteral("تغییر در دفتر ذخیره نشد."); }

QString reasonOf(const WriteOutcome& outcome) {
    return outcome.reason.isEmpty() ? notStoredText() : outcome.reason;
}

// Removes the movements with the reference from the account; an account no
// longer in the books has nothing left to remove.
QCoro::Task<Result> dropMovements(QString accountTag, QString refTag) {
    const std::optional<WriteOutcome> outcome = co_await AccountConfig::removeAccountMovementByRef(accountTag, refTag);
    if (outcome && !took(*outcome)) co_return Result::failed(reasonOf(*outcome));
    co_return Result::done();
}


} // namespace

bool took(const WriteOutcome& outcome) {
    return outcome.isDone();
}

QString settledChequeMessage() {
    return QStringLiteral("مبلغ، نوع یا واحد پول چکی که وصول، برگشت یا خرج شده تغییر نمی‌کند؛ "
                          "ابتدا وضعیت آن را در «دفتر چک» به «در جریان» برگردانید.");
}

const Json& listOf(const QString& direction) { return Database::transferCTRL().get(listKeyFor(direction)); }

JsonHold viewOf(const QString& direction) { return Database::transferCTRL().view(listKeyFor(direction)); }

std::optional<Json> findVoucher(const QString& direction, const QString& voucherTag) {
    if (voucherTag.isEmpty()) return std::nullopt;
    const JsonHold list = viewOf(direction);
    if (!list.is_array()) return std::nullopt;
    for (const JsonView record : list)
        if (textOf(record, "voucherTag") == voucherTag) return record.toJson();
    return std::nullopt;
}

QCoro::Task<Result> writeList(QString direction, Json list) {
    const WriteOutcome outcome = co_await Database::transferCTRL().write(listKeyFor(direction), std::move(list));
    if (!took(outcome)) co_return Result::failed(reasonOf(outcome));
    co_return Result::done();
}

QCoro::Task<Result> putVoucher(QString direction, Json voucher) {
    const WriteOutcome outcome =
        co_await Database::transferCTRL().putRecord(listKeyFor(direction), std::move(voucher), "voucherTag");
    if (!took(outcome)) co_return Result::failed(reasonOf(outcome));
    co_return Result::done();
}

QCoro::Task<std::optional<Result>> changeVoucher(QString direction, QString voucherTag,
                                                 std::function<bool(Json& voucher)> edit) {
    const std::optional<WriteOutcome> outcome = co_await Database::transferCTRL().changeRecord(
        listKeyFor(direction), std::move(voucherTag), std::move(edit), "voucherTag");
    if (!outcome) co_return std::nullopt;
    if (!took(*outcome)) co_return Result::failed(reasonOf(*outcome));
    co_return Result::done();
}

QCoro::Task<Result> removeVouchers(QString direction, QString voucherTag) {
    // One record at a time, each in its place; a refused write ends it, as
    // the list then stays as it was.
    const std::size_t most = viewOf(direction).size();
    for (std::size_t i = 0; i <= most; ++i) {
        const std::optional<WriteOutcome> outcome =
            co_await Database::transferCTRL().removeRecord(listKeyFor(direction), voucherTag, "voucherTag");
        if (!outcome) co_return Result::done();
        if (!took(*outcome)) co_return Result::failed(reasonOf(*outcome));
    }
    co_return Result::done();
}

QCoro::Task<Result> inOneGroup(std::function<QCoro::Task<Result>()> work, SharedBooks::NamedHold held) {
    Result result;
    try {
        // The group answers for its own writes: stored together, or none kept.
        result = co_await StorageService::batch<Result>(std::move(work));
        result.kept = result.ok && StorageService::lastBatchKept();
    } catch (const GroupNotStored& failure) {
        Database::logError(QStringLiteral("Voucher change not stored"));
        result = Result::failed(failure.message());
    } catch (const std::exception& error) {
        Database::logError(QStringLiteral("Voucher change not stored: ") + QString::fromUtf8(error.what()));
        result = Result::failed(QStringLiteral("خطا: عملیات ناموفق بود"));
    }
    if (held.lost()) result = Result::failed(co_await held.refusal(result.message));
    co_return result;
}

QCoro::Task<Result> removeMoneyEffects(Json voucher) {
    // An empty tag removes no movement; the endorsement payment has its own.
    const QString tag = textOf(voucher, "voucherTag");
    Result step = co_await dropMovements(textOf(voucher, "accountTag"), tag);
    if (!step.ok) co_return step;
    const QString clearedInto = textOf(voucher, "checkAccountTag");
    step = co_await dropMovements(clearedInto, tag);
    if (!step.ok) co_return step;
    if (!tag.isEmpty()) step = co_await dropMovements(clearedInto, tag + QStringLiteral("#return"));
    if (!step.ok) co_return step;
    const QString endorsement = textOf(voucher, "endorsePaymentTag");
    if (!endorsement.isEmpty()) step = co_await removeVouchers(QStringLiteral("Payment"), endorsement);
    co_return step;
}

namespace {
// The invoice of the tag in its list, with its position.
struct Located {
    InvoicePlace place;
    std::size_t index = 0;
    Json invoice;
};
std::optional<Located> locateInvoice(const QString& invoiceTag) {
    const std::optional<InvoicePlace> place = invoicePlaceOf(invoiceTag);
    if (!place) return std::nullopt;
    const JsonHold list = invoiceController(*place).view(place->listKey);
    if (!list.is_array()) return std::nullopt;
    std::size_t i = 0;
    for (const JsonView invoice : list) {
        if (textOf(invoice, "Tag") == invoiceTag) return Located{*place, i, invoice.toJson()};
        ++i;
    }
    return std::nullopt;
}

QCoro::Task<Result> replaceInvoice(Located at, Json edited) {
    DataController& controller = invoiceController(at.place);
    const QString tag = textOf(at.invoice, "Tag");
    // The list may have changed while an earlier step waited: find it again.
    if (!controller.placeOf(at.place.listKey, tag)) co_return Result::failed(QStringLiteral("خطا: فاکتور یافت نشد"));
    const WriteOutcome outcome = co_await controller.putRecord(at.place.listKey, edited);
    if (!took(outcome)) co_return Result::failed(reasonOf(outcome));
    // An editor open on the invoice shows the copies the books now hold.
    if (auto* editor = ControllerRegistry::findTagged<InvoiceController>(tag)) {
        editor->vouchers.clear();
        if (const std::optional<std::string> key = [&]() -> std::optional<std::string> {
                for (const char* k : {"Vouchers", "Voucher", "Recipts", "ReceiveRecipts"})
                    if (edited.contains(k) && edited[k].is_array()) return std::string(k);
                return std::nullopt;
            }())
            for (const Json& entry : edited[*key]) editor->vouchers.push_back(ReceiptEntry::fromMap(entry));
        Q_EMIT editor->vouchersChanged();
    }
    co_return Result::done();
}
} // namespace

QCoro::Task<Result> syncVoucherInInvoice(QString invoiceTag, Json voucher, QString voucherTag) {
    const std::optional<Located> at = locateInvoice(invoiceTag);
    if (!at) co_return Result::done();
    std::optional<Json> edited = invoiceWithSyncedCopy(at->invoice, voucher, voucherTag, nowMs());
    if (!edited) co_return Result::done();
    Result result = co_await replaceInvoice(*at, std::move(*edited));
    co_return result;
}

QCoro::Task<UnlinkResult> removeFromLinkedInvoice(QString invoiceTag, QString voucherTag) {
    if (!invoicePlaceOf(invoiceTag)) co_return UnlinkResult{Unlink::notLinked, {}};
    const std::optional<Located> at = locateInvoice(invoiceTag);
    const QString quotedInvoice = QLatin1Char('"') + invoiceTag + QLatin1Char('"');
    const QString quotedVoucher = QLatin1Char('"') + voucherTag + QLatin1Char('"');
    if (!at) {
        Database::logError(QStringLiteral("_removeFromLinkedInvoice: invoice not found for tag ") + quotedInvoice);
        co_return UnlinkResult{Unlink::invoiceMissing, QStringLiteral("خطا: فاکتور یافت نشد")};
    }
    bool anyList = false;
    for (const char* key : {"Vouchers", "Voucher", "Recipts", "ReceiveRecipts"})
        if (at->invoice.contains(key) && at->invoice[key].is_array() && !at->invoice[key].empty()) anyList = true;
    if (!anyList) {
        Database::logError(QStringLiteral("_removeFromLinkedInvoice: no voucher list found in invoice ") +
                           quotedInvoice);
        co_return UnlinkResult{Unlink::noVoucherList, QStringLiteral("خطا: رسیدی در فاکتور یافت نشد")};
    }
    std::optional<Json> edited = invoiceWithoutCopy(at->invoice, voucherTag, nowMs());
    if (!edited) {
        Database::logError(QStringLiteral("_removeFromLinkedInvoice: voucherTag ") + quotedVoucher +
                           QStringLiteral(" not found in invoice ") + quotedInvoice);
        co_return UnlinkResult{Unlink::copyMissing, QStringLiteral("خطا: رسید مورد نظر یافت نشد")};
    }
    const Result written = co_await replaceInvoice(*at, std::move(*edited));
    if (!written.ok) co_return UnlinkResult{Unlink::failed, written.message};
    Database::logSuccess(QStringLiteral("_removeFromLinkedInvoice: voucherTag ") + quotedVoucher +
                         QStringLiteral(" removed from invoice ") + quotedInvoice);
    co_return UnlinkResult{Unlink::removed, {}};
}

QString orphanDeletedText() {
    return QStringLiteral("فاکتور این رسید یا رونوشت آن در فاکتور پیدا نشد؛ رسید و اثر پولی آن حذف شد.");
}

QCoro::Task<Result> deleteVoucher(QString direction, QString voucherTag) {
    std::function<QCoro::Task<Result>()> work = [direction, voucherTag]() -> QCoro::Task<Result> {
        const std::optional<Json> record = findVoucher(direction, voucherTag);
        if (!record) co_return Result::failed(QStringLiteral("ردیف مورد نظر یافت نشد"));
        // A voucher whose invoice or invoice copy is gone (an invoice whose
        // save was refused, an invoice deleted without this copy) still goes
        // with its money; only a refused write keeps it.
        bool orphan = false;
        if (JsonFields::boolOf(*record, "hasInvoice")) {
            const UnlinkResult unlinked = co_await removeFromLinkedInvoice(textOf(*record, "invoiceTag"), voucherTag);
            if (unlinked.what == Unlink::failed) co_return Result::failed(unlinked.message);
            orphan = !unlinked.ok();
        }
        Result step = co_await removeMoneyEffects(*record);
        if (!step.ok) co_return step;
        step = co_await removeVouchers(direction, voucherTag);
        if (step.ok && orphan) step.message = orphanDeletedText();
        co_return step;
    };
    Result result = co_await inOneGroup(std::move(work));
    if (result.ok)
        Database::logSuccess(QStringLiteral("_deleteVoucher: voucherTag \"") + voucherTag +
                             QStringLiteral("\" deleted successfully"));
    co_return result;
}

// Replaces the voucher's movement: the previous account loses it, the chosen
// one gets the current amount.
QCoro::Task<Result> syncAccountMovement(QString direction, QString voucherTag, QString previousAccount,
                                        VoucherFields fields) {
    Result step = co_await dropMovements(previousAccount, voucherTag);
    if (!step.ok) co_return step;
    const double amount = AmountText::parseAmount(fields.price);
    if (fields.accountTag.isEmpty() || !(amount > 0)) co_return Result::done();
    const bool receipt = isReceipt(direction);
    const QString note = (receipt ? QStringLiteral("دریافت از ") : QStringLiteral("پرداخت به ")) + fields.personName;
    const std::optional<WriteOutcome> posted = co_await AccountConfig::postAccountMovement(
        fields.date, note, fields.accountTag, receipt ? QStringLiteral("receipt") : QStringLiteral("payment"),
        receipt ? amount : -amount, Json::object(), voucherTag);
    if (!posted) co_return Result::failed(QStringLiteral("بانک یا صندوق انتخاب‌شده دیگر در دفتر نیست."));
    if (!took(*posted)) co_return Result::failed(reasonOf(*posted));
    co_return Result::done();
}

QCoro::Task<Result> saveVoucher(SaveRequest request, InvoiceManager* numbers) {
    // A person or account deleted on another computer meanwhile: nothing is
    // written and no number taken.
    // What the stored voucher names already, a delete keeps.
    const std::optional<Json> was = findVoucher(request.direction, request.editingTag);
    std::vector<SharedBooks::Named> named;
    if (!was || textOf(*was, "personTag") != request.fields.personTag)
        named.push_back(
            {SharedBooks::Named::Kind::person, request.fields.personTag, request.fields.personName});
    if (!was || textOf(*was, "accountTag") != request.fields.accountTag)
        named.push_back(
            {SharedBooks::Named::Kind::account, request.fields.accountTag, request.fields.accountName});
    QCoro::Task<std::optional<QString>> checking = SharedBooks::namedGone(named);
    if (std::optional<QString> gone = co_await std::move(checking))
        co_return Result::failed(std::move(*gone));
    if (!request.fields.accountTag.isEmpty() && !AccountConfig::findAccountByTag(request.fields.accountTag))
        co_return Result::failed(QStringLiteral("بانک یا صندوق انتخاب‌شده دیگر در دفتر نیست."));
    if (!request.editingTag.isEmpty()) {
        const std::optional<Json> stored = findVoucher(request.direction, request.editingTag);
        if (!stored) co_return Result::failed(QStringLiteral("ردیف مورد نظر یافت نشد"));
        if (chequeIsSettled(*stored) &&
            (request.fields.voucherType != QLatin1String("Check") ||
             AmountText::parseAmount(request.fields.price) != amountOf(*stored) ||
             request.fields.moneyUnit != JsonFields::anyTextOf(*stored, "moneyUnit", request.fields.moneyUnit)))
            co_return Result::failed(settledChequeMessage());
        std::function<QCoro::Task<Result>()> work = [request]() -> QCoro::Task<Result> {
            const std::optional<Json> live = findVoucher(request.direction, request.editingTag);
            if (!live) co_return Result::failed(QStringLiteral("ردیف مورد نظر یافت نشد"));
            const Json edited = editedFormVoucher(*live, request.fields, nowMs());
            Result step = co_await putVoucher(request.direction, edited);
            if (!step.ok) co_return step;
            step = co_await syncAccountMovement(request.direction, request.editingTag, textOf(*live, "accountTag"),
                                                request.fields);
            if (!step.ok) co_return step;
            const QString invoiceTag = textOf(edited, "invoiceTag");
            if (!invoiceTag.isEmpty()) step = co_await syncVoucherInInvoice(invoiceTag, edited, request.editingTag);
            co_return step;
        };
        // The person and account it names stay in the books until it is stored.
        SharedBooks::NamedHold held(Database::transferCTRL().section(), std::move(named));
        Result result = co_await inOneGroup(std::move(work), std::move(held));
        co_return result;
    }
    if (!numbers) co_return Result::failed(QStringLiteral("خطا: عملیات ناموفق بود"));
    Invoice number;
    try {
        number = co_await numbers->createConfirmed();
    } catch (const NumberClaimFailed&) {
        co_return Result::failed(NumberClaimFailed::message());
    }
    std::function<QCoro::Task<Result>()> work = [request, number]() -> QCoro::Task<Result> {
        Result step =
            co_await putVoucher(request.direction, newFormVoucher(number.number, number.tag, request.direction,
                                                                  request.fields, nowMs()));
        if (!step.ok) co_return step;
        step = co_await syncAccountMovement(request.direction, number.tag, QString(), request.fields);
        co_return step;
    };
    // The person and account it names stay in the books until it is stored.
    SharedBooks::NamedHold held(Database::transferCTRL().section(), std::move(named));
    Result result = co_await inOneGroup(std::move(work), std::move(held));
    // A voucher the books did not take gives its number back.
    if (result.ok)
        co_await numbers->markPersisted(number.tag);
    else
        co_await numbers->release(number.tag);
    co_return result;
}

} // namespace Vouchers
