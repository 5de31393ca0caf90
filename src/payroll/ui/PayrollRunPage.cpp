#include "payroll/ui/PayrollRunPage.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/OutflowWarningDialog.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/Units.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/PayrollFields.h"
#include "payroll/ui/PayrollPaymentsCard.h"
#include "payroll/ui/PayrollRatesPage.h"
#include "payroll/ui/PayrollRunRows.h"
#include "payroll/ui/PayrollUi.h"
#include "payroll/ui/PayslipExport.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/LeaveQuestion.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageShortcuts.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportUi.h"
#include "widgets/ShortcutHint.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include "core/JsonFields.h"
#include "widgets/UnchangedSave.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <qcoro/qcorosignal.h>

namespace {

constexpr char32_t kRunTitleIcon = 0xE8A1;   // receipt
constexpr char32_t kRunDeleteIcon = 0xE872;  // delete
constexpr char32_t kRunPdfIcon = 0xE873;     // description
constexpr char32_t kRunSaveIcon = 0xE161;    // save
constexpr char32_t kRunCheckIcon = 0xE5CA;   // check
constexpr char32_t kRunStatusIcon = 0xE8B5;  // schedule
constexpr char32_t kRunGrossIcon = 0xE8E5;   // trending_up
constexpr char32_t kRunDeductIcon = 0xE8E3;  // trending_down
constexpr char32_t kRunNetIcon = 0xE227;     // attach_money
constexpr char32_t kRunInsureIcon = 0xE32A;  // security
constexpr char32_t kRunTotalsIcon = 0xE24A;  // functions
constexpr char32_t kRunEmptyIcon = 0xE7EF;   // group
constexpr char32_t kRunBackIcon = 0xE5C4;    // arrow_back
constexpr char32_t kRunArrowIcon = 0xE5CB;   // chevron_left
constexpr char32_t kRunAllIcon = 0xE8A1;     // receipt
constexpr char32_t kRunListIcon = 0xE896;    // list

QColor runDraftBlue() {
    return LedgerTones::of().purchases();
}

void runToast(QWidget* context, GlassToastKind kind, const QString& caption, const QString& text) {
    GlassToast::showGlassToast(text, {.caption = caption, .context = context, .duration = {}, .icon = {}, .kind = kind});
}

void runDispose(QWidget*& widget) {
    if (!widget) return;
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout()) parent->layout()->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
    widget = nullptr;
}

// A hairline in the theme's line colour, painted (no style sheet to polish).
class RunRuleLine final : public QWidget {
  public:
    RunRuleLine() { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ElementStyle::withAlpha(LedgerTones::line(AppTheme::current()), 160));
    }
};

QWidget* runRule() {
    return new RunRuleLine;
}

// A framed choice of the export dialog: icon, title, explanation and arrow.
class RunChoiceRow final : public QAbstractButton {
  public:
    RunChoiceRow(char32_t icon, const QString& title, const QString& text) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        const QColor accent = PayrollUi::kPayrollAccent();
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(10);
        line->addWidget(new IconBox(icon, accent, {.box = 36, .glyphSize = 20, .tintAlpha = 36, .radius = 10}));
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(TextBuilders::text(title, 13.5, QFont::Bold, 1));
        words->addWidget(TextBuilders::mutedText(text, 11.5, 2));
        line->addLayout(words, 1);
        line->addWidget(new IconBox(kRunArrowIcon, Database::mutedText(), {.box = 20, .glyphSize = 20}));
        setText(title);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = PayrollUi::kPayrollAccent();
        painter.setPen(QPen(hasFocus() || underMouse() ? accent : LedgerTones::line(AppTheme::current()), hasFocus() ? 2 : 1));
        painter.setBrush(underMouse() ? QBrush(ElementStyle::withAlpha(accent, 16)) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace

PayrollRunPage::PayrollRunPage(int year, int month, QWidget* parent)
    : QWidget(parent), m_year(year), m_month(month) {
    setObjectName(QStringLiteral("PayrollRunPage"));
    setLayoutDirection(Qt::RightToLeft);
    // The cash-box question needs someone to ask.
    if (!AccountConfig::outflowPrompt()) OutflowWarningDialog::install();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_wide = width() >= kWideFrom;
    m_phone = LedgerUi::isPhoneWidth(this);
    m_leave = new LeaveQuestion(this, PayrollUi::kPayrollAccent,
                                QStringLiteral("تغییرات این لیست حقوق هنوز ذخیره نشده است. اگر بدون ذخیره خارج شوید، از "
                                               "دست می‌روند."));
    buildFrame();
    // Colours are taken when controls are made.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        if (m_rows) m_rows->remake();
        redraw();
    });
    _load();
}

