#include "payroll/ui/PayrollPage.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/PayrollEmployeesPage.h"
#include "payroll/ui/PayrollFields.h"
#include "payroll/ui/PayrollRatesPage.h"
#include "payroll/ui/PayrollRunPage.h"
#include "payroll/ui/PayrollUi.h"
#include "storage/Jalali.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportUi.h"
#include "widgets/ScrollEdgeArrows.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace {

constexpr char32_t kHomePlusIcon = 0xE145;    // add
constexpr char32_t kHomeTickIcon = 0xE5CA;    // check
constexpr char32_t kHomePendingIcon = 0xE88B; // pending
constexpr char32_t kHomeChevronIcon = 0xE5CB; // chevron_left (the end side in right to left)
constexpr char32_t kHomeNoteIcons[] = {0xE8D4, 0xE227, 0xE6E1, 0xE865, 0xEF63};

// The blue of drafts and recorded periods.
QColor homeBlue() {
    return LedgerTones::of().purchases();
}

QColor homeRunTone(PayrollRunStatus status) {
    const LedgerTones tones = PayrollUi::tones();
    switch (status) {
    case PayrollRunStatus::draft: return homeBlue();
    case PayrollRunStatus::approved: return tones.warning();
    case PayrollRunStatus::paid: return tones.inflow();
    }
    return homeBlue();
}

std::vector<PayrollRun> homeYearRuns(const std::vector<PayrollRun>& runs, int year) {
    std::vector<PayrollRun> out;
    for (const PayrollRun& run : runs)
        if (run.year == year) out.push_back(run);
    return out;
}

} // namespace

PayrollPage::PayrollPage(QWidget* parent) : QWidget(parent), m_year(Jalali::today().year) {
    setObjectName(QStringLiteral("PayrollPage"));
    setLayoutDirection(Qt::RightToLeft);
    buildFrame();
    redraw();
}

void PayrollPage::setYear(int year) {
    m_year = year;
    redraw();
}

QList<int> PayrollPage::offeredYears() const {
    const int current = Jalali::today().year;
    std::set<int, std::greater<>> years{current + 1, current, current - 1};
    for (int year : PayrollService::yearsWithRates()) years.insert(year);
    for (const PayrollRun& run : PayrollService::payrollRuns()) years.insert(run.year);
    return QList<int>(years.begin(), years.end());
}

int PayrollPage::monthCount() const {
    const JalaliDate today = Jalali::today();
    if (m_year < today.year) return 12;
    if (m_year > today.year) return 0;
    return std::clamp(today.month, 1, 12);
}

int PayrollPage::monthColumns(int innerWidth) {
    return std::clamp((innerWidth + kGap) / kTileMinWidth, 1, 4);
}

void PayrollPage::_open(QWidget* page) {
    QPointer<PayrollPage> self(this);
    connect(page, &QObject::destroyed, this, [self] {
        if (self) self->redraw();
    });
    PageKit::openPage(this, page);
}

void PayrollPage::buildFrame() {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    m_actionsHost = new QWidget;
    auto* actions = new QHBoxLayout(m_actionsHost);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    frame->addWidget(PayrollUi::appBar(this, QStringLiteral("حقوق و دستمزد"), PayrollUi::kPayrollIcon, {m_actionsHost}));
    PageKit::Column column = PageKit::centredColumn(kMaxWidth);
    m_scroll = column.scroll;
    m_column = column.column;
    m_columnLayout = column.layout;
    frame->addWidget(m_scroll, 1);
}

