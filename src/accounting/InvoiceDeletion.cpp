#include "accounting/InvoiceDeletion.h"

#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "platform/Clock.h"
#include "products/ProductRecord.h"
#include "vouchers/VoucherRecords.h"

#include <set>
#include <vector>

using JsonFields::textOf;

namespace Accounting {

namespace {

Json listField(const Json& record, const char* key) {
    if (record.is_object() && record.contains(key) && record[key].is_array()) return record[key];
    return Json::array();
}

QString notStoredText() { return QStringLiteral("تغییر در دفتر ذخیره نشد."); }

// Takes every row's entries off its product and recomputes the cached stock.
QCoro::Task<Vouchers::Result> undoStock(Json rows, qint64 now) {
    std::vector<std::pair<QString, QString>> links; // product tag, row tag
    for (const Json& row : rows) {
        const QString product = textOf(row, "ProductTag");
        const QString rowTag = textOf(row, "Tag");
        if (!product.isEmpty() && !rowTag.isEmpty()) links.emplace_back(product, rowTag);
    }
    if (links.empty()) co_return Vouchers::Result::done();
    std::function<bool(Json&)> rule = [links, now](Json& products) {
        if (!products.is_array()) return false;
        bool changed = false;
        for (const auto& [productTag, rowTag] : links) {
            for (Json& product : products) {
                if (textOf(product, "Tag") != productTag) continue;
                const Json entries = listField(product, "Exchange");
                Json kept = Json::array();
                for (const Json& entry : entries)
                    if (textOf(entry, "linkedTag") != rowTag) kept.push_back(entry);
                if (kept.size() != entries.size()) {
                    // The base before any invoice, read before the entries change.
                    const Decimal base = Database::productBase(product);
                    product["Exchange"] = kept;
                    product["Stock"] = (base + Database::exchangeNetDec(kept)).toDouble();
                    product["UpdatedAt"] = now;
                    changed = true;
                }
                break;
            }
        }
        return changed;
    };
    std::vector<QString> productTags;
    for (const auto& [productTag, rowTag] : links) productTags.push_back(productTag);
    std::function<bool(JsonView)> picks = ProductRecord::productsTagged(productTags);
    const std::optional<WriteOutcome> outcome =
        co_await ProductRecord::changeProducts(std::move(picks), std::move(rule));
    if (outcome && !Vouchers::took(*outcome))
        co_return Vouchers::Result::failed(outcome->reason.isEmpty() ? notStoredText() : outcome->reason);
    co_return Vouchers::Result::done();
}

// The invoice's vouchers: those it holds a copy of, and those linked to it by
// their own "invoiceTag" whose copy the invoice lacks (a copy lost with a
// refused save would leave them behind for good).
QCoro::Task<Vouchers::Result> settleVouchers(QString direction, Json copies, QString invoiceTag, bool deleteVouchers,
                                             qint64 now) {
    std::set<QString> copied;
    for (const Json& copy : copies)
        if (const QString tag = textOf(copy, "voucherTag"); !tag.isEmpty()) copied.insert(tag);
    // Found first, then each settled in its place: the list is never copied.
    std::vector<Json> settled;
    {
        const JsonHold list = Vouchers::viewOf(direction);
        if (!list.is_array()) co_return Vouchers::Result::done();
        for (const JsonView record : list) {
            const QString tag = textOf(record, "voucherTag");
            const bool linked = JsonFields::boolOf(record, "hasInvoice") && textOf(record, "invoiceTag") == invoiceTag;
            if ((!tag.isEmpty() && copied.count(tag)) || linked) settled.push_back(record.toJson());
        }
    }
    for (const Json& voucher : settled) {
        const QString tag = textOf(voucher, "voucherTag");
        if (deleteVouchers) {
            // The money the voucher moved goes with it.
            Vouchers::Result step = co_await Vouchers::removeMoneyEffects(voucher);
            if (!step.ok) co_return step;
            step = co_await Vouchers::removeVouchers(direction, tag);
            if (!step.ok) co_return step;
            continue;
        }
        std::function<bool(Json&)> unlink = [now](Json& record) {
            record["hasInvoice"] = false;
            record["invoiceTag"] = "";
            record["invoiceID"] = -1;
            record["UpdatedAt"] = now;
            return true;
        };
        const std::optional<Vouchers::Result> step = co_await Vouchers::changeVoucher(direction, tag, std::move(unlink));
        if (step && !step->ok) co_return *step;
    }
    co_return Vouchers::Result::done();
}

QCoro::Task<Vouchers::Result> removeInvoice(InvoiceListPlace place, QString invoiceTag) {
    DataController& controller = controllerOf(place);
    const std::optional<WriteOutcome> outcome = co_await controller.removeRecord(place.key, invoiceTag);
    if (!outcome) co_return Vouchers::Result::failed(invoiceGoneMessage());
    if (!Vouchers::took(*outcome))
        co_return Vouchers::Result::failed(outcome->reason.isEmpty() ? notStoredText() : outcome->reason);
    co_return Vouchers::Result::done();
}

} // namespace

QString invoiceGoneMessage() { return QStringLiteral("خطا: فاکتور یافت نشد"); }

InvoiceListPlace invoiceListOf(const QString& mode) {
    const InvoiceManager::Place place = InvoiceManager::placeOf(mode);
    return {place.section, place.listKey};
}

DataController& controllerOf(const InvoiceListPlace& place) {
    if (place.section == QLatin1String("SellDB")) return Database::sellCTRL();
    return Database::buyCTRL();
}

JsonHold invoicesOf(const QString& mode) {
    const InvoiceListPlace place = invoiceListOf(mode);
    return controllerOf(place).view(place.key);
}

std::optional<Json> findInvoice(const QString& mode, const QString& invoiceTag) {
    if (invoiceTag.isEmpty()) return std::nullopt;
    const InvoiceListPlace place = invoiceListOf(mode);
    DataController& section = controllerOf(place);
    // Found by the tag's bytes: a year is searched without a text per record.
    const std::optional<std::size_t> at = section.placeOf(place.key, invoiceTag);
    if (!at) return std::nullopt;
    return section.view(place.key)[*at].toJson();
}

QCoro::Task<Vouchers::Result> _executeFactorDelete(bool deleteVouchers, QString mode, QString invoiceTag) {
    std::function<QCoro::Task<Vouchers::Result>()> work = [deleteVouchers, mode,
                                                          invoiceTag]() -> QCoro::Task<Vouchers::Result> {
        const std::optional<Json> invoice = findInvoice(mode, invoiceTag);
        if (!invoice) co_return Vouchers::Result::failed(invoiceGoneMessage());
        const qint64 now = Clock::current().nowMillis();
        Vouchers::Result step = co_await undoStock(listField(*invoice, "Items"), now);
        if (!step.ok) co_return step;
        step = co_await settleVouchers(Database::transferModeForFactor(mode), listField(*invoice, "Vouchers"),
                                       invoiceTag, deleteVouchers, now);
        if (!step.ok) co_return step;
        step = co_await removeInvoice(invoiceListOf(mode), invoiceTag);
        co_return step;
    };
    Vouchers::Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

QCoro::Task<Vouchers::Result> takeBackUnstoredSave(QString mode, QString invoiceTag,
                                                   std::optional<Json> storedBefore) {
    std::function<QCoro::Task<Vouchers::Result>()> work = [mode, invoiceTag,
                                                           storedBefore]() -> QCoro::Task<Vouchers::Result> {
        const InvoiceListPlace place = invoiceListOf(mode);
        DataController& controller = controllerOf(place);
        Vouchers::Result result = Vouchers::Result::done();
        std::optional<WriteOutcome> outcome;
        // Only an invoice still in the list is put back or taken out.
        if (controller.placeOf(place.key, invoiceTag)) {
            if (storedBefore)
                outcome = co_await controller.putRecord(place.key, *storedBefore);
            else
                outcome = co_await controller.removeRecord(place.key, invoiceTag);
        }
        if (outcome && !Vouchers::took(*outcome))
            result = Vouchers::Result::failed(outcome->reason.isEmpty() ? notStoredText() : outcome->reason);
        // Even when the list waits for its retry: memory holds it without the
        // save, and the stock follows what memory holds.
        co_await InvoiceController::reconcileFactorExchanges(storedBefore, invoiceTag, mode);
        co_return result;
    };
    Vouchers::Result result = co_await Vouchers::inOneGroup(std::move(work));
    co_return result;
}

} // namespace Accounting
