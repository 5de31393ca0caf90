// How much of a reference invoice's row is still returnable, and the check a
// return's save makes so that no row comes back more often than it was sold
// or bought, whatever was typed in a cell or saved by another tab meanwhile.
#pragma once

#include "container/Json.h"
#include "core/DecimalMath.h"

#include <QString>
#include <QStringList>
#include <vector>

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
Decimal returnableQty(const Json& referenceRow, const QString& returnMode, const QString& thisInvoiceTag,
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

// Which invoices a return of the mode refers to: "AccSell" for a sell return,
// "AccBuy" for a buy return.
QString referenceModeOf(const QString& returnMode);

} // namespace Accounting
