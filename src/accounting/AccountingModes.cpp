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


std::vector<std::pair<QString, QString>> editorShortcutRows(const QString& paymentText) {
    std::vector<std::pair<QString, QString>> rows{{QStringLiteral("Ctrl+N"), QStringLiteral("افزودن ردیف جدید")}};
    if (!paymentText.isEmpty()) rows.emplace_back(QStringLiteral("Ctrl+T"), paymentText);
    rows.insert(rows.end(), {
                                {QStringLiteral("Ctrl+S"), QStringLiteral("ذخیره فاکتور")},
                                {QStringLiteral("Ctrl+P"), QStringLiteral("خروجی PDF / چاپ")},
                                {QStringLiteral("Ctrl+W"), QStringLiteral("بستن / بازگشت")},
                                {QStringLiteral("Escape"), QStringLiteral("بستن / بازگشت")},
                                {QStringLiteral("Tab"), QStringLiteral("ستون بعدی (راست ← چپ)")},
                                {QStringLiteral("Shift+Tab"), QStringLiteral("ستون قبلی (چپ ← راست)")},
                            });
    return rows;
}
} // namespace AccountingModes
