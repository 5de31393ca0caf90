#include "inventory/WarehouseService.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "inventory/StockSums.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace WarehouseService {
namespace {
using JsonFields::field;
using JsonFields::textOrEmpty;

// A number truncated to an integer; absent, odd or out of range: 0.
std::int64_t integerOf(JsonView value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? 0 : std::int64_t(v);
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
        return std::int64_t(d);
    }
    return 0;
}

std::optional<std::int64_t> integerIfNumber(JsonView value) {
    if (!value.is_number()) return std::nullopt;
    return integerOf(value);
}

std::int64_t momentOf(JsonView date, JsonView fallback) {
    if (auto ms = _jalaliMs(textOrEmpty(date))) return *ms;
    return integerOf(fallback);
}

const QString kCentral = QString::fromLatin1(centralTag);

} // namespace

QString centralName() {
    return QStringLiteral("انبار مرکزی");
}
QString deletedWarehouseName() {
    return QStringLiteral("انبار حذف‌شده");
}

// --- Warehouses -----------------------------------------------------------

bool isCentralWarehouse(JsonView value) {
    if (value.is_null()) return true;
    if (!value.is_string()) return false;
    const std::string_view raw = value.text();
    const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed();
    return text.isEmpty() || text == kCentral;
}

QString normalizeWarehouseTag(JsonView value) {
    if (isCentralWarehouse(value)) return kCentral;
    return JsonFields::asText(value).trimmed();
}

std::optional<QString> warehouseFieldFor(JsonView value) {
    if (isCentralWarehouse(value)) return std::nullopt;
    return JsonFields::asText(value).trimmed();
}

Json allWarehouses(const Json& stored, bool activeOnly) {
    const Json* central = nullptr;
    std::vector<const Json*> others;
    if (stored.is_array())
        for (const Json& record : stored) {
            const Json& tag = field(record, "Tag");
            if (isCentralWarehouse(tag)) {
                if (!central) central = &record;
            } else {
                others.push_back(&record);
            }
        }
    std::stable_sort(others.begin(), others.end(), [](const Json* a, const Json* b) {
        return JsonFields::numberOf(*a, "ID") < JsonFields::numberOf(*b, "ID");
    });
    Json record = Json::object();
    record["Tag"] = centralTag;
    record["ID"] = 1;
    record["Name"] = centralName().toStdString();
    record["IsActive"] = true;
    if (central && central->is_object())
        for (auto it = central->begin(); it != central->end(); ++it)
            record[it.key()] = it.value();
    record["Tag"] = centralTag;
    record["Name"] = centralName().toStdString();
    record["IsActive"] = true;
    Json result = Json::array({std::move(record)});
    for (const Json* other : others) {
        if (activeOnly) {
            const Json& active = field(*other, "IsActive");
            if (!(active.is_null() || active == true)) continue;
        }
        result.push_back(*other);
    }
    return result;
}

Json allWarehouses(bool activeOnly) {
    return allWarehouses(Database::productCTRL().get(QStringLiteral("Warehouses")), activeOnly);
}

std::optional<Json> warehouseByTag(const Json& stored, const Json& tag) {
    const std::string wanted = normalizeWarehouseTag(tag).toStdString();
    for (const Json& record : allWarehouses(stored))
        if (field(record, "Tag") == wanted) return record;
    return std::nullopt;
}

std::optional<Json> warehouseByTag(const Json& tag) {
    return warehouseByTag(Database::productCTRL().get(QStringLiteral("Warehouses")), tag);
}

QString warehouseName(const Json& stored, const Json& tag) {
    const std::optional<Json> record = warehouseByTag(stored, tag);
    if (!record) return deletedWarehouseName();
    const QString name = textOrEmpty(field(*record, "Name"));
    return name.isEmpty() ? deletedWarehouseName() : name;
}

QString warehouseName(const Json& tag) {
    return warehouseName(Database::productCTRL().get(QStringLiteral("Warehouses")), tag);
}

Json warehouseChoices(const Json& stored, const Json& current) {
    Json choices = allWarehouses(stored, true);
    const std::string wanted = normalizeWarehouseTag(current).toStdString();
    for (const Json& record : choices)
        if (field(record, "Tag") == wanted) return choices;
    if (std::optional<Json> record = warehouseByTag(stored, current)) choices.push_back(std::move(*record));
    return choices;
}

