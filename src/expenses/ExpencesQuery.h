// What the expenses list and the expense report compute from the records:
// the filter, search and three orders of the list, its pill counts and
// totals per currency, and the report's totals per category and item. All
// sums are exact decimals.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <QString>
#include <utility>
#include <vector>

namespace ExpencesQuery {

inline const QString kAll = QStringLiteral("All");

// Every record of the list that is a record, copied, in stored order.
std::vector<Json> records(JsonView list);

// The search text of a record: item, category, source, note and date,
// lower-cased, joined by spaces.
QString searchText(JsonView record);
// The typed query as it is compared: trimmed, lower-cased, digits Latin.
QString queryOf(const QString& typed);

// "date" (also any unknown key), "amount" or "category".
bool newest(const Json& a, const Json& b);
bool byAmount(const Json& a, const Json& b);
bool byCategory(const Json& a, const Json& b);

std::vector<Json> filtered(std::vector<Json> all, const QString& filter, const QString& search,
                           const QString& sortKey);
// The same straight from the stored list: only the shown records are copied.
std::vector<Json> filtered(JsonView list, const QString& filter, const QString& search, const QString& sortKey);

// "All" first, then one count per category of the catalogue, in its order.
std::vector<std::pair<QString, int>> pillCounts(const std::vector<Json>& all, const Json& groups);
// The same over the stored list (its records that are records).
std::vector<std::pair<QString, int>> pillCounts(JsonView list, const Json& groups);

using Totals = std::vector<std::pair<QString, Decimal>>;
// Per currency ("IRT" when missing) in order of first appearance.
Totals totalsByCurrency(const std::vector<Json>& list);
// A list total as the summary shows it: whole, halves away from zero.
QString summaryFigure(const Decimal& total);
// " — " and the category's name, or nothing for "All".
QString summarySuffix(const QString& filter, const Json& groups);
// The filter after the categories changed: "All" when its category left.
QString filterAfterCatalogue(const QString& filter, const Json& groups);

// The report.
struct ItemAgg {
    QString name;
    int count = 0;
    Totals totals;
    Decimal grandSum() const;
};
struct CatAgg {
    QString name;
    int count = 0;
    Totals totals;
    std::vector<std::pair<QString, ItemAgg>> items;
    Decimal grandSum() const;
};
struct Report {
    Totals grand;
    // By grandSum descending; items likewise within each.
    std::vector<std::pair<QString, CatAgg>> categories;
};
Report aggregate(JsonView list);
// "۰" when empty, else each "total unit" joined by "  •  ".
QString fmtByCur(const Totals& totals);

} // namespace ExpencesQuery
