#include "tax/ui/TaxPage.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/OutflowWarningDialog.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "core/MainController.h"
#include "core/Units.h"
#include "pdf/ui/ReportPdfExport.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "storage/StorageService.h"
#include "storage/WriteOutcome.h"
#include "tax/TaxService.h"
#include "tax/ui/VatPaymentDialog.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AccentChip.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FitAmount.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PhoneScrollWrap.h"
#include "widgets/PriceInput.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/ReportSubhead.h"
#include "widgets/ReportUi.h"
#include "widgets/SignedAmount.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/TintedBox.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Symbols of the page (Material Symbols Rounded).
constexpr char32_t kTaxTitleIcon = 0xEB58;
constexpr char32_t kTaxSaleIcon = 0xEF6E;
constexpr char32_t kTaxFastIcon = 0xEB9B;
constexpr char32_t kTaxReturnIcon = 0xE860;
constexpr char32_t kTaxPurchaseIcon = 0xE8CC;
constexpr char32_t kTaxSalesTaxIcon = 0xF05B;
constexpr char32_t kTaxPaymentsIcon = 0xEF63;
constexpr char32_t kTaxPayrollIcon = 0xF8D9;
constexpr char32_t kTaxCurrentMarker = 0xE837;
constexpr char32_t kTaxSummaryIcon = 0xE873;   // description
constexpr char32_t kTaxSeasonsIcon = 0xEBCC;   // calendar_view_month
constexpr char32_t kTaxReverseIcon = 0xE166;   // undo
constexpr char32_t kTaxMoreIcon = 0xE5CF;      // expand_more
constexpr char32_t kTaxLessIcon = 0xE5CE;      // expand_less
constexpr char32_t kTaxNoAccountIcon = 0xE84F; // account_balance

const QString kTaxFigureFamily = QStringLiteral("IRANSansXBoldFaNum");

// Numbers inside running text show in Persian digits, whatever the font.
QString taxShown(const QString& text) {
    return AmountText::localizeDigits(text);
}

QString taxSeasonName(int season) {
    return VatSeason::seasonName(season);
}

void taxToast(QWidget* context, GlassToastKind kind, const QString& caption, const QString& text) {
    GlassToast::showGlassToast(text, {.caption = caption, .context = context, .kind = kind});
}

// The books a payment writes to (the payments, the banks, the cash boxes)
// are read-only: nothing may be asked or tried.
bool taxPaymentBooksReadOnly() {
    for (const DataController* controller : std::initializer_list<const DataController*>{
             &Database::mainCTRL(), &Database::bankCTRL(), &Database::sandoghCTRL()})
        if (controller->store() && StorageService::refusesWrites(controller->store())) return true;
    return false;
}

// An amount in the page's figures that shrinks to its place.
FitAmount* taxFitAmount(double value, qreal size, const QColor& colour, bool atEnd) {
    return new FitAmount(value, ElementStyle::designFont(kTaxFigureFamily, size, QFont::Bold), colour, atEnd);
}

// The top bar's accent wash.
class TaxTopBar final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ElementStyle::withAlpha(TaxPage::kTaxAccent(), 35));
    }
};

// The taxed invoices: as wide as the place when it offers the table's
// width, else that width and scrolled sideways.
class TaxSideScroll final : public QScrollArea {
  public:
    TaxSideScroll(QWidget* table, int minWidth) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        table->setMinimumWidth(minWidth);
        setWidget(table);
        // The card shows through, as around the table.
        table->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_minWidth = minWidth;
    }
    QSize sizeHint() const override {
        const int bar = width() < m_minWidth ? horizontalScrollBar()->sizeHint().height() : 0;
        return {m_minWidth, widget()->sizeHint().height() + bar};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        if (height() != sizeHint().height()) {
            setFixedHeight(sizeHint().height());
            updateGeometry();
        }
    }

  private:
    int m_minWidth;
};

TextBlock* taxText(const QString& text, qreal size, std::optional<int> weight, int maxLines,
                   std::optional<QColor> colour = std::nullopt, Qt::Alignment alignment = Qt::AlignLeading) {
    TextBlock* block = TextBuilders::text(text, size, weight, maxLines);
    if (colour) block->setColor(*colour);
    block->setHorizontalAlignment(alignment);
    return block;
}

int taxKindCount(const VatTotals& totals, std::initializer_list<VatDocKind> kinds) {
    int count = 0;
    for (const auto& [kind, total] : totals.byKind)
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) count += total.count;
    return count;
}

// The unrounded remainder of a payroll month, when at least half a unit is
// still owed; 0 for a month paid up or overpaid.
double taxPayrollRemainder(const PayrollTaxMonth& month) {
    const Decimal left = DecimalMath::decOf(month.withheld) - DecimalMath::decOf(month.paid);
    return left >= *Decimal::parse("0.5") ? left.toDouble() : 0;
}

void taxClear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            taxClear(inner);
        }
        delete item;
    }
}

} // namespace

// ---- colours and kinds ----

QColor TaxPage::kTaxAccent() {
    return Database::themedAccent(QColor::fromRgba(kTaxAccentDark), QColor::fromRgba(kTaxAccentLight));
}

QColor TaxPage::salesTone() {
    return tones().sales();
}

QColor TaxPage::purchasesTone() {
    return tones().purchases();
}

QColor TaxPage::amberTone() {
    return tones().returns();
}

QColor TaxPage::orangeTone() {
    return tones().warning();
}

LedgerTones TaxPage::tones() {
    return LedgerTones::of(QColor::fromRgba(kTaxAccentLight), QColor::fromRgba(kTaxAccentDark));
}

QColor TaxPage::netTone(double net) {
    return net >= 0 ? tones().outflow() : tones().inflow();
}

QColor TaxPage::balanceTone(double balance) {
    if (balance > 0) return tones().outflow();
    if (balance < 0) return tones().inflow();
    return Database::mutedText();
}

QString TaxPage::_unit(const QString& currency) {
    const QString code = Database::normalizeMoneyUnit(currency);
    return code == QLatin1String("IRT") ? QStringLiteral("تومان") : Database::moneyUnitName(code);
}

