// The VAT documents of a set added up by kind, and what the set owes.
#pragma once

#include "core/DecimalMath.h"
#include "tax/VatDocument.h"

#include <utility>
#include <vector>

struct VatTotals {
    struct KindTotal {
        // Sum of the documents' taxable amounts.
        double base = 0;
        int count = 0;
        double tax = 0;
    };
    // The kinds that occur, in the order they first occur.
    std::vector<std::pair<VatDocKind, KindTotal>> byKind;

    // Adds up the documents in their order, exactly.
    static VatTotals of(const std::vector<VatDocument>& documents);

    // A kind's figures; 0 when it does not occur.
    double _tax(VatDocKind kind) const { return taxDec(kind).toDouble(); }
    double _base(VatDocKind kind) const { return baseDec(kind).toDouble(); }

    double salesTax() const { return (taxDec(VatDocKind::sale) + taxDec(VatDocKind::fastSale)).toDouble(); }
    double saleReturnTax() const { return _tax(VatDocKind::saleReturn); }
    double purchaseTax() const {
        return (taxDec(VatDocKind::purchase) + taxDec(VatDocKind::fastPurchase)).toDouble();
    }
    double purchaseReturnTax() const { return _tax(VatDocKind::purchaseReturn); }
    double netOutput() const { return netOutputDec().toDouble(); }
    double netInput() const { return netInputDec().toDouble(); }
    // Positive: VAT owed for the set; negative: a credit.
    double net() const { return (netOutputDec() - netInputDec()).toDouble(); }
    double salesBase() const {
        return (baseDec(VatDocKind::sale) + baseDec(VatDocKind::fastSale)).toDouble();
    }
    double purchaseBase() const {
        return (baseDec(VatDocKind::purchase) + baseDec(VatDocKind::fastPurchase)).toDouble();
    }
    double saleReturnBase() const { return _base(VatDocKind::saleReturn); }
    double purchaseReturnBase() const { return _base(VatDocKind::purchaseReturn); }
    int count() const;
    bool isEmpty() const { return count() == 0; }

  private:
    const KindTotal* find(VatDocKind kind) const;
    Decimal taxDec(VatDocKind kind) const;
    Decimal baseDec(VatDocKind kind) const;
    Decimal netOutputDec() const;
    Decimal netInputDec() const;
};