void PayrollPage::redraw() {
    m_phone = LedgerUi::isPhoneWidth(this);
    const QColor accent = PayrollUi::kPayrollAccent();

    // The actions: icons on narrow windows, labelled buttons otherwise.
    PageKit::clearLayout(m_actionsHost->layout());
    QPointer<PayrollPage> self(this);
    auto openRates = [self] {
        if (self) self->_open(new PayrollRatesPage(self->m_year));
    };
    auto openEmployees = [self] {
        if (self) self->_open(new PayrollEmployeesPage);
    };
    QAbstractButton* rates = nullptr;
    QAbstractButton* employees = nullptr;
    if (m_phone) {
        rates = ButtonBuilders::iconButton(PayrollUi::kRatesIcon, QStringLiteral("نرخ‌های سالانه"), PayrollUi::kPayrollAccent);
        employees = ButtonBuilders::iconButton(PayrollUi::kEmployeesIcon, QStringLiteral("کارکنان"), PayrollUi::kPayrollAccent);
    } else {
        rates = ButtonBuilders::outlinedButton(QStringLiteral("نرخ‌های سالانه"), accent);
        employees = ButtonBuilders::filledButton(QStringLiteral("کارکنان"), accent);
    }
    rates->setObjectName(QStringLiteral("payroll-rates"));
    employees->setObjectName(QStringLiteral("payroll-employees"));
    connect(rates, &QAbstractButton::clicked, this, openRates);
    connect(employees, &QAbstractButton::clicked, this, openEmployees);
    m_actionsHost->layout()->addWidget(rates);
    m_actionsHost->layout()->addWidget(employees);

    PageKit::clearLayout(m_columnLayout);
    m_tiles.clear();
    m_notes.clear();
    m_columnLayout->setContentsMargins(16, 16, 16, 16);
    m_columnLayout->setSpacing(14);

    // The warning matters only when someone's pay is computed from the rates.
    const PayrollRates rates_ = PayrollService::ratesForYear(m_year);
    const std::vector<EmployeeProfile> active = PayrollService::payrollEmployees();
    const bool anyFormula = std::any_of(active.begin(), active.end(),
                                        [](const EmployeeProfile& p) { return p.mode == PayrollMode::formula; });
    if (anyFormula && (rates_.minimumWage <= 0 || !rates_.confirmed))
        m_columnLayout->addWidget(new RatesWarning(m_year, rates_.minimumWage <= 0, openRates));

    m_columnLayout->addWidget(yearPills());
    m_columnLayout->addWidget(stats());
    m_columnLayout->addWidget(monthsCard());
    m_columnLayout->addWidget(notesCard());
    m_columnLayout->addStretch(1);
}

QWidget* PayrollPage::yearPills() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(TextBuilders::text(QStringLiteral("سال"), 14, QFont::Bold, 1));
    const QList<int> years = offeredYears();
    QPointer<PayrollPage> self(this);
    auto* arrows = new ScrollEdgeArrows([&](QScrollBar* controller) {
        auto* scroller = new QScrollArea;
        scroller->setHorizontalScrollBar(controller);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setWidgetResizable(true);
        scroller->viewport()->setAutoFillBackground(false);
        scroller->setFixedHeight(40);
        auto* pills = new QWidget;
        pills->setAutoFillBackground(false);
        auto* pillLine = new QHBoxLayout(pills);
        pillLine->setContentsMargins(2, 2, 2, 2);
        pillLine->setSpacing(8);
        for (int year : years) {
            auto* pill = new PayrollChip(PayrollUi::fa(QString::number(year)));
            pill->setObjectName(QStringLiteral("payroll-year-%1").arg(year));
            pill->setChosen(year == m_year);
            connect(pill, &QAbstractButton::clicked, this, [self, year] {
                if (self) self->setYear(year);
            });
            pillLine->addWidget(pill);
        }
        pillLine->addStretch(1);
        scroller->setWidget(pills);
        return scroller;
    });
    line->addWidget(arrows, 1);
    return row;
}