bool TaxPage::_passes(const VatDocument& document, DocFilter filter) {
    const bool output = isOutput(document.kind);
    const bool isReturnKind = isReturn(document.kind);
    switch (filter) {
    case DocFilter::all:
        return true;
    case DocFilter::sales:
        return output && !isReturnKind;
    case DocFilter::purchases:
        return !output && !isReturnKind;
    case DocFilter::returns:
        return isReturnKind;
    }
    return true;
}

char32_t TaxPage::_kindIcon(VatDocKind kind) {
    switch (kind) {
    case VatDocKind::sale:
        return kTaxSaleIcon;
    case VatDocKind::fastSale:
    case VatDocKind::fastPurchase:
        return kTaxFastIcon;
    case VatDocKind::saleReturn:
    case VatDocKind::purchaseReturn:
        return kTaxReturnIcon;
    case VatDocKind::purchase:
        return kTaxPurchaseIcon;
    }
    return kTaxSaleIcon;
}

QColor TaxPage::_kindTone(VatDocKind kind) {
    if (isReturn(kind)) return amberTone();
    return isOutput(kind) ? salesTone() : purchasesTone();
}

TaxPage::Seasonal TaxPage::seasonal(int year, int season, const JalaliDate& today) {
    const auto [start, end] = TaxService::seasonRange(year, season);
    Seasonal s;
    s.start = start;
    s.end = end;
    s.reach = end > today ? today : end;
    s.future = start > today;
    return s;
}

// ---- the page ----

TaxPage::TaxPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaxPage"));
    setLayoutDirection(Qt::RightToLeft);
    // The cash-box question needs someone to ask.
    if (!AccountConfig::outflowPrompt()) OutflowWarningDialog::install();
    const JalaliDate today = Jalali::today();
    m_from = TaxService::seasonRange(today.year, seasonOf(today)).first;
    m_to = today;
    m_rateText = AmountText::formatNumber(Database::mainCTRL().vatRate());
    m_wide = width() >= kWideFrom;
    m_phone = LedgerUi::isPhoneWidth(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildFrame();

    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("vatRate") || key == QLatin1String("vatOnByDefault")) refreshSettings();
    });
    // Colours are taken when controls are made: a theme switch makes them again.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        buildFrame();
        redraw();
    });
    _recompute();
}

void TaxPage::buildFrame() {
    if (m_frame) {
        layout()->removeWidget(m_frame);
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_settingsCard = nullptr;
    m_rateField = nullptr;
    m_vatSwitch = nullptr;
    m_rateChips.clear();
    const QColor accent = kTaxAccent();

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new TaxTopBar;
    bar->setObjectName(QStringLiteral("tax-top-bar"));
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(10, 8, 10, 8);
    barLine->setSpacing(8);
    auto* back = new AppBackButton(accent);
    back->setFocusPolicy(Qt::NoFocus);
    barLine->addWidget(back);
    barLine->addStretch(1);
    barLine->addWidget(new IconBox(kTaxTitleIcon, accent, {.box = 24, .glyphSize = 22}));
    TextBlock* title = taxText(QStringLiteral("مالیات"), 17, QFont::Bold, 1, accent);
    title->setObjectName(QStringLiteral("tax-title"));
    barLine->addWidget(title, 0, Qt::AlignVCenter);
    barLine->addStretch(1);
    auto* pdf = new ReportPdfButton(accent, [this] { _exportPdf(); });
    pdf->setVisible(m_report.has_value());
    barLine->addWidget(pdf);
    page->addWidget(bar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("tax-body"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 14, 16, 24);
    centre->setSpacing(0);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("tax-column"));
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column->setMaximumWidth(m_wide ? kWideMaxWidth : kNarrowMaxWidth);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ReportUi::kGapAfter);
    centre->addStretch(0);
    centre->addWidget(m_column, 1, Qt::AlignTop);
    centre->addStretch(0);
    m_scroll->setWidget(holder);
    page->addWidget(m_scroll, 1);

    m_rangeBar = new ReportRangeBar(
        m_from, m_to, accent, [this](const JalaliDate& from, const JalaliDate& to) { _setRange(from, to); },
        buildSeasonPresets());
    m_rangeBar->setObjectName(QStringLiteral("tax-range"));
    column->addWidget(m_rangeBar);
    m_sections = new QWidget;
    m_sections->setObjectName(QStringLiteral("tax-sections"));
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(0);
    column->addWidget(m_sections);
    column->addStretch(1);

    m_frame = new PageShortcuts(content, {.onPrint = [this] { _exportPdf(); }});
    layout()->addWidget(m_frame);
    refreshSeasonPresets();
}

QWidget* TaxPage::buildSeasonPresets() {
    m_seasonPills.clear();
    m_seasonYear = TextBuilders::mutedText(QString(), 12.5, 1);
    m_seasonYear->setObjectName(QStringLiteral("tax-season-year"));
    QList<QWidget*> items{m_seasonYear};
    for (int season = 1; season <= 4; ++season) {
        auto* pill = new AccentChip(taxSeasonName(season), kTaxAccent());
        pill->setObjectName(QStringLiteral("tax-season-pill-%1").arg(season));
        connect(pill, &QAbstractButton::clicked, this, [this, season] {
            // Today is read at the click: the day may have changed.
            const Seasonal s = seasonal(m_from.year, season, Jalali::today());
            if (!s.future) _setRange(s.start, s.reach);
        });
        m_seasonPills << pill;
        items << pill;
    }
    auto* row = new PhoneScrollWrap(8, 8, items);
    row->setObjectName(QStringLiteral("tax-season-presets"));
    return row;
}

void TaxPage::refreshSeasonPresets() {
    if (!m_seasonYear) return;
    const JalaliDate today = Jalali::today();
    const int year = m_from.year;
    m_seasonYear->setText(
        taxShown(QStringLiteral("فصل‌های ") + QString::number(year) + QLatin1Char(':')));
    for (int season = 1; season <= 4; ++season) {
        auto* pill = static_cast<AccentChip*>(m_seasonPills.at(season - 1));
        const Seasonal s = seasonal(year, season, today);
        pill->setMuted(s.future);
        pill->setEnabled(!s.future);
        pill->setChosen(!s.future && m_from == s.start && (m_to == s.end || m_to == s.reach));
    }
}

