// The tax page itself: its colours and the kinds of its invoices, its frame
// (the top bar, the period bar with the season pills, the scrolling column),
// the period and filter it shows, and the redraw that places its sections.
// Each section is built in a file of its own (TaxPage<Section>.cpp).
#include "tax/ui/TaxPage.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/OutflowWarningDialog.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "core/Units.h"
#include "pdf/ui/ReportPdfExport.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "tax/TaxService.h"
#include "tax/ui/TaxPageParts.h"
#include "widgets/AccentChip.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PhoneScrollWrap.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/ReportUi.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

using namespace TaxUi;

namespace {

// The top bar's accent wash.
class TaxTopBar final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ElementStyle::withAlpha(TaxPage::kTaxAccent(), 35));
    }
};

QString taxSeasonName(int season) {
    return VatSeason::seasonName(season);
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

#include "moc_TaxPage.cpp"
