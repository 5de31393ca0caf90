#include "accounting/InvoiceListQuery.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "platform/ThreadParts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace Accounting {

namespace {

const Json& emptyList() {
    static const Json empty = Json::array();
    return empty;
}

double numberOf(JsonView field) {
    if (!field.is_number()) return 0;
    const double value = field.get<double>();
    return std::isfinite(value) ? value : 0;
}

QString searchPart(JsonView value) {
    if (value.is_string()) {
        const std::string_view text = value.text();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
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

QString narrowDateLabel(DateFilter filter) {
    switch (filter) {
    case DateFilter::all:
        return QStringLiteral("همه");
    case DateFilter::past24h:
        // A leading right-to-left mark keeps the number on the right of its
        // words wherever the text is laid out left to right.
        return QStringLiteral("\u200F۲۴ ساعت گذشته");
    case DateFilter::past3days:
        return QStringLiteral("\u200F۳ روز اخیر");
    case DateFilter::pastWeek:
        return QStringLiteral("هفته گذشته");
    case DateFilter::pastMonth:
        return QStringLiteral("ماه گذشته");
    case DateFilter::pastYear:
        return QStringLiteral("سال گذشته");
    }
    return {};
}

InvoiceListQuery::InvoiceListQuery(QString mode)
    : m_mode(std::move(mode)), m_receiveSide(Database::transferModeForFactor(m_mode) == QLatin1String("Receipt")) {}

JsonView InvoiceListQuery::records() const {
    return m_records.is_array() ? static_cast<const JsonView&>(m_records) : JsonView(emptyList());
}

void InvoiceListQuery::setRecords(JsonHold records) {
    if (records.sameValue(m_records)) return;
    m_records = std::move(records);
    rebuild();
}

void InvoiceListQuery::rebuild() {
    const JsonView list = records();
    m_keys.assign(list.size(), Keys{});
    m_searchMade = 0;
    m_namesMade = false;
    // One pass over each record's fields (a lookup by name scans them all);
    // the few money units are normalised once each per part. A long list is
    // read in parts side by side: the records are only read, each part fills
    // its own keys.
    static const std::string_view numberKeys[6] = {"CreateDate", "FinalValue", "ReceiveValue", "PayValue", "RemainingValue", "ID"};
    const std::size_t count = list.size();
    splitOverThreads(count, partsForCount(count, 8000), [&](std::size_t from, std::size_t to) {
        std::vector<std::pair<std::string, QString>> units;
        const auto unitOf = [&units](std::string_view stored) -> const QString& {
            for (const auto& [text, unit] : units)
                if (text == stored) return unit;
            units.emplace_back(std::string(stored),
                               Database::normalizeMoneyUnit(QString::fromUtf8(stored.data(), qsizetype(stored.size()))));
            return units.back().second;
        };
        for (std::size_t i = from; i < to; ++i) {
            const JsonView record = list[i];
            Keys& keys = m_keys[i];
            if (!record.is_object()) continue;
            bool hasUnit = false;
            for (auto field = record.begin(); field != record.end(); ++field) {
                const std::string_view key = field.key();
                const JsonView value = field.value();
                if (key == "FactorMoneyUnit") {
                    hasUnit = true;
                    keys.unit = value.is_string() ? unitOf(value.text())
                                                  : Database::normalizeMoneyUnit(JsonFields::textOf(record, "FactorMoneyUnit"));
                } else {
                    for (std::size_t k = 0; k < 6; ++k)
                        if (key == numberKeys[k]) {
                            keys.numbers[k] = numberOf(value);
                            break;
                        }
                }
            }
            if (!hasUnit) keys.unit = unitOf(std::string());
        }
    });
    if (!m_searchKey.isEmpty()) makeSearchKeys(m_keys.size());
}

bool InvoiceListQuery::makeSearchKeys(std::size_t count) const {
    const JsonView list = records();
    const std::size_t end = m_keys.size() - m_searchMade > count ? m_searchMade + count : m_keys.size();
    for (std::size_t i = m_searchMade; i < end; ++i) {
        const JsonView record = list[i];
        if (!record.is_object()) continue;
        // One text for the fields and the rows' products; a newline between
        // them keeps a search from matching across two fields.
        QString text;
        for (const char* key : {"BuyerName", "BuyerPhone", "BuyerAddress", "ID", "DescriptionText"}) {
            text += searchPart(record[key]);
            text += QLatin1Char('\n');
        }
        const JsonView items = record["Items"];
        if (items.is_array())
            for (const JsonView row : items) {
                if (row.is_object()) text += JsonFields::textOf(row, "Product");
                text += QLatin1Char('\n');
            }
        m_keys[i].search = AmountText::searchKey(text);
    }
    m_searchMade = end;
    return searchKeysReady();
}

const QString& InvoiceListQuery::searchKeyOf(std::size_t index) const {
    makeSearchKeys(m_keys.size());
    return m_keys[index].search;
}

void InvoiceListQuery::makeSearchKeysWhenIdle() {
    if (searchKeysReady()) return;
    if (!m_searchSlices) {
        m_searchSlices = std::make_unique<QTimer>();
        m_searchSlices->setInterval(0);
        m_searchSlices->callOnTimeout([this] {
            if (makeSearchKeys(4000)) m_searchSlices->stop();
        });
    }
    if (!m_searchSlices->isActive()) m_searchSlices->start();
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
    if (index >= m_searchMade) makeSearchKeys(m_keys.size());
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
        // Made for the first sort by name only.
        if (!m_namesMade) {
            const JsonView list = records();
            for (std::size_t i = 0; i < m_keys.size(); ++i) {
                const JsonView record = list[i];
                if (record.is_object()) m_keys[i].buyerName = JsonFields::textOf(record, "BuyerName");
            }
            m_namesMade = true;
        }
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

std::vector<UnitTotal> InvoiceListQuery::summary(const std::vector<std::size_t>& shown) const {
    std::vector<UnitTotal> totals;
    // Whole amounts (nearly all) add up exactly as integers; the rest, and
    // the integers once large, go into the decimals.
    struct Whole {
        long long sum[3] = {};
    };
    std::vector<Whole> wholes;
    constexpr double kExact = 9007199254740992.0; // 2^53
    constexpr long long kFlush = 1LL << 62;
    const std::size_t paidSlot = m_receiveSide ? 2 : 3;
    for (std::size_t index : shown) {
        const Keys& keys = m_keys[index];
        auto entry = std::find_if(totals.begin(), totals.end(), [&](const UnitTotal& t) { return t.moneyUnit == keys.unit; });
        if (entry == totals.end()) {
            totals.push_back(UnitTotal{keys.unit, {}, {}, {}, 0});
            wholes.emplace_back();
            entry = totals.end() - 1;
        }
        Whole& whole = wholes[std::size_t(entry - totals.begin())];
        Decimal* targets[3] = {&entry->finalValue, &entry->paidValue, &entry->remainingValue};
        const double values[3] = {keys.numbers[1], keys.numbers[paidSlot], keys.numbers[4]};
        for (int k = 0; k < 3; ++k) {
            const double value = values[k];
            if (value == std::trunc(value) && std::fabs(value) < kExact) {
                if (whole.sum[k] > kFlush || whole.sum[k] < -kFlush) {
                    *targets[k] = *targets[k] + Decimal::fromInt(whole.sum[k]);
                    whole.sum[k] = 0;
                }
                whole.sum[k] += static_cast<long long>(value);
            } else {
                *targets[k] = *targets[k] + DecimalMath::decOf(value);
            }
        }
        ++entry->count;
    }
    for (std::size_t t = 0; t < totals.size(); ++t) {
        totals[t].finalValue = totals[t].finalValue + Decimal::fromInt(wholes[t].sum[0]);
        totals[t].paidValue = totals[t].paidValue + Decimal::fromInt(wholes[t].sum[1]);
        totals[t].remainingValue = totals[t].remainingValue + Decimal::fromInt(wholes[t].sum[2]);
    }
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