void TaxPage::_setRange(const JalaliDate& from, const JalaliDate& to) {
    m_from = from;
    m_to = to;
    m_showAllDocs = false;
    _recompute();
}

void TaxPage::_recompute() {
    const std::optional<ReportPeriod> period = ReportPeriod::ofDays(m_from, m_to);
    // A day that is no date selects nothing.
    const ReportPeriod p = period.value_or(ReportPeriod{0, -1});
    m_report = TaxService::computeVatReport(p.from, p.to);
    ++m_recomputes;
    redraw();
}

QString TaxPage::_rangeLabel() const {
    return ReportRangeBar::label(m_from) + QStringLiteral(" تا ") + ReportRangeBar::label(m_to);
}

QString TaxPage::_periodName() const {
    const JalaliDate today = Jalali::today();
    for (int season = 1; season <= 4; ++season) {
        const Seasonal s = seasonal(m_from.year, season, today);
        if (m_from == s.start && (m_to == s.end || m_to == s.reach))
            return taxSeasonName(season) + QLatin1Char(' ') + QString::number(m_from.year);
    }
    return QString();
}

QString TaxPage::defaultPaymentPeriod() const {
    const QString named = _periodName();
    if (!named.isEmpty()) return named;
    const JalaliDate today = Jalali::today();
    return taxSeasonName(seasonOf(today)) + QLatin1Char(' ') + QString::number(today.year);
}

void TaxPage::_exportPdf() {
    if (!m_report) return;
    // The statement shows the report of this moment, whatever a new period does while the sheet is open.
    auto report = std::make_shared<const VatReport>(*m_report);
    ReportPdfExport::exportStatementPdf(
        this, kTaxAccent(), [report] { return vatPdfBlocks(*report); }, QStringLiteral("مالیات"), kPayFill,
        QStringLiteral("از ") + _rangeLabel(),
        QStringLiteral("گزارش مالیات بر ارزش افزوده"));
}

void TaxPage::setFilter(DocFilter filter) {
    m_filter = filter;
    m_showAllDocs = false;
    redraw();
}

void TaxPage::toggleShowAllDocs() {
    m_showAllDocs = !m_showAllDocs;
    redraw();
}

void TaxPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideFrom;
    const bool phone = LedgerUi::isPhoneWidth(this);
    if (wide == m_wide && phone == m_phone) return;
    m_wide = wide;
    m_phone = phone;
    redraw();
}

