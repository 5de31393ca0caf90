#include "reports/ui/FinancialSummaryPage.h"

#include "core/AmountText.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "pdf/ui/ReportPdfExport.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "reports/ui/ReportPdfBlocks.h"
#include "reports/ui/StatementPageParts.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/ReportSubhead.h"
#include "widgets/ReportUi.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/TintedBox.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>

using FinancialPositionService::PartyBalance;

namespace {

const QString kFspDash = QStringLiteral("—");
// Entries a party box lists before it only counts the rest.
constexpr int kFspPartyRows = 12;
constexpr int kFspInset = 10;

// A whole amount as the screens write it, in Persian digits.
QString fspWhole(double value) {
    return AmountText::localizeFigure(AmountText::formatWhole(value));
}

QString fspCount(qsizetype count) {
    return AmountText::formatShown(qint64(count));
}

struct FspLook {
    bool emphasised = false;
    QColor colour{};
    QString detail{};
    bool inset = false;
};

ReportLine* fspLine(const QString& label, double amount, const FspLook& look = {}) {
    return new ReportLine({.label = label,
                           .amount = amount,
                           .emphasised = look.emphasised,
                           .colour = look.colour,
                           .detail = look.detail,
                           .leftInset = look.inset ? kFspInset : 0});
}

// A row without an amount: the placeholder text in its place.
ReportLine* fspPlaceholder(const QString& label) {
    return new ReportLine({.label = label, .value = kFspDash, .leftInset = kFspInset});
}

QWidget* fspStack(QVBoxLayout** layoutOut) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    *layoutOut = layout;
    return body;
}

// Each text once, where it first appears.
QStringList fspOnce(const QStringList& first, const QStringList& second) {
    QStringList out;
    QSet<QString> seen;
    for (const QStringList* list : {&first, &second})
        for (const QString& text : *list)
            if (!seen.contains(text)) {
                seen.insert(text);
                out << text;
            }
    return out;
}

// A line of text set in from the box's sides.
QWidget* fspPadded(QWidget* inner) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(inner);
    return holder;
}

// The small accent dot in front of a note.
class FspDot final : public QWidget {
  public:
    explicit FspDot(QColor colour) : m_colour(colour) { setFixedSize(14, 20); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QPointF(width() / 2.0, 10), 3, 3);
    }

  private:
    QColor m_colour;
};

// One box of the debtors or the creditors.
QWidget* fspPartyBox(const QString& heading, const std::vector<PartyBalance>& parties, const QColor& colour) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const bool dark = LedgerTones::of().isDark();
    auto* band = new TintedBox({.fill = ElementStyle::withAlpha(colour, dark ? 44 : 26), .radius = 8});
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(10, 6, 10, 6);
    TextBlock* title = TextBuilders::text(heading, 12, QFont::Bold);
    title->setColor(colour);
    bandRow->addWidget(title);
    column->addWidget(band);

    if (parties.empty()) {
        TextBlock* none = TextBuilders::mutedText(kFspDash, 12.5, 1);
        none->setObjectName(QStringLiteral("partyNone"));
        column->addWidget(fspPadded(none));
        return box;
    }
    const QColor faint = ElementStyle::withAlpha(TextBuilders::themeText(), dark ? 14 : 10);
    const int shown = std::min<int>(kFspPartyRows, int(parties.size()));
    for (int i = 0; i < shown; ++i) {
        auto* row = new TintedBox({.fill = i % 2 == 1 ? faint : QColor(Qt::transparent), .radius = 6});
        row->setObjectName(QStringLiteral("partyRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 5, 10, 5);
        line->setSpacing(8);
        TextBlock* name = TextBuilders::text(parties[size_t(i)].name, 12.5);
        name->setObjectName(QStringLiteral("partyName"));
        line->addWidget(name, 1);
        auto* amount = new TextBlock(fspWhole(std::fabs(parties[size_t(i)].balance)));
        amount->setObjectName(QStringLiteral("partyAmount"));
        amount->setTextFont(
            ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 12.5, QFont::Bold));
        amount->setMaxLines(1);
        amount->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        line->addWidget(amount, 0, Qt::AlignTop);
        column->addWidget(row);
    }
    if (int(parties.size()) > kFspPartyRows) {
        TextBlock* more = TextBuilders::mutedText(QStringLiteral("و ") +
                                                      fspCount(qsizetype(parties.size()) - kFspPartyRows) +
                                                      QStringLiteral(" نفر دیگر"),
                                                  12);
        more->setObjectName(QStringLiteral("partyMore"));
        column->addWidget(fspPadded(more));
    }
    return box;
}

} // namespace

