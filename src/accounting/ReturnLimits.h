// How much of a reference invoice's row is still returnable, and the checks
// the saves make so that no row comes back more often than it was sold or
// bought, whatever was typed in a cell or saved by another tab meanwhile: a
// return's save against its reference rows, and an edit of the reference
// invoice against the saved returns.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "invoice/ReturnCharge.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class InvoiceController;

namespace Accounting {

// A row of the return as its editor holds it now.
struct ReturnRow {
    QString sourceItemTag; // the reference row it returns; empty for a free row
    Decimal quantity;
};

// The reference row's quantity already returned: every saved return of the
// mode's list except the saved copy of this invoice, plus the rows of this
// invoice as they stand now.
Decimal _alreadyReturnedQty(const QString& returnMode, const QString& thisInvoiceTag,
                            const std::vector<ReturnRow>& editorRows, const QString& sourceItemTag);

// What the rows dialog offers for one reference row: its quantity less the
// returned quantity.
Decimal returnableQty(JsonView referenceRow, const QString& returnMode, const QString& thisInvoiceTag,
                      const std::vector<ReturnRow>& editorRows);

struct OverReturn {
    QString product;   // the reference row's "Product"
    Decimal quantity;  // the reference row's "Quantity"
    Decimal returned;  // this invoice plus the saved returns
};
// The reference rows whose returned total would exceed them, in the order
// of this invoice's rows; empty when the save may go on. Rows whose
// reference row is no longer found are not limited.
std::vector<OverReturn> overReturnedRows(const QString& returnMode, const QString& thisInvoiceTag,
                                         const std::vector<ReturnRow>& editorRows);
// The refusal naming the rows.
QString overReturnMessage(const std::vector<OverReturn>& rows);

// A row of a sell or buy invoice as its editor holds it now.
struct KeptRow {
    QString tag;
    Decimal quantity;
};
// A row of the invoice that saved returns took more of than the edit leaves.
struct ReturnedBeyondRow {
    QString product;            // the row's "Product"
    Decimal quantity;           // left by the edit; 0 for a removed row
    Decimal returned;           // taken by the saved returns
    std::vector<int> returnIds; // their numbers, in list order
};
// The rows of the saved sell ("AccSell") or buy ("AccBuy") invoice whose
// quantity the edit would lower below what its saved returns take; a row
// the edit removed counts as 0. Empty when the save may go on, and for any
// other mode.
std::vector<ReturnedBeyondRow> rowsBelowTheirReturns(const QString& mode, const QString& invoiceTag,
                                                     const std::vector<KeptRow>& editorRows);
// The refusal naming the rows and the return invoices.
QString belowReturnsMessage(const std::vector<ReturnedBeyondRow>& rows);

// The saved invoices a return may refer to, positions in their list, newest
// first ("CreateDate", missing last). A search (trimmed) keeps those whose
// "BuyerName" or "ID" contains it, digits however typed, letters of any case.
std::vector<std::size_t> referenceCandidates(const QString& returnMode, const QString& search);

// One row of a reference invoice as the rows dialog offers it.
struct ReturnChoice {
    Json row;          // the reference row
    Decimal quantity;  // its "Quantity"
    Decimal returnable;
};
std::vector<ReturnChoice> returnChoices(JsonView reference, const QString& returnMode, const QString& thisInvoiceTag,
                                        const std::vector<ReturnRow>& editorRows);
// What a ticked row adds: its typed quantity (Persian digits and separators
// read), lowered to the returnable quantity; nothing when it is not above 0.
std::optional<Decimal> pickedQuantity(const ReturnChoice& choice, const QString& typed);

// What this return takes back of what the reference charged, for the
// controller to apply (InvoiceController::applyReturnCharge). A row's
// discount and the invoice's discount go with the value returned, each
// rounded to the money's step; the return that completes a row takes what
// is left of its discount, and the one that completes the whole reference
// what is left of its invoice discount and VAT, so that the returns of every
// row credit exactly the sale's total. Rows not of this reference are left
// alone; an empty charge when no row is.
ReturnCharge returnCharge(JsonView reference, const QString& returnMode, const QString& thisInvoiceTag,
                          const std::vector<ReturnRow>& editorRows);

// The return's charge against its reference ("OriginalInvoiceTag"), applied
// to the controller; false when there is none or nothing changed.
bool settleReturnCharge(InvoiceController& controller, const QString& returnMode);

// Which invoices a return of the mode refers to: "AccSell" for a sell return,
// "AccBuy" for a buy return.
QString referenceModeOf(const QString& returnMode);

} // namespace Accounting
