#include "reports/ui/ProfitLossPage.h"

#include "core/AmountText.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "pdf/ui/ReportPdfExport.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "reports/ui/FinancialSummaryPage.h"
#include "reports/ui/ReportPdfBlocks.h"
#include "reports/ui/StatementPageParts.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/ReportUi.h"
#include "widgets/ShareBar.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/TintedBox.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kPlpDash = QStringLiteral("—");
const QString kPlpFigureFamily = QStringLiteral("IRANSansXBoldFaNum");

QString plpWhole(double value) {
    return AmountText::localizeFigure(AmountText::formatWhole(value));
}

QColor plpSignColour(double value) {
    return value >= 0 ? FinancialSummaryPage::kPositive() : FinancialSummaryPage::kNegative();
}

struct PlpRowLook {
    bool bold = false;
    bool indented = false;
    QColor colour{};
};

// One line of the statement: the label at the start, the signed amount at the end.
QWidget* plpStatementRow(const QString& label, double amount, const PlpRowLook& look = {}) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("statementRow"));
    auto* line = new QHBoxLayout(row);
    const int side = look.indented ? 14 : 0;
    line->setContentsMargins(side, 5, side, 5);
    line->setSpacing(12);
    auto* text = new TextBlock(label);
    text->setObjectName(QStringLiteral("rowLabel"));
    text->setTextFont(look.bold ? ElementStyle::font(14, QFont::Bold) : ElementStyle::font(13));
    if (look.colour.isValid())
        text->setColor(look.colour);
    else if (look.indented)
        text->setPaint([](const QRectF&) { return QBrush(Database::mutedText()); });
    line->addWidget(text, 1);
    const QFont figure = ElementStyle::designFont(kPlpFigureFamily, look.bold ? 17 : 14.5,
                                                  look.bold ? QFont::Bold : QFont::Normal);
    SignedAmountStyle style{.font = figure};
    if (look.colour.isValid()) style.colour = look.colour;
    auto* value = new SignedAmount(ReportUi::roundAmount(amount), style);
    value->setObjectName(QStringLiteral("rowAmount"));
    line->addWidget(value, 0, Qt::AlignVCenter);
    return row;
}

TextBlock* plpCell(const QString& text, Qt::Alignment alignment, qreal size = 12.5) {
    auto* cell = new TextBlock(text);
    cell->setTextFont(ElementStyle::designFont(QStringLiteral("IRANSansXFaNum"), size));
    cell->setHorizontalAlignment(alignment);
    cell->setMaxLines(1);
    return cell;
}

// A product's margin as its document prints it, or the dash without one.
QString plpMargin(std::optional<double> margin) {
    if (!margin) return kPlpDash;
    return ReportPdfBlocks::_wholePercent(margin);
}

} // namespace

ProfitLossPage::ProfitLossPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profitLossPage"));
    setLayoutDirection(Qt::RightToLeft);
    m_to = Jalali::today();
    m_from = JalaliDate{m_to.year, m_to.month, 1};
    m_frame = StatementParts::mountFrame(
        this, Glyphs::sell, QStringLiteral("سود و زیان"), kPlAccent(), QStringLiteral("profitLossScroll"),
        m_from, m_to, [this](const JalaliDate& from, const JalaliDate& to) { setPeriod(from, to); },
        [this] { _exportPdf(); });

    StatementParts::recomputeAfterBursts(this, m_recomputeSoon, [this] { _recompute(); },
                                         {&Database::sellCTRL(), &Database::productCTRL(), &Database::expenceCTRL()});
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { redraw(); });

    _recompute();
}

QColor ProfitLossPage::kPlAccent() {
    return Database::themedAccent(QColor::fromRgba(0xFF74A854), QColor::fromRgba(0xFF42702C));
}

QString ProfitLossPage::exportSubtitle(const JalaliDate& from, const JalaliDate& to) {
    return QStringLiteral("از ") + ReportRangeBar::label(from) + QStringLiteral(" تا ") +
           ReportRangeBar::label(to);
}

QString ProfitLossPage::unit() const {
    return m_report ? ReportPdfBlocks::_unit(m_report->currency()) : QString();
}

void ProfitLossPage::setPeriod(const JalaliDate& from, const JalaliDate& to) {
    m_from = from;
    m_to = to;
    m_frame.rangeBar->setRange(from, to);
    _recompute();
}