PayrollRunPage::~PayrollRunPage() = default;

PayrollInputs PayrollRunPage::inputsFor(const QString& personTag) const {
    for (const auto& entry : m_inputs)
        if (entry.first == personTag) return entry.second;
    return PayrollInputs{};
}

bool PayrollRunPage::isLocked() const {
    return m_run && m_run->payments.is_array() && !m_run->payments.empty();
}

bool PayrollRunPage::_needsRates() const {
    if (!m_run) return false;
    for (const Payslip& slip : m_run->payslips) {
        const auto mode = m_modes.find(slip.personTag);
        if (mode == m_modes.end() || mode->second != PayrollMode::fixed) return true;
    }
    return false;
}

void PayrollRunPage::_load() {
    const std::optional<PayrollRun> stored = PayrollService::payrollRunFor(m_year, m_month);
    m_inputs.clear();
    if (stored) m_inputs = stored->inputs;
    m_storedInputs = m_inputs;
    _recalculate(stored);
}

void PayrollRunPage::_recalculate(const std::optional<PayrollRun>& existing) {
    const std::optional<PayrollRun> base = existing ? existing : m_run;
    m_modes.clear();
    if (base && base->payments.is_array() && !base->payments.empty()) {
        // Locked: shown as it is, whatever the employees and rates are now.
        m_run = base;
        for (const EmployeeProfile& profile : PayrollService::payrollEmployees(false))
            m_modes.emplace(profile.personTag, profile.mode);
    } else {
        const PayrollRates rates = PayrollService::ratesForYear(m_year);
        const std::vector<EmployeeProfile> employees = PayrollService::payrollEmployees();
        for (const EmployeeProfile& profile : employees)
            m_modes.emplace(profile.personTag, profile.mode);
        m_run = PayrollService::buildPayrollRun(employees, base, m_inputs, m_month, rates, m_year);
    }
    redraw();
}

void PayrollRunPage::setInput(const QString& personTag, double PayrollInputs::* field, double value) {
    auto entry = std::find_if(m_inputs.begin(), m_inputs.end(), [&](const auto& e) { return e.first == personTag; });
    if (entry == m_inputs.end()) {
        m_inputs.emplace_back(personTag, PayrollInputs{});
        entry = std::prev(m_inputs.end());
    }
    entry->second.*field = value;
    _recalculate();
}

void PayrollRunPage::takeRun(const PayrollRun& run) {
    m_run = run;
    if (!isLocked()) {
        // Unlocked again: recomputed from the employees and rates of now.
        _recalculate(run);
        return;
    }
    m_modes.clear();
    for (const EmployeeProfile& profile : PayrollService::payrollEmployees(false))
        m_modes.emplace(profile.personTag, profile.mode);
    redraw();
}

bool PayrollRunPage::storedRunExists() const {
    const JsonHold runs = Database::payrollCTRL().view(QStringLiteral("PayrollRuns"));
    if (!runs.is_array()) return false;
    for (const JsonView run : runs)
        if (run.value("Year", 0) == m_year && run.value("Month", 0) == m_month) return true;
    return false;
}

// ---- frame ----

