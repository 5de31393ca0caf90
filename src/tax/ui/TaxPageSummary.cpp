// The tax page's summary: the headline with the balance to date, the key
// figures, the hint shown while nothing is taxed, the return's summary card
// and the notes on how the figures were made.
#include "tax/ui/TaxPage.h"

#include "core/AmountText.h"
#include "tax/ui/TaxPageParts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportSubhead.h"
#include "widgets/ReportUi.h"
#include "widgets/TextBlock.h"
#include "widgets/TintedBox.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace TaxUi;

namespace {

int taxKindCount(const VatTotals& totals, std::initializer_list<VatDocKind> kinds) {
    int count = 0;
    for (const auto& [kind, total] : totals.byKind)
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) count += total.count;
    return count;
}

} // namespace

QWidget* TaxPage::_headline(const VatReport& report) const {
    const double net = report.totals.net();
    const double balance = report.balanceToDate;
    const QString balanceCaption =
        balance >= 0 ? QStringLiteral("مانده بدهی تا امروز") : QStringLiteral("مانده اعتبار تا امروز");
    const QString balanceFigure = ReportUi::moneyBare(std::fabs(balance));
    auto* pill = new LedgerPill(balanceCaption, balanceFigure, QString(), balanceTone(balance));
    pill->setObjectName(QStringLiteral("tax-balance-pill"));
    pill->setAccessibleName(balanceCaption);
    pill->setAccessibleDescription(balanceFigure);
    auto* hero =
        new ReportHero(kTaxTitleIcon,
                       net >= 0 ? QStringLiteral("بدهی مالیات ارزش افزوده این دوره")
                                : QStringLiteral("اعتبار مالیاتی این دوره"),
                       std::fabs(net), _unit(report), netTone(net),
                       taxShown(_rangeLabel()) + QStringLiteral("  •  مالیات فروش، منهای مالیات خرید"), pill);
    hero->setObjectName(QStringLiteral("tax-headline"));
    return hero;
}

QWidget* TaxPage::_stats(const VatReport& report) const {
    const VatTotals& totals = report.totals;
    const QString unit = _unit(report);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("tax-stats"));
    auto* wrap = new WrapLayout(box, LedgerStat::kDefaultSpacing, LedgerStat::kDefaultSpacing);
    wrap->setContentsMargins(0, 0, 0, ReportUi::kGapAfter);
    const double netInput = totals.netInput();
    // Input tax lowers what is owed: a minus sign, unless returns outweigh it.
    const double shownInput = ReportUi::roundAmount(netInput);
    const int inputSign = shownInput > 0 ? -1 : shownInput < 0 ? 1 : 0;
    wrap->addWidget(new LedgerStat(QStringLiteral("مالیات فروش"), ReportUi::moneyBare(totals.netOutput()),
                                   unit, kTaxSalesTaxIcon, salesTone()));
    wrap->addWidget(new LedgerStat(QStringLiteral("مالیات خرید"), ReportUi::moneyBare(std::fabs(netInput)),
                                   unit, kTaxPurchaseIcon, purchasesTone(), inputSign));
    wrap->addWidget(new LedgerStat(QStringLiteral("پرداخت‌شده در دوره"),
                                   ReportUi::moneyBare(report.paidInPeriod()), unit, kTaxPaymentsIcon,
                                   tones().inflow()));
    if (!report.payrollMonths.empty())
        wrap->addWidget(new LedgerStat(QStringLiteral("مالیات حقوق کسرشده"),
                                       ReportUi::moneyBare(report.payrollWithheld()), unit, kTaxPayrollIcon,
                                       amberTone()));
    // Counted in invoices: a card with a unit takes a full share of its row,
    // and its label whole.
    wrap->addWidget(new LedgerStat(QStringLiteral("فاکتورهای دارای مالیات"),
                                   AmountText::formatNumber(totals.count()), QStringLiteral("فاکتور"), kTaxSaleIcon,
                                   tones().accent()));
    return box;
}

