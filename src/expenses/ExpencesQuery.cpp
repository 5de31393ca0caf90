#include "expenses/ExpencesQuery.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"
#include "core/SortKeys.h"
#include "core/Units.h"

#include <QStringList>
#include <algorithm>

namespace ExpencesQuery {

namespace {

QString text(JsonView record, const char* key, const QString& fallback = QString()) {
    return JsonFields::anyTextOf(record, key, fallback);
}

double amount(JsonView record) { return JsonFields::numberOf(record, "Amount", 0); }

qint64 createdAt(JsonView record) {
    const JsonView value = JsonFields::field(record, "CreatedAt");
    if (value.is_number_integer()) return static_cast<qint64>(value.get<std::int64_t>());
    if (value.is_number_float()) return static_cast<qint64>(value.get<double>());
    return 0;
}

void addTo(Totals& totals, const QString& key, const Decimal& value) {
    for (auto& [code, total] : totals)
        if (code == key) {
            total = total + value;
            return;
        }
    totals.emplace_back(key, value);
}

Decimal sumOf(const Totals& totals) {
    Decimal sum;
    for (const auto& [code, total] : totals) sum = sum + total;
    return sum;
}

} // namespace

std::vector<Json> records(JsonView list) {
    std::vector<Json> out;
    if (list.is_array())
        for (const JsonView record : list)
            if (record.is_object()) out.push_back(record.toJson());
    return out;
}

// Both sides through the program's one search key: digits however typed.
QString searchText(JsonView record) {
    QStringList parts;
    for (const char* key : {"ItemName", "CategoryName", "SourceName", "Note", "Date"})
        parts << text(record, key);
    return AmountText::searchKey(parts.join(QLatin1Char(' ')));
}

QString queryOf(const QString& typed) { return AmountText::searchKey(typed.trimmed()); }

bool newest(const Json& a, const Json& b) {
    const QString da = text(a, "Date");
    const QString db = text(b, "Date");
    if (da != db) return da > db;
    return createdAt(a) > createdAt(b);
}

bool byAmount(const Json& a, const Json& b) { return amount(a) > amount(b); }

bool byCategory(const Json& a, const Json& b) {
    const QString ca = text(a, "CategoryName");
    const QString cb = text(b, "CategoryName");
    if (ca != cb) return ca < cb;
    return newest(a, b);
}

namespace {
// `query` as queryOf gives it.
bool passes(JsonView record, const QString& filter, const QString& query) {
    if (filter != kAll && text(record, "CategoryTag") != filter) return false;
    return query.isEmpty() || searchText(record).contains(query);
}

// The orders of newest, byAmount and byCategory, each key made once per
// record rather than at every comparison.
struct Newest {
    QString date;
    qint64 created = 0;
    bool operator<(const Newest& other) const {
        if (date != other.date) return date > other.date;
        return created > other.created;
    }
};
Newest newestKey(const Json& record) { return {text(record, "Date"), createdAt(record)}; }

void sortShown(std::vector<Json>& out, const QString& sortKey) {
    if (sortKey == QLatin1String("amount"))
        SortKeys::stableSortBy(out, [](const Json& record) { return amount(record); }, std::greater<>());
    else if (sortKey == QLatin1String("category"))
        SortKeys::stableSortBy(out, [](const Json& record) { return std::pair(text(record, "CategoryName"), newestKey(record)); });
    else
        SortKeys::stableSortBy(out, newestKey);
}
} // namespace

std::vector<Json> filtered(std::vector<Json> all, const QString& filter, const QString& search,
                           const QString& sortKey) {
    std::vector<Json> out;
    const QString query = queryOf(search);
    for (Json& record : all)
        if (passes(record, filter, query)) out.push_back(std::move(record));
    sortShown(out, sortKey);
    return out;
}

std::vector<Json> filtered(JsonView list, const QString& filter, const QString& search, const QString& sortKey) {
    std::vector<Json> out;
    const QString query = queryOf(search);
    if (list.is_array())
        for (const JsonView record : list)
            if (record.is_object() && passes(record, filter, query)) out.push_back(record.toJson());
    sortShown(out, sortKey);
    return out;
}

std::vector<std::pair<QString, int>> pillCounts(JsonView list, const Json& groups) {
    std::vector<std::pair<QString, int>> counts{{kAll, 0}};
    std::vector<QString> categories;
    if (list.is_array())
        for (const JsonView record : list)
            if (record.is_object()) {
                ++counts.front().second;
                categories.push_back(text(record, "CategoryTag"));
            }
    if (groups.is_object())
        for (const auto& [key, entry] : groups.items()) {
            const QString tag = QString::fromStdString(key);
            counts.emplace_back(tag, static_cast<int>(std::count(categories.begin(), categories.end(), tag)));
        }
    return counts;
}

std::vector<std::pair<QString, int>> pillCounts(const std::vector<Json>& all, const Json& groups) {
    std::vector<std::pair<QString, int>> counts{{kAll, static_cast<int>(all.size())}};
    if (groups.is_object())
        for (const auto& [key, entry] : groups.items()) {
            const QString tag = QString::fromStdString(key);
            const int n = static_cast<int>(std::count_if(all.begin(), all.end(), [&tag](const Json& record) {
                return text(record, "CategoryTag") == tag;
            }));
            counts.emplace_back(tag, n);
        }
    return counts;
}

Totals totalsByCurrency(const std::vector<Json>& list) {
    Totals totals;
    for (const Json& record : list)
        addTo(totals, text(record, "Currency", QStringLiteral("IRT")), DecimalMath::decOf(amount(record)));
    return totals;
}

QString summaryFigure(const Decimal& total) {
    const Decimal whole = DecimalMath::decRoundTo(total, Decimal::fromInt(1));
    return AmountText::formatNumber(whole.toDouble());
}

QString summarySuffix(const QString& filter, const Json& groups) {
    if (filter == kAll) return QString();
    QString name;
    if (groups.is_object())
        if (const auto it = groups.find(filter.toStdString()); it != groups.end()) name = text(*it, "Name");
    return QStringLiteral(" — ") + name;
}

QString filterAfterCatalogue(const QString& filter, const Json& groups) {
    if (filter == kAll) return filter;
    return groups.is_object() && groups.contains(filter.toStdString()) ? filter : kAll;
}

Decimal ItemAgg::grandSum() const { return sumOf(totals); }
Decimal CatAgg::grandSum() const { return sumOf(totals); }

Report aggregate(JsonView list) {
    Report report;
    if (!list.is_array()) return report;
    for (const JsonView record : list) {
        if (!record.is_object()) continue;
        const QString currency = text(record, "Currency", QStringLiteral("IRT"));
        const Decimal value = DecimalMath::decOf(amount(record));
        addTo(report.grand, currency, value);
        const QString catKey = text(record, "CategoryTag");
        auto cat = std::find_if(report.categories.begin(), report.categories.end(),
                                [&catKey](const auto& entry) { return entry.first == catKey; });
        if (cat == report.categories.end()) {
            CatAgg fresh;
            fresh.name = text(record, "CategoryName", QStringLiteral("—"));
            report.categories.emplace_back(catKey, std::move(fresh));
            cat = std::prev(report.categories.end());
        }
        addTo(cat->second.totals, currency, value);
        ++cat->second.count;
        const QString itemKey = text(record, "ItemTag");
        auto& items = cat->second.items;
        auto item = std::find_if(items.begin(), items.end(),
                                 [&itemKey](const auto& entry) { return entry.first == itemKey; });
        if (item == items.end()) {
            ItemAgg fresh;
            fresh.name = text(record, "ItemName", QStringLiteral("—"));
            items.emplace_back(itemKey, std::move(fresh));
            item = std::prev(items.end());
        }
        addTo(item->second.totals, currency, value);
        ++item->second.count;
    }
    const auto bySum = [](const auto& a, const auto& b) { return a.second.grandSum() > b.second.grandSum(); };
    for (auto& [key, cat] : report.categories) std::stable_sort(cat.items.begin(), cat.items.end(), bySum);
    std::stable_sort(report.categories.begin(), report.categories.end(), bySum);
    return report;
}

QString fmtByCur(const Totals& totals) {
    if (totals.empty()) return QStringLiteral("۰");
    QStringList pieces;
    for (const auto& [code, total] : totals)
        pieces << AmountText::formatNumber(total.toDouble()) + QLatin1Char(' ') + Database::moneyUnitName(code);
    return pieces.join(QStringLiteral("  •  "));
}

} // namespace ExpencesQuery
