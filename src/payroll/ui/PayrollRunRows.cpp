#include "payroll/ui/PayrollRunRows.h"

#include "core/AmountText.h"
#include "payroll/ui/PayrollFields.h"
#include "payroll/ui/PayrollRunPage.h"
#include "payroll/ui/PayrollUi.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerUi.h"
#include "widgets/LedgerTones.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportUi.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace {

constexpr char32_t kRowPersonIcon = 0xE7FD;  // person
constexpr char32_t kRowMoreIcon = 0xE5CF;    // expand_more
constexpr char32_t kRowLessIcon = 0xE5CE;    // expand_less
constexpr char32_t kRowLockIcon = 0xE897;    // lock
constexpr char32_t kRowCheckIcon = 0xE5CA;   // check
constexpr char32_t kRowFixedIcon = 0xE8E8;   // verified
constexpr char32_t kRowPayslipIcon = 0xE873; // description
constexpr char32_t kRowCardIcon = 0xE7EF;    // group
constexpr char32_t kRowEarnIcon = 0xE8E5;    // trending_up
constexpr char32_t kRowDeductIcon = 0xE8E3;  // trending_down
// Side by side from this width of the detail.
constexpr int kRowPanelsSideBySide = 520;

QColor rowFixedBlue() {
    return LedgerTones::of().purchases();
}

QColor rowPositive() {
    return LedgerTones::of().inflow();
}

// A count or amount as a row shows it: its fraction kept (at most two
// places), Persian digits.
QString rowCount(double value) {
    return AmountText::localizeFigure(AmountText::formatNumber(value));
}

QString rowMoney(double value) {
    return AmountText::localizeDigits(ReportUi::moneyBare(value));
}

QString rowWorkLine(const PayrollInputs& inputs) {
    QString line = rowCount(inputs.workedDays) + QStringLiteral(" روز کارکرد");
    if (inputs.overtimeHours > 0)
        line += QStringLiteral("  •  ") + rowCount(inputs.overtimeHours) + QStringLiteral(" ساعت اضافه‌کاری");
    return line;
}

QString rowEarningNote(const PayComponent& line) {
    if (line.insurable && line.taxable) return QString();
    if (line.insurable) return QStringLiteral("معاف از مالیات");
    if (line.taxable) return QStringLiteral("معاف از بیمه");
    return QStringLiteral("معاف از بیمه و مالیات");
}

// The header of a row: a button, so that it opens by click, Enter or Space.
class PayrollRowHeader final : public QAbstractButton {
  public:
    PayrollRowHeader() {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PayrollUi::kPayrollAccent(), 1.5, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// Two panels beside each other when there is room, else one above the other.
class PayrollPanelsBox final : public QWidget {
  public:
    PayrollPanelsBox() {
        m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(12);
    }
    QBoxLayout* box() const { return m_layout; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const auto direction =
            event->size().width() >= kRowPanelsSideBySide ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom;
        // RightToLeft is mirrored in a right-to-left widget: the first panel stands at the start.
        const auto wanted = layoutDirection() == Qt::RightToLeft && direction == QBoxLayout::RightToLeft
                                ? QBoxLayout::LeftToRight
                                : direction;
        if (m_layout->direction() != wanted) m_layout->setDirection(wanted);
    }

  private:
    QBoxLayout* m_layout;
};

// One panel: a small heading, the lines, a rule and the bold total.
QWidget* rowPanel(const QString& title, char32_t icon, const QColor& colour) {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new IconBox(icon, colour, {.box = 18, .glyphSize = 16}));
    TextBlock* caption = TextBuilders::text(title, 13, QFont::Bold, 1);
    caption->setColor(colour);
    head->addWidget(caption, 1);
    column->addLayout(head);
    return panel;
}

// A hairline in the theme's line colour, painted (no style sheet to polish).
class RowRuleLine final : public QWidget {
  public:
    RowRuleLine() { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ElementStyle::withAlpha(LedgerTones::line(AppTheme::current()), 160));
    }
};

QWidget* rowRule() {
    return new RowRuleLine;
}

ReportLine* rowLine(const QString& label, double amount, const QColor& colour, const QString& detail = QString(),
                    bool emphasised = false) {
    return new ReportLine({.label = label,
                           .value = {},
                           .amount = amount,
                           .showPlus = false,
                           .emphasised = emphasised,
                           // Plain lines in the theme's text colour.
                           .colour = colour.isValid() ? colour : TextBuilders::themeText(),
                           .detail = detail,
                           .leftInset = 0});
}

} // namespace