void PayrollRunPage::buildFrame() {
    const QColor accent = PayrollUi::kPayrollAccent();
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("payroll-run-bar"));
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(10, 8, 10, 8);
    barLine->setSpacing(8);
    auto* back = new AppBackButton(accent);
    back->setFocusPolicy(Qt::NoFocus);
    barLine->addWidget(back);
    barLine->addWidget(new IconBox(kRunTitleIcon, accent, {.box = 24, .glyphSize = 22}));
    m_title = TextBuilders::text(QStringLiteral("لیست حقوق"), 17, QFont::Bold, 1);
    m_title->setObjectName(QStringLiteral("payroll-run-title"));
    m_title->setColor(accent);
    barLine->addWidget(m_title, 1, Qt::AlignVCenter);

    m_deleteButton = ButtonBuilders::iconButton(kRunDeleteIcon, QStringLiteral("حذف این دوره"),
                                                [] { return PayrollUi::tones().outflow(); });
    m_deleteButton->setObjectName(QStringLiteral("payroll-run-delete"));
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { _confirmDelete(); });
    barLine->addWidget(m_deleteButton);
    m_pdfButton = ButtonBuilders::iconButton(kRunPdfIcon, AppShortcuts::shortcutTooltip(QStringLiteral("خروجی PDF")),
                                             [] { return PayrollUi::kPayrollAccent(); });
    m_pdfButton->setObjectName(QStringLiteral("payroll-run-pdf"));
    connect(m_pdfButton, &QAbstractButton::clicked, this, [this] { _export(); });
    barLine->addWidget(m_pdfButton);
    m_pdfHint = new ShortcutHint(QStringLiteral("P"), false, accent);
    barLine->addWidget(m_pdfHint);
    auto* save = ButtonBuilders::filledButton(QStringLiteral("ذخیره"), accent);
    save->setIcon(ElementStyle::glyphIcon(kRunSaveIcon, Database::onColor(accent), 18));
    save->setObjectName(QStringLiteral("payroll-run-save"));
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    m_saveButton = save;
    barLine->addWidget(save);
    page->addWidget(bar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("payroll-run-body"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 14, 16, 24);
    centre->setSpacing(0);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("payroll-run-column"));
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column->setMaximumWidth(m_wide ? kWideMaxWidth : kNarrowMaxWidth);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    centre->addWidget(m_column, 1, Qt::AlignTop);
    m_scroll->setWidget(holder);
    page->addWidget(m_scroll, 1);

    m_warningHost = new QWidget;
    m_warningHost->setObjectName(QStringLiteral("payroll-run-warning"));
    auto* warning = new QVBoxLayout(m_warningHost);
    warning->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->addWidget(m_warningHost);
    m_figuresHost = new QWidget;
    auto* figures = new QVBoxLayout(m_figuresHost);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(0);
    m_columnLayout->addWidget(m_figuresHost);

    m_cardsHost = new QWidget;
    m_cardsHost->setObjectName(QStringLiteral("payroll-run-cards"));
    m_cardsLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_cardsHost);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(16);
    m_rows = new PayrollRunRows(this);
    m_sideColumn = new QWidget;
    m_sideColumn->setObjectName(QStringLiteral("payroll-run-side"));
    auto* side = new QVBoxLayout(m_sideColumn);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    m_totalsHost = new QWidget;
    auto* totals = new QVBoxLayout(m_totalsHost);
    totals->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_totalsHost);
    m_payments = new PayrollPaymentsCard(this);
    side->addWidget(m_payments);
    side->addStretch(1);
    m_cardsLayout->addWidget(m_rows, 3, Qt::AlignTop);
    m_cardsLayout->addWidget(m_sideColumn, 2, Qt::AlignTop);
    m_columnLayout->addWidget(m_cardsHost);
    m_columnLayout->addStretch(1);

    m_frame = new PageShortcuts(content, {.onNew = {}, .onSave = {}, .onPrint = [this] { _export(); }});
    layout()->addWidget(m_frame);
    placeCards();
    updateActions();
}

void PayrollRunPage::placeCards() {
    m_column->setMaximumWidth(m_wide ? kWideMaxWidth : kNarrowMaxWidth);
    // Mirrored in right to left: the employees card stands at the start.
    const auto direction = m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_cardsLayout->direction() != direction) m_cardsLayout->setDirection(direction);
    m_cardsLayout->setStretch(0, m_wide ? 3 : 0);
    m_cardsLayout->setStretch(1, m_wide ? 2 : 0);
}

void PayrollRunPage::updateActions() {
    const bool shown = m_run.has_value();
    const bool hasSlips = shown && !m_run->payslips.empty();
    m_title->setText(shown ? AmountText::localizeDigits(QStringLiteral("لیست حقوق ") + m_run->periodLabel())
                           : QStringLiteral("لیست حقوق"));
    m_deleteButton->setVisible(shown && storedRunExists());
    // Beside the delete, PDF and save buttons of a stored run the month's
    // name takes a second line at a phone's width rather than being cut.
    m_title->setMaxLines(m_phone ? 2 : 1);
    m_pdfButton->setVisible(hasSlips);
    m_pdfHint->setVisible(hasSlips && !m_phone);
    m_saveButton->setVisible(hasSlips);
    auto* save = static_cast<QPushButton*>(m_saveButton);
    save->setText(m_phone ? QString() : QStringLiteral("ذخیره"));
    save->setToolTip(m_phone ? QStringLiteral("ذخیره") : QString());
}

