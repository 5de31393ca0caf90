#include "reports/PersonBalances.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "persons/PersonMovements.h"
#include "rates/CurrencyConverter.h"

namespace {

Decimal opening(JsonView person, CurrencyConverter& converter) {
    return converter.dec(JsonFields::numberOf(person, "StartBalance", 0),
                         JsonFields::textOf(person, "StartBalanceCurrency", QStringLiteral("IRT")));
}

// The converter's answer for a sum: the sum itself goes through it (so the
// unit is counted as used or missing); a sum with more digits than a double
// keeps is converted by the same rule on its exact value.
Decimal convertSum(CurrencyConverter& converter, const Decimal& sum, const QString& unit) {
    if (unit == converter.target()) return sum;
    const double rounded = sum.toDouble();
    const Decimal converted = converter.dec(rounded, unit);
    // Whole numbers below 2^53 are doubles exactly; anything else is checked.
    static const Decimal exactLimit = Decimal::fromInt(1LL << 53);
    const bool exact = sum.isInteger() ? (sum < exactLimit && -sum < exactLimit) : DecimalMath::decOf(rounded) == sum;
    if (exact) return converted;
    const std::optional<Decimal> from = converter.tomanRate(unit);
    const std::optional<Decimal> to = converter.tomanRate(converter.target());
    if (!from || !to) return Decimal();
    return DecimalMath::decDiv(sum * *from, *to);
}

std::size_t indexOfList(const QString& listKey) {
    for (std::size_t i = 0; i < PersonMovements::sources.size(); ++i)
        if (listKey == QLatin1String(PersonMovements::sources[i].listKey)) return i;
    return PersonMovements::sources.size();
}

} // namespace

double FinancialPositionService::personBalance(JsonView person, CurrencyConverter& converter) {
    const std::string tag = JsonFields::textOf(person, "Tag").toStdString();
    if (tag.empty()) return 0;
    Decimal balance = opening(person, converter);
    for (const PersonMovements::Source& source : PersonMovements::sources) {
        const JsonHold list = PersonMovements::sharedListOf(source);
        if (!list.is_array()) continue;
        for (const JsonView record : list) {
            if (!PersonMovements::belongsTo(source, record, tag)) continue;
            const Decimal amount =
                converter.dec(PersonMovements::amountOf(source, record), PersonMovements::unitOf(source, record));
            balance = source.debit ? balance + amount : balance - amount;
        }
    }
    return balance.toDouble();
}

PersonBalanceIndex::PersonBalanceIndex() {
    for (std::size_t i = 0; i < kLists; ++i) readList(i);
    const auto follow = [this](DataController& controller) {
        QObject::connect(&controller, &DataController::changed, &m_guard, [this](const QString& key) {
            const std::size_t i = indexOfList(key);
            // A listener before this one may have asked already and read it.
            if (i < kLists && !accounted(i)) ++m_unaccounted[i];
        });
    };
    follow(Database::sellCTRL());
    follow(Database::buyCTRL());
    follow(Database::transferCTRL());
}

bool PersonBalanceIndex::accounted(std::size_t list) const {
    const JsonHold now = PersonMovements::sharedListOf(PersonMovements::sources[list]);
    return now.holdsValue() && m_seen[list].sameValue(now);
}

void PersonBalanceIndex::add(std::size_t list, JsonView record, int sign) {
    const PersonMovements::Source& source = PersonMovements::sources[list];
    const QString person = PersonMovements::personOf(source, record);
    if (person.isEmpty()) return;
    const double amount = PersonMovements::amountOf(source, record);
    Decimal value = DecimalMath::decOf(amount);
    if (!source.debit) value = -value;
    if (sign < 0) value = -value;
    const QString unit = Database::normalizeMoneyUnit(PersonMovements::unitOf(source, record));
    const std::string key = person.toStdString();
    addTo(m_sums[list][key], unit, value);
    addTo(m_total[key], unit, value);
}

void PersonBalanceIndex::addTo(std::vector<UnitSum>& sums, const QString& unit, const Decimal& value) {
    for (UnitSum& entry : sums)
        if (entry.unit == unit) {
            entry.sum = entry.sum + value;
            return;
        }
    sums.push_back({unit, value});
}

void PersonBalanceIndex::readList(std::size_t list) {
    // What the list gave so far leaves the totals first.
    for (const auto& [person, sums] : m_sums[list]) {
        std::vector<UnitSum>& total = m_total[person];
        for (const UnitSum& entry : sums) addTo(total, entry.unit, -entry.sum);
    }
    m_sums[list].clear();
    m_unaccounted[list] = 0;
    const JsonHold records = PersonMovements::sharedListOf(PersonMovements::sources[list]);
    m_seen[list] = records.weak();
    if (!records.is_array()) return;
    for (const JsonView record : records) add(list, record, +1);
}

void PersonBalanceIndex::update(const QString& listKey, const Json* old, const Json* fresh) {
    const std::size_t i = indexOfList(listKey);
    if (i >= kLists) return;
    // Exactly the one change this writer announced: apply it. None (a
    // refused write) or several: the list is read again when asked.
    if (m_unaccounted[i] != 1) return;
    if (old) add(i, *old, -1);
    if (fresh) add(i, *fresh, +1);
    m_unaccounted[i] = 0;
    m_seen[i] = PersonMovements::sharedListOf(PersonMovements::sources[i]).weak();
}

void PersonBalanceIndex::replaceList(const QString& listKey) {
    const std::size_t i = indexOfList(listKey);
    if (i < kLists) readList(i);
}

void PersonBalanceIndex::catchUp() {
    for (std::size_t i = 0; i < kLists; ++i)
        if (m_unaccounted[i] > 0 || !accounted(i)) readList(i);
}

double PersonBalanceIndex::balance(JsonView person, CurrencyConverter& converter) {
    catchUp();
    const JsonView tagField = person["Tag"];
    if (!tagField.is_string() || tagField.text().empty()) return 0;
    // One exact sum per unit over the six lists, then one conversion each.
    Decimal balance = opening(person, converter);
    const auto found = m_total.find(tagField.text());
    if (found != m_total.end())
        for (const UnitSum& entry : found->second) balance = balance + convertSum(converter, entry.sum, entry.unit);
    return balance.toDouble();
}

PersonBalanceIndex::Totals PersonBalanceIndex::totals(JsonView persons, CurrencyConverter& converter) {
    Decimal debtors;
    Decimal creditors;
    Totals out;
    if (!persons.is_array()) return out;
    for (const JsonView person : persons) {
        const double value = balance(person, converter);
        if (DecimalMath::isSettledAmount(converter.target(), value)) continue;
        if (value > 0) {
            debtors = debtors + DecimalMath::decOf(value);
            ++out.debtorCount;
        } else {
            creditors = creditors - DecimalMath::decOf(value);
            ++out.creditorCount;
        }
    }
    out.debtors = debtors.toDouble();
    out.creditors = creditors.toDouble();
    return out;
}
