// Money in and out of all bank accounts and cash boxes together over a
// period, by kind of movement, and the net cash each document moved.
#pragma once

#include "container/JsonTape.h"
#include "core/JalaliDates.h"
#include "reports/FinancialPositionService.h"

#include <QString>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CurrencyConverter;

namespace FinancialPositionService {

// Immutable; amounts in the report currency.
class CashFlowSummary {
  public:
    // Label -> amount, in the order each label was first met.
    using Flows = std::vector<std::pair<QString, double>>;
    CashFlowSummary(double opening, double closing, Flows inflows, Flows outflows)
        : m_opening(opening), m_closing(closing), m_inflows(std::move(inflows)),
          m_outflows(std::move(outflows)) {}

    // All accounts before the period, and at its end.
    double opening() const { return m_opening; }
    double closing() const { return m_closing; }
    const Flows& inflows() const { return m_inflows; }
    const Flows& outflows() const { return m_outflows; } // positive amounts

    double totalIn() const;
    double totalOut() const;
    double netChange() const;

  private:
    double m_opening;
    double m_closing;
    Flows m_inflows;
    Flows m_outflows;
};

// The label a movement's "Type" is listed under: "دریافت", "هزینه", ...; an
// unknown type as itself, none as "سایر".
QString cashMovementLabel(const QString& type);

// Over accounts as AccountConfig::allAccounts gives them. A movement's moment
// is the start of its "Date", else its "CreatedAt"; one with neither counts
// in the closing balance only.
CashFlowSummary computeCashFlow(JsonView accounts, const ReportPeriod& period, CurrencyConverter& converter);
CashFlowSummary computeCashFlow(CurrencyConverter& converter, qint64 from, qint64 to);

// Document tag ("RefTag") -> net cash it moved, whatever the date; positive
// into the accounts. A cheque's return (its tag + "#return") counts to the
// cheque. Movements entered by hand (no "RefTag") are left out.
using CashEffects = std::unordered_map<std::string, double>;
CashEffects _cashEffectsByRef(JsonView accounts, CurrencyConverter& converter);
CashEffects _cashEffectsByRef(CurrencyConverter& converter);

} // namespace FinancialPositionService