Json warehouseChoices(const Json& current) {
    return warehouseChoices(Database::productCTRL().get(QStringLiteral("Warehouses")), current);
}

bool hasSeveralWarehouses(const Json& stored) {
    return allWarehouses(stored, true).size() > 1;
}
bool hasSeveralWarehouses() {
    return allWarehouses(true).size() > 1;
}

std::int64_t nextWarehouseId(const Json& stored) {
    std::int64_t largest = 1;
    if (stored.is_array())
        for (const Json& record : stored)
            largest = std::max(largest, integerOf(field(record, "ID")));
    return largest + 1;
}

std::int64_t nextWarehouseId() {
    return nextWarehouseId(Database::productCTRL().get(QStringLiteral("Warehouses")));
}

Json withWarehouse(const Json& stored, const Json& record) {
    Json copy = record.is_object() ? record : Json::object();
    if (isCentralWarehouse(field(copy, "Tag"))) {
        copy["Tag"] = centralTag;
        copy["Name"] = centralName().toStdString();
        copy["ID"] = 1;
        copy["IsActive"] = true;
    }
    const QString tag = normalizeWarehouseTag(field(copy, "Tag"));
    Json list = stored.is_array() ? stored : Json::array();
    for (Json& existing : list)
        if (normalizeWarehouseTag(field(existing, "Tag")) == tag) {
            existing = std::move(copy);
            return list;
        }
    list.push_back(std::move(copy));
    return list;
}

QCoro::Task<WriteOutcome> saveWarehouse(Json record) {
    std::function<bool(Json&)> rule = [record = std::move(record)](Json& list) {
        list = withWarehouse(list, record);
        return true;
    };
    QCoro::Task<std::optional<WriteOutcome>> changing =
        Database::productCTRL().change(QStringLiteral("Warehouses"), std::move(rule));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    co_return outcome.value_or(WriteOutcome::stored());
}

std::optional<QString> warehouseNameProblem(const Json& stored, const std::optional<Json>& opened,
                                            const QString& name) {
    if (opened && isCentralWarehouse(field(*opened, "Tag"))) return std::nullopt;
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) return QStringLiteral("نام انبار را بنویسید.");
    const QString tag = opened ? JsonFields::anyTextOf(*opened, "Tag") : QString();
    for (const Json& w : allWarehouses(stored))
        if (JsonFields::anyTextOf(w, "Tag") != tag && JsonFields::textOf(w, "Name").trimmed() == wanted)
            return QStringLiteral("انباری با همین نام وجود دارد.");
    return std::nullopt;
}

Json warehouseRecord(const Json& stored, const std::optional<Json>& opened, const WarehouseFields& fields,
                     std::int64_t now) {
    const bool central = opened && isCentralWarehouse(field(*opened, "Tag"));
    const QString tag = opened ? JsonFields::anyTextOf(*opened, "Tag") : QString();
    Json record = opened.value_or(Json::object());
    record["Tag"] = (tag.isEmpty() ? Database::generateTag(TagPrefix::warehouse) : tag).toStdString();
    if (!record.contains("ID")) record["ID"] = nextWarehouseId(stored);
    record["Name"] = fields.name.trimmed().toStdString();
    record["Keeper"] = fields.keeper.trimmed().toStdString();
    record["Phone"] = fields.phone.trimmed().toStdString();
    record["Address"] = fields.address.trimmed().toStdString();
    record["Note"] = fields.note.trimmed().toStdString();
    record["IsActive"] = central ? true : fields.active;
    if (!record.contains("CreatedAt")) record["CreatedAt"] = now;
    record["EditDate"] = now;
    return record;
}

std::optional<QString> warehouseNameProblem(const std::optional<Json>& opened, const QString& name) {
    return warehouseNameProblem(Database::productCTRL().get(QStringLiteral("Warehouses")), opened, name);
}

Json warehouseRecord(const std::optional<Json>& opened, const WarehouseFields& fields) {
    return warehouseRecord(Database::productCTRL().get(QStringLiteral("Warehouses")), opened, fields,
                           Clock::current().nowMillis());
}

