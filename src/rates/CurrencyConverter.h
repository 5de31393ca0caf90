// Turns amounts of several money units into one report currency with the
// toman rates of the books, exactly, and counts per unit what it converted
// and what it left out for want of a rate, so that a report can tell its
// reader. One converter serves one computation: its counts only grow.
#pragma once

#include "core/DecimalMath.h"
#include "core/ExchangeRateController.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// Unit code -> how many amounts, in the order the units were first counted.
using UnitCounts = std::vector<std::pair<QString, int>>;

class CurrencyConverter {
  public:
    explicit CurrencyConverter(QString target = QStringLiteral("IRT"), TomanRates tomanPerUnit = {},
                               std::optional<QString> unavailableMain = std::nullopt);

    const QString& target() const { return m_target; }
    const TomanRates& tomanPerUnit() const { return m_tomanPerUnit; }
    // The main report currency given up for lack of a rate (the report is in toman).
    const std::optional<QString>& unavailableMain() const { return m_unavailableMain; }

    // The amount in the target unit. A unit without a rate (or a target
    // without one) gives 0 and counts the amount as missing under its unit;
    // zero amounts and amounts already in the target are never counted.
    // Quotients that do not terminate are cut after 12 decimals.
    Decimal dec(double amount, const QString& unit = QString());
    Decimal dec(const Decimal& amount, const QString& unit = QString());
    double convert(double amount, const QString& unit = QString());

    // Toman for one unit: 1 for "IRT", 1/10 for "IRR", else its rate above zero.
    std::optional<Decimal> tomanRate(const QString& code) const;

    // The target unless Iranian, then the converted units that are not.
    QStringList ratesUsed() const;
    // Something was left out, or converted other than rial into toman.
    bool hasForeignConversion() const;
    UnitCounts convertedCounts() const { return m_converted; }
    UnitCounts missingCounts() const { return m_missing; }
    // Persian lines for a report's notes.
    QStringList notes() const;

    // A rate without grouping: "42000", "0.5".
    static QString _plain(double value);

  private:
    QString m_target;
    TomanRates m_tomanPerUnit;
    std::optional<QString> m_unavailableMain;
    UnitCounts m_converted;
    UnitCounts m_missing;
};