void ProfitLossPage::_recompute() {
    m_recomputeSoon.stop();
    const std::optional<ReportPeriod> period = ReportPeriod::ofDays(m_from, m_to);
    if (!period) return;
    CurrencyConverter converter = ExchangeRates::reportConverter();
    m_report =
        std::make_shared<const ProfitLossReport>(ProfitLossService::computeProfitLoss(*period, converter));
    ++m_recomputes;

    StatementParts::placeBanner(m_frame.bannerHolder, m_report->converter(),
                                [this] { m_recomputeSoon.start(); });
    redraw();
}

void ProfitLossPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if ((width() >= StatementParts::kWideFrom) != m_wide) redraw();
}

void ProfitLossPage::redraw() {
    const QString focus = StatementParts::focusedName(m_frame.figures);
    m_wide = width() >= StatementParts::kWideFrom;
    m_frame.column->setMaximumWidth(StatementParts::columnWidthFor(m_wide));
    PageKit::clearLayout(m_frame.figuresLayout);
    m_productRows = nullptr;
    m_showAllButton = nullptr;
    if (!m_report) return;

    m_frame.figuresLayout->addWidget(_headline());
    m_frame.figuresLayout->addWidget(_stats());
    m_frame.figuresLayout->addSpacing(ReportUi::kGapAfter);
    QWidget* statement = _statement();
    QWidget* products = m_report->productProfits().empty() ? nullptr : _breakdown();
    QWidget* notes = _notes();
    QList<QWidget*> second;
    if (products) second << products;
    second << notes;
    StatementParts::placeCards(m_frame.figuresLayout, m_wide, {statement}, second);
    StatementParts::refocus(m_frame.figures, focus);
}

QWidget* ProfitLossPage::_headline() const {
    const ProfitLossReport& report = *m_report;
    const bool profit = report.isProfit();
    const QColor colour = plpSignColour(report.netProfit());
    QWidget* pill = nullptr;
    if (report.netMargin()) {
        pill = new LedgerPill(QStringLiteral("حاشیه سود خالص"),
                              ReportPdfBlocks::_percent(report.netMargin()),
                              QString(), colour);
        pill->setObjectName(QStringLiteral("marginPill"));
    }
    auto* hero = new ReportHero(
        profit ? Glyphs::arrowUpward : Glyphs::arrowDownward,
        profit ? QStringLiteral("سود خالص") : QStringLiteral("زیان خالص"), report.netProfit(), unit(), colour,
        AmountText::localizeDigits(ReportRangeBar::label(m_from) + QStringLiteral(" تا ") +
                                   ReportRangeBar::label(m_to)),
        pill);
    hero->setObjectName(QStringLiteral("headline"));
    return hero;
}

QWidget* ProfitLossPage::_stats() const {
    const ProfitLossReport& report = *m_report;
    const QString unitText = unit();
    auto* stats = new QWidget;
    stats->setObjectName(QStringLiteral("stats"));
    auto* wrap = new WrapLayout(stats, 10, 10);
    const auto add = [&](const char* name, const QString& label, double shown, char32_t icon,
                         const QColor& colour, int sign) {
        auto* stat = new LedgerStat(label, plpWhole(shown), unitText, icon, colour, sign);
        stat->setObjectName(QString::fromLatin1(name));
        wrap->addWidget(stat);
    };
    const double gross = report.grossProfit();
    add("statSales", QStringLiteral("فروش خالص"), report.netSales(), Glyphs::sell,
        LedgerTones::of().sales(), 0);
    add("statCogs", QStringLiteral("بهای تمام‌شده فروش"), report.cogs(), Glyphs::storefront,
        LedgerTones::of().cost(),
        report.cogs() != 0 ? -1 : 0);
    add("statGross", QStringLiteral("سود ناخالص"), std::fabs(gross), Glyphs::arrowUpward,
        plpSignColour(gross), gross < 0 ? -1 : 0);
    add("statCosts", QStringLiteral("هزینه‌های عملیاتی"), report.totalCosts(),
        Glyphs::description, LedgerTones::of().outflow(), report.totalCosts() != 0 ? -1 : 0);
    return stats;
}

