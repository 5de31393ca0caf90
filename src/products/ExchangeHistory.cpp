#include "products/ExchangeHistory.h"

#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "platform/Clock.h"
#include "products/ProductRecord.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace ExchangeHistory {

namespace {

QString textOf(const Json& record, const char* key) {
    return JsonFields::textOf(record, key);
}

QString dateText(std::int64_t millis) {
    const QDate local = QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().date();
    return JalaliDates::formatJalali(Jalali::fromGregorian(local));
}

std::optional<double> number(const Json& entry, const char* key) {
    if (!entry.contains(key) || !entry[key].is_number()) return std::nullopt;
    return entry[key].get<double>();
}

QString unitNameOf(const QString& code) {
    const Json& units = Database::theUnits();
    if (units.contains(code.toStdString())) return textOf(units[code.toStdString()], "NamePr");
    return {};
}

} // namespace

QString kindLabel(Kind kind) {
    switch (kind) {
    case Kind::sell: return QStringLiteral("فاکتور فروش");
    case Kind::buy: return QStringLiteral("فاکتور خرید");
    case Kind::sellReturn: return QStringLiteral("برگشت از فروش");
    case Kind::buyReturn: return QStringLiteral("برگشت از خرید");
    case Kind::other: return QStringLiteral("تراکنش");
    case Kind::production: return QStringLiteral("تولید");
    case Kind::consumption: return QStringLiteral("مصرف در تولید");
    }
    return {};
}

const Json* factorsFor(const QString& mode) {
    if (mode == QStringLiteral("AccSell")) return &Database::sellCTRL().get(QStringLiteral("AccSellFactorsList"));
    if (mode == QStringLiteral("AccSellReturn")) return &Database::sellCTRL().get(QStringLiteral("AccSellReturnFactorsList"));
    if (mode == QStringLiteral("AccBuy")) return &Database::buyCTRL().get(QStringLiteral("AccBuyFactorsList"));
    if (mode == QStringLiteral("AccBuyReturn")) return &Database::buyCTRL().get(QStringLiteral("AccBuyReturnFactorsList"));
    return nullptr;
}

bool invoicesOpen() {
    return Database::sellCTRL().store() && Database::buyCTRL().store();
}

namespace {
const Json* invoiceOf(const Json& entry) {
    const QString tag = textOf(entry, "invoiceTag");
    const Json* list = factorsFor(textOf(entry, "mode"));
    if (tag.isEmpty() || !list || !list->is_array()) return nullptr;
    for (const Json& invoice : *list)
        if (invoice.is_object() && textOf(invoice, "Tag") == tag) return &invoice;
    return nullptr;
}
} // namespace

std::int64_t entryDateMillis(const Json& entry, std::int64_t now) {
    if (const Json* invoice = invoiceOf(entry))
        if (invoice->contains("CreateDate") && (*invoice)["CreateDate"].is_number()) {
            const auto created = static_cast<std::int64_t>((*invoice)["CreateDate"].get<double>());
            if (created > 0) return created;
        }
    if (entry.contains("updatedAt") && entry["updatedAt"].is_number())
        return static_cast<std::int64_t>(entry["updatedAt"].get<double>());
    return now;
}

std::optional<QString> auditEntry(const Json& entry, const QString& productTag) {
    // With an invoice section closed every entry would look orphaned.
    if (!invoicesOpen()) return std::nullopt;
    const QString linked = textOf(entry, "linkedTag");
    if (linked.isEmpty()) return QStringLiteral("linkedTag خالی");
    const QString invoiceTag = textOf(entry, "invoiceTag");
    if (invoiceTag.isEmpty()) return QStringLiteral("invoiceTag خالی");
    const QString mode = textOf(entry, "mode");
    const Json* list = factorsFor(mode);
    if (!list) return QStringLiteral("mode نامعتبر: ") + mode;
    const Json* invoice = invoiceOf(entry);
    if (!invoice) return QStringLiteral("فاکتور یافت نشد");
    const Json* item = nullptr;
    if (invoice->contains("Items") && (*invoice)["Items"].is_array())
        for (const Json& candidate : (*invoice)["Items"])
            if (candidate.is_object() && textOf(candidate, "Tag") == linked) {
                item = &candidate;
                break;
            }
    if (!item) return QStringLiteral("ردیف در فاکتور یافت نشد");
    const QString itemProduct = textOf(*item, "ProductTag");
    if (!itemProduct.isEmpty() && itemProduct != productTag) return QStringLiteral("کالای این ردیف در فاکتور تغییر کرده");
    return std::nullopt;
}