Documents currentDocuments() {
    const ProductsController& products = Database::productCTRL();
    const SellController& sell = Database::sellCTRL();
    const BuyController& buy = Database::buyCTRL();
    Documents documents;
    documents.transfers = products.view(QStringLiteral("WarehouseTransfers"));
    documents.products = products.view(QStringLiteral("ProductsList"));
    documents.invoiceLists.reserve(4);
    documents.invoiceLists.emplace_back(sell.view(QStringLiteral("AccSellFactorsList")));
    documents.invoiceLists.emplace_back(sell.view(QStringLiteral("AccSellReturnFactorsList")));
    documents.invoiceLists.emplace_back(buy.view(QStringLiteral("AccBuyFactorsList")));
    documents.invoiceLists.emplace_back(buy.view(QStringLiteral("AccBuyReturnFactorsList")));
    documents.productions = Database::productionCTRL().view(QStringLiteral("ProductionsList"));
    return documents;
}

std::optional<QString> warehouseDeleteBlocker(const Documents& documents, const QString& tag) {
    if (isCentralWarehouse(Json(tag.toStdString())))
        return QStringLiteral("«انبار مرکزی» انبار پیش‌فرض است و حذف نمی‌شود.");
    auto names = [&tag](JsonView value) {
        return !isCentralWarehouse(value) && JsonFields::asText(value).trimmed() == tag;
    };
    auto each = [](JsonView list, auto&& visit) -> std::optional<QString> {
        if (!list.is_array()) return std::nullopt;
        for (JsonView record : list)
            if (auto reason = visit(record)) return reason;
        return std::nullopt;
    };
    auto present = [](JsonView record, const char* key) {
        return record.is_object() && record.contains(key);
    };

    if (auto reason = each(documents.transfers, [&](JsonView transfer) -> std::optional<QString> {
            if ((present(transfer, "FromTag") && names(field(transfer, "FromTag"))) ||
                (present(transfer, "ToTag") && names(field(transfer, "ToTag"))))
                return QStringLiteral("در حواله انتقال شماره ") + textOrEmpty(field(transfer, "ID")) +
                       QStringLiteral(" به کار رفته است.");
            return std::nullopt;
        }))
        return reason;
    if (auto reason = each(documents.products, [&](JsonView product) -> std::optional<QString> {
            const QString name = textOrEmpty(field(product, "Name"));
            const JsonView exchange = field(product, "Exchange");
            if (exchange.is_array())
                for (JsonView entry : exchange)
                    if (present(entry, "warehouse") && names(field(entry, "warehouse")))
                        return QStringLiteral("در فاکتورهای کالای «") + name +
                               QStringLiteral("» به کار رفته است.");
            const JsonView log = field(product, "ProductionLog");
            if (log.is_array())
                for (JsonView entry : log)
                    if (present(entry, "Warehouse") && names(field(entry, "Warehouse")))
                        return QStringLiteral("در تولید کالای «") + name +
                               QStringLiteral("» به کار رفته است.");
            return std::nullopt;
        }))
        return reason;
    for (JsonView invoices : documents.invoiceLists)
        if (auto reason = each(invoices, [&](JsonView invoice) -> std::optional<QString> {
                if (present(invoice, "Warehouse") && names(field(invoice, "Warehouse")))
                    return QStringLiteral("در فاکتور شماره ") + textOrEmpty(field(invoice, "ID")) +
                           QStringLiteral(" به کار رفته است.");
                return std::nullopt;
            }))
            return reason;
    return each(documents.productions, [&](JsonView run) -> std::optional<QString> {
        if ((present(run, "MaterialsWarehouse") && names(field(run, "MaterialsWarehouse"))) ||
            (present(run, "OutputWarehouse") && names(field(run, "OutputWarehouse"))))
            return QStringLiteral("در تولید شماره ") + textOrEmpty(field(run, "ID")) +
                   QStringLiteral(" به کار رفته است.");
        return std::nullopt;
    });
}

std::optional<QString> warehouseDeleteBlocker(const QString& tag) {
    return warehouseDeleteBlocker(currentDocuments(), tag);
}

QCoro::Task<std::optional<WriteOutcome>> deleteWarehouse(QString tag) {
    if (warehouseDeleteBlocker(tag)) co_return std::nullopt;
    // Every record of the tag goes, however its tag is spelt; the list is
    // written even when none does, as the dialog expects an answer.
    std::function<bool(Json&)> rule = [tag](Json& list) {
        Json kept = Json::array();
        if (list.is_array())
            for (Json& record : list)
                if (normalizeWarehouseTag(field(record, "Tag")) != tag) kept.push_back(std::move(record));
        list = std::move(kept);
        return true;
    };
    QCoro::Task<std::optional<WriteOutcome>> changing =
        Database::productCTRL().change(QStringLiteral("Warehouses"), std::move(rule));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    co_return outcome.value_or(WriteOutcome::stored());
}

