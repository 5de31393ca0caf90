#include "reports/ui/ReportPdfBlocks.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "reports/CashFlow.h"
#include "reports/FinancialPosition.h"
#include "reports/ProfitLossService.h"

#include <QSet>
#include <cmath>

using FinancialPositionService::CashFlowSummary;
using FinancialPositionService::FinancialPosition;
using FinancialPositionService::PartyBalance;

namespace {

const QString kStatementDash = QStringLiteral("—");

// A negated amount that never becomes -0, which would print as "-0".
double rpbNegated(double value) {
    return value == 0 ? 0.0 : -value;
}

PdfTone rpbSignTone(double value) {
    return value >= 0 ? PdfTone::positive : PdfTone::negative;
}

struct RpbLineLook {
    bool emphasis = false;
    bool indent = false;
    PdfTone tone = PdfTone::normal;
    std::optional<QString> note = std::nullopt;
};

std::shared_ptr<PdfLine> rpbLine(const QString& label, double amount, const RpbLineLook& look = {}) {
    auto line = std::make_shared<PdfLine>();
    line->label = label;
    line->amount = amount;
    line->emphasis = look.emphasis;
    line->indent = look.indent;
    line->tone = look.tone;
    line->note = look.note;
    return line;
}

// A placeholder row: a text where the amount would stand.
std::shared_ptr<PdfLine> rpbTextLine(const QString& label, const QString& value,
                                     const RpbLineLook& look = {}) {
    auto line = std::make_shared<PdfLine>();
    line->label = label;
    line->valueText = value;
    line->emphasis = look.emphasis;
    line->indent = look.indent;
    line->tone = look.tone;
    line->note = look.note;
    return line;
}

std::shared_ptr<PdfSectionTitle> rpbSection(const QString& title,
                                            std::optional<QString> subtitle = std::nullopt) {
    return std::make_shared<PdfSectionTitle>(title, std::move(subtitle));
}

// The debtors or the creditors, every one of them, with the total of their magnitudes.
std::shared_ptr<PdfTable> rpbParties(const std::vector<PartyBalance>& parties, PdfTone tone) {
    auto table = std::make_shared<PdfTable>();
    table->header = {QStringLiteral("ردیف"), QStringLiteral("نام"), QStringLiteral("مانده")};
    table->widths = {0.8, 5.0, 2.6};
    std::vector<double> magnitudes;
    magnitudes.reserve(parties.size());
    int row = 0;
    for (const PartyBalance& party : parties) {
        const double magnitude = std::fabs(party.balance);
        magnitudes.push_back(magnitude);
        table->rows.push_back({PdfCell{QString::number(++row)}, PdfCell{party.name},
                               PdfCell{ReportPdfBlocks::_fig(magnitude), tone, false, true}});
    }
    table->total = std::vector<PdfCell>{
        PdfCell{QString()}, PdfCell{QStringLiteral("جمع")},
        PdfCell{ReportPdfBlocks::_fig(DecimalMath::decTotal(magnitudes)), tone, false, true}};
    return table;
}

// Each text once, where it first appears.
QStringList rpbOnce(const QStringList& first, const QStringList& second) {
    QStringList out;
    QSet<QString> seen;
    for (const QStringList* list : {&first, &second})
        for (const QString& note : *list)
            if (!seen.contains(note)) {
                seen.insert(note);
                out << note;
            }
    return out;
}

} // namespace

