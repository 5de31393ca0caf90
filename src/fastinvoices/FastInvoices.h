// The invoices that post nothing ("Sell", "Buy") and the pre-invoices
// ("PreSell", "PreBuy"): their texts by mode, their rows' unit words and
// quantity steps, the totals lines, the save of the record alone into the
// mode's list, and what a pre-invoice needs before it becomes an accounting
// invoice. No window.
#pragma once

#include "accounting/InvoiceTotalsTable.h"
#include "container/Json.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class DataController;
class InvoiceController;

namespace FastInvoices {

// "Sell", "Buy", "PreSell" and "PreBuy", compared exactly.
bool isFastMode(const QString& mode);
bool isSell(const QString& mode); // "Sell" or "PreSell"
bool isBuy(const QString& mode);  // "Buy" or "PreBuy"
bool isPre(const QString& mode);  // takes no money

QString docTitle(const QString& mode);
QString docShortTitle(const QString& mode);
QString buyerLabel(const QString& mode);
QString personRole(const QString& mode);

// The section controller ("SellDB" or "BuyDB") and the key of the mode's
// list; nothing for any other mode.
DataController* sectionOf(const QString& mode);
QString listKeyOf(const QString& mode);

// The unit words of a free-text row, the default first.
const QStringList& fixedUnits();
// Plus and minus on a quantity: never below 0, and minus at 0 or less does
// nothing. The text keeps a trailing ".0" on whole numbers.
double steppedQuantity(double quantity, int by);
QString quantityText(double quantity);

// The help dialog's key chips and descriptions; no Ctrl+T on pre-invoices.
std::vector<std::pair<QString, QString>> shortcutRows(const QString& mode);

// The totals table: six lines, seven with an invoice discount.
std::vector<InvoiceTotalsTable::Line> totalsLines(const InvoiceController& controller, const QString& mode);

// --- Saving ------------------------------------------------------------------

// The mode's stored record under a tag, as the books hold it now (another
// computer's save arrives through the reload); nothing when it is not there.
std::optional<Json> storedRecordOf(const QString& mode, const QString& tag);

struct SaveOutcome {
    enum class Status { stored, unknownMode, mixedUnits, refused };
    Status status = Status::stored;
    // The reserved number had to move: the number it had before.
    std::optional<int> movedFrom{};
    // Refused: the store's reason, for the user.
    QString reason{};
    bool stored() const { return status == Status::stored; }
};

// The record alone, replaced by "Tag" or appended, written under the mode's
// key; the invoice is marked clean only when the store took it.
QCoro::Task<SaveOutcome> save(QPointer<InvoiceController> controller, std::shared_ptr<Json> data, QString mode);

// --- Conversion --------------------------------------------------------------

// "AccSell" for "PreSell", "AccBuy" otherwise.
QString officialMode(const QString& mode);
// The right the conversion needs: "sell.factor" or "buy.factor".
QString conversionRight(const QString& mode);
// What keeps a pre-invoice from conversion, in order: the counterparty, each
// row without a catalogue product, no rows.
QStringList conversionProblems(const InvoiceController& controller, const QString& mode);
// The record the accounting editor starts from.
Json conversionSeed(const InvoiceController& controller, const Json& data, const QString& mode);

} // namespace FastInvoices
