#include "tax/VatTotals.h"

#include <algorithm>

namespace {

struct ExactKindTotal {
    VatDocKind kind;
    Decimal base;
    int count = 0;
    Decimal tax;
};

} // namespace

VatTotals VatTotals::of(const std::vector<VatDocument>& documents) {
    std::vector<ExactKindTotal> exact;
    for (const VatDocument& document : documents) {
        auto at = std::find_if(exact.begin(), exact.end(),
                               [&](const ExactKindTotal& t) { return t.kind == document.kind; });
        if (at == exact.end()) at = exact.insert(exact.end(), ExactKindTotal{document.kind, {}, 0, {}});
        at->base = at->base + DecimalMath::decOf(document.taxable);
        at->count += 1;
        at->tax = at->tax + DecimalMath::decOf(document.tax);
    }
    VatTotals totals;
    for (const ExactKindTotal& t : exact)
        totals.byKind.emplace_back(t.kind, KindTotal{t.base.toDouble(), t.count, t.tax.toDouble()});
    return totals;
}

const VatTotals::KindTotal* VatTotals::find(VatDocKind kind) const {
    for (const auto& [k, total] : byKind)
        if (k == kind) return &total;
    return nullptr;
}

Decimal VatTotals::taxDec(VatDocKind kind) const {
    const KindTotal* total = find(kind);
    return total ? DecimalMath::decOf(total->tax) : Decimal();
}

Decimal VatTotals::baseDec(VatDocKind kind) const {
    const KindTotal* total = find(kind);
    return total ? DecimalMath::decOf(total->base) : Decimal();
}

Decimal VatTotals::netOutputDec() const {
    return taxDec(VatDocKind::sale) + taxDec(VatDocKind::fastSale) - taxDec(VatDocKind::saleReturn);
}

Decimal VatTotals::netInputDec() const {
    return taxDec(VatDocKind::purchase) + taxDec(VatDocKind::fastPurchase) -
           taxDec(VatDocKind::purchaseReturn);
}

int VatTotals::count() const {
    int sum = 0;
    for (const auto& [kind, total] : byKind)
        sum += total.count;
    return sum;
}