FinancialSummaryPage::FinancialSummaryPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("financialSummaryPage"));
    setLayoutDirection(Qt::RightToLeft);
    m_to = Jalali::today();
    m_from = JalaliDate{m_to.year, m_to.month, 1};
    m_frame = StatementParts::mountFrame(
        this, Glyphs::accountBalanceWallet, QStringLiteral("گزارش مالی کل"), kSummaryAccent(),
        QStringLiteral("summaryScroll"), m_from, m_to,
        [this](const JalaliDate& from, const JalaliDate& to) { setPeriod(from, to); },
        [this] { _exportPdf(); });

    StatementParts::recomputeAfterBursts(this, m_recomputeSoon, [this] { _recompute(); },
                                         {&Database::sellCTRL(), &Database::buyCTRL(), &Database::personCTRL(),
                                          &Database::productCTRL(), &Database::transferCTRL(),
                                          &Database::expenceCTRL(), &Database::bankCTRL(), &Database::sandoghCTRL(),
                                          &Database::payrollCTRL()});
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QStringLiteral("VatPayments")) m_recomputeSoon.start();
    });
    // Colours are taken when the figures are drawn: a theme switch draws them again.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { redraw(); });

    _recompute();
}

QColor FinancialSummaryPage::kPositive() {
    return LedgerTones::of().inflow();
}

QColor FinancialSummaryPage::kNegative() {
    return LedgerTones::of().outflow();
}

QColor FinancialSummaryPage::kSummaryAccent() {
    return Database::themedAccent(QColor::fromRgba(0xFF8AB4E8), QColor::fromRgba(0xFF2A416A));
}

QString FinancialSummaryPage::exportSubtitle(const JalaliDate& from, const JalaliDate& to) {
    return QStringLiteral("وضعیت امروز • عملکرد و جریان نقد از ") + ReportRangeBar::label(from) +
           QStringLiteral(" تا ") + ReportRangeBar::label(to);
}

bool FinancialSummaryPage::isLargeDifference(double netProfit, double netChange) {
    if (netProfit == 0) return false;
    const Decimal profit = DecimalMath::decOf(netProfit);
    const Decimal difference = profit - DecimalMath::decOf(netChange);
    const Decimal zero;
    const Decimal size = difference < zero ? -difference : difference;
    const Decimal half = (profit < zero ? -profit : profit) * *Decimal::parse("0.5");
    return size > half;
}

QString FinancialSummaryPage::unit() const {
    return m_results ? ReportPdfBlocks::_unit(m_results->position.currency()) : QString();
}

void FinancialSummaryPage::setPeriod(const JalaliDate& from, const JalaliDate& to) {
    m_from = from;
    m_to = to;
    m_frame.rangeBar->setRange(from, to);
    _recompute();
}

