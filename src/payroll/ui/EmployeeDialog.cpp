#include "payroll/ui/EmployeeDialog.h"

#include "core/AmountText.h"
#include "payroll/PayrollEngine.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/PayrollFields.h"
#include "payroll/ui/PayrollUi.h"
#include "storage/Jalali.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerHeader.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportSubhead.h"
#include "widgets/ReportUi.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr char32_t kDialogNewIcon = 0xE7FE;  // person_add
constexpr char32_t kDialogJobIcon = 0xE8F9;  // work
constexpr char32_t kDialogBankIcon = 0xE84F; // account_balance
constexpr char32_t kDialogShieldIcon = 0xE32A;

QLineEdit* dialogTextField(const QString& text, const QString& name) {
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    return field;
}

QString dialogComponentNote(const PayComponent& component) {
    if (component.insurable && component.taxable) return QString();
    if (component.insurable) return QStringLiteral("معاف از مالیات");
    if (component.taxable) return QStringLiteral("معاف از بیمه");
    return QStringLiteral("معاف از بیمه و مالیات");
}

// Toasts and question options built outside the coroutines: gcc 12
// mishandles braced lists inside them.
void dialogErrorToast(QWidget* context, const QString& text) {
    GlassToast::showGlassToast(text, {.caption = QStringLiteral("ذخیره نشد"), .context = context, .kind = GlassToastKind::error});
}

ConfirmDialogOptions dialogDangerOptions() {
    ConfirmDialogOptions options;
    options.danger = true;
    return options;
}

} // namespace

_EmployeeDialog::_EmployeeDialog(const EmployeeProfile& profile, bool isNew, QWidget* parent)
    : QWidget(parent), m_given(profile), m_isNew(isNew), m_mode(profile.mode), m_housing(profile.entitledToHousing),
      m_food(profile.entitledToFood), m_insured(profile.insured), m_taxable(profile.taxable), m_active(profile.active),
      m_children(profile.children), m_employmentDate(profile.employmentDate) {
    setObjectName(QStringLiteral("employeeDialog"));
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_StyledBackground, false);
    buildFields();
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(16, 16, 16, 12);
    m_outer->setSpacing(12);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    redraw();
}

void _EmployeeDialog::buildFields() {
    m_keeper = new QWidget(this);
    m_keeper->hide();
    auto redrawSoon = [this](const QString&) { refreshEstimate(); };
    m_base = new AmountField({.label = QStringLiteral("حقوق پایه ماهانه"), .onChanged = redrawSoon});
    m_base->setObjectName(QStringLiteral("employee-base"));
    m_base->setValue(m_given.baseSalary);
    m_seniority = new AmountField({.label = QStringLiteral("پایه سنوات ماهانه"), .onChanged = redrawSoon});
    m_seniority->setObjectName(QStringLiteral("employee-seniority"));
    m_seniority->setValue(m_given.seniorityPay);
    m_fixed = new AmountField({.label = QStringLiteral("سایر مزایای مستمر"), .onChanged = redrawSoon});
    m_fixed->setObjectName(QStringLiteral("employee-fixed"));
    m_fixed->setValue(m_given.fixedAllowance);
    m_job = dialogTextField(m_given.jobTitle, QStringLiteral("employee-job"));
    m_nationalId = dialogTextField(m_given.nationalId, QStringLiteral("employee-nationalId"));
    m_insuranceNumber = dialogTextField(m_given.insuranceNumber, QStringLiteral("employee-insuranceNumber"));
    m_bank = dialogTextField(m_given.bankAccount, QStringLiteral("employee-bank"));
    // Decorated once; the blocks move between layouts, the fields stay in them.
    auto keep = [this](QWidget* block, const QString& name) {
        block->setObjectName(name);
        block->setParent(m_keeper);
    };
    keep(PayrollUi::payrollDecoration(m_job, {.label = QStringLiteral("سمت"), .icon = kDialogJobIcon}), QStringLiteral("block-job"));
    keep(PayrollUi::payrollDecoration(m_insuranceNumber, {.label = QStringLiteral("شماره بیمه")}), QStringLiteral("block-insurance"));
    keep(PayrollUi::payrollDecoration(m_nationalId, {.label = QStringLiteral("کد ملی")}), QStringLiteral("block-national"));
    keep(PayrollUi::payrollDecoration(m_bank, {.label = QStringLiteral("شماره حساب / شبا"), .icon = kDialogBankIcon}),
         QStringLiteral("block-bank"));
    for (QWidget* field : {static_cast<QWidget*>(m_base), static_cast<QWidget*>(m_seniority), static_cast<QWidget*>(m_fixed)})
        field->setParent(m_keeper);
}

