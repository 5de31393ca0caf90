#include "accounting/InvoiceListQuery.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Units.h"

#include <algorithm>
#include <cmath>

namespace Accounting {

namespace {

const Json& emptyList() {
    static const Json empty = Json::array();
    return empty;
}

double numberAt(const Json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number()) return 0;
    const double value = found->get<double>();
    return std::isfinite(value) ? value : 0;
}

QString searchPart(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_number_integer()) return QString::number(value.get<long long>());
    if (value.is_number()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<long long>(number));
        return QString::number(number, 'g', 17);
    }
    return QString();
}

std::size_t numberSlot(SortField field) {
    switch (field) {
    case SortField::createDate: return 0;
    case SortField::finalValue: return 1;
    case SortField::sellReceiveValue: return 2;
    case SortField::buyPayValue: return 3;
    case SortField::remainingValue: return 4;
    case SortField::id: return 5;
    case SortField::buyerName: break;
    }
    return 0;
}

} // namespace

qint64 windowOf(DateFilter filter) {
    constexpr qint64 day = 86'400'000;
    switch (filter) {
    case DateFilter::all: return 0;
    case DateFilter::past24h: return day;
    case DateFilter::past3days: return 3 * day;
    case DateFilter::pastWeek: return 7 * day;
    case DateFilter::pastMonth: return 30 * day;
    case DateFilter::pastYear: return 365 * day;
    }
    return 0;
}

InvoiceListQuery::InvoiceListQuery(QString mode)
    : m_mode(std::move(mode)), m_receiveSide(Database::transferModeForFactor(m_mode) == QLatin1String("Receipt")) {}

const Json& InvoiceListQuery::records() const { return m_records && m_records->is_array() ? *m_records : emptyList(); }

void InvoiceListQuery::setRecords(std::shared_ptr<const Json> records) {
    if (records == m_records) return;
    m_records = std::move(records);
    rebuild();
}

void InvoiceListQuery::rebuild() {
    const Json& list = records();
    m_keys.assign(list.size(), Keys{});
    m_units.clear();
    static const char* const numberKeys[6] = {"CreateDate", "FinalValue", "ReceiveValue", "PayValue", "RemainingValue", "ID"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& record = list[i];
        Keys& keys = m_keys[i];
        if (!record.is_object()) continue;
        for (std::size_t k = 0; k < 6; ++k) keys.numbers[k] = numberAt(record, numberKeys[k]);
        keys.buyerName = JsonFields::textOf(record, "BuyerName");
        const QString unit = Database::normalizeMoneyUnit(JsonFields::textOf(record, "FactorMoneyUnit"));
        const auto known = std::find(m_units.begin(), m_units.end(), unit);
        keys.unit = static_cast<int>(known - m_units.begin());
        if (known == m_units.end()) m_units.push_back(unit);
        // One text for the fields and the rows' products; a newline between
        // them keeps a search from matching across two fields.
        QString text;
        for (const char* key : {"BuyerName", "BuyerPhone", "BuyerAddress", "ID", "DescriptionText"}) {
            const auto found = record.find(key);
            if (found != record.end()) text += searchPart(*found);
            text += QLatin1Char('\n');
        }
        const auto items = record.find("Items");
        if (items != record.end() && items->is_array())
            for (const Json& row : *items) {
                if (row.is_object()) text += JsonFields::textOf(row, "Product");
                text += QLatin1Char('\n');
            }
        keys.search = AmountText::searchKey(text);
    }
}

void InvoiceListQuery::setSearchText(const QString& text) {
    m_searchText = text.trimmed();
    m_searchKey = AmountText::searchKey(m_searchText);
}

void InvoiceListQuery::onSortFieldTap(SortField field) {
    if (field == m_sortField) {
        m_sortDirection = m_sortDirection == SortDirection::asc ? SortDirection::desc : SortDirection::asc;
        return;
    }
    m_sortField = field;
    m_sortDirection = SortDirection::desc;
}

bool InvoiceListQuery::matchesDateFilter(qint64 createDate, qint64 nowMs) const {
    if (m_dateFilter == DateFilter::all) return true;
    return nowMs - createDate <= windowOf(m_dateFilter);
}

