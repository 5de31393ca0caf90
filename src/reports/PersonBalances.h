// What a person owes the business (positive) or is owed (negative), in a
// report currency: from scratch (personBalance), or from an index of exact
// sums per person and money unit built once per opening and kept up with
// every changed document.
#pragma once

#include <memory>

#include "container/Json.h"
#include "core/DecimalMath.h"

#include <QObject>
#include <QString>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

class CurrencyConverter;

namespace FinancialPositionService {
// 0 without a "Tag"; otherwise "StartBalance" plus the person's accounting
// invoices and counted vouchers, each converted.
double personBalance(const Json& person, CurrencyConverter& converter);
} // namespace FinancialPositionService

class PersonBalanceIndex {
  public:
    // Reads the six lists once and follows their controllers from then on.
    PersonBalanceIndex();
    PersonBalanceIndex(const PersonBalanceIndex&) = delete;
    PersonBalanceIndex& operator=(const PersonBalanceIndex&) = delete;

    // A writer changed one document of a list (old or fresh absent for an
    // addition or a removal), after its write replaced the list. Costs the
    // two documents only; when the list changed otherwise meanwhile (or not
    // at all: a refused write) the list is read again at the next question.
    void update(const QString& listKey, const Json* old, const Json* fresh);
    // Reads one list again, alone (after a reload replaced it whole).
    void replaceList(const QString& listKey);

    // As personBalance answers: exactly for toman and rial targets.
    double balance(const Json& person, CurrencyConverter& converter);

    // The home strip's debtor and creditor figures: sums of the balances
    // that are not settled, in the converter's target.
    struct Totals {
        double debtors = 0;
        double creditors = 0; // as a positive amount
        int debtorCount = 0;
        int creditorCount = 0;
    };
    Totals totals(const Json& persons, CurrencyConverter& converter);

  private:
    struct UnitSum {
        QString unit; // normalised
        Decimal sum;  // signed: what the person owes
    };
    using Sums = std::unordered_map<std::string, std::vector<UnitSum>>;
    static constexpr std::size_t kLists = 6;

    void add(std::size_t list, const Json& record, int sign);
    static void addTo(std::vector<UnitSum>& sums, const QString& unit, const Decimal& value);
    void readList(std::size_t list);
    void catchUp();

    std::array<Sums, kLists> m_sums;
    // The six lists together, what a balance reads.
    Sums m_total;
    // Changes of each list announced by its controller and not yet accounted for.
    std::array<int, kLists> m_unaccounted{};
    // The list object the sums stand for. A controller's list is never
    // changed in place, so another object means changes not yet counted,
    // whichever of the change's listeners asks first.
    std::array<std::weak_ptr<const Json>, kLists> m_seen;
    bool accounted(std::size_t list) const;
    QObject m_guard;
};
