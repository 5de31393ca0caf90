#include "accounting/AccountingModes.h"

#include "invoice/InvoiceManager.h"

namespace AccountingModes {

bool isAccountingMode(const QString& mode) {
    return mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuy") ||
           mode == QLatin1String("AccSellReturn") || mode == QLatin1String("AccBuyReturn");
}

QString docTitle(const QString& mode) {
    if (mode == QLatin1String("AccSell")) return QStringLiteral("فروش");
    if (mode == QLatin1String("AccBuy")) return QStringLiteral("خرید");
    if (mode == QLatin1String("AccSellReturn")) return QStringLiteral("برگشت از فروش");
    if (mode == QLatin1String("AccBuyReturn")) return QStringLiteral("برگشت از خرید");
    return {};
}

QString listKey(const QString& mode) {
    if (!isAccountingMode(mode)) return {};
    return InvoiceManager::placeOf(mode).listKey;
}

bool isReceiveSide(const QString& mode) {
    return mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuyReturn");
}

bool warnsOnStock(const QString& mode) {
    return isReceiveSide(mode);
}

} // namespace AccountingModes