PayrollRates _EmployeeDialog::rates() const {
    return PayrollService::ratesForYear(Jalali::today().year);
}

EmployeeProfile _EmployeeDialog::_profile() const {
    EmployeeProfile profile = m_given;
    profile.mode = m_mode;
    profile.baseSalary = m_base->value();
    profile.seniorityPay = m_seniority->value();
    profile.fixedAllowance = m_fixed->value();
    profile.entitledToHousing = m_housing;
    profile.entitledToFood = m_food;
    profile.insured = m_insured;
    profile.taxable = m_taxable;
    profile.active = m_active;
    profile.children = m_children;
    profile.insuranceNumber = m_insuranceNumber->text().trimmed();
    profile.nationalId = m_nationalId->text().trimmed();
    profile.employmentDate = m_employmentDate.trimmed();
    profile.bankAccount = m_bank->text().trimmed();
    profile.jobTitle = m_job->text().trimmed();
    return profile;
}

std::optional<Payslip> _EmployeeDialog::estimate() const {
    const PayrollRates yearRates = rates();
    if (m_mode != PayrollMode::fixed && !(yearRates.minimumWage > 0)) return std::nullopt;
    PayrollInputs inputs;
    inputs.workedDays = 30;
    return PayrollEngine::computePayslip(_profile(), inputs, yearRates);
}

void _EmployeeDialog::setMode(PayrollMode mode) {
    m_mode = mode;
    m_insured = mode == PayrollMode::formula;
    m_taxable = mode == PayrollMode::formula;
    redraw();
}

QSize _EmployeeDialog::sizeHint() const {
    const int width = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : kNarrowMax;
    int height = layout() ? layout()->sizeHint().height() : 400;
    if (m_scroll && m_scroll->widget())
        height = height - m_scroll->sizeHint().height() + m_scroll->widget()->sizeHint().height() + 4;
    if (const QWidget* top = window(); top && top != this) height = std::min(height, int(top->height() * 0.92));
    return {width, std::max(height, 200)};
}