QString formatQuantity(const Decimal& value) {
    const Decimal rounded = DecimalMath::decRoundTo(value, *Decimal::parse("0.001"));
    const bool negative = rounded < Decimal();
    const std::string text = (negative ? -rounded : rounded).toString();
    const auto point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    std::string result = negative ? "-" : "";
    result += grouped;
    if (!fraction.empty()) result += "." + fraction;
    return QString::fromStdString(result);
}

QString formatQuantity(JsonView value) {
    return formatQuantity(Database::quantityDec(value));
}

// --- Stock by warehouse -----------------------------------------------------

QString label(StockMoveKind kind) {
    switch (kind) {
    case StockMoveKind::opening:
        return QStringLiteral("موجودی اول دوره");
    case StockMoveKind::purchase:
        return QStringLiteral("خرید");
    case StockMoveKind::sale:
        return QStringLiteral("فروش");
    case StockMoveKind::saleReturn:
        return QStringLiteral("برگشت از فروش");
    case StockMoveKind::purchaseReturn:
        return QStringLiteral("برگشت از خرید");
    case StockMoveKind::productionIn:
        return QStringLiteral("تولید");
    case StockMoveKind::productionOut:
        return QStringLiteral("مصرف در تولید");
    case StockMoveKind::transferIn:
        return QStringLiteral("انتقال از انبار دیگر");
    case StockMoveKind::transferOut:
        return QStringLiteral("انتقال به انبار دیگر");
    }
    return QString();
}

std::optional<StockMoveKind> _kindOfMode(JsonView mode) {
    if (mode == "AccBuy") return StockMoveKind::purchase;
    if (mode == "AccSell") return StockMoveKind::sale;
    if (mode == "AccSellReturn") return StockMoveKind::saleReturn;
    if (mode == "AccBuyReturn") return StockMoveKind::purchaseReturn;
    return std::nullopt;
}

Decimal productOpeningStock(JsonView product) {
    Decimal opening = Database::productBase(product);
    const JsonView log = field(product, "ProductionLog");
    if (log.is_array())
        for (JsonView entry : log)
            opening = opening - Database::quantityDec(field(entry, "Delta"));
    return opening;
}

std::optional<std::int64_t> _jalaliMs(const QString& date) { return JalaliDates::dayStartMs(date); }

QString _jalaliOfMs(std::int64_t ms) {
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
    return JalaliDates::formatJalali(Jalali::fromGregorian(day));
}

namespace {
// The transfer moves of every product; dates only when the moves are shown.
TransferMoves transferMoves(JsonView transfers, bool withDates, const std::set<QString>* only = nullptr) {
    TransferMoves moves;
    if (!transfers.is_array()) return moves;
    for (JsonView transfer : transfers) {
        const JsonView items = field(transfer, "Items");
        if (!items.is_array()) continue;
        // The rest of a transfer is read once one of its items counts.
        bool known = false;
        QString from, to, date;
        std::int64_t at = 0, number = 0;
        for (JsonView item : items) {
            const QString product = textOrEmpty(field(item, "ProductTag"));
            if (product.isEmpty() || (only && !only->count(product))) continue;
            if (!known) {
                known = true;
                from = normalizeWarehouseTag(field(transfer, "FromTag"));
                to = normalizeWarehouseTag(field(transfer, "ToTag"));
                if (withDates) {
                    date = textOrEmpty(field(transfer, "Date"));
                    at = momentOf(field(transfer, "Date"), field(transfer, "CreatedAt"));
                }
                number = integerOf(field(transfer, "ID"));
            }
            if (from == to) break;
            const Decimal quantity = Database::quantityDec(field(item, "Quantity"));
            if (quantity == Decimal()) continue;
            std::vector<StockMove>& list = moves[product];
            list.push_back({from, -quantity, StockMoveKind::transferOut, number, to, date, at});
            list.push_back({to, quantity, StockMoveKind::transferIn, number, from, date, at});
        }
    }
    return moves;
}
} // namespace

