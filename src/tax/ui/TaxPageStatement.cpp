// The VAT statement the tax page prints: the report's blocks in print order.
#include "tax/ui/TaxPage.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/Units.h"
#include "tax/ui/TaxPageParts.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/ReportUi.h"

#include <QDateTime>
#include <cmath>
#include <memory>
#include <vector>

using namespace TaxUi;

namespace {

std::shared_ptr<PdfLine> taxPdfLine(const QString& label, std::optional<double> amount, bool emphasis = false,
                                    bool indent = false, PdfTone tone = PdfTone::normal,
                                    std::optional<QString> note = std::nullopt) {
    auto line = std::make_shared<PdfLine>();
    line->label = label;
    line->amount = amount;
    line->emphasis = emphasis;
    line->indent = indent;
    line->tone = tone;
    line->note = std::move(note);
    return line;
}

// Never -0, which would read "-0".
double taxPdfNegated(double value) {
    return value == 0 ? 0.0 : -value;
}

PdfCell taxPdfFigure(double value, PdfTone tone = PdfTone::normal, bool bold = false) {
    return PdfCell{PdfStatementReportService::signedText(value), tone, bold, true};
}

} // namespace

PdfBlocks TaxPage::vatPdfBlocks(const VatReport& report) {
    using S = PdfStatementReportService;
    const VatTotals& t = report.totals;
    const QString unit = _unit(report.currency);
    const double net = t.net();
    const bool owed = net >= 0;
    PdfBlocks blocks;

    auto headline = std::make_shared<PdfHeadline>();
    headline->label = owed ? QStringLiteral("بدهی مالیات ارزش افزوده این دوره") : QStringLiteral("اعتبار مالیاتی این دوره");
    headline->value = std::fabs(net);
    headline->unit = unit;
    headline->tone = owed ? PdfTone::negative : PdfTone::positive;
    headline->note = QStringLiteral("مانده ") +
                     (report.balanceToDate >= 0 ? QStringLiteral("بدهی") : QStringLiteral("اعتبار")) +
                     QStringLiteral(" تا امروز: ") + ReportUi::moneyBare(std::fabs(report.balanceToDate)) +
                     QLatin1Char(' ') + unit;
    blocks.push_back(headline);

    blocks.push_back(std::make_shared<PdfStats>(std::vector<PdfStatItem>{
        {QStringLiteral("مالیات فروش"), PdfTone::normal, S::signedText(t.netOutput())},
        {QStringLiteral("مالیات خرید"), PdfTone::positive, S::signedText(taxPdfNegated(t.netInput()))},
        {QStringLiteral("پرداخت‌شده در دوره"), PdfTone::accent, S::signedText(report.paidInPeriod())},
        {QStringLiteral("فاکتورها"), PdfTone::muted, AmountText::formatNumber(t.count())},
    }));

    blocks.push_back(std::make_shared<PdfSectionTitle>(QStringLiteral("خلاصه اظهارنامه"),
                                                       QStringLiteral("مالیات فروش، منهای مالیات خرید")));
    blocks.push_back(std::make_shared<PdfSubhead>(QStringLiteral("فروش"), PdfTone::muted));
    auto salesBase = taxPdfLine(QStringLiteral("فروش مشمول مالیات"), std::nullopt, false, true);
    salesBase->valueText = ReportUi::moneyBare(t.salesBase());
    blocks.push_back(salesBase);
    blocks.push_back(taxPdfLine(QStringLiteral("مالیات فروش"), t.salesTax(), false, true));
    if (t.saleReturnTax() != 0)
        blocks.push_back(taxPdfLine(QStringLiteral("مالیات برگشت از فروش"), -t.saleReturnTax(), false, true));
    blocks.push_back(taxPdfLine(QStringLiteral("مالیات فروش خالص"), t.netOutput(), true));
    blocks.push_back(std::make_shared<PdfSubhead>(QStringLiteral("خرید"), PdfTone::muted));
    auto purchaseBase = taxPdfLine(QStringLiteral("خرید مشمول مالیات"), std::nullopt, false, true);
    purchaseBase->valueText = ReportUi::moneyBare(t.purchaseBase());
    blocks.push_back(purchaseBase);
    blocks.push_back(taxPdfLine(QStringLiteral("مالیات خرید"), t.purchaseTax(), false, true));
    if (t.purchaseReturnTax() != 0)
        blocks.push_back(taxPdfLine(QStringLiteral("مالیات برگشت از خرید"), -t.purchaseReturnTax(), false, true));
    blocks.push_back(taxPdfLine(QStringLiteral("اعتبار مالیات خرید"), t.netInput(), true));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(taxPdfLine(owed ? QStringLiteral("بدهی مالیاتی دوره") : QStringLiteral("اعتبار مالیاتی دوره"),
                                std::fabs(net), true, false, owed ? PdfTone::negative : PdfTone::positive));
    if (report.paidInPeriod() != 0)
        blocks.push_back(taxPdfLine(QStringLiteral("پرداخت‌شده در همین دوره"), -report.paidInPeriod(), false, true));

    // Always the four seasons, also when the report lacks one.
    const int year = report.seasons.empty() ? 0 : report.seasons.front().year;
    blocks.push_back(std::make_shared<PdfSectionTitle>(QStringLiteral("به تفکیک فصل"),
                                                       QStringLiteral("سال ") + QString::number(year)));
    auto seasons = std::make_shared<PdfTable>();
    seasons->header = {QStringLiteral("فصل"), QStringLiteral("مالیات فروش"), QStringLiteral("مالیات خرید"),
                       QStringLiteral("خالص"), QStringLiteral("پرداخت")};
    seasons->widths = {2.0, 2.4, 2.4, 2.4, 2.4};
    for (int number = 1; number <= 4; ++number) {
        VatSeason season;
        season.season = number;
        for (const VatSeason& s : report.seasons)
            if (s.season == number) season = s;
        const VatTotals& st = season.totals;
        const double seasonNet = DecimalMath::decSubtract(st.netOutput(), st.netInput());
        seasons->rows.push_back({
            PdfCell{VatSeason::seasonName(number), PdfTone::normal, true, false},
            taxPdfFigure(DecimalMath::decSubtract(st.salesTax(), st.saleReturnTax())),
            taxPdfFigure(DecimalMath::decSubtract(st.purchaseTax(), st.purchaseReturnTax())),
            taxPdfFigure(seasonNet, seasonNet > 0 ? PdfTone::negative : PdfTone::positive),
            taxPdfFigure(season.paid),
        });
    }
    blocks.push_back(seasons);

    if (!report.documents.empty()) {
        blocks.push_back(std::make_shared<PdfSectionTitle>(
            QStringLiteral("فاکتورهای دارای مالیات"),
            QString::number(report.documents.size()) + QStringLiteral(" فاکتور")));
        auto documents = std::make_shared<PdfTable>();
        documents->header = {QStringLiteral("تاریخ"),       QStringLiteral("نوع"),   QStringLiteral("شماره"),
                             QStringLiteral("طرف حساب"),    QStringLiteral("مبلغ مشمول"), QStringLiteral("نرخ"),
                             QStringLiteral("مالیات")};
        documents->widths = {1.8, 2.0, 1.0, 3.0, 2.4, 1.0, 2.2};
        for (const VatDocument& document : report.documents) {
            const QDate created = QDateTime::fromMSecsSinceEpoch(document.createDate).date();
            const QString rate = document.rate > 0
                                     ? AmountText::percentShown(AmountText::formatNumber(document.rate))
                                     : QStringLiteral("-");
            documents->rows.push_back({
                PdfCell{ReportRangeBar::label(Jalali::fromGregorian(created)), PdfTone::normal, false, true},
                PdfCell{label(document.kind)},
                PdfCell{document.id, PdfTone::normal, false, true},
                PdfCell{document.buyerName},
                PdfCell{AmountText::formatWhole(document.taxable), PdfTone::normal, false, true},
                PdfCell{rate, PdfTone::normal, false, true},
                taxPdfFigure(isReturn(document.kind) ? taxPdfNegated(document.tax) : document.tax, PdfTone::normal,
                             true),
            });
        }
        // The period's net, not the column's sum.
        documents->total = std::vector<PdfCell>{PdfCell{QStringLiteral("جمع"), PdfTone::normal, true},
                                                PdfCell{}, PdfCell{}, PdfCell{}, PdfCell{}, PdfCell{},
                                                taxPdfFigure(net, PdfTone::normal, true)};
        blocks.push_back(documents);
    }

    if (!report.payments.empty()) {
        blocks.push_back(std::make_shared<PdfSectionTitle>(QStringLiteral("پرداخت به سازمان امور مالیاتی")));
        // The report's own converter: a payment reads as paidInPeriod counted it.
        CurrencyConverter converter = report.converter;
        const QString reportUnit = Database::normalizeMoneyUnit(report.currency);
        for (const VatPayment& payment : report.payments) {
            const QString caption = payment.period.isEmpty() ? payment.date
                                                             : payment.period + QStringLiteral(" — ") + payment.date;
            const double converted = converter.dec(payment.amount, payment.currency).toDouble();
            QString note = payment.sourceName;
            if (Database::normalizeMoneyUnit(payment.currency) != reportUnit) {
                const QString own = AmountText::formatNumber(payment.amount) + QLatin1Char(' ') +
                                    Database::moneyUnitName(Database::normalizeMoneyUnit(payment.currency));
                note = note.isEmpty() ? own : note + QStringLiteral(" — ") + own;
            }
            blocks.push_back(taxPdfLine(caption, taxPdfNegated(converted), false, false, PdfTone::normal, note));
        }
    }

    if (!report.payrollMonths.empty()) {
        blocks.push_back(std::make_shared<PdfSectionTitle>(QStringLiteral("مالیات حقوق"),
                                                           QStringLiteral("کسرشده از حقوق کارکنان")));
        for (const PayrollTaxMonth& month : report.payrollMonths) {
            const double left = taxPayrollRemainder(month);
            blocks.push_back(taxPdfLine(month.label, month.withheld, false, false, PdfTone::normal,
                                        left != 0 ? QStringLiteral("مانده: ") + AmountText::formatWhole(left)
                                                  : QStringLiteral("پرداخت شده")));
        }
    }

    blocks.push_back(std::make_shared<PdfSectionTitle>(QStringLiteral("روش محاسبه")));
    for (const QString& note : report.notes) blocks.push_back(std::make_shared<PdfNote>(note, true));
    return blocks;
}
