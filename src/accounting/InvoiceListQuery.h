// The saved invoices of one accounting mode as the invoice list shows them:
// filtered by age and search, sorted, and summed per money unit. Holds the
// controller's shared list (never a copy) and, per record, its search text
// and sort keys, made again only when the list object changes.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace Accounting {

enum class SortField { createDate, finalValue, sellReceiveValue, buyPayValue, remainingValue, id, buyerName };
enum class SortDirection { asc, desc };
enum class DateFilter { all, past24h, past3days, pastWeek, pastMonth, pastYear };

// The window of age a filter keeps, in ms; 0 for `all` (no test).
qint64 windowOf(DateFilter filter);
// A filter's name in the narrow list; it differs from the wide chip's for the week.
QString narrowDateLabel(DateFilter filter);

struct UnitTotal {
    QString moneyUnit; // normalised code: "IRT", "IRR", "USD" …
    Decimal finalValue;
    Decimal paidValue; // received on the receiving side, else paid
    Decimal remainingValue;
    int count = 0;
};

class InvoiceListQuery {
  public:
    explicit InvoiceListQuery(QString mode);

    const QString& mode() const { return m_mode; }
    // Whether the mode's money comes in ("AccSell", "AccBuyReturn").
    bool isReceiveSide() const { return m_receiveSide; }

    // The controller's current list. The per-record texts and keys are made
    // again only when this is another object than the last one.
    void setRecords(JsonHold records);
    void setRecords(std::shared_ptr<const Json> records) { setRecords(JsonHold(std::move(records))); }
    // The list as kept; an empty list when none or not a list.
    JsonView records() const;
    // The same list, kept alive by whoever holds it.
    JsonHold sharedRecords() const { return m_records; }
    std::size_t size() const { return m_keys.size(); }

    // Trimmed; compared lower-cased with Persian and Arabic digits as ASCII.
    void setSearchText(const QString& text);
    const QString& searchText() const { return m_searchText; }
    void setDateFilter(DateFilter filter) { m_dateFilter = filter; }
    DateFilter dateFilter() const { return m_dateFilter; }
    // The same field flips the direction; another field sorts it descending.
    void onSortFieldTap(SortField field);
    SortField sortField() const { return m_sortField; }
    SortDirection sortDirection() const { return m_sortDirection; }

    bool matchesDateFilter(qint64 createDate, qint64 nowMs) const;
    bool matchesSearch(std::size_t index) const;
    // Positions in records() of the shown invoices, in the shown order.
    std::vector<std::size_t> filteredSortedList(qint64 nowMs) const;

    // Per money unit, the largest absolute total first.
    std::vector<UnitTotal> summary(const std::vector<std::size_t>& shown) const;
    // "نتیجه‌ای یافت نشد" under a search or filter, else "فاکتوری ثبت نشده است".
    QString emptyText() const;

    // The search text of a record as kept (for tests and the benchmark).
    const QString& searchKeyOf(std::size_t index) const;

    // The search texts are made when first needed, or ahead in slices of a
    // few thousand records from the event loop once this is called (the list
    // calls it once painted), so the first paint of a long list waits for
    // none of them.
    void makeSearchKeysWhenIdle();
    bool searchKeysReady() const { return m_searchMade == m_keys.size(); }

  private:
    struct Keys {
        QString search;
        QString buyerName;
        QString unit; // normalised
        double numbers[6] = {}; // CreateDate, FinalValue, ReceiveValue, PayValue, RemainingValue, ID
    };
    void rebuild();
    // Makes up to `count` more search texts; true once all are made.
    bool makeSearchKeys(std::size_t count) const;

    QString m_mode;
    bool m_receiveSide = false;
    JsonHold m_records;
    mutable std::vector<Keys> m_keys;
    mutable std::size_t m_searchMade = 0;
    mutable bool m_namesMade = false;
    std::unique_ptr<QTimer> m_searchSlices;
    QString m_searchText;
    QString m_searchKey;
    DateFilter m_dateFilter = DateFilter::all;
    SortField m_sortField = SortField::createDate;
    SortDirection m_sortDirection = SortDirection::desc;
};

} // namespace Accounting