std::vector<HistoryRow> rows(const Json& product, std::int64_t now) {
    std::vector<HistoryRow> result;
    const QString productTag = textOf(product, "Tag");
    const QString productUnit = unitNameOf(textOf(product, "Unit"));
    if (product.contains("Exchange") && product["Exchange"].is_array()) {
        const Json& entries = product["Exchange"];
        for (int i = 0; i < int(entries.size()); ++i) {
            const Json& entry = entries[i];
            if (!entry.is_object()) continue;
            HistoryRow row;
            const QString mode = textOf(entry, "mode");
            row.moment = entryDateMillis(entry, now);
            row.date = dateText(row.moment);
            row.kind = mode == QStringLiteral("AccSell")         ? Kind::sell
                       : mode == QStringLiteral("AccBuy")        ? Kind::buy
                       : mode == QStringLiteral("AccSellReturn") ? Kind::sellReturn
                       : mode == QStringLiteral("AccBuyReturn")  ? Kind::buyReturn
                                                                 : Kind::other;
            row.kindLabel = kindLabel(row.kind);
            const double quantity = Database::quantityDec(entry.value("quantity", Json(0))).toDouble();
            row.quantity = (row.kind == Kind::sell || row.kind == Kind::buyReturn) ? -quantity : quantity;
            const QString unit = textOf(entry, "unit");
            row.unitName = unitNameOf(unit).isEmpty() ? unit : unitNameOf(unit);
            row.invoiceNumber = entry.contains("invoiceID") ? JsonFields::textOf(entry, "invoiceID") : QString();
            row.person = textOf(entry, "personName");
            row.price = number(entry, "price");
            row.totalPrice = number(entry, "totalPrice");
            row.discount = number(entry, "discount");
            row.finalPrice = number(entry, "finalPrice");
            row.currency = textOf(entry, "currency");
            row.problem = auditEntry(entry, productTag);
            row.entryIndex = i;
            result.push_back(row);
        }
    }
    if (product.contains("ProductionLog") && product["ProductionLog"].is_array())
        for (const Json& entry : product["ProductionLog"]) {
            if (!entry.is_object()) continue;
            HistoryRow row;
            row.quantity = Database::quantityDec(entry.value("Delta", Json(0))).toDouble();
            row.moment = entry.contains("At") && entry["At"].is_number() ? static_cast<std::int64_t>(entry["At"].get<double>()) : 0;
            const QString date = textOf(entry, "Date");
            row.date = !date.isEmpty() ? date : row.moment < 1 ? QStringLiteral("—") : dateText(row.moment);
            row.kind = row.quantity >= 0 ? Kind::production : Kind::consumption;
            row.kindLabel = kindLabel(row.kind);
            row.unitName = productUnit;
            result.push_back(row);
        }
    std::stable_sort(result.begin(), result.end(), [](const HistoryRow& a, const HistoryRow& b) { return a.moment > b.moment; });
    return result;
}

Figures figures(const Json& product, const std::vector<HistoryRow>& rows) {
    Figures f;
    std::vector<double> ins, outs;
    for (const HistoryRow& row : rows) {
        if (row.quantity > 0) ins.push_back(row.quantity);
        if (row.quantity < 0) outs.push_back(-row.quantity);
        if (row.problem) ++f.problems;
    }
    f.in = DecimalMath::decTotal(ins);
    f.out = DecimalMath::decTotal(outs);
    f.count = int(rows.size());
    Decimal production;
    if (product.contains("ProductionLog") && product["ProductionLog"].is_array())
        for (const Json& entry : product["ProductionLog"])
            if (entry.is_object()) production = production + Database::quantityDec(entry.value("Delta", Json(0)));
    f.opening = (Database::productBase(product) - production).toDouble();
    return f;
}

QCoro::Task<std::optional<WriteOutcome>> removeEntries(QString productTag, std::vector<Json> entries) {
    std::optional<WriteOutcome> refused;
    if (!invoicesOpen()) co_return refused;
    const std::int64_t now = Clock::current().nowMillis();
    std::function<bool(Json&)> change = [productTag, entries, now](Json& products) {
        if (!products.is_array()) return false;
        for (Json& product : products) {
            if (!product.is_object() || textOf(product, "Tag") != productTag) continue;
            // Before the entries go: an older record without "BaseStock"
            // counts them in its "Stock".
            const Decimal base = Database::productBase(product);
            Json exchange = product.contains("Exchange") && product["Exchange"].is_array() ? product["Exchange"] : Json::array();
            bool removed = false;
            for (const Json& wanted : entries) {
                const auto it = std::find(exchange.begin(), exchange.end(), wanted);
                if (it == exchange.end()) continue;
                exchange.erase(it);
                removed = true;
            }
            if (!removed) return false;
            product["Exchange"] = exchange;
            product["Stock"] = (base + Database::exchangeNetDec(exchange)).toDouble();
            product["UpdatedAt"] = now;
            return true;
        }
        return false;
    };
    std::optional<WriteOutcome> outcome = co_await ProductRecord::changeProducts(std::move(change));
    co_return outcome;
}

} // namespace ExchangeHistory