QSize PayrollRunPage::minimumSizeHint() const {
    QSize hint = QWidget::minimumSizeHint();
    hint.setWidth(std::min(hint.width(), kPhoneLayoutWidth));
    return hint;
}

void PayrollRunPage::closeEvent(QCloseEvent* event) {
    // The back button and Escape both come here through the navigator.
    m_leave->onClose(event);
}

void PayrollRunPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideFrom;
    const bool phone = LedgerUi::isPhoneWidth(this);
    if (wide == m_wide && phone == m_phone) return;
    const bool phoneChanged = phone != m_phone;
    m_wide = wide;
    m_phone = phone;
    placeCards();
    updateActions();
    if (phoneChanged && m_run && !m_run->payslips.empty()) {
        m_payments->setRun(*m_run);
        m_rows->remake();
    }
}

// ---- drawing ----

void PayrollRunPage::redraw() {
    if (!m_run) return;
    const PayrollRun& run = *m_run;
    updateActions();
    refreshWarning();
    const bool empty = run.payslips.empty();
    if (empty) {
        runDispose(m_hero);
        runDispose(m_stats);
        runDispose(m_totals);
        m_cardsHost->hide();
        if (!m_empty) {
            m_empty = new EmptyStateCard(
                kRunEmptyIcon, QStringLiteral("کارمند فعالی برای این دوره وجود ندارد"),
                QStringLiteral("لیست حقوق از روی کارکنان فعال ساخته می‌شود. ابتدا در بخش کارکنان، کارمندان را "
                               "تعریف کنید."),
                QStringLiteral("بازگشت"), kRunBackIcon, [this] { closePage(); }, PayrollUi::kPayrollAccent());
            m_empty->setObjectName(QStringLiteral("payroll-run-empty"));
            m_figuresHost->layout()->addWidget(m_empty);
        }
        emit redrawn();
        return;
    }
    runDispose(m_empty);
    auto* figures = static_cast<QVBoxLayout*>(m_figuresHost->layout());
    QWidget* hero = _hero(run);
    QWidget* stats = _stats(run);
    if (m_hero) {
        delete figures->replaceWidget(m_hero, hero);
        delete figures->replaceWidget(m_stats, stats);
        runDispose(m_hero);
        runDispose(m_stats);
    } else {
        figures->addWidget(hero);
        figures->addWidget(stats);
    }
    m_hero = hero;
    m_stats = stats;
    QWidget* totals = _totalsCard(run);
    if (m_totals) {
        delete m_totalsHost->layout()->replaceWidget(m_totals, totals);
        runDispose(m_totals);
    } else {
        m_totalsHost->layout()->addWidget(totals);
    }
    m_totals = totals;
    m_rows->setRun(run, isLocked(), m_modes);
    m_payments->setRun(run);
    m_cardsHost->show();
    emit redrawn();
}

