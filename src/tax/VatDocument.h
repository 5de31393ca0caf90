// One invoice that carries value added tax, as the VAT report sees it: the
// tax stored with the invoice when it was saved, converted into the report
// currency. Nothing is worked out again from rates.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The six kinds of VAT document, in the order the report reads their lists.
enum class VatDocKind { sale, fastSale, saleReturn, purchase, fastPurchase, purchaseReturn };

inline constexpr std::array<VatDocKind, 6> allVatDocKinds = {
    VatDocKind::sale,     VatDocKind::fastSale,     VatDocKind::saleReturn,
    VatDocKind::purchase, VatDocKind::fastPurchase, VatDocKind::purchaseReturn,
};

// "فاکتور فروش", "فروش بی‌سند", ...
QString label(VatDocKind kind);
// On the sales side: the tax was charged to a buyer, or given back to one.
bool isOutput(VatDocKind kind);
bool isReturn(VatDocKind kind);
// Where the kind's invoices are kept: the section and its list's key.
const char* vatSection(VatDocKind kind);
const char* vatListKey(VatDocKind kind);

struct VatDocument {
    VatDocKind kind = VatDocKind::sale;
    // The invoice's "ID" as text.
    QString id;
    // The invoice's "CreateDate", epoch milliseconds.
    std::int64_t createDate = 0;
    QString buyerName;
    // "TaxableValue" and "TaxValue" in the report currency.
    double taxable = 0;
    // "VatRate" in percent, as stored.
    double rate = 0;
    double tax = 0;

    // The effect on the VAT owed: sales and purchase returns add, sale
    // returns and purchases subtract.
    double signedEffect() const;
};
