// src/inventory/ holds warehouses, stock by warehouse, stock moves, transfers
// and their problems (WarehouseService: also the warehouse dialog's name check
// and record, warehouseNameProblem, warehouseRecord, and the transfer form's
// record, transferRecord; the one shortage rule, runsShort, marks the form's
// lines and refuses the save), and the stock index kept between redraws
// (KeptStockIndex).
//
// Warehouses, the stock of each product in each warehouse, and warehouse
// transfers. Stock per warehouse is never stored: it is summed afresh from the
// product records and the transfers. Every reader takes odd data (absent
// fields, texts where numbers belong) as 0 or the central warehouse and never
// throws. The functions taking lists are the computations; the others read the
// controllers' current lists and write through them.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <utility>
#include <vector>

namespace WarehouseService {

inline constexpr const char* centralTag = "WHS_CENTRAL";
QString centralName();          // "انبار مرکزی"
QString deletedWarehouseName(); // "انبار حذف‌شده"

// --- Warehouses ---------------------------------------------------------

// Absent, null, blank and "WHS_CENTRAL" (blanks around it allowed) all mean the
// central warehouse.
bool isCentralWarehouse(JsonView value);
// "WHS_CENTRAL" for the central warehouse, else the value's text trimmed.
QString normalizeWarehouseTag(JsonView value);
// What a stock entry stores: nothing for the central warehouse (the key is
// left out), else the trimmed text.
std::optional<QString> warehouseFieldFor(JsonView value);

// The built-in central record, with any stored central record laid over it,
// first; then the other stored records by "ID". Copies.
Json allWarehouses(const Json& stored, bool activeOnly = false);
Json allWarehouses(bool activeOnly = false);
std::optional<Json> warehouseByTag(const Json& stored, const Json& tag);
std::optional<Json> warehouseByTag(const Json& tag);
QString warehouseName(const Json& stored, const Json& tag);
QString warehouseName(const Json& tag);
// Active warehouses, plus the document's own warehouse last when it exists
// but is switched off.
Json warehouseChoices(const Json& stored, const Json& current);
Json warehouseChoices(const Json& current);
bool hasSeveralWarehouses(const Json& stored);
bool hasSeveralWarehouses();
std::int64_t nextWarehouseId(const Json& stored);
std::int64_t nextWarehouseId();

// The stored list with the record put in place (a central record always
// becomes "WHS_CENTRAL", "انبار مرکزی", "ID" 1, active).
Json withWarehouse(const Json& stored, const Json& record);
QCoro::Task<WriteOutcome> saveWarehouse(Json record);

// What the warehouse dialog holds, as typed.
struct WarehouseFields {
    QString name, keeper, phone, address, note;
    bool active = true;
};
// Why the name cannot be saved for the opened warehouse (none for a new one):
// blank, or another warehouse's name, compared trimmed. Nothing for the
// central warehouse, whose name is fixed.
std::optional<QString> warehouseNameProblem(const Json& stored, const std::optional<Json>& opened,
                                            const QString& name);
// The record the dialog saves: the opened one (unknown keys kept) or a new one
// with a new tag and the next "ID", the fields trimmed over it; the central
// warehouse stays active.
Json warehouseRecord(const Json& stored, const std::optional<Json>& opened, const WarehouseFields& fields,
                     std::int64_t now);
// The same over the current warehouses and the clock.
std::optional<QString> warehouseNameProblem(const std::optional<Json>& opened, const QString& name);
Json warehouseRecord(const std::optional<Json>& opened, const WarehouseFields& fields);

// A list the computations read, kept alive: the controller's own value
// (never copied) or a value of the caller's.
class HeldList : public JsonHold {
public:
    HeldList() = default;
    HeldList(JsonHold hold) noexcept : JsonHold(std::move(hold)) {}
    HeldList(Json value) : JsonHold(std::make_shared<const Json>(std::move(value))) {}
};

// The lists the delete check searches.
struct Documents {
    HeldList transfers;                 // "WarehouseTransfers"
    HeldList products;                  // "ProductsList"
    std::vector<HeldList> invoiceLists; // the four accounting lists, in their order
    HeldList productions;               // "ProductionsList"
};
Documents currentDocuments();
// Why the warehouse cannot be deleted (the first document that names it), or
// nothing when none does.
std::optional<QString> warehouseDeleteBlocker(const Documents& documents, const QString& tag);
std::optional<QString> warehouseDeleteBlocker(const QString& tag);
// Nothing, with nothing changed, when a blocker stands in the way; else the
// outcome of writing the list without it.
QCoro::Task<std::optional<WriteOutcome>> deleteWarehouse(QString tag);

// Rounded to 0.001 (halves away from zero), thousands grouped with ",", no
// trailing fraction zeros.
QString formatQuantity(const Decimal& value);
QString formatQuantity(JsonView value);

// --- Stock by warehouse -------------------------------------------------

// Normalised warehouse tag -> quantity: "WHS_CENTRAL" first, then the
// warehouses in the order the sources first name them.
using WarehouseStock = std::vector<std::pair<QString, Decimal>>;
// Product tag -> its stock by warehouse, for the products that track stock.
using StockIndex = std::map<QString, WarehouseStock>;

enum class StockMoveKind {
    opening,
    purchase,
    sale,
    saleReturn,
    purchaseReturn,
    productionIn,
    productionOut,
    transferIn,
    transferOut,
};
QString label(StockMoveKind kind);
std::optional<StockMoveKind> _kindOfMode(JsonView mode);

struct StockMove {
    QString warehouse;
    Decimal quantity;
    StockMoveKind kind = StockMoveKind::opening;
    std::int64_t number = 0;
    QString counterpart;
    QString date;
    std::int64_t at = 0;