void PayrollRunPage::refreshWarning() {
    // 0 none, 1 missing, 2 unconfirmed.
    int state = 0;
    if (_needsRates()) {
        const PayrollRates rates = PayrollService::ratesForYear(m_year);
        if (!(rates.minimumWage > 0))
            state = 1;
        else if (!rates.confirmed)
            state = 2;
    }
    if (state == m_warningState) return;
    m_warningState = state;
    QLayout* host = m_warningHost->layout();
    while (QLayoutItem* item = host->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (state == 0) return;
    auto* warning = new RatesWarning(m_year, state == 1, [this] { _openRates(); });
    warning->setObjectName(QStringLiteral("payroll-rates-warning"));
    host->addWidget(warning);
    host->setContentsMargins(0, 0, 0, ReportUi::kGapAfter);
}

QColor PayrollRunPage::_statusTone(PayrollRunStatus status, const LedgerTones& tones) {
    switch (status) {
    case PayrollRunStatus::draft:
        return tones.purchases();
    case PayrollRunStatus::approved:
        return tones.warning();
    case PayrollRunStatus::paid:
        return tones.inflow();
    }
    return runDraftBlue();
}

QWidget* PayrollRunPage::_hero(const PayrollRun& run) const {
    const LedgerTones tones = PayrollUi::tones();
    // The badge stands on the hero's wash, darker than the page where it is
    // strongest: its ink is made to read there.
    const QColor wash = Database::blendedOver(ElementStyle::withAlpha(PayrollUi::kPayrollAccent(), 56),
                                              AppTheme::current().pageBackground());
    const QColor status = _statusTone(run.status, tones);
    const QColor tone = Database::readableOn(
        status, Database::blendedOver(ElementStyle::withAlpha(status, tones.isDark() ? 44 : 30), wash), 4.9);
    auto* badge = new LedgerBadge(payrollRunStatusLabel(run.status),
                                  run.status == PayrollRunStatus::paid ? kRunCheckIcon : kRunStatusIcon, tone,
                                  tones.isDark());
    badge->setObjectName(QStringLiteral("payroll-run-status"));
    const QString note = AmountText::localizeFigure(AmountText::formatNumber(double(run.payslips.size()))) +
                         QStringLiteral(" کارمند  •  ناخالص + سهم کارفرما از بیمه");
    auto* hero = new ReportHero(kRunTitleIcon,
                                AmountText::localizeDigits(QStringLiteral("هزینه کارفرما — ") + run.periodLabel()),
                                run.totalEmployerCost(), Database::moneyUnitName(run.currency),
                                PayrollUi::kPayrollAccent(), note, badge);
    hero->setObjectName(QStringLiteral("payroll-run-hero"));
    return hero;
}

QWidget* PayrollRunPage::_stats(const PayrollRun& run) const {
    const LedgerTones tones = PayrollUi::tones();
    const QString unit = Database::moneyUnitName(run.currency);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("payroll-run-stats"));
    auto* wrap = new WrapLayout(box, LedgerStat::kDefaultSpacing, LedgerStat::kDefaultSpacing);
    wrap->setContentsMargins(0, 0, 0, ReportUi::kGapAfter);
    Decimal deductions;
    for (const Payslip& slip : run.payslips)
        deductions = deductions + slip.totalDeductionsDec();
    const double deducted = deductions.toDouble();
    const auto figure = [](double value) { return AmountText::localizeDigits(ReportUi::moneyBare(value)); };
    const auto add = [&](const QString& label, double value, char32_t icon, const QColor& colour, int sign) {
        auto* stat = new LedgerStat(label, figure(value), unit, icon, colour, sign);
        wrap->addWidget(stat);
    };
    add(QStringLiteral("حقوق و مزایای ناخالص"), run.totalGross(), kRunGrossIcon, tones.inflow(), 0);
    add(QStringLiteral("جمع کسورات"), deducted, kRunDeductIcon, PayrollUi::kDeductionColor(),
        ReportUi::roundAmount(deducted) != 0 ? -1 : 0);
    add(QStringLiteral("خالص پرداختی"), run.totalNet(), kRunNetIcon, tones.inflow(), 0);
    const double employer = run.totalEmployerInsurance();
    add(QStringLiteral("بیمه سهم کارفرما"), employer, kRunInsureIcon, tones.outflow(),
        ReportUi::roundAmount(employer) != 0 ? 1 : 0);
    return box;
}

QWidget* PayrollRunPage::_totalsCard(const PayrollRun& run) const {
    const LedgerTones tones = PayrollUi::tones();
    const QColor accent = PayrollUi::kPayrollAccent();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto line = [column](const QString& label, double amount, const QColor& colour, bool plus, bool bold,
                               int inset, const QString& detail, const char* name) {
        auto* row = new ReportLine({.label = label,
                                    .value = {},
                                    .amount = amount,
                                    .showPlus = plus,
                                    .emphasised = bold,
                                    .colour = colour.isValid() ? colour : TextBuilders::themeText(),
                                    .detail = detail,
                                    .leftInset = inset});
        row->setObjectName(QLatin1String(name));
        column->addWidget(row);
    };
    line(QStringLiteral("حقوق و مزایای ناخالص"), run.totalGross(), QColor(), false, false, 0, {}, "payroll-total-gross");
    line(QStringLiteral("بیمه سهم کارمند"), -run.totalEmployeeInsurance(), PayrollUi::kDeductionColor(), false, false,
         8, {}, "payroll-total-employee-insurance");
    line(QStringLiteral("مالیات حقوق"), -run.totalTax(), tones.outflow(), false, false, 8, {}, "payroll-total-tax");
    column->addWidget(runRule());
    line(QStringLiteral("خالص پرداختی به کارکنان"), run.totalNet(), tones.inflow(), false, true, 0, {},
         "payroll-total-net");
    line(QStringLiteral("بیمه سهم کارفرما"), run.totalEmployerInsurance(), QColor(), run.totalEmployerInsurance() > 0,
         false, 0, {}, "payroll-total-employer-insurance");
    column->addWidget(runRule());
    line(QStringLiteral("جمع هزینه کارفرما"), run.totalEmployerCost(), accent, false, true, 0,
         QStringLiteral("این عدد، نه خالص پرداختی، هزینه واقعی حقوق این ماه است"), "payroll-total-cost");
    auto* card = new ReportCard(QStringLiteral("جمع دوره"), Database::moneyUnitName(run.currency), kRunTotalsIcon, body,
                                {}, accent);
    card->setObjectName(QStringLiteral("payroll-totals-card"));
    return card;
}

