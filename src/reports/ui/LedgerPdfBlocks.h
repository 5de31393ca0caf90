// The detailed ledger as a statement document, and the figures and texts of
// an entry that the ledger page shows the same way. Pure: no window, no books.
#pragma once

#include "pdf/PdfStatement.h"
#include "reports/DetailedLedger.h"

#include <QString>
#include <vector>

namespace ReportPdfBlocks {

// Cash of the entries: `in` sums what came in, `out` what went out (as a
// magnitude), `net` is in less out; exact decimal sums.
struct LedgerCashTotals {
    double in = 0;
    double out = 0;
    double net = 0;
};
LedgerCashTotals ledgerCashTotals(const std::vector<FinancialPositionService::LedgerEntry>& entries);

// The title, then "  #" and the number when there is one.
QString ledgerDescription(const FinancialPositionService::LedgerEntry& entry);
// The party, else the source, else "—".
QString ledgerCounterparty(const FinancialPositionService::LedgerEntry& entry);

// Statistics, the filter line, the totals per kind and every entry in the
// order given; `currencyCode` names the unit of the kind table, an empty
// `filterText` leaves its line out.
PdfBlocks detailedLedgerPdfBlocks(const std::vector<FinancialPositionService::LedgerEntry>& entries,
                                  const QString& currencyCode, const QString& filterText);

} // namespace ReportPdfBlocks