void _EmployeeDialog::redraw() {
    const std::optional<Payslip> slip = estimate();
    setMaximumWidth(slip ? kWideMax : kNarrowMax);
    // Header, body and buttons are rebuilt; the fields wait in the keeper meanwhile.
    auto park = [this](QWidget* w) {
        if (w) w->setParent(m_keeper);
    };
    park(m_base);
    park(m_seniority);
    park(m_fixed);
    for (const char* name : {"block-job", "block-insurance", "block-national", "block-bank"})
        park(findChild<QWidget*>(QString::fromLatin1(name)));
    const bool hadFocus = QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget());
    QWidget* focused = hadFocus ? QApplication::focusWidget() : nullptr;

    while (QLayoutItem* item = m_outer->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != m_scroll) w->deleteLater();
        delete item;
    }
    const QColor accent = PayrollUi::kPayrollAccent();
    const QString title = m_isNew ? QStringLiteral("کارمند جدید — ") + m_given.personName : m_given.personName;
    m_header = new LedgerHeader(m_isNew ? kDialogNewIcon : PayrollUi::kPersonIcon, title,
                                payrollModeDescription(m_mode), accent, nullptr, 1);
    m_header->setObjectName(QStringLiteral("employeeHeader"));
    m_outer->addWidget(m_header);

    // The body: the form and, when there is one, the estimate beside or under it.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("employeeBody"));
    const int bodyWidth = std::min(maximumWidth(), width() > 0 ? width() : maximumWidth()) - 32;
    const bool side = slip && bodyWidth >= kSideBySideFrom;
    QBoxLayout* arrangement = side ? static_cast<QBoxLayout*>(new QHBoxLayout(body)) : new QVBoxLayout(body);
    arrangement->setContentsMargins(0, 0, 0, 0);
    arrangement->setSpacing(16);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("employeeForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    first->addWidget(findChild<QWidget*>(QStringLiteral("block-job")), 1);
    auto* date = new JalaliDateField({.value = m_employmentDate,
                                      .onChanged = [this](const QString& text) { m_employmentDate = text; },
                                      .decoration = {.label = QStringLiteral("تاریخ استخدام")},
                                      .accent = accent,
                                      .allowEmpty = true,
                                      .showKeyHint = true});
    date->setObjectName(QStringLiteral("employee-date"));
    first->addWidget(date, 1);
    column->addLayout(first);
    column->addWidget(_modeSelector());
    const PayrollRates yearRates = rates();
    column->addWidget(m_mode == PayrollMode::formula ? _formulaFields(yearRates) : _fixedFields());
    column->addWidget(new ReportSubhead(QStringLiteral("بیمه و مالیات"), kDialogShieldIcon, accent));
    column->addWidget(_switch(QStringLiteral("کسر بیمه تأمین اجتماعی"), &m_insured));
    column->addWidget(_switch(QStringLiteral("کسر مالیات حقوق"), &m_taxable));
    if (m_insured) {
        auto* ids = new QHBoxLayout;
        ids->setSpacing(12);
        ids->addWidget(findChild<QWidget*>(QStringLiteral("block-insurance")), 1);
        ids->addWidget(findChild<QWidget*>(QStringLiteral("block-national")), 1);
        column->addLayout(ids);
    }
    column->addWidget(findChild<QWidget*>(QStringLiteral("block-bank")));
    if (!m_isNew)
        column->addWidget(_switch(QStringLiteral("فعال"), &m_active,
                                  QStringLiteral("کارمند غیرفعال در لیست حقوق ماه‌های بعد نمی‌آید، اما فیش‌های گذشته‌اش می‌ماند.")));
    column->addStretch(1);
    arrangement->addWidget(form, side ? 3 : 0);
    m_preview = slip ? _preview(*slip) : nullptr;
    if (m_preview) arrangement->addWidget(m_preview, side ? 2 : 0, side ? Qt::AlignTop : Qt::Alignment());
    m_arrangement = arrangement;
    // Widgets moved in from the keeper show again in their new place.
    for (QWidget* moved : {static_cast<QWidget*>(m_base), static_cast<QWidget*>(m_seniority), static_cast<QWidget*>(m_fixed)})
        if (moved->parentWidget() != m_keeper) moved->show();
    for (const char* name : {"block-job", "block-insurance", "block-national", "block-bank"})
        if (QWidget* block = findChild<QWidget*>(QString::fromLatin1(name)); block && block->parentWidget() != m_keeper)
            block->show();

    // A step or a switch far down the form keeps the form where it was.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QWidget* old = m_scroll->takeWidget();
    if (old) old->deleteLater();
    m_scroll->setWidget(body);
    m_outer->addWidget(m_scroll, 1);
    if (scrolled > 0) {
        body->adjustSize();
        m_scroll->verticalScrollBar()->setValue(scrolled);
    }

    // Buttons.
    const bool phone = LedgerUi::isPhoneWidth(this);
    m_buttons = new QWidget;
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QColor red = PayrollUi::tones().outflow();
    if (!m_isNew) {
        QAbstractButton* remove = nullptr;
        if (phone) {
            remove = ButtonBuilders::iconButton(PayrollUi::kDeleteIcon, QStringLiteral("حذف از کارکنان"),
                                                [] { return PayrollUi::tones().outflow(); });
        } else {
            auto* text = ButtonBuilders::textButton(QStringLiteral("حذف از کارکنان"), red);
            text->setIcon(ElementStyle::glyphIcon(PayrollUi::kDeleteIcon, red, 18));
            remove = text;
        }
        remove->setObjectName(QStringLiteral("employee-remove"));
        remove->setEnabled(!m_busy);
        connect(remove, &QAbstractButton::clicked, this, [this] { _confirmRemove(); });
        row->addWidget(remove);
    }
    if (!phone) row->addStretch(1);
    auto* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), accent);
    cancel->setObjectName(QStringLiteral("employee-cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { AppDialog::close(this); });
    row->addWidget(cancel);
    auto* save = ButtonBuilders::filledButton(QStringLiteral("ذخیره"), accent);
    save->setObjectName(QStringLiteral("employee-save"));
    save->setEnabled(!m_busy);
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    row->addWidget(save, phone ? 1 : 0);
    m_outer->addWidget(m_buttons);
    if (focused) focused->setFocus(Qt::OtherFocusReason);
    updateGeometry();
}

// Typing in an amount field changes only the estimate, so the field keeps its place and focus.
void _EmployeeDialog::refreshEstimate() {
    const std::optional<Payslip> slip = estimate();
    if (bool(slip) != bool(m_preview) || !m_arrangement) {
        redraw();
        return;
    }
    if (!slip) return;
    QWidget* fresh = _preview(*slip);
    if (QLayoutItem* item = m_arrangement->replaceWidget(m_preview, fresh)) delete item;
    m_preview->deleteLater();
    m_preview = fresh;
}

QWidget* _EmployeeDialog::_modeSelector() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("employeeModes"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (PayrollMode mode : {PayrollMode::formula, PayrollMode::fixed}) {
        auto* segment = new PayrollChip(payrollModeLabel(mode));
        segment->setObjectName(QStringLiteral("mode-") + payrollModeName(mode));
        segment->setChosen(mode == m_mode);
        connect(segment, &QAbstractButton::clicked, this, [this, mode] {
            QMetaObject::invokeMethod(this, [this, mode] { setMode(mode); }, Qt::QueuedConnection);
        });
        segments->addWidget(segment, 1);
    }
    column->addLayout(segments);
    TextBlock* description = TextBuilders::mutedText(payrollModeDescription(m_mode), 11, 2);
    description->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(description);
    return box;
}

QWidget* _EmployeeDialog::_formulaFields(const PayrollRates& yearRates) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The base field serves both modes: its label and line follow the mode.
    if (auto* label = m_base->findChild<TextBlock*>(QStringLiteral("fieldLabel"))) label->setText(QStringLiteral("حقوق پایه ماهانه"));
    m_base->setHelper(QStringLiteral("خالی بگذارید تا حداقل حقوق سال اعمال شود"));
    column->addWidget(m_base);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(m_seniority, 1);
    pair->addWidget(m_fixed, 1);
    column->addLayout(pair);
    const QString missing = QStringLiteral("مبلغ آن در نرخ‌های سال وارد نشده است");
    column->addWidget(_switch(QStringLiteral("حق مسکن (") + PayrollUi::money(yearRates.housingAllowance) + QStringLiteral(")"),
                              &m_housing, yearRates.housingAllowance > 0 ? QString() : missing));
    column->addWidget(_switch(QStringLiteral("بن کارگری (") + PayrollUi::money(yearRates.foodAllowance) + QStringLiteral(")"),
                              &m_food, yearRates.foodAllowance > 0 ? QString() : missing));
    auto* children = new QWidget;
    children->setObjectName(QStringLiteral("employeeChildren"));
    auto* line = new QHBoxLayout(children);
    line->setContentsMargins(0, 0, 0, 0);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(TextBuilders::text(QStringLiteral("تعداد اولاد مشمول حق اولاد"), 13));
    const double perChild = yearRates.childAllowance();
    TextBlock* each = perChild > 0 ? TextBuilders::mutedText(QStringLiteral("هر فرزند ") + PayrollUi::money(perChild), 11, 1)
                                   : TextBuilders::text(QStringLiteral("برای محاسبه، حداقل حقوق سال را وارد کنید"), 11);
    if (!(perChild > 0)) each->setColor(PayrollUi::tones().warning());
    each->setObjectName(QStringLiteral("childAllowance"));
    words->addWidget(each);
    line->addLayout(words, 1);
    const QColor accent = PayrollUi::kPayrollAccent();
    QAbstractButton* minus = ButtonBuilders::iconButton(0xE15B, QStringLiteral("کم کردن"), PayrollUi::kPayrollAccent);
    minus->setObjectName(QStringLiteral("childrenMinus"));
    minus->setEnabled(m_children > 0);
    TextBlock* count = TextBuilders::text(PayrollUi::fa(AmountText::formatNumber(static_cast<long long>(m_children))), 15, QFont::Bold, 1);
    count->setObjectName(QStringLiteral("childrenCount"));
    count->setHorizontalAlignment(Qt::AlignHCenter);
    count->setMinimumWidth(28);
    QAbstractButton* plus = ButtonBuilders::iconButton(0xE145, QStringLiteral("افزودن"), PayrollUi::kPayrollAccent);
    plus->setObjectName(QStringLiteral("childrenPlus"));
    connect(minus, &QAbstractButton::clicked, this, [this] {
        if (m_children > 0) --m_children;
        QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
    });
    connect(plus, &QAbstractButton::clicked, this, [this] {
        ++m_children;
        QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
    });
    (void)accent;
    line->addWidget(minus);
    line->addWidget(count);
    line->addWidget(plus);
    column->addWidget(children);
    return box;
}