namespace ReportPdfBlocks {

QString _fig(double value, bool showPlus) {
    return PdfStatementReportService::signedText(value, showPlus);
}

QString _unit(const QString& currencyCode) {
    return currencyCode == QStringLiteral("IRT") ? QStringLiteral("تومان")
                                                 : Database::moneyUnitName(currencyCode);
}

QString _percent(std::optional<double> ratio) {
    if (!ratio || !std::isfinite(*ratio)) return kStatementDash;
    // One decimal of the exact percentage, halves away from zero.
    const Decimal tenth = *Decimal::parse("0.1");
    const Decimal percent =
        DecimalMath::decRoundTo(DecimalMath::decOf(*ratio) * Decimal::fromInt(100), tenth);
    QString text = QString::fromStdString(percent.toString());
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return AmountText::percentShown(text);
}

QString _wholePercent(std::optional<double> ratio) {
    if (!ratio || !std::isfinite(*ratio)) return kStatementDash;
    return AmountText::percentShown(AmountText::formatWhole(DecimalMath::decOf(*ratio) * Decimal::fromInt(100)));
}

PdfBlocks financialSummaryPdfBlocks(const FinancialPosition& position, const ProfitLossReport& profitLoss,
                                    const CashFlowSummary& cashFlow) {
    PdfBlocks blocks;
    const QString unit = _unit(position.currency());
    const double netProfit = profitLoss.netProfit();
    const double netChange = cashFlow.netChange();
    const bool profit = netProfit >= 0;

    auto headline = std::make_shared<PdfHeadline>();
    headline->label = QStringLiteral("خالص دارایی (حقوق مالکانه)");
    headline->value = position.equity();
    headline->unit = unit;
    headline->tone = rpbSignTone(position.equity());
    headline->note = QStringLiteral("اگر امروز همه چیز تسویه می‌شد، این مبلغ برای کسب‌وکار "
                                    "می‌ماند.");
    blocks.push_back(headline);

    blocks.push_back(std::make_shared<PdfStats>(std::vector<PdfStatItem>{
        {QStringLiteral("جمع دارایی‌ها"), PdfTone::positive, _fig(position.totalAssets())},
        {QStringLiteral("جمع بدهی‌ها"), PdfTone::negative, _fig(position.totalLiabilities())},
        {QStringLiteral("نقد و بانک"), PdfTone::accent, _fig(position.cash())},
        {profit ? QStringLiteral("سود دوره") : QStringLiteral("زیان دوره"), rpbSignTone(netProfit),
         _fig(netProfit)},
        {QStringLiteral("تغییر نقدینگی دوره"), rpbSignTone(netChange), _fig(netChange, true)},
    }));

    // Today's position.
    blocks.push_back(
        rpbSection(QStringLiteral("وضعیت مالی — امروز"), QStringLiteral("آنچه دارید و آنچه بدهکارید")));
    blocks.push_back(std::make_shared<PdfSubhead>(QStringLiteral("دارایی‌ها"), PdfTone::positive));
    const Json& accounts = position.accounts();
    bool anyAccount = false;
    if (accounts.is_array())
        for (const Json& account : accounts) {
            if (!account.is_object()) continue;
            anyAccount = true;
            const bool bank = JsonFields::textOf(account, "_kind") == QStringLiteral("bank");
            const QString label = JsonFields::textOf(account, "Name") +
                                  (bank ? QStringLiteral("  (بانک)") : QStringLiteral("  (صندوق)"));
            blocks.push_back(rpbLine(label, JsonFields::numberOf(account, "_balance"), {.indent = true}));
        }
    if (!anyAccount)
        blocks.push_back(rpbTextLine(QStringLiteral("حسابی تعریف نشده"), kStatementDash, {.indent = true}));
    blocks.push_back(rpbLine(QStringLiteral("موجودی نقد و بانک"), position.cash(), {.emphasis = true}));
    blocks.push_back(
        rpbLine(QStringLiteral("مطالبات از اشخاص"), position.receivables(),
                {.note = QString::number(position.debtors().size()) + QStringLiteral(" نفر بدهکار")}));
    blocks.push_back(rpbLine(QStringLiteral("چک‌های دریافتی وصول‌نشده"),
                             position.chequesReceivable()));
    blocks.push_back(rpbLine(QStringLiteral("ارزش موجودی انبار"), position.inventory(),
                             {.note = QStringLiteral("برآوردی، به قیمت خرید")}));
    if (position.vatBalance() < 0)
        blocks.push_back(rpbLine(QStringLiteral("اعتبار مالیات ارزش افزوده"), -position.vatBalance()));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(rpbLine(QStringLiteral("جمع دارایی‌ها"), position.totalAssets(),
                             {.emphasis = true, .tone = PdfTone::positive}));
    blocks.push_back(std::make_shared<PdfSubhead>(QStringLiteral("بدهی‌ها"), PdfTone::negative));
    blocks.push_back(
        rpbLine(QStringLiteral("بدهی به اشخاص"), position.payables(),
                {.note = QString::number(position.creditors().size()) + QStringLiteral(" نفر بستانکار")}));
    blocks.push_back(rpbLine(QStringLiteral("چک‌های پرداختی وصول‌نشده"),
                             position.chequesPayable()));
    if (position.vatBalance() > 0)
        blocks.push_back(rpbLine(QStringLiteral("مالیات ارزش افزوده پرداختنی"), position.vatBalance()));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(rpbLine(QStringLiteral("جمع بدهی‌ها"), position.totalLiabilities(),
                             {.emphasis = true, .tone = PdfTone::negative}));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(rpbLine(QStringLiteral("خالص دارایی"), position.equity(),
                             {.emphasis = true, .tone = PdfTone::accent}));

    // The period's result.
    blocks.push_back(rpbSection(QStringLiteral("عملکرد دوره — سود و زیان"), unit));
    blocks.push_back(rpbLine(QStringLiteral("فروش خالص"), profitLoss.netSales()));
    blocks.push_back(rpbLine(QStringLiteral("بهای تمام‌شده کالای فروش‌رفته"),
                             rpbNegated(profitLoss.cogs()), {.indent = true, .tone = PdfTone::negative}));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(rpbLine(QStringLiteral("سود ناخالص"), profitLoss.grossProfit(), {.emphasis = true}));
    blocks.push_back(rpbLine(QStringLiteral("هزینه‌های عملیاتی"),
                             rpbNegated(profitLoss.totalCosts()),
                             {.indent = true, .tone = PdfTone::negative}));
    blocks.push_back(std::make_shared<PdfRule>());
    std::optional<QString> marginNote;
    if (profitLoss.netMargin()) marginNote = QStringLiteral("حاشیه سود ") + _percent(profitLoss.netMargin());
    blocks.push_back(rpbLine(profit ? QStringLiteral("سود خالص دوره") : QStringLiteral("زیان خالص دوره"),
                             netProfit,
                             {.emphasis = true, .tone = rpbSignTone(netProfit), .note = marginNote}));

    // The period's cash.
    blocks.push_back(
        rpbSection(QStringLiteral("جریان وجوه نقد دوره"), QStringLiteral("پولی که واقعاً وارد و خارج شد")));
    blocks.push_back(rpbLine(QStringLiteral("موجودی اول دوره"), cashFlow.opening()));
    blocks.push_back(std::make_shared<PdfSubhead>(QStringLiteral("ورودی‌ها"), PdfTone::positive));
    for (const auto& [label, amount] : cashFlow.inflows())
        blocks.push_back(rpbLine(label, amount, {.indent = true}));
    if (cashFlow.inflows().empty())
        blocks.push_back(
            rpbTextLine(QStringLiteral("ورودی نقدی ثبت نشده"), kStatementDash, {.indent = true}));
    blocks.push_back(rpbLine(QStringLiteral("جمع ورودی"), cashFlow.totalIn(),
                             {.emphasis = true, .tone = PdfTone::positive}));
    blocks.push_back(std::make_shared<PdfSubhead>(QStringLiteral("خروجی‌ها"), PdfTone::negative));
    for (const auto& [label, amount] : cashFlow.outflows())
        blocks.push_back(rpbLine(label, amount, {.indent = true}));
    if (cashFlow.outflows().empty())
        blocks.push_back(
            rpbTextLine(QStringLiteral("خروجی نقدی ثبت نشده"), kStatementDash, {.indent = true}));
    blocks.push_back(rpbLine(QStringLiteral("جمع خروجی"), cashFlow.totalOut(),
                             {.emphasis = true, .tone = PdfTone::negative}));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(
        rpbLine(netChange >= 0 ? QStringLiteral("افزایش نقدینگی") : QStringLiteral("کاهش نقدینگی"),
                std::fabs(netChange), {.emphasis = true, .tone = rpbSignTone(netChange)}));
    blocks.push_back(rpbLine(QStringLiteral("موجودی پایان دوره"), cashFlow.closing(), {.emphasis = true}));

    // Why the two differ.
    blocks.push_back(rpbSection(QStringLiteral("چرا سود با پول نقد برابر نیست")));
    blocks.push_back(rpbLine(profit ? QStringLiteral("سود دوره") : QStringLiteral("زیان دوره"), netProfit,
                             {.emphasis = true, .note = QStringLiteral("بر مبنای تاریخ فاکتور")}));
    blocks.push_back(rpbLine(
        QStringLiteral("تغییر موجودی نقد"), netChange,
        {.emphasis = true, .note = QStringLiteral("بر مبنای تاریخ جابه‌جایی پول")}));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(rpbLine(QStringLiteral("اختلاف"), DecimalMath::decSubtract(netProfit, netChange),
                             {.emphasis = true, .tone = PdfTone::warning}));
    blocks.push_back(std::make_shared<PdfNote>(
        QStringLiteral("سود یعنی «چقدر کسب کردید»، نقدینگی یعنی «چقدر پول جابه‌جا شد». فاکتور فروش نسیه "
                       "سود دارد ولی "
                       "پول ندارد؛ خرید کالا پول می‌برد ولی هزینه نیست تا وقتی فروخته "
                       "شود."),
        false));

    if (!position.debtors().empty()) {
        blocks.push_back(rpbSection(QStringLiteral("بدهکاران"), QStringLiteral("به ما بدهکارند")));
        blocks.push_back(rpbParties(position.debtors(), PdfTone::positive));
    }
    if (!position.creditors().empty()) {
        blocks.push_back(rpbSection(QStringLiteral("بستانکاران"), QStringLiteral("به آن‌ها بدهکاریم")));
        blocks.push_back(rpbParties(position.creditors(), PdfTone::negative));
    }

    blocks.push_back(rpbSection(QStringLiteral("روش محاسبه")));
    for (const QString& note : rpbOnce(position.notes(), profitLoss.notes()))
        blocks.push_back(std::make_shared<PdfNote>(note, true));
    return blocks;
}

PdfBlocks profitLossPdfBlocks(const ProfitLossReport& report) {
    PdfBlocks blocks;
    const double netProfit = report.netProfit();
    const bool profit = netProfit >= 0;

    auto headline = std::make_shared<PdfHeadline>();
    headline->label = profit ? QStringLiteral("سود خالص") : QStringLiteral("زیان خالص");
    headline->value = netProfit;
    headline->unit = _unit(report.currency());
    headline->tone = rpbSignTone(netProfit);
    if (report.netMargin())
        headline->note = QStringLiteral("حاشیه سود خالص: ") + _percent(report.netMargin());
    blocks.push_back(headline);

    blocks.push_back(std::make_shared<PdfStats>(std::vector<PdfStatItem>{
        {QStringLiteral("فروش خالص"), PdfTone::normal, _fig(report.netSales())},
        {QStringLiteral("بهای تمام‌شده فروش"), PdfTone::negative,
         _fig(rpbNegated(report.cogs()))},
        {QStringLiteral("سود ناخالص"), rpbSignTone(report.grossProfit()), _fig(report.grossProfit())},
        {QStringLiteral("هزینه‌های عملیاتی"), PdfTone::negative,
         _fig(rpbNegated(report.totalCosts()))},
    }));

    blocks.push_back(rpbSection(
        QStringLiteral("صورت سود و زیان"),
        QStringLiteral("فروش، منهای بهای تمام‌شده، منهای هزینه‌ها")));
    blocks.push_back(rpbLine(QStringLiteral("فروش ناخالص"), report.grossSales()));
    blocks.push_back(rpbLine(QStringLiteral("برگشت از فروش"), rpbNegated(report.salesReturns())));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(rpbLine(QStringLiteral("فروش خالص"), report.netSales(), {.emphasis = true}));
    blocks.push_back(rpbLine(QStringLiteral("بهای تمام‌شده کالای فروش‌رفته"),
                             rpbNegated(report.cogs())));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(rpbLine(QStringLiteral("سود ناخالص"), report.grossProfit(),
                             {.emphasis = true, .tone = rpbSignTone(report.grossProfit())}));
    for (const auto& [category, total] : report.expensesByCategory())
        blocks.push_back(rpbLine(category, rpbNegated(total), {.indent = true}));
    if (report.untrackedPurchases() != 0)
        blocks.push_back(rpbLine(QStringLiteral("خرید خدمات و کالای بدون انبار"),
                                 rpbNegated(report.untrackedPurchases()), {.indent = true}));
    if (report.totalCosts() != 0)
        blocks.push_back(rpbLine(QStringLiteral("جمع هزینه‌های عملیاتی"),
                                 rpbNegated(report.totalCosts()), {.emphasis = true}));
    blocks.push_back(std::make_shared<PdfRule>());
    blocks.push_back(rpbLine(profit ? QStringLiteral("سود خالص") : QStringLiteral("زیان خالص"), netProfit,
                             {.emphasis = true, .tone = rpbSignTone(netProfit)}));

    const std::vector<ProductProfit>& products = report.productProfits();
    if (!products.empty()) {
        blocks.push_back(rpbSection(QStringLiteral("سود ناخالص به تفکیک کالا"),
                                    QString::number(products.size()) + QStringLiteral(" کالا")));
        auto table = std::make_shared<PdfTable>();
        table->header = {QStringLiteral("ردیف"),
                         QStringLiteral("کالا"),
                         QStringLiteral("تعداد"),
                         QStringLiteral("فروش"),
                         QStringLiteral("بهای تمام‌شده"),
                         QStringLiteral("سود"),
                         QStringLiteral("حاشیه")};
        table->widths = {0.8, 4.0, 1.4, 2.4, 2.4, 2.4, 1.4};
        int row = 0;
        for (const ProductProfit& product : products) {
            const double gain = product.profit();
            table->rows.push_back({
                PdfCell{QString::number(++row)},
                PdfCell{product.name(), PdfTone::normal, true},
                PdfCell{PdfStatementReportService::fmt(product.quantity()), PdfTone::normal, false, true},
                PdfCell{_fig(product.revenue()), PdfTone::normal, false, true},
                PdfCell{_fig(product.cogs()), PdfTone::normal, false, true},
                PdfCell{_fig(gain), rpbSignTone(gain), true, true},
                PdfCell{_wholePercent(product.margin()), PdfTone::normal, false, true},
            });
        }
        blocks.push_back(table);
    }

    blocks.push_back(rpbSection(QStringLiteral("روش محاسبه")));
    blocks.push_back(std::make_shared<PdfNote>(QStringLiteral("بهای تمام‌شده به روش «میانگین موزون متحرک» "
                                                              "محاسبه می‌شود."),
                                               true));
    for (const QString& note : report.notes())
        blocks.push_back(std::make_shared<PdfNote>(note, true));
    return blocks;
}

} // namespace ReportPdfBlocks