TransferMoves _transferMovesByProduct(JsonView transfers) {
    return transferMoves(transfers, true);
}

TransferMoves _transferSumMoves(JsonView transfers, const std::set<QString>* only) {
    return transferMoves(transfers, false, only);
}

WarehouseStock _sumByWarehouse(JsonView product, const std::vector<StockMove>* moves) {
    StockSums sums;
    sums.addCentral(productOpeningStock(product));
    const JsonView log = field(product, "ProductionLog");
    if (log.is_array())
        for (JsonView entry : log) {
            const EntryFields fields = productionFields(entry);
            sums.add(fields.warehouse, Database::quantityDec(fields.quantity));
        }
    const JsonView exchange = field(product, "Exchange");
    if (exchange.is_array())
        for (JsonView entry : exchange) {
            const EntryFields fields = exchangeFields(entry);
            const int sign = Database::exchangeSign(fields.mode);
            if (sign == 0) continue;
            const Decimal quantity = Database::quantityDec(fields.quantity);
            sums.add(fields.warehouse, sign > 0 ? quantity : -quantity);
        }
    if (moves)
        for (const StockMove& move : *moves)
            sums.add(move.warehouse, move.quantity);
    return sums.take();
}

InvoiceDates accountingInvoiceDates(const std::vector<HeldList>& invoiceLists) {
    InvoiceDates dates;
    for (JsonView list : invoiceLists) {
        if (!list.is_array()) continue;
        for (JsonView invoice : list) {
            const JsonView tag = field(invoice, "Tag");
            const std::optional<std::int64_t> created = integerIfNumber(field(invoice, "CreateDate"));
            if (tag.is_null() || !created) continue;
            dates[textOrEmpty(tag)] = *created;
        }
    }
    return dates;
}

InvoiceDates accountingInvoiceDates() {
    return accountingInvoiceDates(currentDocuments().invoiceLists);
}

std::vector<StockMove> productStockMoves(JsonView product, const InvoiceDates& invoiceDates,
                                         JsonView transfers) {
    std::vector<StockMove> moves;
    if (!Database::productTracksStock(product)) return moves;
    const Decimal opening = productOpeningStock(product);
    if (opening != Decimal()) moves.push_back({kCentral, opening, StockMoveKind::opening, 0, {}, {}, -1});
    const JsonView log = field(product, "ProductionLog");
    if (log.is_array())
        for (JsonView entry : log) {
            const Decimal delta = Database::quantityDec(field(entry, "Delta"));
            if (delta == Decimal()) continue;
            moves.push_back({normalizeWarehouseTag(field(entry, "Warehouse")),
                             delta,
                             delta < Decimal() ? StockMoveKind::productionOut : StockMoveKind::productionIn,
                             0,
                             {},
                             textOrEmpty(field(entry, "Date")),
                             momentOf(field(entry, "Date"), field(entry, "At"))});
        }
    const JsonView exchange = field(product, "Exchange");
    if (exchange.is_array())
        for (JsonView entry : exchange) {
            const int sign = Database::exchangeSign(field(entry, "mode"));
            const std::optional<StockMoveKind> kind = _kindOfMode(field(entry, "mode"));
            const Decimal quantity = Database::quantityDec(field(entry, "quantity"));
            if (sign == 0 || !kind || quantity == Decimal()) continue;
            std::int64_t at = integerOf(field(entry, "updatedAt"));
            if (auto found = invoiceDates.find(textOrEmpty(field(entry, "invoiceTag")));
                found != invoiceDates.end())
                at = found->second;
            moves.push_back({normalizeWarehouseTag(field(entry, "warehouse")),
                             sign > 0 ? quantity : -quantity, *kind, integerOf(field(entry, "invoiceID")),
                             textOrEmpty(field(entry, "personName")), at > 0 ? _jalaliOfMs(at) : QString(), at});
        }
    const std::set<QString> only = {textOrEmpty(field(product, "Tag"))};
    const TransferMoves byProduct = transferMoves(transfers, true, &only);
    if (auto found = byProduct.find(*only.begin()); found != byProduct.end())
        moves.insert(moves.end(), found->second.begin(), found->second.end());
    std::stable_sort(moves.begin(), moves.end(),
                     [](const StockMove& a, const StockMove& b) { return a.at < b.at; });
    return moves;
}

