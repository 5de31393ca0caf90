#include "tax/VatReport.h"

#include "core/DecimalMath.h"

QString VatSeason::seasonName(int season) {
    switch (season) {
    case 1:
        return QStringLiteral("بهار");
    case 2:
        return QStringLiteral("تابستان");
    case 3:
        return QStringLiteral("پاییز");
    case 4:
        return QStringLiteral("زمستان");
    }
    return QString();
}

double VatReport::payrollWithheld() const {
    Decimal sum;
    for (const PayrollTaxMonth& month : payrollMonths)
        sum = sum + DecimalMath::decOf(month.withheld);
    return sum.toDouble();
}

double VatReport::payrollPaid() const {
    Decimal sum;
    for (const PayrollTaxMonth& month : payrollMonths)
        sum = sum + DecimalMath::decOf(month.paid);
    return sum.toDouble();
}

const QStringList& VatReport::fixedNotes() {
    static const QStringList notes = {
        QStringLiteral("مالیات هر فاکتور همان مبلغی است که هنگام ثبت فاکتور محاسبه و ذخیره شده؛ تغییر نرخ در "
                       "تنظیمات، فاکتورهای گذشته را تغییر نمی‌دهد."),
        QStringLiteral(
            "مالیات روی مبلغ کالا و خدمات پس از کسر تخفیف‌ها محاسبه می‌شود. هزینه‌های فاکتور، مانند حمل، "
            "مشمول مالیات نیستند."),
        QStringLiteral(
            "مالیات در سود و زیان درآمد یا هزینه نیست؛ فروش بدون مالیات در سود و زیان آمده و مانده بدهی "
            "مالیاتی در وضعیت مالی دیده می‌شود."),
        QStringLiteral("پیش‌فاکتورها در این گزارش نمی‌آیند، چون هنوز فروش یا خریدی انجام نشده است."),
    };
    return notes;
}
