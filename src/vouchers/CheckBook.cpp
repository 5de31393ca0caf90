#include "vouchers/CheckBook.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/SortKeys.h"
#include "core/Units.h"
#include "vouchers/CheckEngine.h"
#include "vouchers/VoucherRecords.h"

#include <algorithm>

using JsonFields::anyTextOf;

namespace CheckBook {

QString currencyOf(const Json& cheque) {
    const QString unit = anyTextOf(cheque, "moneyUnit");
    return unit.trimmed().isEmpty() ? QStringLiteral("IRT") : Database::normalizeMoneyUnit(unit);
}

QString dueWords(int days) {
    if (days == 0) return QStringLiteral("امروز");
    if (days < 0) return AmountText::formatNumber(-days) + QStringLiteral(" روز گذشته");
    return AmountText::formatNumber(days) + QStringLiteral(" روز مانده");
}

QString statusSummaryLine(const Json& cheque) {
    const QString status = Vouchers::checkStatusOf(cheque);
    QString first;
    QString second;
    if (status == QLatin1String("cleared")) {
        first = QStringLiteral("وصول");
        if (const QString name = anyTextOf(cheque, "checkAccountName"); !name.isEmpty()) first += QStringLiteral(" در ") + name;
        second = anyTextOf(cheque, "checkClearDate");
    } else if (status == QLatin1String("endorsed")) {
        first = QStringLiteral("خرج شده");
        if (const QString to = anyTextOf(cheque, "endorsedTo"); !to.isEmpty()) first += QStringLiteral(" به ") + to;
        second = anyTextOf(cheque, "endorseDate");
    } else if (status == QLatin1String("bounced")) {
        first = QStringLiteral("برگشت خورده");
        second = anyTextOf(cheque, "checkReturnDate");
    } else {
        return {};
    }
    return second.isEmpty() ? first : first + QStringLiteral("  •  ") + second;
}

namespace {
bool isPending(const Json& row) { return Vouchers::checkStatusOf(row) == QLatin1String("pending"); }
QString directionOf(const Json& row) { return anyTextOf(row, "_direction", QStringLiteral("Receipt")); }
} // namespace

Json filtered(const Json& rows, const QString& direction, const QString& status, const QString& query,
              const QString& sortBy) {
    std::vector<Json> kept;
    const QString key = AmountText::searchKey(query.trimmed());
    for (const Json& row : rows) {
        if (direction != QLatin1String("all") && directionOf(row) != direction) continue;
        if (status != QLatin1String("all") && Vouchers::checkStatusOf(row) != status) continue;
        if (!key.isEmpty()) {
            QStringList parts;
            for (const char* field : {"personName", "id", "bank", "date", "note", "checkAccountName", "endorsedTo"})
                parts << anyTextOf(row, field);
            if (!AmountText::searchKey(parts.join(QLatin1Char(' '))).contains(key)) continue;
        }
        kept.push_back(row);
    }
    // Each key made once per cheque (an amount is parsed from its text), not
    // at every comparison.
    if (sortBy == QLatin1String("recent"))
        SortKeys::stableSortBy(kept, [](const Json& row) { return JsonFields::numberOf(row, "CreatedAt", 0); },
                               std::greater<>());
    else if (sortBy == QLatin1String("amount"))
        SortKeys::stableSortBy(kept, [](const Json& row) { return CheckEngine::checkAmount(row); }, std::greater<>());
    else
        // Pending ones first, each part by its due date.
        SortKeys::stableSortBy(kept, [](const Json& row) { return std::pair(isPending(row) ? 0 : 1, anyTextOf(row, "date")); });
    Json out = Json::array();
    for (Json& row : kept) out.push_back(std::move(row));
    return out;
}

int countDirection(const Json& rows, const QString& direction) {
    int n = 0;
    for (const Json& row : rows)
        if (direction == QLatin1String("all") || directionOf(row) == direction) ++n;
    return n;
}

int countStatus(const Json& rows, const QString& direction, const QString& status) {
    int n = 0;
    for (const Json& row : rows) {
        if (direction != QLatin1String("all") && directionOf(row) != direction) continue;
        if (status == QLatin1String("all") || Vouchers::checkStatusOf(row) == status) ++n;
    }
    return n;
}

Summary summary(const Json& rows) {
    Summary s;
    for (const Json& row : rows) {
        if (!isPending(row)) continue;
        auto& totals = directionOf(row) == QLatin1String("Payment") ? s.paid : s.received;
        const QString unit = currencyOf(row);
        auto found = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == unit; });
        if (found == totals.end()) {
            totals.emplace_back(unit, Decimal());
            found = totals.end() - 1;
        }
        found->second = found->second + DecimalMath::decOf(CheckEngine::checkAmount(row));
        if (const std::optional<int> days = checkDaysToDue(row)) {
            if (*days < 0) ++s.overdue;
            else if (*days <= 7) ++s.dueSoon;
        }
    }
    return s;
}

} // namespace CheckBook