std::vector<StockMove> productStockMoves(JsonView product, const InvoiceDates& invoiceDates) {
    return productStockMoves(product, invoiceDates,
                             Database::productCTRL().view(QStringLiteral("WarehouseTransfers")));
}

namespace {
template <typename Records> StockIndex stockIndexOver(const Records& products, JsonView transfers) {
    StockIndex index;
    const TransferMoves moves = transferMoves(transfers, false);
    for (JsonView product : products) {
        if (!Database::productTracksStock(product)) continue;
        const QString tag = textOrEmpty(field(product, "Tag"));
        auto found = moves.find(tag);
        index[tag] = _sumByWarehouse(product, found == moves.end() ? nullptr : &found->second);
    }
    return index;
}
} // namespace

StockIndex stockIndex(JsonView products, JsonView transfers) {
    if (!products.is_array()) return {};
    return stockIndexOver(products, transfers);
}

StockIndex stockIndexOfRecords(const std::vector<JsonView>& products, JsonView transfers) {
    return stockIndexOver(products, transfers);
}

WarehouseStock stockByWarehouse(JsonView product, JsonView transfers) {
    if (!Database::productTracksStock(product)) return {};
    const std::set<QString> only = {textOrEmpty(field(product, "Tag"))};
    const TransferMoves moves = transferMoves(transfers, false, &only);
    auto found = moves.find(*only.begin());
    return _sumByWarehouse(product, found == moves.end() ? nullptr : &found->second);
}

WarehouseStock stockByWarehouse(JsonView product) {
    return stockByWarehouse(product, Database::productCTRL().view(QStringLiteral("WarehouseTransfers")));
}

Decimal stockIn(const WarehouseStock& stock, const QString& tag) {
    for (const auto& [warehouse, quantity] : stock)
        if (warehouse == tag) return quantity;
    return Decimal();
}

Decimal warehouseStockDec(JsonView product, JsonView tag) {
    return stockIn(stockByWarehouse(product), normalizeWarehouseTag(tag));
}

double warehouseStockOf(JsonView product, JsonView tag) {
    return warehouseStockDec(product, tag).toDouble();
}

// --- Transfers --------------------------------------------------------------

std::int64_t nextTransferId(JsonView transfers) {
    std::int64_t largest = 0;
    if (transfers.is_array())
        for (JsonView transfer : transfers)
            largest = std::max(largest, integerOf(field(transfer, "ID")));
    return largest + 1;
}

std::int64_t nextTransferId() {
    return nextTransferId(Database::productCTRL().view(QStringLiteral("WarehouseTransfers")));
}

Decimal typedQuantity(const QString& text) {
    const QString plain = AmountText::stripCommas(AmountText::normalizeNumbers(text.trimmed()));
    return Decimal::parse(plain.toStdString()).value_or(Decimal());
}

Decimal lineQuantity(const TransferLine& line) {
    if (line.storedQuantity) return Database::quantityDec(*line.storedQuantity);
    return typedQuantity(line.quantity);
}

Json transferRecord(const std::optional<Json>& opened, const TransferFields& fields, JsonView products,
                    JsonView transfers, std::int64_t now) {
    Json r = opened.value_or(Json::object());
    r["Tag"] = fields.tag.toStdString();
    if (!r.contains("ID") || r["ID"].is_null()) r["ID"] = nextTransferId(transfers);
    r["Date"] = fields.date.trimmed().toStdString();
    r["FromTag"] = fields.fromTag.toStdString();
    r["ToTag"] = fields.toTag.toStdString();
    r["Note"] = fields.note.trimmed().toStdString();
    Json items = Json::array();
    for (const TransferLine& line : fields.lines) {
        if (line.productTag.isEmpty() && line.productName.trimmed().isEmpty() && line.quantity.trimmed().isEmpty())
            continue;
        Json item = Json::object();
        item["Tag"] = line.tag.toStdString();
        item["ProductTag"] = line.productTag.toStdString();
        item["ProductName"] = line.productName.trimmed().toStdString();
        const std::optional<Json> product = Database::productByTagIn(products, line.productTag);
        item["Unit"] = product ? JsonFields::textOf(*product, "Unit").toStdString() : std::string();
        // An untouched stored quantity is kept as stored, never as its shown rounding.
        item["Quantity"] = line.storedQuantity ? *line.storedQuantity : Json(lineQuantity(line).toDouble());
        items.push_back(std::move(item));
    }
    r["Items"] = std::move(items);
    if (!r.contains("CreatedAt") || r["CreatedAt"].is_null()) r["CreatedAt"] = now;
    r["EditDate"] = now;
    return r;
}

