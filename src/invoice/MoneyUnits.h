// The money unit an invoice takes from its rows, the texts that tell the user
// when its rows disagree, and per-unit totals of saved invoices.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <vector>

class InvoiceController;

struct FactorTotals {
    QString moneyUnit;
    double finalValue = 0;
    double paidValue = 0;
    double remainingValue = 0;
    int count = 0;
};

QString mixedMoneyUnitDetail(const InvoiceController& controller);
QString mixedMoneyUnitMessage(const InvoiceController& controller);
// Caption of the toast shown when such an invoice is saved.
QString mixedMoneyUnitCaption();
// receiveSide: the paid value is "ReceiveValue", else "PayValue".
std::vector<FactorTotals> factorTotalsByMoneyUnit(JsonView records, bool receiveSide);
// The same over records held elsewhere, so a shown subset is summed without copies.
std::vector<FactorTotals> factorTotalsOfRecords(const std::vector<JsonView>& records, bool receiveSide);
std::vector<FactorTotals> factorTotalsByMoneyUnit(const std::vector<const Json*>& records, bool receiveSide);