QWidget* _EmployeeDialog::_fixedFields() {
    if (auto* label = m_base->findChild<TextBlock*>(QStringLiteral("fieldLabel"))) label->setText(QStringLiteral("حقوق ماهانه توافقی"));
    m_base->setHelper(QStringLiteral("همین مبلغ پرداخت می‌شود. مزایا و اضافه‌کاری محاسبه نمی‌شود."));
    return m_base;
}

QWidget* _EmployeeDialog::_switch(const QString& title, bool* flag, const QString& note) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("employeeSwitch"));
    row->setProperty("switchTitle", title);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#employeeSwitch { border: 1px solid %1; border-radius: 12px; }")
                           .arg(ElementStyle::cssRgba(LedgerTones::line(AppTheme::current()))));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(TextBuilders::text(title, 13, QFont::Medium));
    if (!note.isEmpty()) {
        TextBlock* noteText = TextBuilders::mutedText(note, 11);
        noteText->setObjectName(QStringLiteral("switchNote"));
        words->addWidget(noteText);
    }
    line->addLayout(words, 1);
    auto* toggle = new SwitchToggle(*flag);
    toggle->setObjectName(QStringLiteral("switchToggle"));
    toggle->setAccent([] { return QColor::fromRgba(PayrollUi::kPayrollAccentLight); });
    connect(toggle, &SwitchToggle::flipped, this, [this, flag](bool wanted) {
        *flag = wanted;
        QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
    });
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

