// What the cheque book shows of its cheques: the filters, the search, the
// sort, the pending totals and the due words. Nothing here draws.
#pragma once

#include "container/Json.h"
#include "core/DecimalMath.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace CheckBook {

// "IRT" for an absent or empty unit, else the unit's code.
QString currencyOf(const Json& cheque);
// "امروز", "3 روز مانده", "3 روز گذشته".
QString dueWords(int days);
// The card's status line: "وصول در ملت  •  1404/12/10", ...; empty for the
// statuses that have none.
QString statusSummaryLine(const Json& cheque);
// The rows that pass the direction, the status and the search, in the order
// of the sort key ("due", "recent" or "amount").
Json filtered(const Json& rows, const QString& direction, const QString& status, const QString& query,
              const QString& sortBy);
int countDirection(const Json& rows, const QString& direction);
// Over the rows of the direction ("all": every row).
int countStatus(const Json& rows, const QString& direction, const QString& status);

struct Summary {
    std::vector<std::pair<QString, Decimal>> received; // pending, exact, per unit in order of appearance
    std::vector<std::pair<QString, Decimal>> paid;
    int overdue = 0;
    int dueSoon = 0; // 0 to 7 days
};
Summary summary(const Json& rows);

} // namespace CheckBook