void FinancialSummaryPage::_recompute() {
    m_recomputeSoon.stop();
    const std::optional<ReportPeriod> period = ReportPeriod::ofDays(m_from, m_to);
    if (!period) return;
    // One converter for the three, so the banner tells of every conversion they made.
    CurrencyConverter converter = ExchangeRates::reportConverter();
    FinancialPositionService::FinancialPosition position =
        FinancialPositionService::computeFinancialPosition(converter);
    ProfitLossReport profitLoss = ProfitLossService::computeProfitLoss(*period, converter);
    FinancialPositionService::CashFlowSummary cashFlow =
        FinancialPositionService::computeCashFlow(converter, period->from, period->to);
    m_results = std::make_shared<const Results>(
        Results{std::move(position), std::move(profitLoss), std::move(cashFlow), converter});
    ++m_recomputes;

    StatementParts::placeBanner(m_frame.bannerHolder, m_results->converter,
                                [this] { m_recomputeSoon.start(); });
    redraw();
}

void FinancialSummaryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if ((width() >= StatementParts::kWideFrom) != m_wide) redraw();
}

void FinancialSummaryPage::redraw() {
    const QString focus = StatementParts::focusedName(m_frame.figures);
    m_wide = width() >= StatementParts::kWideFrom;
    m_frame.column->setMaximumWidth(StatementParts::columnWidthFor(m_wide));
    PageKit::clearLayout(m_frame.figuresLayout);
    m_partiesButton = nullptr;
    m_parties = nullptr;
    if (!m_results) return;

    m_frame.figuresLayout->addWidget(_equityHeadline());
    m_frame.figuresLayout->addWidget(_stats());
    m_frame.figuresLayout->addSpacing(ReportUi::kGapAfter);
    QWidget* position = _positionCard();
    QWidget* performance = _performanceCard();
    QWidget* cash = _cashFlowCard();
    QWidget* reconciliation = _reconciliationCard();
    StatementParts::placeCards(m_frame.figuresLayout, m_wide, {position},
                               {performance, cash, reconciliation});
    m_frame.figuresLayout->addWidget(_notesCard());
    StatementParts::refocus(m_frame.figures, focus);
}

QWidget* FinancialSummaryPage::_equityHeadline() const {
    const auto& position = m_results->position;
    const bool sound = position.equity() >= 0;
    auto* hero = new ReportHero(sound ? Glyphs::accountBalanceWallet : Glyphs::warning,
                                QStringLiteral("خالص دارایی (حقوق مالکانه)"), position.equity(), unit(),
                                sound ? kPositive() : kNegative(),
                                QStringLiteral("اگر امروز همه چیز تسویه می‌شد، این مبلغ برای کسب‌وکار "
                                               "می‌ماند."));
    hero->setObjectName(QStringLiteral("equityHeadline"));
    return hero;
}

QWidget* FinancialSummaryPage::_stats() const {
    const auto& position = m_results->position;
    const double netProfit = m_results->profitLoss.netProfit();
    const double netChange = m_results->cashFlow.netChange();
    const bool profit = netProfit >= 0;
    const LedgerTones tones = LedgerTones::of();
    const QString unitText = unit();
    const double cash = ReportUi::roundAmount(position.cash());
    const double change = ReportUi::roundAmount(netChange);

    auto* stats = new QWidget;
    stats->setObjectName(QStringLiteral("stats"));
    auto* wrap = new WrapLayout(stats, 10, 10);
    const auto add = [&](const char* name, const QString& label, double shown, char32_t icon,
                         const QColor& colour, int sign) {
        auto* stat = new LedgerStat(label, fspWhole(shown), unitText, icon, colour, sign);
        stat->setObjectName(QString::fromLatin1(name));
        wrap->addWidget(stat);
    };
    add("statAssets", QStringLiteral("جمع دارایی‌ها"), position.totalAssets(),
        Glyphs::arrowUpward, kPositive(), 0);
    add("statLiabilities", QStringLiteral("جمع بدهی‌ها"), position.totalLiabilities(),
        Glyphs::arrowDownward, kNegative(), 0);
    add("statCash", QStringLiteral("نقد و بانک"), std::fabs(cash), Glyphs::accountBalanceWallet,
        kSummaryAccent(), cash < 0 ? -1 : 0);
    add("statProfit", profit ? QStringLiteral("سود دوره") : QStringLiteral("زیان دوره"), std::fabs(netProfit),
        Glyphs::sell, profit ? kPositive() : kNegative(), profit ? 0 : -1);
    add("statCashChange", QStringLiteral("تغییر نقدینگی دوره"), std::fabs(change), Glyphs::currencyExchange,
        netChange >= 0 ? tones.inflow() : tones.outflow(),
        change > 0   ? 1
        : change < 0 ? -1
                     : 0);
    return stats;
}