QWidget* _EmployeeDialog::_preview(const Payslip& slip) {
    const LedgerTones tones = PayrollUi::tones();
    const QColor accent = PayrollUi::kPayrollAccent();
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("employeeEstimate"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#employeeEstimate { border: 1px solid %1; border-radius: 14px; }")
                            .arg(ElementStyle::cssRgba(ElementStyle::withAlpha(accent, 120))));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    column->addWidget(TextBuilders::text(QStringLiteral("برآورد یک ماه کامل"), 14, QFont::Bold, 1));
    auto add = [column](ReportLine* line) {
        line->setObjectName(QStringLiteral("estimateLine"));
        column->addWidget(line);
    };
    for (const PayComponent& component : slip.earnings)
        add(new ReportLine({.label = component.label, .amount = component.amount, .detail = dialogComponentNote(component)}));
    auto rule = [column] {
        auto* r = new QFrame;
        r->setFrameShape(QFrame::HLine);
        column->addWidget(r);
    };
    rule();
    add(new ReportLine({.label = QStringLiteral("حقوق و مزایای ناخالص"), .amount = slip.gross(), .emphasised = true}));
    if (slip.employeeInsurance > 0)
        add(new ReportLine({.label = QStringLiteral("بیمه سهم کارمند"),
                            .amount = -slip.employeeInsurance,
                            .colour = PayrollUi::kDeductionColor(),
                            .detail = QStringLiteral("بر پایه ") + PayrollUi::money(slip.insuranceBase)}));
    if (slip.tax > 0)
        add(new ReportLine({.label = QStringLiteral("مالیات حقوق"), .amount = -slip.tax, .colour = PayrollUi::kDeductionColor()}));
    rule();
    add(new ReportLine({.label = QStringLiteral("خالص پرداختی"), .amount = slip.netPay(), .emphasised = true, .colour = tones.inflow()}));
    add(new ReportLine({.label = QStringLiteral("بیمه سهم کارفرما"),
                        .amount = slip.employerInsurance,
                        .showPlus = slip.employerInsurance > 0,
                        .detail = slip.employerInsurance > 0 ? QStringLiteral("کارمند این را نمی‌بیند")
                                                             : QStringLiteral("این کارمند مشمول بیمه نیست")}));
    auto* costBox = new QWidget;
    costBox->setObjectName(QStringLiteral("employerCostBox"));
    costBox->setAttribute(Qt::WA_StyledBackground);
    costBox->setStyleSheet(QStringLiteral("#employerCostBox { background: %1; border-radius: 10px; }")
                               .arg(ElementStyle::cssRgba(ElementStyle::withAlpha(accent, 30))));
    auto* costLine = new QHBoxLayout(costBox);
    costLine->setContentsMargins(12, 8, 12, 8);
    costLine->addWidget(TextBuilders::text(QStringLiteral("هزینه کارفرما"), 13, QFont::Bold, 1), 1);
    TextBlock* cost = TextBuilders::text(PayrollUi::money(slip.employerCost()), 20, QFont::Bold, 1);
    cost->setObjectName(QStringLiteral("employerCost"));
    costLine->addWidget(cost);
    column->addWidget(costBox);
    return card;
}