QWidget* ProfitLossPage::_statement() const {
    const ProfitLossReport& report = *m_report;
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto negated = [](double value) { return value == 0 ? 0.0 : -value; };
    rows->addWidget(plpStatementRow(QStringLiteral("فروش ناخالص"), report.grossSales()));
    rows->addWidget(plpStatementRow(QStringLiteral("برگشت از فروش"), negated(report.salesReturns())));
    rows->addWidget(new StatementParts::RuleLine);
    rows->addWidget(plpStatementRow(QStringLiteral("فروش خالص"), report.netSales(), {.bold = true}));
    rows->addSpacing(6);
    rows->addWidget(plpStatementRow(
        QStringLiteral("بهای تمام‌شده کالای فروش‌رفته"), negated(report.cogs())));
    rows->addWidget(new StatementParts::RuleLine);
    rows->addWidget(plpStatementRow(QStringLiteral("سود ناخالص"), report.grossProfit(),
                                    {.bold = true, .colour = plpSignColour(report.grossProfit())}));
    rows->addSpacing(10);
    for (const auto& [category, total] : report.expensesByCategory())
        rows->addWidget(plpStatementRow(category, negated(total), {.indented = true}));
    if (report.untrackedPurchases() != 0)
        rows->addWidget(plpStatementRow(QStringLiteral("خرید خدمات و کالای بدون انبار"),
                                        negated(report.untrackedPurchases()), {.indented = true}));
    if (report.totalCosts() != 0)
        rows->addWidget(plpStatementRow(QStringLiteral("جمع هزینه‌های عملیاتی"),
                                        negated(report.totalCosts()), {.bold = true}));
    rows->addWidget(new StatementParts::RuleLine);
    QWidget* result =
        plpStatementRow(report.isProfit() ? QStringLiteral("سود خالص") : QStringLiteral("زیان خالص"),
                        report.netProfit(), {.bold = true, .colour = plpSignColour(report.netProfit())});
    result->setObjectName(QStringLiteral("netResultRow"));
    rows->addWidget(result);
    auto* card = new ReportCard(
        QStringLiteral("صورت سود و زیان"),
        QStringLiteral("فروش، منهای بهای تمام‌شده، منهای هزینه‌ها"),
        Glyphs::description, body, {}, kPlAccent());
    card->setObjectName(QStringLiteral("statementCard"));
    return card;
}

QWidget* ProfitLossPage::_breakdown() {
    const std::vector<ProductProfit>& products = m_report->productProfits();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(8, 0, 8, 6);
    head->setSpacing(8);
    const std::pair<QString, Qt::Alignment> titles[] = {{QStringLiteral("کالا"), Qt::AlignLeading},
                                                        {QStringLiteral("تعداد"), Qt::AlignHCenter},
                                                        {QStringLiteral("حاشیه"), Qt::AlignHCenter},
                                                        {QStringLiteral("سود"), Qt::AlignTrailing}};
    const int weights[] = {5, 2, 2, 3};
    for (int i = 0; i < 4; ++i) {
        TextBlock* title = TextBuilders::mutedText(titles[i].first, 11.5, 1);
        title->setHorizontalAlignment(titles[i].second);
        head->addWidget(title, weights[i]);
    }
    column->addLayout(head);

    auto* rowsBox = new QWidget;
    m_productRows = new QVBoxLayout(rowsBox);
    m_productRows->setContentsMargins(0, 0, 0, 0);
    m_productRows->setSpacing(0);
    column->addWidget(rowsBox);
    fillProducts();

    if (int(products.size()) > kCollapsedProducts) {
        m_showAllButton = ButtonBuilders::textButton(QString(), kPlAccent());
        m_showAllButton->setObjectName(QStringLiteral("showAll"));
        connect(m_showAllButton, &QPushButton::clicked, this, &ProfitLossPage::toggleShowAll);
        auto* buttonRow = new QHBoxLayout;
        buttonRow->setContentsMargins(0, 8, 0, 0);
        buttonRow->addStretch(1);
        buttonRow->addWidget(m_showAllButton);
        buttonRow->addStretch(1);
        column->addLayout(buttonRow);
        m_showAllButton->setText(m_showAll ? QStringLiteral("نمایش کمتر")
                                           : QStringLiteral("نمایش همه (") +
                                                 AmountText::formatShown(qint64(products.size())) +
                                                 QStringLiteral(")"));
    }

    auto* card = new ReportCard(QStringLiteral("سود ناخالص به تفکیک کالا"),
                                AmountText::formatShown(qint64(products.size())) +
                                    QStringLiteral(" کالای فروش‌رفته در این بازه"),
                                Glyphs::viewList, body, {}, kPlAccent());
    card->setObjectName(QStringLiteral("productCard"));
    return card;
}

