// What a person owes the business (positive) or is owed (negative), in a
// report currency: from scratch (personBalance), or from an index of exact
// sums per person and money unit built once per opening and kept up with
// every changed document.
#pragma once

#include <memory>

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <QObject>
#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CurrencyConverter;

namespace FinancialPositionService {
// 0 without a "Tag"; otherwise "StartBalance" plus the person's accounting
// invoices and counted vouchers, each converted.
double personBalance(JsonView person, CurrencyConverter& converter);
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
    double balance(JsonView person, CurrencyConverter& converter);

    // The home strip's debtor and creditor figures: sums of the balances
    // that are not settled, in the converter's target.
    struct Totals {
        double debtors = 0;
        double creditors = 0; // as a positive amount
        int debtorCount = 0;
        int creditorCount = 0;
    };
    Totals totals(JsonView persons, CurrencyConverter& converter);

  private:
    struct UnitSum {
        QString unit; // normalised
        Decimal sum;  // signed: what the person owes
    };
    // Looked up by a tag's text as stored, without making a string of it.
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const noexcept { return std::hash<std::string_view>{}(tag); }
    };
    using Sums = std::unordered_map<std::string, std::vector<UnitSum>, TagHash, std::equal_to<>>;
    static constexpr std::size_t kLists = 6;

    void add(std::size_t list, JsonView record, int sign);
    static void addTo(std::vector<UnitSum>& sums, const QString& unit, const Decimal& value);
    void readList(std::size_t list);
    void catchUp();

    std::array<Sums, kLists> m_sums;
    // The six lists together, what a balance reads.
    Sums m_total;
    // Changes of each list announced by its controller and not yet accounted for.
    std::array<int, kLists> m_unaccounted{};
    // The list value the sums stand for, held weakly so a replaced year of
    // invoices is not kept for it. A controller's list is never changed in
    // place, so another value means changes not yet counted, whichever of
    // the change's listeners asks first.
    std::array<JsonHold::Weak, kLists> m_seen;
    bool accounted(std::size_t list) const;
    QObject m_guard;
};
