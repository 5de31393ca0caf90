#include "accounting/InvoiceTotalsTable.h"

#include "core/AmountText.h"
#include "core/PersianWords.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"

namespace InvoiceTotalsTable {

std::vector<Line> lines(const InvoiceController& c, bool receiveSide) {
    std::vector<Line> out;
    const bool invoiceDiscount = c.lastTimeDiscount != 0;
    out.push_back({QStringLiteral("جمع کل"), AmountText::formatNumber(c.sumOfPurePrices())});
    out.push_back({invoiceDiscount ? QStringLiteral("تخفیف کالاها") : QStringLiteral("تخفیف"),
                   AmountText::formatNumber(c.allItemsDiscount()), Control::discount});
    if (invoiceDiscount)
        out.push_back({QStringLiteral("تخفیف فاکتور"), AmountText::formatNumber(c.lastTimeDiscount)});
    if (c.vatEnabled)
        out.push_back({QStringLiteral("ارزش افزوده ") + InvoiceController::vatRateLabel(c.vatRate),
                       AmountText::formatNumber(c.vatAmount()), Control::vat});
    else
        out.push_back({QStringLiteral("مالیات"), QStringLiteral("—"), Control::vat, true});
    const int count = int(c.expences.size());
    out.push_back({count > 0 ? QStringLiteral("هزینه‌ها (%1)").arg(count) : QStringLiteral("هزینه‌ها"),
                   AmountText::formatNumber(c.sumOfExpences()), Control::expences, true});
    out.push_back({QStringLiteral("قیمت نهایی"), AmountText::formatNumber(c.factorFinalAmount())});
    out.push_back({receiveSide ? QStringLiteral("مبلغ دریافتی") : QStringLiteral("مبلغ پرداختی"),
                   AmountText::formatNumber(c.sumOfVouchers())});
    out.push_back({QStringLiteral("مبلغ باقیمانده"), AmountText::formatNumber(c.remainingAmount())});
    return out;
}

Words remainingInWords(const InvoiceController& c) {
    const double remaining = c.remainingAmount();
    return {numberToPersianWords(remaining) + QLatin1Char(' ') +
                Database::factorMoneyUnitLabel(Json(c.factorMoneyUnit.toStdString())),
            remaining < 0};
}

int totalsFlex(int windowWidth) {
    return windowWidth >= 1100 ? 3 : 5;
}

} // namespace InvoiceTotalsTable
