// What an invoice mode ("AccSell", "PreBuy", ...) decides: which way its
// payment goes, which side it belongs to, where its records live and its
// colour. Modes are compared exactly and case-sensitively.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace Database {
// The voucher that settles an invoice of the mode: "Receipt" when money comes
// in (sells, pre-sells and buy returns), "Payment" for every other text.
QString transferModeForFactor(const QString& mode);
bool isSellSideMode(const QString& mode);
bool isReturnMode(const QString& mode);
// Invoices without accounting effect.
bool isStandaloneSell(const QString& mode);
bool isStandaloneBuy(const QString& mode);

// Where the invoices of a mode without accounting effect are kept.
struct FactorsListPlace {
    QString section; // "SellDB" or "BuyDB"
    QString key;     // e.g. "FastSellFactorsList"
    bool operator==(const FactorsListPlace&) const = default;
};
// Nothing for the accounting modes and any other text: those have no such list.
std::optional<FactorsListPlace> factorsListPlaceFor(const QString& mode);
// The section whose store holds them: "SellDB" for "Sell" and "PreSell",
// "BuyDB" for every other text.
QString factorsSectionFor(const QString& mode);

// Opaque 0xAARRGGBB colour of a mode; a trailing "+" asks for the deeper
// shade, "-" for the lighter one. Anything else is black.
quint32 modeFactorColor(const QString& modeWithShade);
} // namespace Database