Json transferRecord(const std::optional<Json>& opened, const TransferFields& fields) {
    const ProductsController& books = Database::productCTRL();
    return transferRecord(opened, fields, books.view(QStringLiteral("ProductsList")),
                          books.view(QStringLiteral("WarehouseTransfers")), Clock::current().nowMillis());
}

bool runsShort(const Decimal& before, const Decimal& after) {
    return after < Decimal() && after < before;
}

namespace {
// Stock per warehouse follows the transfers: pages showing products redraw.
void transfersChanged() {
    Q_EMIT Database::productCTRL().changed(QStringLiteral("ProductsList"));
}
} // namespace

QCoro::Task<WriteOutcome> saveTransfer(Json transfer) {
    QCoro::Task<WriteOutcome> writing =
        Database::productCTRL().putRecord(QStringLiteral("WarehouseTransfers"), std::move(transfer));
    WriteOutcome outcome = co_await std::move(writing);
    transfersChanged();
    co_return outcome;
}

QCoro::Task<WriteOutcome> deleteTransfer(QString tag) {
    ProductsController& products = Database::productCTRL();
    const QString key = QStringLiteral("WarehouseTransfers");
    int found = 0;
    {
        const JsonHold list = products.view(key);
        const Json wanted = tag.toStdString();
        if (list.is_array())
            for (JsonView transfer : list)
                if (field(transfer, "Tag") == wanted) ++found;
    }
    std::optional<WriteOutcome> outcome;
    if (found == 1) {
        QCoro::Task<std::optional<WriteOutcome>> removing = products.removeRecord(key, tag);
        outcome = co_await std::move(removing);
    } else if (found > 1) {
        // A tag stored twice: every record of it goes, in one write.
        std::function<bool(Json&)> rule = [wanted = Json(tag.toStdString())](Json& list) {
            Json kept = Json::array();
            for (Json& transfer : list)
                if (field(transfer, "Tag") != wanted) kept.push_back(std::move(transfer));
            list = std::move(kept);
            return true;
        };
        QCoro::Task<std::optional<WriteOutcome>> changing = products.change(key, std::move(rule));
        outcome = co_await std::move(changing);
    }
    if (!outcome) {
        // Nothing to remove: the list is written as it is, so the answer
        // still says whether the books take writes.
        QCoro::Task<WriteOutcome> writing = products.writeHold(key, products.view(key));
        outcome = co_await std::move(writing);
    }
    transfersChanged();
    co_return *outcome;
}

