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

QString textOf(JsonView record, const char* key) {
    return JsonFields::textOf(record, key);
}

QString dateText(std::int64_t millis) {
    const QDate local = QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().date();
    return JalaliDates::formatJalali(Jalali::fromGregorian(local));
}

std::optional<double> number(JsonView entry, const char* key) {
    const JsonView value = entry[key];
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

// A number field as whole milliseconds; nothing when it is not a number.
std::optional<std::int64_t> millisOf(JsonView value) {
    if (!value.is_number()) return std::nullopt;
    return static_cast<std::int64_t>(value.get<double>());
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

std::optional<JsonHold> factorsFor(const QString& mode) {
    if (mode == QStringLiteral("AccSell")) return Database::sellCTRL().view(QStringLiteral("AccSellFactorsList"));
    if (mode == QStringLiteral("AccSellReturn")) return Database::sellCTRL().view(QStringLiteral("AccSellReturnFactorsList"));
    if (mode == QStringLiteral("AccBuy")) return Database::buyCTRL().view(QStringLiteral("AccBuyFactorsList"));
    if (mode == QStringLiteral("AccBuyReturn")) return Database::buyCTRL().view(QStringLiteral("AccBuyReturnFactorsList"));
    return std::nullopt;
}

bool invoicesOpen() {
    return Database::sellCTRL().store() && Database::buyCTRL().store();
}

namespace {
// The invoice an entry names, with the list it lies in kept alive.
struct FoundInvoice {
    JsonHold list;
    JsonView invoice;
};

std::optional<FoundInvoice> invoiceOf(JsonView entry) {
    const QString tag = textOf(entry, "invoiceTag");
    std::optional<JsonHold> list = factorsFor(textOf(entry, "mode"));
    if (tag.isEmpty() || !list || !list->is_array()) return std::nullopt;
    for (JsonView invoice : *list)
        if (invoice.is_object() && textOf(invoice, "Tag") == tag) return FoundInvoice{std::move(*list), invoice};
    return std::nullopt;
}
} // namespace

std::int64_t entryDateMillis(JsonView entry, std::int64_t now) {
    if (const std::optional<FoundInvoice> found = invoiceOf(entry))
        if (const std::optional<std::int64_t> created = millisOf(found->invoice["CreateDate"]); created && *created > 0)
            return *created;
    if (const std::optional<std::int64_t> updated = millisOf(entry["updatedAt"])) return *updated;
    return now;
}

std::optional<QString> auditEntry(JsonView entry, const QString& productTag) {
    // With an invoice section closed every entry would look orphaned.
    if (!invoicesOpen()) return std::nullopt;
    const QString linked = textOf(entry, "linkedTag");
    if (linked.isEmpty()) return QStringLiteral("linkedTag خالی");
    const QString invoiceTag = textOf(entry, "invoiceTag");
    if (invoiceTag.isEmpty()) return QStringLiteral("invoiceTag خالی");
    const QString mode = textOf(entry, "mode");
    if (!factorsFor(mode)) return QStringLiteral("mode نامعتبر: ") + mode;
    const std::optional<FoundInvoice> found = invoiceOf(entry);
    if (!found) return QStringLiteral("فاکتور یافت نشد");
    std::optional<JsonView> item;
    const JsonView items = found->invoice["Items"];
    if (items.is_array())
        for (JsonView candidate : items)
            if (candidate.is_object() && textOf(candidate, "Tag") == linked) {
                item = candidate;
                break;
            }
    if (!item) return QStringLiteral("ردیف در فاکتور یافت نشد");
    const QString itemProduct = textOf(*item, "ProductTag");
    if (!itemProduct.isEmpty() && itemProduct != productTag) return QStringLiteral("کالای این ردیف در فاکتور تغییر کرده");
    return std::nullopt;
}

std::vector<HistoryRow> rows(JsonView product, std::int64_t now) {
    std::vector<HistoryRow> result;
    const QString productTag = textOf(product, "Tag");
    const QString productUnit = unitNameOf(textOf(product, "Unit"));
    if (const JsonView entries = product["Exchange"]; entries.is_array()) {
        int i = -1;
        for (JsonView entry : entries) {
            ++i;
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
            const double quantity = Database::quantityDec(entry["quantity"]).toDouble();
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
    if (const JsonView log = product["ProductionLog"]; log.is_array())
        for (JsonView entry : log) {
            if (!entry.is_object()) continue;
            HistoryRow row;
            row.quantity = Database::quantityDec(entry["Delta"]).toDouble();
            row.moment = millisOf(entry["At"]).value_or(0);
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

Figures figures(JsonView product, const std::vector<HistoryRow>& rows) {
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
    f.opening = Database::productOpening(product).toDouble();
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