// Only the rows change when the card opens or closes: the button keeps the focus.
void ProfitLossPage::fillProducts() {
    if (!m_productRows || !m_report) return;
    PageKit::clearLayout(m_productRows);
    const std::vector<ProductProfit>& products = m_report->productProfits();
    double largest = 0;
    for (const ProductProfit& product : products)
        largest = std::max(largest, std::fabs(product.profit()));
    const int count =
        m_showAll ? int(products.size()) : std::min<int>(kCollapsedProducts, int(products.size()));
    const QColor band = ElementStyle::withAlpha(kPlAccent(), LedgerTones::of().isDark() ? 20 : 14);
    const int weights[] = {5, 2, 2, 3};
    for (int i = 0; i < count; ++i) {
        const ProductProfit& product = products[size_t(i)];
        const double profit = product.profit();
        const QColor colour = plpSignColour(profit);
        auto* row = new TintedBox({.fill = i % 2 == 1 ? band : QColor(Qt::transparent), .radius = 8});
        row->setObjectName(QStringLiteral("productRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(8);

        auto* nameColumn = new QVBoxLayout;
        nameColumn->setSpacing(4);
        auto* name = new TextBlock(product.name());
        name->setObjectName(QStringLiteral("productName"));
        name->setTextFont(ElementStyle::font(13, QFont::DemiBold));
        name->setMaxLines(1);
        nameColumn->addWidget(name);
        // Its share of the largest profit.
        auto* share = new ShareBar(largest == 0 ? 0.0 : std::fabs(profit) / largest, colour, 30);
        share->setObjectName(QStringLiteral("shareBar"));
        share->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        nameColumn->addWidget(share);
        line->addLayout(nameColumn, weights[0]);

        TextBlock* quantity = plpCell(AmountText::formatShown(product.quantity()), Qt::AlignHCenter);
        quantity->setObjectName(QStringLiteral("productQuantity"));
        line->addWidget(quantity, weights[1], Qt::AlignVCenter);
        TextBlock* margin = plpCell(plpMargin(product.margin()), Qt::AlignHCenter);
        margin->setObjectName(QStringLiteral("productMargin"));
        line->addWidget(margin, weights[2], Qt::AlignVCenter);
        auto* amountBox = new QHBoxLayout;
        amountBox->addStretch(1);
        auto* amount = new SignedAmount(
            ReportUi::roundAmount(profit),
            {.font = ElementStyle::designFont(kPlpFigureFamily, 14, QFont::Bold), .colour = colour});
        amount->setObjectName(QStringLiteral("productProfit"));
        amountBox->addWidget(amount);
        line->addLayout(amountBox, weights[3]);
        m_productRows->addWidget(row);
    }
}

void ProfitLossPage::toggleShowAll() {
    m_showAll = !m_showAll;
    fillProducts();
    if (m_showAllButton && m_report)
        m_showAllButton->setText(
            m_showAll ? QStringLiteral("نمایش کمتر")
                      : QStringLiteral("نمایش همه (") +
                            AmountText::formatShown(qint64(m_report->productProfits().size())) +
                            QStringLiteral(")"));
}

QWidget* ProfitLossPage::_notes() const {
    const QColor amber = LedgerTones::of().returns();
    const bool dark = LedgerTones::of().isDark();
    auto* box = new TintedBox({.fill = ElementStyle::withAlpha(amber, dark ? 36 : 22),
                               .border = ElementStyle::withAlpha(amber, 100),
                               .radius = 16});
    box->setObjectName(QStringLiteral("notesBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconBox(Glyphs::info, amber, {.box = 20, .glyphSize = 20}));
    TextBlock* title = TextBuilders::text(QStringLiteral("روش محاسبه"), 13, QFont::Bold, 1);
    head->addWidget(title, 1);
    column->addLayout(head);
    QStringList lines{QStringLiteral("بهای تمام‌شده به روش «میانگین موزون متحرک» محاسبه "
                                     "می‌شود.")};
    lines << m_report->notes();
    for (const QString& note : lines) {
        TextBlock* text = TextBuilders::text(QStringLiteral("• ") + note, 12);
        text->setObjectName(QStringLiteral("note"));
        text->setLineHeight(1.7);
        column->addWidget(text);
    }
    // The box stands in a column of cards: the same space under it as under them.
    auto* holder = new QWidget;
    auto* around = new QVBoxLayout(holder);
    around->setContentsMargins(0, 0, 0, ReportUi::kGapAfter);
    around->addWidget(box);
    return holder;
}

void ProfitLossPage::_exportPdf() {
    if (!m_report) return;
    // The document shows the report of this moment, whatever a recomputation does while the sheet is open.
    std::shared_ptr<const ProfitLossReport> report = m_report;
    ReportPdfExport::exportStatementPdf(
        this, kPlAccent(), [report] { return ReportPdfBlocks::profitLossPdfBlocks(*report); },
        QStringLiteral("سود_و_زیان"), 0xFF42702C, exportSubtitle(m_from, m_to),
        QStringLiteral("صورت سود و زیان"));
}

#include "moc_ProfitLossPage.cpp"