// ---- actions ----

void PayrollRunPage::closePage() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            if (navigator->top() == this) navigator->pop();
            return;
        }
    close();
}

QCoro::Task<void> PayrollRunPage::_save() {
    if (!m_run || m_busy) co_return;
    {
        // A run the books hold as it stands, but for its edit time: nothing
        // is written.
        const JsonHold runs = Database::payrollCTRL().view(QStringLiteral("PayrollRuns"));
        for (const JsonView stored : runs)
            if (stored.is_object() && stored["Tag"].is_string() && stored["Tag"].text() == m_run->tag.toStdString() &&
                JsonFields::sameApartFrom(stored.toJson(), m_run->toJson(), {"EditedAt"})) {
                UnchangedSave::tell(this);
                co_return;
            }
    }
    m_busy = true;
    QPointer<PayrollRunPage> self(this);
    const auto release = qScopeGuard([self] {
        if (self) self->m_busy = false;
    });
    const PayrollRun run = *m_run;
    // What is typed while the save runs stays unsaved.
    const std::vector<std::pair<QString, PayrollInputs>> inputs = m_inputs;
    QCoro::Task<PayrollChange> saving = PayrollService::savePayrollRun(run);
    const PayrollChange change = co_await std::move(saving);
    if (!self) co_return;
    if (change.isDone() && change.outcome.isDone()) {
        m_storedInputs = inputs;
        // The stored copy (its edit time); the inputs and texts stay as typed.
        if (change.run && m_run && change.run->tag == m_run->tag) m_run->editedAt = change.run->editedAt;
        updateActions();
        // Kept for the server: told where every kept change is.
        if (change.outcome.isStored())
            runToast(this, GlassToastKind::success, QStringLiteral("ذخیره شد"),
                     AmountText::localizeDigits(QStringLiteral("لیست حقوق ") + run.periodLabel() +
                                                QStringLiteral(" ثبت شد.")));
        co_return;
    }
    if (change.result == PayrollChange::Result::stale && change.run) {
        // Paid meanwhile: the stored run with its payments is the one to show.
        takeRun(*change.run);
    }
    updateActions();
    if (change.isDone())
        runToast(this, GlassToastKind::warning, QStringLiteral("هنوز ذخیره نشده"), change.outcome.reason);
    else
        runToast(this, GlassToastKind::error, QStringLiteral("ذخیره نشد"),
                 change.outcome.reason.isEmpty() ? QStringLiteral("لیست حقوق در دفتر ذخیره نشد.") : change.outcome.reason);
}

QStringList PayrollRunPage::unsavedItems() const {
    // A paid run takes no input: it is shown as the books hold it.
    if (!m_run || isLocked()) return {};
    const auto differs = [this](const std::vector<std::pair<QString, PayrollInputs>>& entries) {
        for (const auto& [tag, inputs] : entries) {
            PayrollInputs stored;
            for (const auto& entry : m_storedInputs)
                if (entry.first == tag) stored = entry.second;
            if (!(inputsFor(tag) == stored)) return true;
        }
        return false;
    };
    if (!differs(m_inputs) && !differs(m_storedInputs)) return {};
    return {AmountText::localizeDigits(QStringLiteral("لیست حقوق ") + m_run->periodLabel())};
}

QCoro::Task<bool> PayrollRunPage::saveUnsaved() {
    const QPointer<PayrollRunPage> self(this);
    QCoro::Task<void> saving = _save();
    co_await std::move(saving);
    co_return !self || self->unsavedItems().isEmpty();
}

