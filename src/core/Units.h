// The fixed vocabularies of units of measure and money units. Records store
// only the code; pages show the Persian name looked up here.
#pragma once

#include "container/Json.h"

#include <QString>

namespace Database {
// Ordered maps from code to {"Name_En", "NamePr", "Symbol" (units only), "Ratios"}.
const Json& theUnits();
const Json& theMoniesUnit();

// Trimmed code; nothing, "" and "Toman" give "IRT", "Rial" gives "IRR".
QString normalizeMoneyUnit(const Json& value);
QString normalizeMoneyUnit(const QString& value);
// Persian name of a money unit, or the code itself when unknown.
QString moneyUnitName(const QString& code);
// Persian name of a unit of measure, or the code itself when unknown.
QString unitLabel(const QString& code);
// The label of an invoice's stored money unit.
QString factorMoneyUnitLabel(const Json& value);
} // namespace Database
