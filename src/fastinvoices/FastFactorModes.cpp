#include "fastinvoices/FastFactorModes.h"

#include "core/InvoiceModes.h"

namespace FastInvoices {

using Accounting::SortField;

FastFactorMode fastFactorMode(const QString& mode) {
    if (mode == QLatin1String("Sell"))
        return {QStringLiteral("لیست فاکتورهای فروش بی‌سند"), QStringLiteral("لیست فروش"),
                QStringLiteral("فاکتور فروش جدید"), QStringLiteral("فروش بی‌سند"), TagPrefix::fastSellFactor};
    if (mode == QLatin1String("Buy"))
        return {QStringLiteral("لیست فاکتورهای خرید بی‌سند"), QStringLiteral("لیست خرید"),
                QStringLiteral("فاکتور خرید جدید"), QStringLiteral("خرید بی‌سند"), TagPrefix::fastBuyFactor};
    if (mode == QLatin1String("PreSell"))
        return {QStringLiteral("لیست فاکتورهای پیش‌فروش"), QStringLiteral("لیست پیش‌فروش"),
                QStringLiteral("پیش‌فروش جدید"), QStringLiteral("پیش‌فروش"), TagPrefix::preSellFactor};
    if (mode == QLatin1String("PreBuy"))
        return {QStringLiteral("لیست فاکتورهای پیش‌خرید"), QStringLiteral("لیست پیش‌خرید"),
                QStringLiteral("پیش‌خرید جدید"), QStringLiteral("پیش‌خرید"), TagPrefix::preBuyFactor};
    return {QStringLiteral("-------"), QStringLiteral("لیست"), QStringLiteral("فاکتور جدید"),
            QStringLiteral("لیست"), TagPrefix::invoice};
}

QString noVoucherNote(const QString& mode) {
    QString side;
    if (mode == QLatin1String("Sell"))
        side = QStringLiteral("فروش");
    else if (mode == QLatin1String("Buy"))
        side = QStringLiteral("خرید");
    else
        return {};
    return side +
           QStringLiteral(
               " بی‌سند در هیچ دفتری ثبت نمی‌شود: سند حسابداری نمی‌خورد، موجودی انبار را تغییر نمی‌دهد و "
               "به حساب شخص هم نمی‌رود. فقط فاکتور صادر، نگهداری و چاپ می‌شود. اگر می‌خواهید ") +
           side + QStringLiteral(" در حساب‌ها بنشیند، از «") + QStringLiteral("فاکتور ") + side +
           QStringLiteral("» استفاده کنید.");
}

std::vector<SortField> wideSortFields(const QString& mode) {
    return {SortField::createDate,
            SortField::remainingValue,
            isSell(mode) ? SortField::sellReceiveValue : SortField::buyPayValue,
            SortField::finalValue,
            SortField::id,
            SortField::buyerName};
}

std::vector<SortField> narrowSortFields(const QString& mode) {
    std::vector<SortField> fields{SortField::createDate};
    if (!isPre(mode)) {
        fields.push_back(SortField::remainingValue);
        fields.push_back(isSell(mode) ? SortField::sellReceiveValue : SortField::buyPayValue);
    }
    for (SortField field : {SortField::finalValue, SortField::id, SortField::buyerName})
        fields.push_back(field);
    return fields;
}

QString narrowSortLabel(SortField field, const QString& mode) {
    switch (field) {
    case SortField::createDate:
        return QStringLiteral("تاریخ");
    case SortField::finalValue:
        return QStringLiteral("جمع فاکتور");
    case SortField::sellReceiveValue:
        return QStringLiteral("دریافتی");
    case SortField::buyPayValue:
        return QStringLiteral("پرداختی");
    case SortField::remainingValue:
        return QStringLiteral("باقیمانده");
    case SortField::id:
        return QStringLiteral("شماره");
    case SortField::buyerName:
        return isBuy(mode) ? QStringLiteral("فروشنده") : QStringLiteral("خریدار");
    }
    return {};
}

} // namespace FastInvoices