QWidget* FinancialSummaryPage::_positionCard() {
    const auto& position = m_results->position;
    const QColor positive = kPositive();
    const QColor negative = kNegative();
    QVBoxLayout* rows = nullptr;
    QWidget* body = fspStack(&rows);

    rows->addWidget(new ReportSubhead(QStringLiteral("دارایی‌ها"), Glyphs::arrowUpward, positive));
    bool anyAccount = false;
    for (const Json& account : position.accounts()) {
        if (!account.is_object()) continue;
        anyAccount = true;
        const bool bank = JsonFields::textOf(account, "_kind") == QStringLiteral("bank");
        rows->addWidget(fspLine(JsonFields::textOf(account, "Name") +
                                    (bank ? QStringLiteral("  (بانک)") : QStringLiteral("  (صندوق)")),
                                JsonFields::numberOf(account, "_balance"), {.inset = true}));
    }
    if (!anyAccount) rows->addWidget(fspPlaceholder(QStringLiteral("حسابی تعریف نشده")));
    rows->addWidget(new StatementParts::RuleLine);
    rows->addWidget(
        fspLine(QStringLiteral("موجودی نقد و بانک"), position.cash(), {.emphasised = true, .inset = true}));
    rows->addWidget(
        fspLine(QStringLiteral("مطالبات از اشخاص"), position.receivables(),
                {.detail = fspCount(qsizetype(position.debtors().size())) + QStringLiteral(" نفر بدهکار"),
                 .inset = true}));
    rows->addWidget(fspLine(QStringLiteral("چک‌های دریافتی وصول‌نشده"),
                            position.chequesReceivable(), {.inset = true}));
    rows->addWidget(fspLine(QStringLiteral("ارزش موجودی انبار"), position.inventory(),
                            {.detail = QStringLiteral("برآوردی، به قیمت خرید"), .inset = true}));
    if (position.vatBalance() < 0)
        rows->addWidget(fspLine(QStringLiteral("اعتبار مالیات ارزش افزوده"), -position.vatBalance(),
                                {.detail = QStringLiteral("مالیات خرید بیش از مالیات فروش"), .inset = true}));
    rows->addWidget(new StatementParts::RuleLine);
    rows->addWidget(fspLine(QStringLiteral("جمع دارایی‌ها"), position.totalAssets(),
                            {.emphasised = true, .colour = positive}));
    rows->addSpacing(8);
    rows->addWidget(new ReportSubhead(QStringLiteral("بدهی‌ها"), Glyphs::arrowDownward, negative));
    rows->addWidget(
        fspLine(QStringLiteral("بدهی به اشخاص"), position.payables(),
                {.detail = fspCount(qsizetype(position.creditors().size())) + QStringLiteral(" نفر بستانکار"),
                 .inset = true}));
    rows->addWidget(fspLine(QStringLiteral("چک‌های پرداختی وصول‌نشده"),
                            position.chequesPayable(), {.inset = true}));
    if (position.vatBalance() > 0)
        rows->addWidget(
            fspLine(QStringLiteral("مالیات ارزش افزوده پرداختنی"), position.vatBalance(),
                    {.detail = QStringLiteral(
                         "مالیات فروش، منهای مالیات خرید و پرداخت‌ها"),
                     .inset = true}));
    rows->addWidget(new StatementParts::RuleLine);
    rows->addWidget(fspLine(QStringLiteral("جمع بدهی‌ها"), position.totalLiabilities(),
                            {.emphasised = true, .colour = negative}));
    rows->addWidget(new StatementParts::RuleLine);
    rows->addWidget(fspLine(QStringLiteral("خالص دارایی"), position.equity(),
                            {.emphasised = true, .colour = kSummaryAccent()}));

    if (!position.debtors().empty() || !position.creditors().empty()) {
        m_partiesButton = ButtonBuilders::textButton(QString(), kSummaryAccent());
        m_partiesButton->setObjectName(QStringLiteral("partiesToggle"));
        connect(m_partiesButton, &QPushButton::clicked, this, &FinancialSummaryPage::toggleParties);
        auto* buttonRow = new QHBoxLayout;
        buttonRow->setContentsMargins(0, 6, 0, 0);
        buttonRow->addStretch(1);
        buttonRow->addWidget(m_partiesButton);
        rows->addLayout(buttonRow);
        m_parties = _partyLists();
        rows->addSpacing(6);
        rows->addWidget(m_parties);
        // The lists are drawn once and shown or hidden, so the button keeps the focus.
        applyParties();
    }

    auto* card =
        new ReportCard(QStringLiteral("وضعیت مالی — امروز"), QStringLiteral("آنچه دارید و آنچه بدهکارید"),
                       Glyphs::accountBalanceWallet, body, {}, kSummaryAccent());
    card->setObjectName(QStringLiteral("positionCard"));
    return card;
}