    friend bool operator==(const StockMove&, const StockMove&) = default;
};

using InvoiceDates = std::map<QString, std::int64_t>;
using TransferMoves = std::map<QString, std::vector<StockMove>>;

Decimal productOpeningStock(JsonView product);
// Milliseconds of 00:00 local time of a Jalali date text; nothing when blank
// or not a date.
std::optional<std::int64_t> _jalaliMs(const QString& date);
QString _jalaliOfMs(std::int64_t ms);
TransferMoves _transferMovesByProduct(JsonView transfers);
// The same moves without dates (enough for sums), only for the given product
// tags when `only` is given.
TransferMoves _transferSumMoves(JsonView transfers, const std::set<QString>* only = nullptr);
WarehouseStock _sumByWarehouse(JsonView product, const std::vector<StockMove>* transferMoves);

// Invoice tag -> "CreateDate" over the four accounting lists.
InvoiceDates accountingInvoiceDates(const std::vector<HeldList>& invoiceLists);
InvoiceDates accountingInvoiceDates();
// One product's moves in time order (ties keep their made order).
std::vector<StockMove> productStockMoves(JsonView product, const InvoiceDates& invoiceDates,
                                         JsonView transfers);
std::vector<StockMove> productStockMoves(JsonView product, const InvoiceDates& invoiceDates);
StockIndex stockIndex(JsonView products, JsonView transfers);
// The same over records a reader already picked from a list.
StockIndex stockIndexOfRecords(const std::vector<JsonView>& products, JsonView transfers);
WarehouseStock stockByWarehouse(JsonView product, JsonView transfers);
WarehouseStock stockByWarehouse(JsonView product);
Decimal warehouseStockDec(JsonView product, JsonView tag);
double warehouseStockOf(JsonView product, JsonView tag);
// The entry of a stock map for a normalised tag; 0 when absent.
Decimal stockIn(const WarehouseStock& stock, const QString& tag);

// --- Transfers ----------------------------------------------------------

std::int64_t nextTransferId(JsonView transfers);
std::int64_t nextTransferId();

// A line of the transfer form as typed; an untouched stored quantity is kept
// exactly as stored.
struct TransferLine {
    QString tag{}, productTag{}, productName{}, quantity{};
    std::optional<Json> storedQuantity{};
};
struct TransferFields {
    QString tag, date, fromTag, toTag, note;
    std::vector<TransferLine> lines;
};
// A typed quantity in any digits, commas allowed; 0 when it is not a number.
Decimal typedQuantity(const QString& text);
Decimal lineQuantity(const TransferLine& line);
// The record the form saves: the opened transfer (unknown keys kept) with the
// fields over it; lines left wholly blank are left out, each other line takes
// its product's unit; a new transfer takes the next "ID".
Json transferRecord(const std::optional<Json>& opened, const TransferFields& fields, JsonView products,
                    JsonView transfers, std::int64_t now);
Json transferRecord(const std::optional<Json>& opened, const TransferFields& fields);

// The one shortage rule of transfers: a stock taken from `before` to `after`
// runs short when it ends below zero and lower than it was, so a change that
// leaves a short warehouse as it was, or raises it, passes.
bool runsShort(const Decimal& before, const Decimal& after);
QCoro::Task<WriteOutcome> saveTransfer(Json transfer);
QCoro::Task<WriteOutcome> deleteTransfer(QString tag);

// What the rule reads besides the change itself.
struct TransferBooks {
    HeldList products;
    HeldList transfers;
    Json warehouses;
    bool allowNegativeStock = false;
};
// Empty when the change may be made. `tag` names the stored transfer the
// change replaces or removes (empty for a new one); `transfer` is the new
// version, none for a delete.
QStringList transferProblems(const TransferBooks& books, const QString& tag,
                             const std::optional<Json>& transfer);
QStringList transferProblems(const QString& tag, const std::optional<Json>& transfer);

} // namespace WarehouseService