QStringList transferProblems(const TransferBooks& books, const QString& tag,
                             const std::optional<Json>& transfer) {
    QStringList problems;
    auto productOf = [&books](const QString& productTag) -> std::optional<JsonView> {
        if (!books.products.is_array()) return std::nullopt;
        const std::string wanted = productTag.toStdString();
        for (JsonView product : books.products)
            if (field(product, "Tag") == wanted) return product;
        return std::nullopt;
    };
    if (transfer) {
        const Json& from = field(*transfer, "FromTag");
        const Json& to = field(*transfer, "ToTag");
        if (textOrEmpty(from).isEmpty()) problems << QStringLiteral("انبار مبدأ انتخاب نشده است.");
        if (textOrEmpty(to).isEmpty()) problems << QStringLiteral("انبار مقصد انتخاب نشده است.");
        if (!textOrEmpty(from).isEmpty() && normalizeWarehouseTag(from) == normalizeWarehouseTag(to))
            problems << QStringLiteral("انبار مبدأ و مقصد نمی‌توانند یکی باشند.");
        const Json& items = field(*transfer, "Items");
        if (!items.is_array() || items.empty())
            problems << QStringLiteral("هیچ کالایی برای انتقال وارد نشده است.");
        if (items.is_array()) {
            int row = 0;
            for (const Json& item : items) {
                ++row;
                const QString prefix = QStringLiteral("ردیف ") + QString::number(row) + QStringLiteral(": ");
                const std::optional<JsonView> product = productOf(textOrEmpty(field(item, "ProductTag")));
                if (!product)
                    problems << prefix + QStringLiteral("کالا از فهرست انتخاب نشده است.");
                else if (!Database::productTracksStock(*product))
                    problems << prefix + QStringLiteral("«") + textOrEmpty(field(*product, "Name")) +
                                    QStringLiteral("» موجودی انبار ندارد و جابه‌جا نمی‌شود.");
                else if (Database::quantityDec(field(item, "Quantity")) <= Decimal())
                    problems << prefix + QStringLiteral("مقدار باید بیشتر از صفر باشد.");
            }
        }
        if (!problems.isEmpty()) return problems;
    }
    if (books.allowNegativeStock) return problems;

    std::optional<JsonView> old;
    Json after = Json::array();
    const std::string wanted = tag.toStdString();
    if (books.transfers.is_array())
        for (JsonView stored : books.transfers) {
            if (!tag.isEmpty() && field(stored, "Tag") == wanted) {
                if (!old) old = stored;
                continue;
            }
            after.push_back(stored.toJson());
        }
    if (transfer) after.push_back(*transfer);

    std::vector<std::pair<QString, QString>> pairs;
    auto touch = [&pairs](std::optional<JsonView> version) {
        if (!version) return;
        const QString from = normalizeWarehouseTag(field(*version, "FromTag"));
        const QString to = normalizeWarehouseTag(field(*version, "ToTag"));
        const JsonView items = field(*version, "Items");
        if (!items.is_array()) return;
        for (JsonView item : items) {
            const QString product = textOrEmpty(field(item, "ProductTag"));
            for (const QString& warehouse : {from, to}) {
                std::pair<QString, QString> pair{product, warehouse};
                if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
                    pairs.push_back(std::move(pair));
            }
        }
    };
    touch(old);
    touch(transfer ? std::optional<JsonView>(*transfer) : std::nullopt);
    if (pairs.empty()) return problems;

    std::set<QString> tags;
    for (const auto& pair : pairs)
        tags.insert(pair.first);
    Json counted = Json::array();
    if (books.products.is_array())
        for (JsonView product : books.products)
            if (Database::productTracksStock(product) && tags.count(textOrEmpty(field(product, "Tag"))))
                counted.push_back(product.toJson());
    const Json emptyTransfers = Json::array();
    const StockIndex before =
        stockIndex(counted, books.transfers.is_array() ? JsonView(books.transfers) : JsonView(emptyTransfers));
    const StockIndex afterIndex = stockIndex(counted, after);

    for (const auto& [productTag, warehouse] : pairs) {
        auto productStock = afterIndex.find(productTag);
        if (productStock == afterIndex.end()) continue;
        auto entry = std::find_if(productStock->second.begin(), productStock->second.end(),
                                  [&warehouse = warehouse](const auto& e) { return e.first == warehouse; });
        if (entry == productStock->second.end()) continue;
        const Decimal stockAfter = entry->second;
        Decimal stockBefore;
        if (auto b = before.find(productTag); b != before.end()) stockBefore = stockIn(b->second, warehouse);
        if (!runsShort(stockBefore, stockAfter)) continue;
        const std::optional<JsonView> product = productOf(productTag);
        const QString unitCode = product ? textOrEmpty(field(*product, "Unit")) : QString();
        problems << QStringLiteral("«") + (product ? textOrEmpty(field(*product, "Name")) : QString()) +
                        QStringLiteral("» در «") +
                        warehouseName(books.warehouses, Json(warehouse.toStdString())) +
                        QStringLiteral("» کافی نیست: موجودی ") + formatQuantity(stockBefore) +
                        QStringLiteral(" ") + Database::unitLabel(unitCode) +
                        QStringLiteral(" است و با این حواله به ") + formatQuantity(stockAfter) +
                        QStringLiteral(" می‌رسد.");
    }
    return problems;
}

QStringList transferProblems(const QString& tag, const std::optional<Json>& transfer) {
    const ProductsController& products = Database::productCTRL();
    TransferBooks books{products.view(QStringLiteral("ProductsList")),
                        products.view(QStringLiteral("WarehouseTransfers")),
                        products.get(QStringLiteral("Warehouses")), Database::mainCTRL().allowNegativeStock()};
    return transferProblems(books, tag, transfer);
}

} // namespace WarehouseService