QWidget* PayrollPage::stats() {
    const LedgerTones tones = PayrollUi::tones();
    const std::vector<EmployeeProfile> active = PayrollService::payrollEmployees();
    const std::vector<PayrollRun> runs = homeYearRuns(PayrollService::payrollRuns(), m_year);
    std::vector<double> costs;
    int paid = 0;
    for (const PayrollRun& run : runs) {
        costs.push_back(run.totalEmployerCost());
        if (run.status == PayrollRunStatus::paid) ++paid;
    }
    auto* host = new QWidget;
    auto* wrap = new WrapLayout(host, 10, 10);
    auto count = [](std::size_t n) { return PayrollUi::fa(AmountText::formatNumber(static_cast<long long>(n))); };

    auto* employees = new PayrollTapBox(tones.accent(), 0, 16);
    employees->setObjectName(QStringLiteral("payroll-stat-employees"));
    auto* inner = new QVBoxLayout(employees);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(new LedgerStat(QStringLiteral("کارکنان فعال"), count(active.size()), QStringLiteral("نفر"),
                                    PayrollUi::kEmployeesIcon, PayrollUi::kPayrollAccent()));
    QPointer<PayrollPage> self(this);
    connect(employees, &QAbstractButton::clicked, this, [self] {
        if (self) self->_open(new PayrollEmployeesPage);
    });
    wrap->addWidget(employees);
    wrap->addWidget(new LedgerStat(QStringLiteral("دوره‌های ثبت‌شده — ") + PayrollUi::fa(QString::number(m_year)),
                                   count(runs.size()), QStringLiteral("ماه"), PayrollUi::kCalendarIcon, homeBlue()));
    wrap->addWidget(new LedgerStat(QStringLiteral("دوره‌های پرداخت‌شده"), count(std::size_t(paid)),
                                   QStringLiteral("ماه"), kHomeTickIcon, tones.inflow()));
    wrap->addWidget(new LedgerStat(QStringLiteral("هزینه حقوق سال"),
                                   PayrollUi::fa(AmountText::formatWhole(DecimalMath::decSum(costs))),
                                   QStringLiteral("تومان"), PayrollUi::kMoneyIcon, tones.outflow()));
    return host;
}

QWidget* PayrollPage::monthsCard() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    const int months = monthCount();
    m_tilesHost = nullptr;
    if (months == 0) {
        TextBlock* text = TextBuilders::mutedText(
            QStringLiteral("سال ") + PayrollUi::fa(QString::number(m_year)) + QStringLiteral(" هنوز شروع نشده است."), 13);
        text->setObjectName(QStringLiteral("payroll-year-not-started"));
        column->addWidget(text);
    } else {
        auto* grid = new PayrollGrid(&PayrollPage::monthColumns, kGap);
        grid->setObjectName(QStringLiteral("payroll-months"));
        m_tilesHost = grid;
        column->addWidget(grid);
        const std::vector<PayrollRun> runs = homeYearRuns(PayrollService::payrollRuns(), m_year);
        QPointer<PayrollPage> self(this);
        const int year = m_year;
        for (int month = months; month >= 1; --month) {
            const PayrollRun* run = nullptr;
            for (const PayrollRun& candidate : runs)
                if (candidate.month == month) {
                    run = &candidate;
                    break;
                }
            const QColor tone = run ? homeRunTone(run->status) : Database::mutedText();
            auto* tile = new PayrollTapBox(tone, run ? 22 : 10, 14);
            tile->setObjectName(QStringLiteral("payroll-month-%1").arg(month));
            auto* line = new QHBoxLayout(tile);
            line->setContentsMargins(12, 10, 12, 10);
            line->setSpacing(10);
            const char32_t icon = !run ? kHomePlusIcon
                                  : run->status == PayrollRunStatus::paid ? kHomeTickIcon
                                                                          : kHomePendingIcon;
            line->addWidget(new IconBox(icon, tone, {.box = 30, .glyphSize = 18, .tintAlpha = 36, .radius = 8}));
            auto* words = new QVBoxLayout;
            words->setSpacing(2);
            TextBlock* title = TextBuilders::text(PayrollService::jalaliMonthName(month), 14, QFont::Bold, 1);
            title->setObjectName(QStringLiteral("monthName"));
            words->addWidget(title);
            QString subtitle = QStringLiteral("ثبت نشده");
            if (run)
                subtitle = PayrollUi::fa(AmountText::formatNumber(static_cast<long long>(run->payslips.size()))) +
                           QStringLiteral(" کارمند  •  ") + payrollRunStatusLabel(run->status);
            // A paid month's status takes a second line rather than being cut.
            TextBlock* sub = TextBuilders::mutedText(subtitle, 12, 2);
            sub->setObjectName(QStringLiteral("monthStatus"));
            words->addWidget(sub);
            line->addLayout(words, 1);
            if (run) {
                auto* end = new QVBoxLayout;
                end->setSpacing(0);
                TextBlock* cost = TextBuilders::text(PayrollUi::money(run->totalEmployerCost()), 14, QFont::Bold, 1);
                cost->setObjectName(QStringLiteral("monthCost"));
                cost->setHorizontalAlignment(Qt::AlignTrailing);
                end->addWidget(cost);
                TextBlock* caption = TextBuilders::mutedText(QStringLiteral("هزینه کارفرما"), 11, 1);
                caption->setHorizontalAlignment(Qt::AlignTrailing);
                end->addWidget(caption);
                line->addLayout(end);
            } else {
                line->addWidget(new IconBox(kHomeChevronIcon, Database::mutedText(), {.box = 18, .glyphSize = 18}));
            }
            connect(tile, &QAbstractButton::clicked, this, [self, year, month] {
                if (self) self->_open(new PayrollRunPage(year, month));
            });
            grid->addItem(tile);
            m_tiles << tile;
        }
    }
    return new ReportCard(QStringLiteral("ماه‌ها"),
                          QStringLiteral("یک لیست حقوق برای هر ماه — برای ثبت یا دیدن، روی ماه بزنید"),
                          PayrollUi::kCalendarIcon, body, {}, PayrollUi::kPayrollAccent());
}