// ---- one row ----

PayrollEmployeeRow::PayrollEmployeeRow(PayrollRunRows* rows, const QString& personTag)
    : m_rows(rows), m_tag(personTag) {
    setObjectName(QStringLiteral("payroll-row-") + personTag);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    m_header = new PayrollRowHeader;
    m_header->setObjectName(QStringLiteral("payroll-row-header"));
    // A button keeps the width its texts wish for; the header gives way to
    // the row's width instead, and a long name takes a second line.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout(m_header);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(10);
    const QColor accent = PayrollUi::kPayrollAccent();
    line->addWidget(new IconBox(kRowPersonIcon, accent, {.box = 34, .glyphSize = 18, .tintAlpha = 36, .radius = 10}),
                    0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    m_name = TextBuilders::text(QString(), 14, QFont::Bold, 2);
    m_name->setObjectName(QStringLiteral("payroll-row-name"));
    nameLine->addWidget(m_name, 0);
    // The badges stand on a line of their own: beside the name and the net
    // pay they would not fit a phone's width.
    auto* badges = new QWidget;
    badges->setObjectName(QStringLiteral("payroll-row-badges"));
    auto* badgeLine = new QHBoxLayout(badges);
    badgeLine->setContentsMargins(0, 0, 0, 0);
    badgeLine->setSpacing(6);
    badges->hide();
    const bool dark = LedgerTones::of().isDark();
    m_fixedBadge = new LedgerBadge(QStringLiteral("مبلغ ثابت"), kRowFixedIcon, rowFixedBlue(), dark);
    m_fixedBadge->setObjectName(QStringLiteral("payroll-row-fixed"));
    m_fixedBadge->hide();
    badgeLine->addWidget(m_fixedBadge, 0, Qt::AlignVCenter);
    m_paidBadge = new LedgerBadge(QStringLiteral("پرداخت شد"), kRowCheckIcon, LedgerTones::of().inflow(), dark);
    m_paidBadge->setObjectName(QStringLiteral("payroll-row-paid"));
    m_paidBadge->hide();
    badgeLine->addWidget(m_paidBadge, 0, Qt::AlignVCenter);
    badgeLine->addStretch(1);
    nameLine->addStretch(1);
    words->addLayout(nameLine);
    words->addWidget(badges);
    m_work = TextBuilders::mutedText(QString(), 11.5, 1);
    m_work->setObjectName(QStringLiteral("payroll-row-work"));
    line->addLayout(words, 1);
    auto* netColumn = new QVBoxLayout;
    netColumn->setSpacing(0);
    TextBlock* netCaption = TextBuilders::mutedText(QStringLiteral("خالص"), 10.5, 1);
    netCaption->setHorizontalAlignment(Qt::AlignTrailing);
    netColumn->addWidget(netCaption);
    m_net = new TextBlock;
    m_net->setObjectName(QStringLiteral("payroll-row-net"));
    m_net->setTextFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 15, QFont::Bold));
    m_net->setColor(rowPositive());
    m_net->setMaxLines(1);
    m_net->setHorizontalAlignment(Qt::AlignTrailing);
    netColumn->addWidget(m_net);
    // At a phone's width the net pay stands under the name, beside the days
    // worked, so that the name has the row's width.
    if (LedgerUi::isPhoneWidth(rows)) {
        auto* workLine = new QHBoxLayout;
        workLine->setSpacing(10);
        workLine->addWidget(m_work, 1, Qt::AlignBottom);
        workLine->addLayout(netColumn);
        words->addLayout(workLine);
    } else {
        words->addWidget(m_work);
        line->addLayout(netColumn);
    }
    m_arrow = new IconBox(kRowMoreIcon, Database::mutedText(), {.box = 24, .glyphSize = 22});
    line->addWidget(m_arrow, 0, Qt::AlignVCenter);
    connect(m_header, &QAbstractButton::clicked, this, [this] { m_rows->toggleRow(m_tag); });
    column->addWidget(m_header);

    m_detail = new QWidget;
    m_detail->setObjectName(QStringLiteral("payroll-row-detail"));
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(4, 0, 4, 4);
    m_detailLayout->setSpacing(12);
    m_detail->hide();
    column->addWidget(m_detail);
}

QLineEdit* PayrollEmployeeRow::field(const QString& key) const {
    const auto found = m_fields.find(key);
    return found == m_fields.end() ? nullptr : found->second;
}

void PayrollEmployeeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = PayrollUi::kPayrollAccent();
    const QColor border = m_open ? accent : LedgerTones::line(AppTheme::current());
    const qreal width = m_open ? 2 : 1;
    painter.setPen(QPen(border, width));
    painter.setBrush(m_open ? QBrush(ElementStyle::withAlpha(accent, 14)) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
}

void PayrollEmployeeRow::present(const Payslip& slip, const PayrollInputs& inputs, bool paid, bool fixed,
                                 bool locked, bool open) {
    if (m_name->text() != slip.personName) m_name->setText(slip.personName);
    m_fixedBadge->setVisible(fixed);
    m_paidBadge->setVisible(paid);
    m_paidBadge->parentWidget()->setVisible(fixed || paid);
    m_work->setText(rowWorkLine(inputs));
    m_net->setText(rowMoney(slip.netPay()));
    if (open != m_open) {
        m_open = open;
        m_arrow->deleteLater();
        auto* arrow = new IconBox(open ? kRowLessIcon : kRowMoreIcon, Database::mutedText(),
                                  {.box = 24, .glyphSize = 22});
        delete static_cast<QBoxLayout*>(m_header->layout())->replaceWidget(m_arrow, arrow);
        m_arrow = arrow;
        update();
    }
    if (!open) {
        if (m_detail->isVisibleTo(this)) m_detail->hide();
        clearInputs();
        return;
    }
    if (locked)
        clearInputs();
    else if (!m_inputs || m_inputsFixed != fixed)
        buildInputs(inputs, fixed);
    showPanels(slip);
    m_detail->show();
}

void PayrollEmployeeRow::clearInputs() {
    if (!m_inputs) return;
    m_fields.clear();
    m_inputs->hide();
    m_inputs->deleteLater();
    m_inputs = nullptr;
}

void PayrollEmployeeRow::buildInputs(const PayrollInputs& inputs, bool fixed) {
    clearInputs();
    m_inputsFixed = fixed;
    m_inputs = new QWidget;
    m_inputs->setObjectName(QStringLiteral("payroll-row-inputs"));
    auto* wrap = new WrapLayout(m_inputs, 10, 10);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const PayrollInputSpec& spec : PayrollRunRows::inputSpecs()) {
        if (fixed && !spec.inFixedMode) continue;
        const QString key = m_tag + QLatin1Char('|') + QLatin1String(spec.key);
        const double value = inputs.*(spec.member);
        const QString label = QString::fromUtf8(spec.label);
        auto edited = [this, spec](const QString& text) { m_rows->fieldEdited(m_tag, spec, text); };
        QLineEdit* edit = nullptr;
        QWidget* box = nullptr;
        if (spec.amount) {
            auto* amount = new AmountField({.label = label, .helper = {}, .icon = 0, .hint = {}, .onChanged = edited});
            if (m_rows->hasText(key))
                amount->setText(m_rows->_controllerFor(key, value, true));
            else {
                amount->setValue(value);
                m_rows->keepText(key, amount->text());
            }
            amount->setFixedWidth(168);
            edit = amount->lineEdit();
            box = amount;
        } else {
            auto* count = new CountField({.label = label, .onChanged = edited});
            if (m_rows->hasText(key))
                count->setText(m_rows->_controllerFor(key, value, false));
            else {
                count->setValue(value);
                m_rows->keepText(key, count->text());
            }
            count->setFixedWidth(128);
            edit = count->lineEdit();
            box = count;
        }
        edit->setObjectName(QStringLiteral("payroll-input-") + QLatin1String(spec.key));
        m_fields.emplace(QLatin1String(spec.key), edit);
        wrap->addWidget(box);
    }
    m_detailLayout->insertWidget(0, m_inputs);
}