void FinancialSummaryPage::toggleParties() {
    m_showParties = !m_showParties;
    applyParties();
}

void FinancialSummaryPage::applyParties() {
    if (!m_partiesButton || !m_parties) return;
    const QColor accent = kSummaryAccent();
    m_partiesButton->setText(m_showParties ? QStringLiteral("بستن فهرست اشخاص")
                                           : QStringLiteral("فهرست بدهکاران و بستانکاران"));
    m_partiesButton->setIcon(
        ElementStyle::glyphIcon(m_showParties ? Glyphs::expandLess : Glyphs::expandMore, accent));
    m_parties->setVisible(m_showParties);
}

QWidget* FinancialSummaryPage::_partyLists() const {
    const auto& position = m_results->position;
    auto* lists = new QWidget;
    lists->setObjectName(QStringLiteral("partyLists"));
    auto* row = new QHBoxLayout(lists);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QWidget* debtors =
        fspPartyBox(QStringLiteral("بدهکاران (به ما بدهکارند)"), position.debtors(), kPositive());
    debtors->setObjectName(QStringLiteral("debtors"));
    QWidget* creditors =
        fspPartyBox(QStringLiteral("بستانکاران (به آن‌ها بدهکاریم)"), position.creditors(), kNegative());
    creditors->setObjectName(QStringLiteral("creditors"));
    row->addWidget(debtors, 1, Qt::AlignTop);
    row->addWidget(creditors, 1, Qt::AlignTop);
    return lists;
}