QWidget* TaxPage::_emptyHint() const {
    const QColor accent = kTaxAccent();
    auto* box = new TintedBox({.fill = ElementStyle::withAlpha(accent, 24),
                               .border = ElementStyle::withAlpha(accent, 80),
                               .radius = 16});
    box->setObjectName(QStringLiteral("tax-empty-hint"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(10);
    line->addWidget(new IconBox(Glyphs::lightbulb, accent, {.box = 24, .glyphSize = 22}), 0, Qt::AlignTop);
    TextBlock* text = taxText(
        QStringLiteral(
            "در این دوره فاکتوری با مالیات ثبت نشده است. برای افزودن مالیات به یک فاکتور، در جدول جمع "
            "فاکتور روی «مالیات» بزنید؛ اگر همه فاکتورهای شما مشمول مالیات‌اند، در بخش تنظیمات همین "
            "صفحه "
            "آن را پیش‌فرض کنید."),
        12.5, std::nullopt, 0);
    text->setObjectName(QStringLiteral("tax-empty-text"));
    line->addWidget(text, 1);
    auto* outer = new QWidget;
    outer->setObjectName(QStringLiteral("tax-empty-hint-outer"));
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(0, 0, 0, ReportUi::kGapAfter);
    column->addWidget(box);
    return outer;
}

QWidget* TaxPage::_returnCard(const VatReport& report) const {
    const VatTotals& totals = report.totals;
    const LedgerTones t = tones();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto line = [column](ReportLine::Options options, const char* name) {
        auto* row = new ReportLine(std::move(options));
        row->setObjectName(QString::fromLatin1(name));
        column->addWidget(row);
    };
    const auto detail = [](QString label, std::optional<double> amount, QString value = QString(),
                           QString note = QString()) {
        ReportLine::Options o;
        o.colour = AppTheme::current().onSurface();
        o.label = std::move(label);
        o.amount = amount;
        o.value = std::move(value);
        o.detail = std::move(note);
        o.leftInset = 10;
        return o;
    };
    const auto total = [](QString label, double amount, QColor colour) {
        ReportLine::Options o;
        o.label = std::move(label);
        o.amount = amount;
        o.emphasised = true;
        o.colour = std::move(colour);
        return o;
    };
    const auto invoices = [](int count) {
        return taxShown(AmountText::formatNumber(count)) + QStringLiteral(" فاکتور");
    };
    const auto onReturned = [](double base) {
        return QStringLiteral("روی ") + taxShown(ReportUi::moneyBare(base)) + QStringLiteral(" برگشتی");
    };

    column->addWidget(new ReportSubhead(QStringLiteral("فروش"), kTaxSalesTaxIcon, salesTone()));
    line(detail(QStringLiteral("فروش مشمول مالیات"), std::nullopt, ReportUi::moneyBare(totals.salesBase()),
                invoices(taxKindCount(totals, {VatDocKind::sale, VatDocKind::fastSale}))),
         "tax-sales-base");
    line(detail(QStringLiteral("مالیات فروش"), totals.salesTax()), "tax-sales-tax");
    if (totals.saleReturnTax() != 0)
        line(detail(QStringLiteral("مالیات برگشت از فروش"), -totals.saleReturnTax(), QString(),
                    onReturned(totals.saleReturnBase())),
             "tax-sale-return-tax");
    line(total(QStringLiteral("مالیات فروش خالص"), totals.netOutput(), salesTone()), "tax-net-output");
    column->addSpacing(10);
    column->addWidget(new ReportSubhead(QStringLiteral("خرید"), kTaxPurchaseIcon, purchasesTone()));
    line(detail(QStringLiteral("خرید مشمول مالیات"), std::nullopt, ReportUi::moneyBare(totals.purchaseBase()),
                invoices(taxKindCount(totals, {VatDocKind::purchase, VatDocKind::fastPurchase}))),
         "tax-purchase-base");
    line(detail(QStringLiteral("مالیات خرید"), totals.purchaseTax()), "tax-purchase-tax");
    if (totals.purchaseReturnTax() != 0)
        line(detail(QStringLiteral("مالیات برگشت از خرید"), -totals.purchaseReturnTax(), QString(),
                    onReturned(totals.purchaseReturnBase())),
             "tax-purchase-return-tax");
    line(total(QStringLiteral("اعتبار مالیات خرید"), totals.netInput(), purchasesTone()), "tax-net-input");
    column->addWidget(new ThinRule);
    const double net = totals.net();
    line(total(net >= 0 ? QStringLiteral("بدهی مالیاتی دوره") : QStringLiteral("اعتبار مالیاتی دوره"),
               std::fabs(net), net >= 0 ? t.outflow() : t.inflow()),
         "tax-net");
    if (report.paidInPeriod() != 0)
        line(detail(QStringLiteral("پرداخت‌شده در همین دوره"), -report.paidInPeriod()),
             "tax-paid-in-period");

    auto* card =
        new ReportCard(QStringLiteral("خلاصه اظهارنامه"), QStringLiteral("مالیات فروش، منهای مالیات خرید"),
                       kTaxSummaryIcon, body, {}, kTaxAccent());
    card->setObjectName(QStringLiteral("tax-return-card"));
    return card;
}


QWidget* TaxPage::_notes(const VatReport& report) const {
    const QColor amber = amberTone();
    auto* box = new TintedBox({.fill = ElementStyle::withAlpha(amber, 26),
                               .border = ElementStyle::withAlpha(amber, 90),
                               .radius = 16});
    box->setObjectName(QStringLiteral("tax-notes"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new IconBox(Glyphs::info, amber, {.box = 20, .glyphSize = 18}));
    head->addWidget(taxText(QStringLiteral("روش محاسبه"), 13, QFont::Bold, 1, amber), 1);
    column->addLayout(head);
    for (const QString& note : report.notes) {
        TextBlock* paragraph = taxText(QStringLiteral("• ") + taxShown(note), 12, std::nullopt, 0);
        paragraph->setObjectName(QStringLiteral("tax-note"));
        paragraph->setLineHeight(1.6);
        column->addWidget(paragraph);
    }
    return box;
}