void PayrollEmployeeRow::showPanels(const Payslip& slip) {
    const QColor positive = rowPositive();
    const QColor deduction = PayrollUi::kDeductionColor();
    const QColor accent = PayrollUi::kPayrollAccent();
    auto* panels = new QWidget;
    panels->setObjectName(QStringLiteral("payroll-row-payslip"));
    auto* column = new QVBoxLayout(panels);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* pair = new PayrollPanelsBox;
    QWidget* earnings = rowPanel(QStringLiteral("حقوق و مزایا"), kRowEarnIcon, positive);
    earnings->setObjectName(QStringLiteral("payroll-row-earnings"));
    auto* earn = static_cast<QVBoxLayout*>(earnings->layout());
    for (const PayComponent& line : slip.earnings)
        earn->addWidget(rowLine(line.label, line.amount, QColor(), rowEarningNote(line)));
    earn->addWidget(rowRule());
    earn->addWidget(rowLine(QStringLiteral("جمع ناخالص"), slip.gross(), positive, QString(), true));
    earn->addStretch(1);
    pair->box()->addWidget(earnings, 1);

    QWidget* deductions = rowPanel(QStringLiteral("کسورات"), kRowDeductIcon, deduction);
    deductions->setObjectName(QStringLiteral("payroll-row-deductions"));
    auto* deduct = static_cast<QVBoxLayout*>(deductions->layout());
    deduct->addWidget(rowLine(QStringLiteral("بیمه سهم کارمند"), slip.employeeInsurance, QColor(),
                              QStringLiteral("بر پایه ") + rowMoney(slip.insuranceBase)));
    deduct->addWidget(rowLine(QStringLiteral("مالیات حقوق"), slip.tax, QColor(),
                              QStringLiteral("بر پایه ") + rowMoney(slip.taxBase)));
    if (slip.loanInstallment > 0) deduct->addWidget(rowLine(QStringLiteral("قسط وام"), slip.loanInstallment, QColor()));
    if (slip.advance > 0) deduct->addWidget(rowLine(QStringLiteral("مساعده"), slip.advance, QColor()));
    if (slip.otherDeduction > 0)
        deduct->addWidget(rowLine(QStringLiteral("سایر کسورات"), slip.otherDeduction, QColor()));
    deduct->addWidget(rowRule());
    deduct->addWidget(rowLine(QStringLiteral("جمع کسورات"), slip.totalDeductions(), deduction, QString(), true));
    deduct->addStretch(1);
    pair->box()->addWidget(deductions, 1);
    column->addWidget(pair);

    column->addWidget(rowRule());
    ReportLine* net = rowLine(QStringLiteral("خالص پرداختی"), slip.netPay(), positive, QString(), true);
    net->setObjectName(QStringLiteral("payroll-row-netpay"));
    column->addWidget(net);
    ReportLine* cost = rowLine(QStringLiteral("هزینه کارفرما"), slip.employerCost(), accent,
                               QStringLiteral("ناخالص + سهم کارفرما از بیمه (") + rowMoney(slip.employerInsurance) +
                                   QStringLiteral(")"),
                               true);
    cost->setObjectName(QStringLiteral("payroll-row-cost"));
    column->addWidget(cost);

    if (!m_payslipButton) {
        m_payslipButton = ButtonBuilders::tonalButton(QStringLiteral("فیش حقوقی"), accent);
        m_payslipButton->setObjectName(QStringLiteral("payroll-row-payslip-button"));
        m_payslipButton->setIcon(ElementStyle::glyphIcon(kRowPayslipIcon, accent, 18));
        connect(m_payslipButton, &QPushButton::clicked, this, [this] {
            // The payslip as shown when pressed.
            if (const std::optional<PayrollRun>& run = m_rows->currentRun())
                for (const Payslip& slip : run->payslips)
                    if (slip.personTag == m_tag) m_rows->exportPayslip(slip);
        });
        auto* buttonLine = new QHBoxLayout;
        buttonLine->addStretch(1);
        buttonLine->addWidget(m_payslipButton);
        m_detailLayout->addLayout(buttonLine);
    }
    if (m_panels) {
        delete m_detailLayout->replaceWidget(m_panels, panels);
        m_panels->hide();
        m_panels->deleteLater();
    } else {
        m_detailLayout->insertWidget(m_inputs ? 1 : 0, panels);
    }
    m_panels = panels;
}

// ---- the card ----

const QList<PayrollInputSpec>& PayrollRunRows::inputSpecs() {
    static const QList<PayrollInputSpec> specs{
        {"days", "روز کارکرد", false, true, &PayrollInputs::workedDays},
        {"ot", "اضافه‌کاری (ساعت)", false, false, &PayrollInputs::overtimeHours},
        {"hol", "جمعه‌کاری (ساعت)", false, false, &PayrollInputs::holidayHours},
        {"night", "شب‌کاری (ساعت)", false, false, &PayrollInputs::nightHours},
        {"mission", "مأموریت (روز)", false, false, &PayrollInputs::missionDays},
        {"eidi", "عیدی", true, true, &PayrollInputs::eidi},
        {"bonus", "پاداش", true, true, &PayrollInputs::bonus},
        {"leave", "بازخرید مرخصی", true, true, &PayrollInputs::leaveEncashment},
        {"loan", "قسط وام", true, true, &PayrollInputs::loanInstallment},
        {"advance", "مساعده", true, true, &PayrollInputs::advance},
        {"other", "سایر کسورات", true, true, &PayrollInputs::otherDeduction},
    };
    return specs;
}

