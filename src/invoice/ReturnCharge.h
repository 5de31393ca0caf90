// What a return of a reference invoice's rows takes back of what that invoice
// charged: the rows' shares of their discounts, the share of the invoice's
// discount and, on the return that completes the reference, the VAT left.
#pragma once

#include "core/DecimalMath.h"

#include <optional>
#include <vector>

struct ReturnCharge {
    // Per row of the return, in its order: the share of its reference row's
    // discount; nothing for a free row or a reference row without one.
    std::vector<std::optional<Decimal>> rowDiscounts;
    // The share of the reference's invoice discount; nothing when it has none.
    std::optional<Decimal> invoiceDiscount;
    // When this return completes the reference: the reference's VAT less what
    // the earlier returns took, so that the returns add up to the sale.
    std::optional<Decimal> vat;
};
