#include "invoice/MoneyUnits.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"

#include <algorithm>
#include <cmath>

QString mixedMoneyUnitDetail(const InvoiceController& controller) {
    QStringList groups;
    for (const auto& [unit, rows] : controller.rowNumbersByMoneyUnit()) {
        QStringList numbers;
        for (int row : rows)
            numbers << AmountText::formatNumber(row);
        groups << QStringLiteral("ردیف ") + numbers.join(QStringLiteral("، ")) + QStringLiteral(": ") +
                      Database::moneyUnitName(unit);
    }
    return groups.join(QStringLiteral("  —  "));
}

QString mixedMoneyUnitMessage(const InvoiceController& controller) {
    return QStringLiteral("ردیف‌های این فاکتور در واحدهای پولی متفاوتی قیمت‌گذاری شده‌اند. تا وقتی همه ردیف‌ها یک "
                          "واحد نداشته باشند فاکتور ذخیره نمی‌شود.\n") +
           mixedMoneyUnitDetail(controller);
}

QString mixedMoneyUnitCaption() { return QStringLiteral("واحد پولی ردیف‌ها یکسان نیست"); }

std::vector<FactorTotals> factorTotalsByMoneyUnit(JsonView records, bool receiveSide) {
    std::vector<JsonView> all;
    if (records.is_array()) {
        all.reserve(records.size());
        for (const JsonView record : records) all.push_back(record);
    }
    return factorTotalsOfRecords(all, receiveSide);
}

std::vector<FactorTotals> factorTotalsByMoneyUnit(const std::vector<const Json*>& records, bool receiveSide) {
    std::vector<JsonView> all;
    all.reserve(records.size());
    for (const Json* record : records) all.push_back(*record);
    return factorTotalsOfRecords(all, receiveSide);
}

namespace {

// An exact running sum: whole amounts (the usual case, exact in a double
// below 2^53) add as integers; only the others pay for a decimal.
struct ExactSum {
    long long whole = 0;
    Decimal rest;
    bool hasRest = false;
    void add(double value) {
        if (value == std::floor(value) && std::fabs(value) < 9.0e15) {
            long long sum = 0;
            if (!__builtin_add_overflow(whole, static_cast<long long>(value), &sum)) {
                whole = sum;
                return;
            }
        }
        rest = rest + DecimalMath::decOf(value);
        hasRest = true;
    }
    double total() const { return hasRest ? (rest + Decimal::fromInt(whole)).toDouble() : double(whole); }
};

} // namespace

std::vector<FactorTotals> factorTotalsOfRecords(const std::vector<JsonView>& records, bool receiveSide) {
    struct Running {
        QString unit;
        ExactSum finalValue, paidValue, remainingValue;
        int count = 0;
    };
    std::vector<Running> running;
    // Stored unit texts seen so far and their line: a year of invoices names a handful.
    std::vector<std::pair<std::string, std::size_t>> seen;
    const auto lineOf = [&](const QString& unit) {
        for (std::size_t i = 0; i < running.size(); ++i)
            if (running[i].unit == unit) return i;
        running.push_back(Running{unit, {}, {}, {}, 0});
        return running.size() - 1;
    };
    const char* paidKey = receiveSide ? "ReceiveValue" : "PayValue";
    for (const JsonView record : records) {
        if (!record.is_object()) continue;
        const JsonView found = record["FactorMoneyUnit"];
        std::size_t line = 0;
        if (found.is_string()) {
            const std::string_view raw = found.text();
            const auto known = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == raw; });
            if (known != seen.end()) {
                line = known->second;
            } else {
                line = lineOf(Database::normalizeMoneyUnit(JsonFields::asText(found)));
                seen.emplace_back(std::string(raw), line);
            }
        } else {
            // Absent or null: the default unit; any other kind as its text.
            line = lineOf(Database::normalizeMoneyUnit(found.is_null() ? QString() : JsonFields::asText(found)));
        }
        Running& r = running[line];
        r.finalValue.add(JsonFields::numberOf(record, "FinalValue"));
        r.remainingValue.add(JsonFields::numberOf(record, "RemainingValue"));
        r.paidValue.add(JsonFields::numberOf(record, paidKey));
        ++r.count;
    }
    std::vector<FactorTotals> totals;
    totals.reserve(running.size());
    for (const Running& r : running)
        totals.push_back(FactorTotals{r.unit, r.finalValue.total(), r.paidValue.total(), r.remainingValue.total(), r.count});
    std::stable_sort(totals.begin(), totals.end(), [](const FactorTotals& a, const FactorTotals& b) {
        return std::abs(a.finalValue) > std::abs(b.finalValue);
    });
    return totals;
}
