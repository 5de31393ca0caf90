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
    return QStringLiteral("ردیفهای این فاکتور در واحدهای پولی متفاوتی قیمتگذاری شدهاند. تا وقتی همه ردیفها یک "
                          "واحد نداشته باشند فاکتور ذخیره نمیشود.\n") +
           mixedMoneyUnitDetail(controller);
}

QString mixedMoneyUnitCaption() { return QStringLiteral("واحد پولی ردیفها یکسان نیست"); }

std::vector<FactorTotals> factorTotalsByMoneyUnit(const Json& records, bool receiveSide) {
    std::vector<const Json*> all;
    if (records.is_array()) {
        all.reserve(records.size());
        for (const Json& record : records) all.push_back(&record);
    }
    return factorTotalsByMoneyUnit(all, receiveSide);
}

std::vector<FactorTotals> factorTotalsByMoneyUnit(const std::vector<const Json*>& records, bool receiveSide) {
    std::vector<FactorTotals> totals;
    auto add = [](double sum, const Json& record, const char* key) {
        return DecimalMath::decAdd(sum, JsonFields::numberOf(record, key));
    };
    for (const Json* entry : records) {
        const Json& record = *entry;
        if (!record.is_object()) continue;
        const auto found = record.find("FactorMoneyUnit");
        const QString unit = Database::normalizeMoneyUnit(found == record.end() ? Json() : *found);
        auto line = std::find_if(totals.begin(), totals.end(), [&](const FactorTotals& t) { return t.moneyUnit == unit; });
        if (line == totals.end()) line = totals.insert(totals.end(), FactorTotals{unit});
        line->finalValue = add(line->finalValue, record, "FinalValue");
        line->remainingValue = add(line->remainingValue, record, "RemainingValue");
        line->paidValue = add(line->paidValue, record, receiveSide ? "ReceiveValue" : "PayValue");
        ++line->count;
    }
    std::stable_sort(totals.begin(), totals.end(), [](const FactorTotals& a, const FactorTotals& b) {
        return std::abs(a.finalValue) > std::abs(b.finalValue);
    });
    return totals;
}
