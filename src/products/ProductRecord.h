// The rules by which each writer changes a product record. Each pure rule
// works on a copy of the products list, finds its records by "Tag", edits them
// in place so that keys no writer knows survive, and says whether anything
// changed; the tasks apply a rule to the live list at the moment of the change
// and write the list once when it changed.
//
// Stock: "Stock" is the base (Database::productBase) plus the net of
// "Exchange"; the base is taken from the record as it stood before the change.
// "BaseStock", "MinStock" and "Stock" are always stored as real numbers.
#pragma once

#include "container/Json.h"
#include "core/DecimalMath.h"
#include "core/OpenedRecord.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

namespace ProductRecord {

// "Stock" from a base taken before the change, and the base itself when asked.
void storeStock(Json& product, const Decimal& base, bool writeBase);

// The form's keys, in the order a new record stores them.
const std::vector<const char*>& formKeys();
// The keys an edit writes over the live record, with their names, for the
// question a save over a product changed on another computer asks. The
// opening stock is left out: untouched, the edit keeps the live base.
// Named by the form's own captions.
const FieldNames& formFieldNames();
// The form's caption of a key of formFieldNames.
QString formCaption(std::string_view key);

// The smallest identifier from 1 up that no product holds; the largest held
// plus 1 (1 for no products).
long long firstFreeId(JsonView products);
long long nextProductId(JsonView products);

// A new record: "Tag", "CreatedAt", the form's keys (defaults for those not
// given), "Stock" = "BaseStock" and an empty "Exchange".
Json newProduct(const QString& tag, std::int64_t now, const Json& fields);
// The stored record overlaid with the form's keys; "Stock" = the form's
// "BaseStock" + the net of the stored "Exchange"; "UpdatedAt" = now.
Json editedProduct(const Json& stored, const Json& fields, std::int64_t now);
bool applyEdit(Json& products, const QString& tag, const Json& fields, std::int64_t now);
bool removeProduct(Json& products, const QString& tag);
bool moveToCategory(Json& products, const QStringList& productTags, const QString& categoryTag);

// One invoice row's entry: replaces the entry of its "linkedTag" in place or
// appends it. A product that keeps stock stores its base and the new
// "Stock"; one that does not changes only "Exchange" (and takes no
// "warehouse").
bool syncStockExchange(Json& products, const QString& productTag, Json entry, std::int64_t now);
// The same on the product itself.
bool syncStockEntry(Json& product, Json entry, std::int64_t now);
// Several rows' entries in their order, each as syncStockExchange puts it;
// each product is looked up once, not once per row.
bool syncStockExchanges(Json& products, const std::vector<std::pair<QString, Json>>& entries,
                        std::int64_t now);
// The entry one row of a saved invoice asks for.
Json exchangeEntryFromFactorItem(const Json& invoice, const Json& item, const QString& mode,
                                 std::int64_t now);
// The current entries with this invoice's entries brought to the desired ones.
Json reconcileExchangeEntries(const Json& current, const Json& desired, const QString& invoiceTag);
// Every product's entries of one saved invoice; false when nothing changed.
bool reconcileFactorExchanges(Json& products, const Json& invoice, const QString& tag, const QString& mode,
                              std::int64_t now);
// Removes a row's entries; "Stock" follows for a product that keeps stock.
bool cleanExchangeForItem(Json& products, const QString& rowTag, const QString& productTag, std::int64_t now);
// Removes every entry of a deleted invoice.
bool removeInvoiceExchanges(Json& products, const QString& invoiceTag, std::int64_t now);
// Removes the entries of one product with these row tags (movement history).
bool removeExchangeEntries(Json& products, const QString& productTag, const QStringList& linkedTags,
                           std::int64_t now);
bool syncBuyerToExchanges(Json& products, const QString& invoiceTag, const QString& personName,
                          const QString& personTag, std::int64_t now);

// A production run's change of a product that keeps stock.
bool adjustProductBaseStock(Json& products, const QString& date, const QString& productTag,
                            const QString& reason, const QString& runTag, const Json& warehouse,
                            const Decimal& delta, std::int64_t now);
// Takes back every change of a run, whether the product keeps stock or not.
bool reverseProductionStock(Json& products, const QString& runTag, std::int64_t now);
bool updateProductPurchasePrice(Json& products, const QString& currency, const QString& productTag,
                                double unitCost, std::int64_t now);

// Every writer of the products list goes through here: the rule runs in its
// turn on a copy of the list made off the window's thread (see
// DataController::change), so it must find its records by "Tag". Nothing when
// it changed nothing, else the outcome of writing the list. Callers inside a
// coroutine pass a named std::function (GCC 12 mishandles a temporary closure
// there).
QCoro::Task<std::optional<WriteOutcome>> changeProducts(std::function<bool(Json&)> change);
// The same for a rule that changes only the products `select` picks (and
// neither adds nor removes any): on the compact list only those products are
// copied, and the rule sees them alone, in the list's order.
QCoro::Task<std::optional<WriteOutcome>> changeProducts(std::function<bool(JsonView product)> select,
                                                        std::function<bool(Json&)> change);
// Selections for it: the products of these tags; those of an invoice's rows
// and those holding a movement of the invoice.
std::function<bool(JsonView)> productsTagged(const std::vector<QString>& tags);
std::function<bool(JsonView)> productsOfInvoice(const Json& invoice, const QString& invoiceTag);
// A product as it will be once the changes still queued are in the list;
// copies that one record only.
std::optional<Json> currentProduct(const QString& tag);
// The products of these tags (the first of each tag, in the list's order)
// as the changes still queued will leave them: those records are copied and
// the queued rules run once over all of them.
Json currentProducts(const std::vector<QString>& tags);
QCoro::Task<WriteOutcome> saveNewProduct(Json record);
// A new product appended; on server books its «شناسه» is claimed on the
// server first, and one another computer holds becomes the first free one.
struct Added {
    WriteOutcome outcome;
    long long id = 0;                   // the «شناسه» it was stored with
    std::optional<long long> movedFrom; // the record's, when another computer had it
};
QCoro::Task<Added> addProduct(Json record);

// What an edit does with the opening stock ("BaseStock"): stores the fields'
// figure, keeps the live base (a production run may have moved it since the
// form opened), or moves the live base by a change.
struct OpeningStock {
    enum class Kind { given, kept, moved };
    Kind kind = Kind::given;
    Decimal change;
};
// The form's choice: the live base moved by what its figure moved since it
// was loaded; kept when the figure reads as loaded (digits of any script).
OpeningStock openingFromForm(const QString& loaded, const QString& typed);
// The fields an edit writes over the live record, "BaseStock" as chosen.
Json fieldsWithOpening(Json fields, const Json& live, const OpeningStock& opening);
// Nothing when no stored record has the tag any more; the opening stock is
// worked out on the record as it stands when the edit's turn comes.
QCoro::Task<std::optional<WriteOutcome>> saveEditedProduct(QString tag, Json fields,
                                                           OpeningStock opening = OpeningStock());
// Refused, with nothing written, while posted documents use the product or
// it holds stock (RecordReferences::productsRefusal), checked once the
// documents other computers saved are read in; else nothing when no record
// has the tag any more.
QCoro::Task<std::optional<WriteOutcome>> deleteProduct(QString tag);
// The same for several products in one write: while any of them is held,
// none is removed.
QCoro::Task<std::optional<WriteOutcome>> deleteProducts(QStringList tags);

} // namespace ProductRecord