QWidget* PayrollPage::notesCard() {
    static const std::pair<const char*, const char*> notes[] = {
        {"دو روش محاسبه",
         "برای هر کارمند می‌توانید «محاسبه کامل» را انتخاب کنید (حقوق پایه، حق مسکن، بن، اولاد، اضافه‌کاری، بیمه و "
         "مالیات) یا «مبلغ ثابت»: یک عدد توافقی در ماه، بدون هیچ محاسبه‌ای."},
        {"حقوق یک عدد نیست، سه پرداخت است",
         "خالص پرداختی به کارمند، حق بیمه به تأمین اجتماعی، و مالیات به سازمان امور مالیاتی. هر کدام در تاریخ خودش و "
         "به مقصد خودش پرداخت می‌شود."},
        {"هزینه واقعی از خالص پرداختی بیشتر است",
         "سهم کارفرما از بیمه، علاوه بر حقوق ناخالص پرداخت می‌شود و کارمند آن را نمی‌بیند. هزینه واقعی شما «حقوق "
         "ناخالص + سهم کارفرما» است."},
        {"ثبت در دفاتر",
         "هر پرداخت به‌عنوان یک هزینه در دسته «حقوق و دستمزد» ثبت و از حساب انتخابی کسر می‌شود، بنابراین در گزارش سود "
         "و زیان و مانده بانک به‌صورت خودکار دیده می‌شود."},
        {"مبنای نقدی",
         "هزینه در ماهی ثبت می‌شود که پول از حساب خارج شده است، نه ماهی که حقوق به آن تعلق گرفته. اگر بیمه مهر را در "
         "آبان بپردازید، در سود و زیان آبان دیده می‌شود."},
    };
    auto* notesGrid = new PayrollGrid([](int width) { return width >= 700 ? 2 : 1; }, 16);
    notesGrid->setObjectName(QStringLiteral("payroll-notes"));
    m_notesHost = notesGrid;
    const QColor accent = PayrollUi::kPayrollAccent();
    int i = 0;
    for (const auto& [title, text] : notes) {
        auto* note = new QWidget;
        note->setObjectName(QStringLiteral("payroll-note"));
        auto* line = new QHBoxLayout(note);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(new IconBox(kHomeNoteIcons[i++], accent, {.box = 32, .glyphSize = 18, .tintAlpha = 34, .radius = 9}),
                        0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        words->setSpacing(3);
        words->addWidget(TextBuilders::text(QString::fromUtf8(title), 13, QFont::Bold));
        words->addWidget(TextBuilders::mutedText(QString::fromUtf8(text), 12));
        line->addLayout(words, 1);
        notesGrid->addItem(note);
        m_notes << note;
    }
    return new ReportCard(QStringLiteral("چطور کار می‌کند"), QStringLiteral("پنج نکته که حقوق را درست نشان می‌دهد"),
                          0xE88E, m_notesHost, {}, accent);
}

void PayrollPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (LedgerUi::isPhoneWidth(this) != m_phone) {
        redraw();
        return;
    }
}

#include "moc_PayrollPage.cpp"