void _EmployeeDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::current().surface());
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}

void _EmployeeDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The estimate moves beside the form or under it with the width.
    const bool wide = width() - 32 >= kSideBySideFrom;
    if (wide != property("wideLaid").toBool()) {
        setProperty("wideLaid", wide);
        QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
    }
}

QWidget* _EmployeeDialog::toastHost() const {
    // The dialog's own window goes when it closes; the toast stands on the page's window.
    QWidget* host = window();
    if (host && host->parentWidget()) host = host->parentWidget()->window();
    return host;
}

void _EmployeeDialog::finish() {
    AppDialog::close(this, QVariant(true));
}

QCoro::Task<void> _EmployeeDialog::_save() {
    if (m_busy) co_return;
    m_busy = true;
    QPointer<_EmployeeDialog> self(this);
    const EmployeeProfile profile = _profile();
    const std::optional<WriteOutcome> outcome = co_await PayrollService::saveEmployeeProfile(profile);
    if (!self) co_return;
    m_busy = false;
    if (!outcome) {
        // The person was deleted meanwhile: there is nothing left to keep editing.
        dialogErrorToast(toastHost(), QStringLiteral("این شخص دیگر در دفتر نیست؛ چیزی ذخیره نشد."));
        finish();
        co_return;
    }
    if (!outcome->isDone()) {
        dialogErrorToast(window(), outcome->reason.isEmpty() ? QStringLiteral("اطلاعات حقوقی ذخیره نشد؛ دوباره تلاش کنید.")
                                                             : outcome->reason);
        co_return;
    }
    finish();
}

QCoro::Task<void> _EmployeeDialog::_confirmRemove() {
    if (m_busy) co_return;
    QPointer<_EmployeeDialog> self(this);
    const bool confirmed = co_await AppDialog::showConfirmDialog(
        this, PayrollUi::tones().outflow(), PayrollUi::kDeleteIcon, QStringLiteral("حذف"),
        QStringLiteral("اطلاعات حقوقی این شخص حذف می‌شود، اما خودِ شخص و سوابقش در بخش اشخاص باقی می‌ماند.\n\nاگر فقط قصد "
                       "دارید دیگر در لیست حقوق نیاید، به‌جای حذف، او را «غیرفعال» کنید."),
        QStringLiteral("حذف از کارکنان"), dialogDangerOptions());
    if (!self || !confirmed) co_return;
    m_busy = true;
    const std::optional<WriteOutcome> outcome = co_await PayrollService::removeEmployeeProfile(m_given.personTag);
    if (!self) co_return;
    m_busy = false;
    if (!outcome) {
        dialogErrorToast(toastHost(), QStringLiteral("این شخص دیگر در دفتر نیست؛ چیزی ذخیره نشد."));
        finish();
        co_return;
    }
    if (!outcome->isDone()) {
        dialogErrorToast(window(), outcome->reason.isEmpty() ? QStringLiteral("حذف ذخیره نشد؛ دوباره تلاش کنید.") : outcome->reason);
        co_return;
    }
    finish();
}

QCoro::Task<void> _EmployeeDialog::open(QWidget* context, EmployeeProfile profile, bool isNew) {
    auto* dialog = new _EmployeeDialog(profile, isNew);
    co_await AppDialog::showShell(context, dialog);
}

#include "moc_EmployeeDialog.cpp"
