// The statement documents of the report pages, as lists of blocks built from
// the calculators' results. Pure: no window, no books read.
#pragma once

#include "pdf/PdfStatement.h"

#include <QString>
#include <optional>

class ProfitLossReport;
namespace FinancialPositionService {
class FinancialPosition;
class CashFlowSummary;
} // namespace FinancialPositionService

namespace ReportPdfBlocks {

// A statement amount: rounded to whole units, thousands grouped, "-" in
// front of a negative and "+" of a positive only when asked.
QString _fig(double value, bool showPlus = false);
// The money unit's name: "تومان" for "IRT", else the currency's Persian name.
QString _unit(const QString& currencyCode);
// A ratio as a percentage with one decimal and "٪"; "—" without a ratio.
QString _percent(std::optional<double> ratio);
// A product's margin as a whole percentage and "٪"; "—" without one. The
// screen shows the same text in Persian digits.
QString _wholePercent(std::optional<double> ratio);

// The overall financial report: today's position, the period's result and
// cash flow, and why the two differ.
PdfBlocks financialSummaryPdfBlocks(const FinancialPositionService::FinancialPosition& position,
                                    const ProfitLossReport& profitLoss,
                                    const FinancialPositionService::CashFlowSummary& cashFlow);

// The income statement of a period with each product's gross profit.
PdfBlocks profitLossPdfBlocks(const ProfitLossReport& report);

} // namespace ReportPdfBlocks
