#include "tax/VatDocument.h"

QString label(VatDocKind kind) {
    switch (kind) {
    case VatDocKind::sale:
        return QStringLiteral("فاکتور فروش");
    case VatDocKind::fastSale:
        return QStringLiteral("فروش بی‌سند");
    case VatDocKind::saleReturn:
        return QStringLiteral("برگشت از فروش");
    case VatDocKind::purchase:
        return QStringLiteral("فاکتور خرید");
    case VatDocKind::fastPurchase:
        return QStringLiteral("خرید بی‌سند");
    case VatDocKind::purchaseReturn:
        return QStringLiteral("برگشت از خرید");
    }
    return QString();
}

bool isOutput(VatDocKind kind) {
    return kind == VatDocKind::sale || kind == VatDocKind::fastSale || kind == VatDocKind::saleReturn;
}

bool isReturn(VatDocKind kind) {
    return kind == VatDocKind::saleReturn || kind == VatDocKind::purchaseReturn;
}

const char* vatSection(VatDocKind kind) {
    return isOutput(kind) ? "SellDB" : "BuyDB";
}

const char* vatListKey(VatDocKind kind) {
    switch (kind) {
    case VatDocKind::sale:
        return "AccSellFactorsList";
    case VatDocKind::fastSale:
        return "FastSellFactorsList";
    case VatDocKind::saleReturn:
        return "AccSellReturnFactorsList";
    case VatDocKind::purchase:
        return "AccBuyFactorsList";
    case VatDocKind::fastPurchase:
        return "FastBuyFactorsList";
    case VatDocKind::purchaseReturn:
        return "AccBuyReturnFactorsList";
    }
    return "";
}

double VatDocument::signedEffect() const {
    // Only the sign changes, so the double stays exact.
    return isOutput(kind) != isReturn(kind) ? tax : -tax;
}