bool InvoiceListQuery::matchesSearch(std::size_t index) const {
    if (m_searchKey.isEmpty()) return true;
    return m_keys[index].search.contains(m_searchKey);
}

std::vector<std::size_t> InvoiceListQuery::filteredSortedList(qint64 nowMs) const {
    std::vector<std::size_t> shown;
    shown.reserve(m_keys.size());
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (matchesDateFilter(static_cast<qint64>(m_keys[i].numbers[0]), nowMs) && matchesSearch(i)) shown.push_back(i);
    const bool desc = m_sortDirection == SortDirection::desc;
    // Equal keys keep the stored order either way.
    if (m_sortField == SortField::buyerName) {
        std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
            const int order = QString::compare(m_keys[a].buyerName, m_keys[b].buyerName, Qt::CaseSensitive);
            return desc ? order > 0 : order < 0;
        });
    } else {
        // The keys side by side: a year of invoices sorts in cache.
        const std::size_t slot = numberSlot(m_sortField);
        std::vector<std::pair<double, std::size_t>> keyed;
        keyed.reserve(shown.size());
        for (std::size_t index : shown) keyed.emplace_back(m_keys[index].numbers[slot], index);
        std::stable_sort(keyed.begin(), keyed.end(), [desc](const auto& a, const auto& b) {
            return desc ? a.first > b.first : a.first < b.first;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) shown[i] = keyed[i].second;
    }
    return shown;
}

namespace {

// An exact sum: whole amounts (the usual case, and exact in a double below
// 2^53) add as integers; only the others pay for a decimal conversion.
struct ExactSum {
    long long whole = 0;
    Decimal rest;
    void add(double value) {
        if (value == std::floor(value) && std::fabs(value) < 9.0e15) {
            const auto part = static_cast<long long>(value);
            // A sum that would leave the integers' range goes on as a decimal.
            long long sum = 0;
            if (!__builtin_add_overflow(whole, part, &sum)) {
                whole = sum;
                return;
            }
            rest = rest + Decimal::fromInt(part);
            return;
        }
        rest = rest + DecimalMath::decOf(value);
    }
    Decimal total() const { return rest + Decimal::fromInt(whole); }
};

} // namespace

std::vector<UnitTotal> InvoiceListQuery::summary(const std::vector<std::size_t>& shown) const {
    struct Running {
        int unit;
        ExactSum finalValue, paidValue, remainingValue;
        int count = 0;
    };
    std::vector<Running> running;
    const std::size_t paidSlot = m_receiveSide ? 2 : 3;
    for (std::size_t index : shown) {
        const Keys& keys = m_keys[index];
        auto entry = std::find_if(running.begin(), running.end(), [&](const Running& r) { return r.unit == keys.unit; });
        if (entry == running.end()) {
            running.push_back(Running{keys.unit, {}, {}, {}, 0});
            entry = running.end() - 1;
        }
        entry->finalValue.add(keys.numbers[1]);
        entry->paidValue.add(keys.numbers[paidSlot]);
        entry->remainingValue.add(keys.numbers[4]);
        ++entry->count;
    }
    std::vector<UnitTotal> totals;
    totals.reserve(running.size());
    for (const Running& r : running)
        totals.push_back(UnitTotal{m_units[std::size_t(r.unit)], r.finalValue.total(), r.paidValue.total(), r.remainingValue.total(), r.count});
    std::stable_sort(totals.begin(), totals.end(), [](const UnitTotal& a, const UnitTotal& b) {
        const Decimal x = a.finalValue < Decimal() ? -a.finalValue : a.finalValue;
        const Decimal y = b.finalValue < Decimal() ? -b.finalValue : b.finalValue;
        return x > y;
    });
    return totals;
}

QString InvoiceListQuery::emptyText() const {
    if (!m_searchText.isEmpty() || m_dateFilter != DateFilter::all) return QStringLiteral("نتیجه‌ای یافت نشد");
    return QStringLiteral("فاکتوری ثبت نشده است");
}

} // namespace Accounting