QWidget* FinancialSummaryPage::_performanceCard() const {
    const ProfitLossReport& report = m_results->profitLoss;
    const double netProfit = report.netProfit();
    const bool profit = netProfit >= 0;
    QVBoxLayout* rows = nullptr;
    QWidget* body = fspStack(&rows);
    rows->addWidget(fspLine(QStringLiteral("فروش خالص"), report.netSales()));
    rows->addWidget(fspLine(QStringLiteral("بهای تمام‌شده کالای فروش‌رفته"),
                            -report.cogs(), {.colour = kNegative(), .inset = true}));
    rows->addWidget(new StatementParts::RuleLine);
    rows->addWidget(fspLine(QStringLiteral("سود ناخالص"), report.grossProfit(), {.emphasised = true}));
    rows->addWidget(fspLine(QStringLiteral("هزینه‌های عملیاتی"), -report.totalCosts(),
                            {.colour = kNegative(), .inset = true}));
    rows->addWidget(new StatementParts::RuleLine);
    const QString margin = report.netMargin()
                               ? QStringLiteral("حاشیه سود ") +
                                     ReportPdfBlocks::_percent(report.netMargin())
                               : QString();
    ReportLine* result = fspLine(
        profit ? QStringLiteral("سود خالص دوره") : QStringLiteral("زیان خالص دوره"), std::fabs(netProfit),
        {.emphasised = true, .colour = profit ? kPositive() : kNegative(), .detail = margin});
    result->setObjectName(QStringLiteral("netResult"));
    rows->addWidget(result);
    auto* card = new ReportCard(QStringLiteral("عملکرد دوره — سود و زیان"),
                                QStringLiteral("آنچه در این بازه کسب کردید"), Glyphs::sell, body, {},
                                kSummaryAccent());
    card->setObjectName(QStringLiteral("performanceCard"));
    return card;
}

QWidget* FinancialSummaryPage::_cashFlowCard() const {
    const auto& flow = m_results->cashFlow;
    const QColor positive = kPositive();
    const QColor negative = kNegative();
    QVBoxLayout* rows = nullptr;
    QWidget* body = fspStack(&rows);
    rows->addWidget(fspLine(QStringLiteral("موجودی اول دوره"), flow.opening()));
    rows->addSpacing(4);
    rows->addWidget(new ReportSubhead(QStringLiteral("ورودی‌ها"), Glyphs::arrowDownward, positive));
    for (const auto& [label, amount] : flow.inflows())
        rows->addWidget(fspLine(label, amount, {.inset = true}));
    if (flow.inflows().empty()) rows->addWidget(fspPlaceholder(QStringLiteral("ورودی نقدی ثبت نشده")));
    rows->addWidget(fspLine(QStringLiteral("جمع ورودی"), flow.totalIn(),
                            {.emphasised = true, .colour = positive, .inset = true}));
    rows->addSpacing(4);
    rows->addWidget(new ReportSubhead(QStringLiteral("خروجی‌ها"), Glyphs::arrowUpward, negative));
    for (const auto& [label, amount] : flow.outflows())
        rows->addWidget(fspLine(label, amount, {.inset = true}));
    if (flow.outflows().empty()) rows->addWidget(fspPlaceholder(QStringLiteral("خروجی نقدی ثبت نشده")));
    rows->addWidget(fspLine(QStringLiteral("جمع خروجی"), flow.totalOut(),
                            {.emphasised = true, .colour = negative, .inset = true}));
    rows->addWidget(new StatementParts::RuleLine);
    const double net = flow.netChange();
    ReportLine* change =
        fspLine(net >= 0 ? QStringLiteral("افزایش نقدینگی") : QStringLiteral("کاهش نقدینگی"), std::fabs(net),
                {.emphasised = true, .colour = net >= 0 ? positive : negative});
    change->setObjectName(QStringLiteral("cashChange"));
    rows->addWidget(change);
    rows->addWidget(fspLine(QStringLiteral("موجودی پایان دوره"), flow.closing(), {.emphasised = true}));
    auto* card =
        new ReportCard(QStringLiteral("جریان وجوه نقد دوره"), QStringLiteral("پولی که واقعاً وارد و خارج شد"),
                       Glyphs::currencyExchange, body, {}, kSummaryAccent());
    card->setObjectName(QStringLiteral("cashFlowCard"));
    return card;
}