QCoro::Task<void> PayrollRunPage::_confirmDelete() {
    if (!m_run || m_busy) co_return;
    m_busy = true;
    QPointer<PayrollRunPage> self(this);
    const auto release = qScopeGuard([self] {
        if (self) self->m_busy = false;
    });
    const int payments = m_run->payments.is_array() ? int(m_run->payments.size()) : 0;
    const QString message =
        payments == 0 ? QStringLiteral("این دوره حذف می‌شود.")
                      : QStringLiteral("این دوره ") + AmountText::localizeDigits(QString::number(payments)) +
                            QStringLiteral(" پرداخت ثبت‌شده دارد. با حذف دوره، هزینه‌های مربوط هم حذف و مبالغ به "
                                           "حساب‌ها برگردانده می‌شود.");
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(this, PayrollUi::kPayrollAccent(), kRunDeleteIcon,
                                                            QStringLiteral("حذف دوره"), message,
                                                            QStringLiteral("حذف دوره"), options);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed || !m_run) co_return;
    const PayrollRun run = *m_run;
    QCoro::Task<PayrollChange> deleting = PayrollService::deletePayrollRun(run);
    const PayrollChange change = co_await std::move(deleting);
    if (!self) co_return;
    if (change.isDone() && change.outcome.isDone()) {
        closePage();
        co_return;
    }
    // Not stored: the page stays, with the run as the books hold it.
    updateActions();
    runToast(this, GlassToastKind::error, QStringLiteral("حذف نشد"),
             change.outcome.reason.isEmpty() ? QStringLiteral("این دوره از دفتر حذف نشد.") : change.outcome.reason);
}

QCoro::Task<void> PayrollRunPage::_export(std::optional<Payslip> only) {
    // The program installs the exporter at start; a page shown alone may have none.
    if (!m_run || !PayslipPdfExport::installed()) co_return;
    QPointer<PayrollRunPage> self(this);
    PayslipExportKind kind = PayslipExportKind::payslips;
    if (!only) {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("payroll-export-choice"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* all = new RunChoiceRow(kRunAllIcon, QStringLiteral("فیش حقوقی همه کارکنان"),
                                     QStringLiteral("یک صفحه برای هر نفر"));
        all->setObjectName(QStringLiteral("payroll-export-payslips"));
        connect(all, &QAbstractButton::clicked, body, [body] { AppDialog::close(body, int(PayslipExportKind::payslips)); });
        auto* list = new RunChoiceRow(kRunListIcon, QStringLiteral("لیست حقوق دوره"), QStringLiteral("کل ماه در یک جدول"));
        list->setObjectName(QStringLiteral("payroll-export-summary"));
        connect(list, &QAbstractButton::clicked, body, [body] { AppDialog::close(body, int(PayslipExportKind::summary)); });
        column->addWidget(all);
        column->addWidget(list);
        body->setFocusProxy(all);
        AppDialogShellOptions options;
        options.maxWidth = 440;
        QCoro::Task<std::optional<int>> asking = AppDialog::showAppDialog<int>(
            this, PayrollUi::kPayrollAccent(), kRunPdfIcon, QStringLiteral("چه چیزی چاپ شود؟"), body, options);
        const std::optional<int> chosen = co_await std::move(asking);
        if (!self || !chosen || !m_run) co_return;
        kind = PayslipExportKind(*chosen);
    }
    PayslipExportRequest request = PayslipExportRequest::of(kind, *m_run, std::move(only));
    PayslipPdfExport* exporter = PayslipPdfExport::installed();
    if (!exporter) co_return;
    QCoro::Task<void> exporting = exporter->exportPayslips(this, std::move(request));
    co_await std::move(exporting);
}

QCoro::Task<void> PayrollRunPage::_openRates() {
    QPointer<PayrollRunPage> self(this);
    Navigator* navigator = nullptr;
    for (QWidget* w = parentWidget(); w && !navigator; w = w->parentWidget())
        navigator = qobject_cast<Navigator*>(w);
    if (!navigator) co_return;
    auto* rates = new PayrollRatesPage(m_year);
    navigator->push(rates);
    co_await qCoro(rates, &QObject::destroyed);
    if (!self) co_return;
    m_warningState = -1;
    _recalculate();
}

#include "moc_PayrollRunPage.cpp"