void TaxPage::redraw() {
    if (!m_report || !m_sections) return;
    // The control that had the focus gets it back in its new form.
    QString focusName;
    // The window's focus, also while another window (a closing dialog) is active.
    if (QWidget* focused = window()->focusWidget(); focused && m_sections->isAncestorOf(focused))
        focusName = focused->objectName();
    const int scrolled = m_scroll->verticalScrollBar()->value();

    m_rangeBar->setRange(m_from, m_to);
    refreshSeasonPresets();
    if (auto* pdf = m_frame->findChild<ReportPdfButton*>()) pdf->setVisible(true);
    m_column->setMaximumWidth(m_wide ? kWideMaxWidth : kNarrowMaxWidth);
    taxClear(m_sectionsLayout);

    const VatReport& report = *m_report;
    auto* banner = new CurrencyConversionBanner(report.converter, [this] { _recompute(); });
    m_sectionsLayout->addWidget(banner);
    if (banner->shown()) m_sectionsLayout->addSpacing(ReportUi::kGapAfter);
    m_sectionsLayout->addWidget(_headline(report));
    m_sectionsLayout->addWidget(_stats(report));
    if (report.totals.isEmpty() && report.payments.empty()) m_sectionsLayout->addWidget(_emptyHint());

    QWidget* returnCard = _returnCard(report);
    QWidget* seasonsCard = m_phone ? _seasonsCardPhone(report) : _seasonsCard(report);
    QWidget* paymentsCard = _paymentsCard(report);
    QWidget* payrollCard = report.payrollMonths.empty() ? nullptr : _payrollCard(report);
    QWidget* settingsCard = buildSettingsCard();
    auto* cards = new QWidget;
    cards->setObjectName(QStringLiteral("tax-cards"));
    if (m_wide) {
        auto* columns = new QHBoxLayout(cards);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(16);
        auto* first = new QWidget;
        first->setObjectName(QStringLiteral("tax-cards-first"));
        auto* second = new QWidget;
        second->setObjectName(QStringLiteral("tax-cards-second"));
        for (QWidget* side : {first, second}) {
            auto* stack = new QVBoxLayout(side);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
        }
        first->layout()->addWidget(returnCard);
        first->layout()->addWidget(seasonsCard);
        static_cast<QVBoxLayout*>(first->layout())->addStretch(1);
        second->layout()->addWidget(paymentsCard);
        if (payrollCard) second->layout()->addWidget(payrollCard);
        second->layout()->addWidget(settingsCard);
        static_cast<QVBoxLayout*>(second->layout())->addStretch(1);
        columns->addWidget(first, 1);
        columns->addWidget(second, 1);
    } else {
        auto* stack = new QVBoxLayout(cards);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        for (QWidget* card : {returnCard, seasonsCard, paymentsCard, payrollCard, settingsCard})
            if (card) stack->addWidget(card);
    }
    m_sectionsLayout->addWidget(cards);
    if (!report.documents.empty()) m_sectionsLayout->addWidget(_documentsCard(report));
    m_sectionsLayout->addWidget(_notes(report));

    // Shown now rather than by the layout's queued show, so that the focus
    // can go back to its control at once.
    if (m_sections->isVisible())
        for (int i = 0; i < m_sectionsLayout->count(); ++i)
            if (QWidget* section = m_sectionsLayout->itemAt(i)->widget();
                section && !(section->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                             section->testAttribute(Qt::WA_WState_Hidden)))
                section->show();
    m_sections->layout()->activate();
    m_column->layout()->activate();
    if (!focusName.isEmpty())
        for (QWidget* candidate : m_sections->findChildren<QWidget*>(focusName))
            if (candidate->isVisibleTo(m_sections)) {
                candidate->setFocus(Qt::OtherFocusReason);
                break;
            }
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// ---- sections ----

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
    wrap->addWidget(new LedgerStat(QStringLiteral("فاکتورهای دارای مالیات"),
                                   AmountText::formatNumber(totals.count()), QString(), kTaxSaleIcon,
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

namespace {

// A season's four figures, in the colours they carry.
struct TaxSeasonFigures {
    double output;
    double input;
    double net;
    double paid;
};

QColor taxNetColour(double net) {
    if (net > 0) return TaxPage::tones().outflow();
    if (net < 0) return TaxPage::tones().inflow();
    return Database::mutedText();
}

TaxSeasonFigures taxFiguresOf(const VatSeason& season) {
    return {season.totals.netOutput(), season.totals.netInput(), season.totals.net(), season.paid};
}

} // namespace

QWidget* TaxPage::_seasonsCard(const VatReport& report) {
    const JalaliDate today = Jalali::today();
    const QColor accent = kTaxAccent();
    const QColor muted = Database::mutedText();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const auto fiveColumns = [](QWidget* row) {
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(10, 6, 10, 6);
        grid->setHorizontalSpacing(8);
        for (int c = 0; c < 5; ++c)
            grid->setColumnStretch(c, 1);
        return grid;
    };

    auto* header = new TintedBox({.radius = 10, .bottomLine = true});
    QGridLayout* head = fiveColumns(header);
    const QStringList titles{QStringLiteral("فصل"), QStringLiteral("مالیات فروش"),
                             QStringLiteral("مالیات خرید"), QStringLiteral("خالص"), QStringLiteral("پرداخت")};
    for (int c = 0; c < titles.size(); ++c)
        head->addWidget(taxText(titles[c], 11.5, QFont::DemiBold, 1, muted,
                                c == 0 ? Qt::AlignLeading : Qt::AlignTrailing),
                        0, c);
    column->addWidget(header);

    int index = 0;
    for (const VatSeason& season : report.seasons) {
        const Seasonal s = seasonal(season.year, season.season, today);
        const bool current = season.year == today.year && season.season == seasonOf(today);
        QColor fill;
        if (current)
            fill = ElementStyle::withAlpha(accent, 34);
        else if (index % 2 == 1)
            fill = ElementStyle::withAlpha(AppTheme::current().onSurface(), 10);
        auto* row = new TintedButton(
            {.fill = fill, .border = current ? ElementStyle::withAlpha(accent, 110) : QColor(), .radius = 10},
            kTaxAccent());
        row->setObjectName(QStringLiteral("tax-season-%1").arg(season.season));
        row->setProperty("current", current);
        row->setProperty("future", s.future);
        row->setEnabled(!s.future);
        QGridLayout* grid = fiveColumns(row);
        auto* name = new QWidget;
        auto* nameLine = new QHBoxLayout(name);
        nameLine->setContentsMargins(0, 0, 0, 0);
        nameLine->setSpacing(4);
        nameLine->addWidget(
            taxText(season.name(), 13, QFont::Bold, 1, s.future ? muted : AppTheme::current().text()));
        if (current)
            nameLine->addWidget(new IconBox(kTaxCurrentMarker, accent, {.box = 12, .glyphSize = 11}));
        nameLine->addStretch(1);
        grid->addWidget(name, 0, 0);
        const TaxSeasonFigures f = taxFiguresOf(season);
        grid->addWidget(taxFitAmount(f.output, 13, salesTone(), true), 0, 1);
        grid->addWidget(taxFitAmount(f.input, 13, purchasesTone(), true), 0, 2);
        grid->addWidget(taxFitAmount(f.net, 13, taxNetColour(f.net), true), 0, 3);
        grid->addWidget(taxFitAmount(f.paid, 13, muted, true), 0, 4);
        connect(row, &QAbstractButton::clicked, this, [this, s] {
            if (!s.future) _setRange(s.start, s.reach);
        });
        column->addWidget(row);
        ++index;
    }

    const int year = report.seasons.empty() ? m_to.year : report.seasons.front().year;
    auto* card = new ReportCard(QStringLiteral("به تفکیک فصل"),
                                taxShown(QStringLiteral("سال ") + QString::number(year)) +
                                    QStringLiteral(" — برای هر فصل یک اظهارنامه"),
                                kTaxSeasonsIcon, body, {}, accent);
    card->setObjectName(QStringLiteral("tax-seasons-card"));
    card->setProperty("form", QStringLiteral("table"));
    return card;
}

QWidget* TaxPage::_seasonsCardPhone(const VatReport& report) {
    const JalaliDate today = Jalali::today();
    const QColor accent = kTaxAccent();
    const QColor muted = Database::mutedText();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const VatSeason& season : report.seasons) {
        const Seasonal s = seasonal(season.year, season.season, today);
        const bool current = season.year == today.year && season.season == seasonOf(today);
        auto* tile =
            new TintedButton({.fill = current ? ElementStyle::withAlpha(accent, 30)
                                              : ElementStyle::withAlpha(AppTheme::current().onSurface(), 8),
                              .border = current ? accent : LedgerTones::line(AppTheme::current()),
                              .radius = 14},
                             kTaxAccent());
        tile->setObjectName(QStringLiteral("tax-season-%1").arg(season.season));
        tile->setProperty("current", current);
        tile->setProperty("future", s.future);
        tile->setEnabled(!s.future);
        auto* stack = new QVBoxLayout(tile);
        stack->setContentsMargins(12, 10, 12, 10);
        stack->setSpacing(6);
        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(4);
        nameLine->addWidget(
            taxText(season.name(), 13.5, QFont::Bold, 1, s.future ? muted : AppTheme::current().text()));
        if (current)
            nameLine->addWidget(new IconBox(kTaxCurrentMarker, accent, {.box = 12, .glyphSize = 11}));
        nameLine->addStretch(1);
        stack->addLayout(nameLine);
        const TaxSeasonFigures f = taxFiguresOf(season);
        const auto captioned = [muted](const QString& caption, double value, const QColor& colour) {
            auto* cell = new QWidget;
            auto* cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(0, 0, 0, 0);
            cellColumn->setSpacing(2);
            cellColumn->addWidget(taxText(caption, 10.5, std::nullopt, 1, muted));
            cellColumn->addWidget(taxFitAmount(value, 14, colour, false));
            return cell;
        };
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(6);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        grid->addWidget(captioned(QStringLiteral("مالیات فروش"), f.output, salesTone()), 0, 0);
        grid->addWidget(captioned(QStringLiteral("مالیات خرید"), f.input, purchasesTone()), 0, 1);
        grid->addWidget(captioned(QStringLiteral("خالص"), f.net, taxNetColour(f.net)), 1, 0);
        grid->addWidget(captioned(QStringLiteral("پرداخت"), f.paid, muted), 1, 1);
        stack->addLayout(grid);
        connect(tile, &QAbstractButton::clicked, this, [this, s] {
            if (!s.future) _setRange(s.start, s.reach);
        });
        column->addWidget(tile);
    }
    const int year = report.seasons.empty() ? m_to.year : report.seasons.front().year;
    auto* card = new ReportCard(QStringLiteral("به تفکیک فصل"),
                                taxShown(QStringLiteral("سال ") + QString::number(year)) +
                                    QStringLiteral(" — برای هر فصل یک اظهارنامه"),
                                kTaxSeasonsIcon, body, {}, accent);
    card->setObjectName(QStringLiteral("tax-seasons-card"));
    card->setProperty("form", QStringLiteral("phone"));
    return card;
}

QWidget* TaxPage::_paymentsCard(const VatReport& report) {
    const QColor accent = kTaxAccent();
    const QColor outflow = tones().outflow();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (report.payments.empty()) {
        const QString text = report.balanceToDate > 0
                                 ? QStringLiteral("پرداختی در این دوره ثبت نشده است. مانده بدهی شما ") +
                                       taxShown(ReportUi::money(report.currency, report.balanceToDate)) +
                                       QStringLiteral(" است.")
                                 : QStringLiteral("پرداختی در این دوره ثبت نشده است.");
        TextBlock* none = TextBuilders::mutedText(text, 12.5);
        none->setObjectName(QStringLiteral("tax-no-payments"));
        column->addWidget(none);
    }
    for (std::size_t i = 0; i < report.payments.size(); ++i) {
        const VatPayment& payment = report.payments[i];
        auto* row = new TintedBox({.radius = 0, .bottomLine = i + 1 < report.payments.size()});
        row->setObjectName(QStringLiteral("tax-payment-") + payment.tag);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(10);
        line->addWidget(new IconBox(kTaxPaymentsIcon, outflow,
                                    {.box = 34, .glyphSize = 18, .tintAlpha = 36, .radius = 10}),
                        0, Qt::AlignVCenter);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        TextBlock* title = taxText(payment.period.isEmpty() ? QStringLiteral("پرداخت مالیات ارزش افزوده")
                                                            : QStringLiteral("مالیات ") + payment.period,
                                   13, QFont::Bold, 1);
        title->setObjectName(QStringLiteral("tax-payment-title"));
        words->addWidget(title);
        QStringList details{taxShown(payment.date), payment.sourceName};
        if (!payment.note.isEmpty()) details << payment.note;
        TextBlock* sub = TextBuilders::mutedText(details.join(QStringLiteral("  •  ")), 11, 1);
        sub->setObjectName(QStringLiteral("tax-payment-details"));
        words->addWidget(sub);
        line->addLayout(words, 1);
        auto* figure = new QVBoxLayout;
        figure->setSpacing(0);
        auto* amount = taxFitAmount(-payment.amount, 15, outflow, true);
        amount->setObjectName(QStringLiteral("tax-payment-amount"));
        figure->addWidget(amount);
        if (Database::normalizeMoneyUnit(payment.currency) != Database::normalizeMoneyUnit(report.currency)) {
            TextBlock* unit = TextBuilders::mutedText(Database::moneyUnitName(payment.currency), 10.5, 1);
            unit->setObjectName(QStringLiteral("tax-payment-currency"));
            unit->setHorizontalAlignment(Qt::AlignTrailing);
            figure->addWidget(unit);
        }
        line->addLayout(figure);
        QAbstractButton* reverse = ButtonBuilders::iconButton(
            kTaxReverseIcon, QStringLiteral("برگرداندن این پرداخت"), [] { return Database::mutedText(); });
        reverse->setObjectName(QStringLiteral("tax-reverse-") + payment.tag);
        connect(reverse, &QAbstractButton::clicked, this, [this, payment] { _reversePayment(payment); });
        line->addWidget(reverse, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
    QPushButton* record =
        ButtonBuilders::filledButton(QStringLiteral("ثبت پرداخت"), QColor::fromRgba(kPayFill));
    record->setObjectName(QStringLiteral("tax-record-payment"));
    QFont bold = record->font();
    bold.setBold(true);
    record->setFont(bold);
    connect(record, &QPushButton::clicked, this, [this] { _recordPayment(); });
    auto* card = new ReportCard(QStringLiteral("پرداخت به سازمان امور مالیاتی"),
                                QStringLiteral("پرداخت‌های همین دوره"), kTaxPaymentsIcon,
                                body, {record}, accent);
    card->setObjectName(QStringLiteral("tax-payments-card"));
    return card;
}

QWidget* TaxPage::_payrollCard(const VatReport& report) const {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    int index = 0;
    for (const PayrollTaxMonth& month : report.payrollMonths) {
        const double remainder = taxPayrollRemainder(month);
        ReportLine::Options o;
        o.label = taxShown(month.label);
        o.amount = month.withheld;
        o.colour = AppTheme::current().onSurface();
        if (remainder > 0) {
            o.colour = orangeTone();
            o.detail = QStringLiteral("مانده: ") +
                       taxShown(AmountText::formatNumber(ReportUi::roundAmount(remainder)));
        } else {
            o.detail = QStringLiteral("پرداخت شده");
        }
        auto* row = new ReportLine(std::move(o));
        row->setObjectName(QStringLiteral("tax-payroll-month-%1").arg(index++));
        row->setProperty("owing", remainder > 0);
        column->addWidget(row);
    }
    column->addWidget(new ThinRule);
    ReportLine::Options sum;
    sum.label = QStringLiteral("جمع مالیات حقوق");
    sum.amount = report.payrollWithheld();
    sum.emphasised = true;
    sum.colour = AppTheme::current().onSurface();
    auto* sumLine = new ReportLine(std::move(sum));
    sumLine->setObjectName(QStringLiteral("tax-payroll-total"));
    column->addWidget(sumLine);
    ReportLine::Options paid;
    paid.label = QStringLiteral("پرداخت‌شده");
    paid.amount = report.payrollPaid();
    paid.leftInset = 10;
    paid.colour = AppTheme::current().onSurface();
    auto* paidLine = new ReportLine(std::move(paid));
    paidLine->setObjectName(QStringLiteral("tax-payroll-paid"));
    column->addWidget(paidLine);
    auto* card = new ReportCard(QStringLiteral("مالیات حقوق"),
                                QStringLiteral("کسرشده از حقوق کارکنان؛ پرداخت آن از صفحه حقوق و دستمزد"),
                                kTaxPayrollIcon, body, {}, amberTone());
    card->setObjectName(QStringLiteral("tax-payroll-card"));
    return card;
}

QWidget* TaxPage::buildSettingsCard() {
    const QColor accent = kTaxAccent();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_rateField = new QLineEdit;
    m_rateField->setObjectName(QStringLiteral("tax-rate-field"));
    m_rateField->setValidator(priceInputFormatters());
    m_rateField->setAlignment(Qt::AlignCenter);
    m_rateField->setFont(ElementStyle::designFont(kTaxFigureFamily, 15, QFont::Bold));
    m_rateField->setMinimumHeight(38);
    m_rateField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 4px 8px;"
                       " background: transparent; }"
                       "QLineEdit:focus { border: 2px solid %2; }")
            .arg(Database::fieldOutline().name(QColor::HexArgb), accent.name(QColor::HexArgb)));
    {
        const QSignalBlocker quiet(m_rateField);
        m_rateField->setText(m_rateText);
    }
    connect(m_rateField, &QLineEdit::textChanged, this, [this](const QString& text) { typedRate(text); });
    auto* rateBox = new QWidget;
    rateBox->setFixedWidth(130);
    auto* rateColumn = new QVBoxLayout(rateBox);
    rateColumn->setContentsMargins(0, 0, 0, 0);
    rateColumn->setSpacing(4);
    rateColumn->addWidget(taxText(QStringLiteral("نرخ پیش‌فرض"), 12, QFont::DemiBold, 1, accent));
    auto* fieldLine = new QHBoxLayout;
    fieldLine->setSpacing(6);
    fieldLine->addWidget(m_rateField, 1);
    fieldLine->addWidget(taxText(QStringLiteral("٪"), 15, QFont::Bold, 1, accent), 0, Qt::AlignVCenter);
    rateColumn->addLayout(fieldLine);

    auto* rates = new QHBoxLayout;
    rates->setSpacing(8);
    rates->addWidget(rateBox, 0, Qt::AlignBottom);
    m_rateChips.clear();
    for (const double rate : {10.0, 9.0}) {
        auto* chip = new AccentChip(taxShown(AmountText::formatNumber(rate)) + QStringLiteral("٪"), accent);
        chip->setObjectName(QStringLiteral("tax-rate-chip-") + AmountText::formatNumber(rate));
        chip->setProperty("rate", rate);
        connect(chip, &QAbstractButton::clicked, this, [this, rate] { chooseRate(rate); });
        rates->addWidget(chip, 0, Qt::AlignBottom);
        m_rateChips << chip;
    }
    rates->addStretch(1);
    column->addLayout(rates);

    auto* switchLine = new QHBoxLayout;
    switchLine->setSpacing(10);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(
        taxText(QStringLiteral("افزودن خودکار مالیات به فاکتورهای جدید"), 13, QFont::DemiBold, 0));
    words->addWidget(TextBuilders::mutedText(QStringLiteral("در هر فاکتور می‌توانید آن را خاموش یا نرخش را "
                                                            "عوض کنید"),
                                             11));
    switchLine->addLayout(words, 1);
    m_vatSwitch = new SwitchToggle(Database::mainCTRL().vatOnByDefault());
    m_vatSwitch->setObjectName(QStringLiteral("tax-vat-switch"));
    m_vatSwitch->setAccent([] { return TaxPage::kTaxAccent(); });
    connect(m_vatSwitch, &SwitchToggle::flipped, this,
            [this](bool wanted) { tellIfRefused(Database::mainCTRL().setVatOnByDefault(wanted)); });
    switchLine->addWidget(m_vatSwitch, 0, Qt::AlignVCenter);
    column->addLayout(switchLine);

    auto* card = new ReportCard(QStringLiteral("تنظیمات مالیات"),
                                QStringLiteral("برای فاکتورهای تازه؛ فاکتورهای ثبت‌شده تغییر "
                                               "نمی‌کنند"),
                                Glyphs::settings, body, {}, accent);
    card->setObjectName(QStringLiteral("tax-settings-card"));
    m_settingsCard = card;
    refreshSettings();
    return card;
}

void TaxPage::refreshSettings() {
    if (!m_settingsCard) return;
    const double stored = Database::mainCTRL().vatRate();
    for (QAbstractButton* chip : m_rateChips)
        static_cast<AccentChip*>(chip)->setChosen(chip->property("rate").toDouble() == stored);
    if (m_vatSwitch) m_vatSwitch->setOn(Database::mainCTRL().vatOnByDefault());
}

void TaxPage::typedRate(const QString& text) {
    m_rateText = text;
    const std::optional<Decimal> rate =
        Decimal::parse(AmountText::stripCommas(AmountText::normalizeNumbers(text)).trimmed().toStdString());
    // Outside 0 to 100, or not a number: kept as typed, nothing stored.
    if (!rate || *rate < Decimal() || *rate > Decimal::fromInt(100)) return;
    tellIfRefused(Database::mainCTRL().setVatRate(rate->toDouble()));
}

void TaxPage::chooseRate(double rate) {
    m_rateText = AmountText::formatNumber(rate);
    if (m_rateField) {
        const QSignalBlocker quiet(m_rateField);
        m_rateField->setText(m_rateText);
    }
    tellIfRefused(Database::mainCTRL().setVatRate(rate));
}

QCoro::Task<void> TaxPage::tellIfRefused(QCoro::Task<WriteOutcome> write) {
    QPointer<TaxPage> self(this);
    const WriteOutcome outcome = co_await std::move(write);
    if (self && outcome.status == WriteOutcome::Status::refused && !outcome.reason.isEmpty())
        taxToast(this, GlassToastKind::warning, QStringLiteral("ذخیره نشد"), outcome.reason);
}

QWidget* TaxPage::_documentsCard(const VatReport& report) {
    const QColor accent = kTaxAccent();
    const QColor muted = Database::mutedText();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    struct FilterChoice {
        DocFilter filter;
        const char* key;
        QString label;
    };
    const std::vector<FilterChoice> choices{
        {DocFilter::all, "all", QStringLiteral("همه")},
        {DocFilter::sales, "sales", QStringLiteral("فروش")},
        {DocFilter::purchases, "purchases", QStringLiteral("خرید")},
        {DocFilter::returns, "returns", QStringLiteral("برگشتی‌ها")}};
    QList<QWidget*> chips;
    for (const FilterChoice& choice : choices) {
        auto* chip = new AccentChip(choice.label, accent);
        chip->setObjectName(QStringLiteral("tax-filter-") + QString::fromLatin1(choice.key));
        chip->setChosen(choice.filter == m_filter);
        const DocFilter filter = choice.filter;
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
        chips << chip;
    }
    column->addWidget(new PhoneScrollWrap(8, 8, chips));

    std::vector<const VatDocument*> passing;
    for (const VatDocument& document : report.documents)
        if (_passes(document, m_filter)) passing.push_back(&document);
    const std::size_t listed =
        m_showAllDocs ? passing.size() : std::min<std::size_t>(passing.size(), std::size_t(kShortList));

    // Widths from the reading start; the counterparty takes the rest.
    constexpr int kDate = 92, kKind = 140, kNumber = 60, kTaxable = 130, kRate = 56, kTax = 120;
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("tax-docs-table"));
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto cells = [](QWidget* row) {
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        row->setFixedHeight(40);
        return line;
    };
    // Texts stand in the middle of their row's height.
    const auto centred = [](QHBoxLayout* line) {
        for (int i = 0; i < line->count(); ++i)
            if (QWidget* cell = line->itemAt(i)->widget()) line->setAlignment(cell, Qt::AlignVCenter);
    };
    const auto fixed = [](QWidget* cell, int width) {
        cell->setFixedWidth(width);
        return cell;
    };
    auto* header = new TintedBox({.radius = 0, .bottomLine = true});
    QHBoxLayout* head = cells(header);
    const auto heading = [muted](const QString& text, Qt::Alignment alignment) {
        return taxText(text, 11.5, QFont::DemiBold, 1, muted, alignment);
    };
    head->addWidget(fixed(heading(QStringLiteral("تاریخ"), Qt::AlignLeading), kDate));
    head->addWidget(fixed(heading(QStringLiteral("نوع"), Qt::AlignLeading), kKind));
    head->addWidget(fixed(heading(QStringLiteral("شماره"), Qt::AlignHCenter), kNumber));
    head->addWidget(heading(QStringLiteral("طرف حساب"), Qt::AlignLeading), 1);
    head->addWidget(fixed(heading(QStringLiteral("مبلغ مشمول"), Qt::AlignTrailing), kTaxable));
    head->addWidget(fixed(heading(QStringLiteral("نرخ"), Qt::AlignHCenter), kRate));
    head->addWidget(fixed(heading(QStringLiteral("مالیات"), Qt::AlignTrailing), kTax));
    centred(head);
    rows->addWidget(header);

    if (passing.empty()) {
        TextBlock* none = taxText(QStringLiteral("فاکتوری از این نوع در این دوره نیست."), 12.5, std::nullopt,
                                  0, muted, Qt::AlignHCenter);
        none->setObjectName(QStringLiteral("tax-docs-none"));
        none->setContentsMargins(0, 14, 0, 14);
        rows->addWidget(none);
    }
    for (std::size_t i = 0; i < listed; ++i) {
        const VatDocument& document = *passing[i];
        const QColor tone = _kindTone(document.kind);
        auto* row = new TintedBox(
            {.fill = i % 2 == 1 ? ElementStyle::withAlpha(AppTheme::current().onSurface(), 10) : QColor(),
             .radius = 0,
             .bottomLine = i + 1 < listed});
        row->setObjectName(QStringLiteral("tax-doc-row"));
        QHBoxLayout* line = cells(row);
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(document.createDate);
        line->addWidget(fixed(taxText(taxShown(ReportRangeBar::label(Jalali::fromGregorian(created.date()))),
                                      12, std::nullopt, 1),
                              kDate));
        auto* kindCell = new QWidget;
        auto* kindLine = new QHBoxLayout(kindCell);
        kindLine->setContentsMargins(0, 0, 0, 0);
        kindLine->addWidget(new LedgerBadge(label(document.kind), _kindIcon(document.kind), tone));
        kindLine->addStretch(1);
        line->addWidget(fixed(kindCell, kKind));
        line->addWidget(fixed(
            taxText(AmountText::localizeDigits(document.id), 12, std::nullopt, 1, muted, Qt::AlignHCenter),
            kNumber));
        line->addWidget(taxText(document.buyerName.isEmpty() ? QStringLiteral("—") : document.buyerName, 12.5,
                                std::nullopt, 1),
                        1);
        line->addWidget(fixed(taxText(taxShown(ReportUi::moneyBare(document.taxable)), 12.5, std::nullopt, 1,
                                      std::nullopt, Qt::AlignTrailing),
                              kTaxable));
        line->addWidget(fixed(taxText(document.rate > 0 ? taxShown(AmountText::formatNumber(document.rate)) +
                                                              QStringLiteral("٪")
                                                        : QStringLiteral("—"),
                                      12, std::nullopt, 1, muted, Qt::AlignHCenter),
                              kRate));
        auto* tax = taxFitAmount(isReturn(document.kind) ? -document.tax : document.tax, 13, tone, true);
        tax->setObjectName(QStringLiteral("tax-doc-tax"));
        line->addWidget(fixed(tax, kTax));
        centred(line);
        rows->addWidget(row);
    }
    column->addWidget(new TaxSideScroll(table, kTableWidth));

    if (passing.size() > std::size_t(kShortList)) {
        QPushButton* more = ButtonBuilders::textButton(
            m_showAllDocs ? QStringLiteral("نمایش کمتر")
                          : QStringLiteral("نمایش همه (") + taxShown(QString::number(passing.size())) +
                                QStringLiteral(")"),
            accent);
        more->setObjectName(QStringLiteral("tax-docs-more"));
        more->setIcon(ElementStyle::glyphIcon(m_showAllDocs ? kTaxLessIcon : kTaxMoreIcon, accent));
        connect(more, &QPushButton::clicked, this, [this] { toggleShowAllDocs(); });
        auto* moreLine = new QHBoxLayout;
        moreLine->addWidget(more);
        moreLine->addStretch(1);
        column->addLayout(moreLine);
    }

    auto* card = new ReportCard(QStringLiteral("فاکتورهای دارای مالیات"),
                                taxShown(AmountText::formatNumber(report.documents.size())) +
                                    QStringLiteral(" فاکتور در این دوره"),
                                kTaxSaleIcon, body, {}, accent);
    card->setObjectName(QStringLiteral("tax-documents-card"));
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

// ---- payments ----

QCoro::Task<void> TaxPage::_recordPayment() {
    // Set before anything else, so that a second press records nothing.
    if (m_paymentRunning || !m_report) co_return;
    m_paymentRunning = true;
    QPointer<TaxPage> self(this);
    const auto release = qScopeGuard([self] {
        if (self) self->m_paymentRunning = false;
    });
    const QColor accent = kTaxAccent();
    if (taxPaymentBooksReadOnly()) {
        taxToast(this, GlassToastKind::warning, QStringLiteral("ثبت نشد"), WriteOutcome::readOnlyText());
        co_return;
    }
    VatPaymentInputs inputs;
    inputs.accounts = AccountConfig::allAccounts();
    if (!inputs.accounts.is_array() || inputs.accounts.empty()) {
        auto* body =
            taxText(QStringLiteral("ابتدا یک حساب بانکی یا صندوق تعریف کنید تا پرداخت از آن کسر شود."), 13,
                    std::nullopt, 0);
        body->setObjectName(QStringLiteral("tax-no-account"));
        QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), accent);
        close->setObjectName(QStringLiteral("tax-no-account-close"));
        connect(close, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
        AppDialogShellOptions options;
        options.actions = {close};
        options.maxWidth = 420;
        QCoro::Task<std::optional<QVariant>> shown = AppDialog::showAppDialog(
            this, accent, kTaxNoAccountIcon, QStringLiteral("حسابی برای پرداخت نیست"), body, options);
        co_await std::move(shown);
        co_return;
    }
    inputs.balanceToDate = m_report->balanceToDate;
    inputs.reportCurrency = m_report->currency;
    inputs.period = defaultPaymentPeriod();
    inputs.date = JalaliDates::formatJalali(Jalali::today());
    QCoro::Task<std::optional<VatPaymentEntry>> asked = VatPaymentDialog::ask(this, std::move(inputs));
    const std::optional<VatPaymentEntry> entry = co_await std::move(asked);
    if (!self || !entry) co_return;

    const double amount = entry->amount();
    if (!(amount > 0)) {
        taxToast(this, GlassToastKind::warning, QStringLiteral("مبلغ وارد نشده"),
                 QStringLiteral("مبلغ پرداخت را وارد کنید."));
        co_return;
    }
    AccountConfig::Outflows outflows;
    outflows.emplace_back(entry->accountTag, amount);
    QCoro::Task<bool> confirming = AccountConfig::confirmSandoghOutflow(std::move(outflows));
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed) co_return;

    QCoro::Task<std::optional<WriteOutcome>> posting =
        TaxService::postVatPayment(entry->date, entry->note, entry->period, entry->accountTag, amount);
    const std::optional<WriteOutcome> outcome = co_await std::move(posting);
    if (!self) co_return;
    _recompute();
    if (!outcome) {
        taxToast(this, GlassToastKind::error, QStringLiteral("ثبت نشد"),
                 QStringLiteral("حساب انتخاب‌شده پیدا نشد."));
    } else if (outcome->isStored()) {
        taxToast(this, GlassToastKind::success, QStringLiteral("ثبت شد"),
                 QStringLiteral("پرداخت مالیات ثبت و از حساب کسر شد."));
    } else if (outcome->status == WriteOutcome::Status::refused) {
        taxToast(this, GlassToastKind::error, QStringLiteral("ثبت نشد"), outcome->reason);
    } else {
        // Kept in memory and sent again: not stored yet.
        taxToast(this, GlassToastKind::warning, QStringLiteral("هنوز ذخیره نشده"), outcome->reason);
    }
}