QWidget* FinancialSummaryPage::_reconciliationCard() const {
    const double netProfit = m_results->profitLoss.netProfit();
    const double netChange = m_results->cashFlow.netChange();
    const bool large = isLargeDifference(netProfit, netChange);
    QVBoxLayout* rows = nullptr;
    QWidget* body = fspStack(&rows);
    rows->addWidget(fspLine(netProfit >= 0 ? QStringLiteral("سود دوره") : QStringLiteral("زیان دوره"),
                            netProfit,
                            {.emphasised = true, .detail = QStringLiteral("بر مبنای تاریخ فاکتور")}));
    rows->addWidget(
        fspLine(QStringLiteral("تغییر موجودی نقد"), netChange,
                {.emphasised = true,
                 .detail = QStringLiteral("بر مبنای تاریخ جابه‌جایی پول")}));
    rows->addWidget(new StatementParts::RuleLine);
    ReportLine* difference =
        fspLine(QStringLiteral("اختلاف"), DecimalMath::decSubtract(netProfit, netChange),
                {.emphasised = true, .colour = large ? LedgerTones::of().warning() : QColor()});
    difference->setObjectName(QStringLiteral("difference"));
    rows->addWidget(difference);

    const QColor accent = kSummaryAccent();
    auto* box = new TintedBox({.fill = ElementStyle::withAlpha(accent, 16),
                               .border = ElementStyle::withAlpha(accent, 70),
                               .radius = 12});
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(12, 10, 12, 10);
    QString text = QStringLiteral("این اختلاف طبیعی است. سود یعنی «چقدر کسب کردید»، نقدینگی یعنی «چقدر پول "
                                  "جابه‌جا شد». فاکتور فروش نسیه سود "
                                  "دارد ولی پول ندارد؛ خرید کالا پول می‌برد ولی هزینه نیست تا وقتی فروخته "
                                  "شود؛ دریافت بابت فاکتور ماه قبل پول "
                                  "می‌آورد ولی سود جدیدی نیست.");
    if (large)
        text += QStringLiteral("\n\nاختلاف این دوره نسبت به سود بزرگ است — معمولاً یعنی فروش نسیه زیاد "
                               "داشته‌اید یا "
                               "انبار را پر کرده‌اید.");
    TextBlock* explanation = TextBuilders::text(text, 12);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setLineHeight(1.6);
    inside->addWidget(explanation);
    rows->addSpacing(8);
    rows->addWidget(box);
    auto* card = new ReportCard(QStringLiteral("چرا سود با پول نقد برابر نیست"), QString(), Glyphs::help,
                                body, {}, accent);
    card->setObjectName(QStringLiteral("reconciliationCard"));
    return card;
}

QWidget* FinancialSummaryPage::_notesCard() const {
    QVBoxLayout* rows = nullptr;
    QWidget* body = fspStack(&rows);
    rows->setSpacing(4);
    const QColor accent = kSummaryAccent();
    for (const QString& note : fspOnce(m_results->position.notes(), m_results->profitLoss.notes())) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(new FspDot(accent), 0, Qt::AlignTop);
        TextBlock* text = TextBuilders::text(note, 12);
        text->setObjectName(QStringLiteral("note"));
        text->setLineHeight(1.5);
        line->addWidget(text, 1);
        rows->addLayout(line);
    }
    auto* card = new ReportCard(QStringLiteral("روش محاسبه"), QString(), Glyphs::info, body, {}, accent);
    card->setObjectName(QStringLiteral("notesCard"));
    return card;
}

void FinancialSummaryPage::_exportPdf() {
    if (!m_results) return;
    // The document shows the figures of this moment, whatever a recomputation does while the sheet is open.
    std::shared_ptr<const Results> figures = m_results;
    ReportPdfExport::exportStatementPdf(
        this, kSummaryAccent(),
        [figures] {
            return ReportPdfBlocks::financialSummaryPdfBlocks(figures->position, figures->profitLoss,
                                                              figures->cashFlow);
        },
        QStringLiteral("گزارش_مالی_کل"), 0xFF2A416A, exportSubtitle(m_from, m_to),
        QStringLiteral("گزارش مالی کل"));
}

#include "moc_FinancialSummaryPage.cpp"