PayrollRunRows::PayrollRunRows(PayrollRunPage* page) : m_page(page) {
    setObjectName(QStringLiteral("payroll-employees"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QWidget;
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    auto* lock = new IconBox(kRowLockIcon, LedgerTones::of().warning(), {.box = 24, .glyphSize = 20});
    lock->setObjectName(QStringLiteral("payroll-lock"));
    lock->setToolTip(QStringLiteral("این دوره پرداخت شده و دیگر قابل محاسبه مجدد نیست"));
    lock->hide();
    m_lockIcon = lock;
    m_card = new ReportCard(QStringLiteral("کارکرد و محاسبه"), QStringLiteral("برای وارد کردن کارکرد هر نفر، روی او بزنید"),
                            kRowCardIcon, body, {lock}, PayrollUi::kPayrollAccent());
    m_card->setObjectName(QStringLiteral("payroll-employees-card"));
    outer->addWidget(m_card);
}

const std::optional<PayrollRun>& PayrollRunRows::currentRun() const {
    return m_page->currentRun();
}

PayrollEmployeeRow* PayrollRunRows::row(const QString& personTag) const {
    for (PayrollEmployeeRow* row : m_rows)
        if (row->personTag() == personTag) return row;
    return nullptr;
}

QString PayrollRunRows::_controllerFor(const QString& key, double value, bool grouped) {
    const auto found = m_texts.constFind(key);
    if (found != m_texts.constEnd()) return *found;
    const QString text = PayrollUi::fieldText(value, grouped);
    m_texts.insert(key, text);
    return text;
}

void PayrollRunRows::refreshLock(bool locked) {
    m_locked = locked;
    m_lockIcon->setVisible(locked);
    if (TextBlock* subtitle = m_card->subtitleText())
        subtitle->setText(locked ? QStringLiteral("این دوره پرداخت شده و دیگر محاسبه مجدد نمی‌شود")
                                 : QStringLiteral("برای وارد کردن کارکرد هر نفر، روی او بزنید"));
}

void PayrollRunRows::rebuild(const PayrollRun& run) {
    ++m_rebuilds;
    for (PayrollEmployeeRow* row : m_rows) {
        m_list->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const Payslip& slip : run.payslips) {
        auto* row = new PayrollEmployeeRow(this, slip.personTag);
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

void PayrollRunRows::setRun(const PayrollRun& run, bool locked, const std::map<QString, PayrollMode>& modes) {
    m_run = run;
    m_modes = modes;
    bool same = int(run.payslips.size()) == m_rows.size();
    for (std::size_t i = 0; same && i < run.payslips.size(); ++i)
        same = m_rows[int(i)]->personTag() == run.payslips[i].personTag;
    if (!same) rebuild(run);
    if (locked != m_locked || !same) refreshLock(locked);
    bool openFound = false;
    for (std::size_t i = 0; i < run.payslips.size(); ++i) {
        const Payslip& slip = run.payslips[i];
        const auto mode = modes.find(slip.personTag);
        const bool fixed = mode != modes.end() && mode->second == PayrollMode::fixed;
        const bool open = slip.personTag == m_open;
        openFound = openFound || open;
        m_rows[int(i)]->present(slip, m_page->inputsFor(slip.personTag), run.isEmployeePaid(slip.personTag), fixed,
                                locked, open);
    }
    if (!openFound) m_open.clear();
}

void PayrollRunRows::remake() {
    for (PayrollEmployeeRow* row : m_rows) {
        m_list->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    if (currentRun()) setRun(*currentRun(), m_locked, m_modes);
}

void PayrollRunRows::toggleRow(const QString& personTag) {
    m_open = m_open == personTag ? QString() : personTag;
    if (currentRun()) setRun(*currentRun(), m_locked, m_modes);
    if (PayrollEmployeeRow* opened = row(m_open)) opened->header()->setFocus(Qt::OtherFocusReason);
}

void PayrollRunRows::fieldEdited(const QString& personTag, const PayrollInputSpec& spec, const QString& text) {
    m_texts.insert(personTag + QLatin1Char('|') + QLatin1String(spec.key), text);
    m_page->setInput(personTag, spec.member, PayrollUi::parseAmount(text));
}

void PayrollRunRows::exportPayslip(const Payslip& slip) {
    m_page->_export(slip);
}

#include "moc_PayrollRunRows.cpp"