QCoro::Task<void> TaxPage::_reversePayment(VatPayment payment) {
    if (m_paymentRunning) co_return;
    m_paymentRunning = true;
    QPointer<TaxPage> self(this);
    const auto release = qScopeGuard([self] {
        if (self) self->m_paymentRunning = false;
    });
    if (taxPaymentBooksReadOnly()) {
        taxToast(this, GlassToastKind::warning, QStringLiteral("برگردانده نشد"),
                 WriteOutcome::readOnlyText());
        co_return;
    }
    ConfirmDialogOptions options;
    options.danger = true;
    const QString message =
        QStringLiteral("این پرداخت حذف و ") + taxShown(ReportUi::money(payment.currency, payment.amount)) +
        QStringLiteral(" به «") + payment.sourceName + QStringLiteral("» برگردانده می‌شود.");
    QCoro::Task<bool> asking =
        AppDialog::showConfirmDialog(this, kTaxAccent(), kTaxReverseIcon, QStringLiteral("برگرداندن پرداخت"),
                                     message, QStringLiteral("برگردان"), options);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) co_return;
    QCoro::Task<WriteOutcome> removing = TaxService::removeVatPayment(std::move(payment));
    const WriteOutcome outcome = co_await std::move(removing);
    if (!self) co_return;
    _recompute();
    if (outcome.status == WriteOutcome::Status::refused)
        taxToast(this, GlassToastKind::error, QStringLiteral("برگردانده نشد"), outcome.reason);
    else if (!outcome.isStored())
        taxToast(this, GlassToastKind::warning, QStringLiteral("هنوز ذخیره نشده"), outcome.reason);
}

// ---- the VAT statement ----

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
                                     ? AmountText::formatNumber(document.rate) + QStringLiteral("٪")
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

#include "moc_TaxPage.cpp"
