#include "payroll/ui/PayrollFields.h"

#include "core/AmountText.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/PriceInput.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const QString kPayrollFigureFamily = QStringLiteral("IRANSansXBoldFaNum");

QLineEdit* payrollFieldEdit(Qt::Alignment alignment) {
    auto* edit = new QLineEdit;
    edit->setFont(ElementStyle::designFont(kPayrollFigureFamily, 14, QFont::Bold));
    // Figures read left to right whatever the page's direction.
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setAlignment(alignment);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

QWidget* payrollFieldHost(QWidget* owner, QWidget* block) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(block);
    owner->setFocusProxy(block->findChild<QLineEdit*>());
    return block;
}

} // namespace

// ---- AmountField ----

AmountField::AmountField(Options options, QWidget* parent)
    : QWidget(parent), m_edit(payrollFieldEdit(Qt::AlignLeft | Qt::AlignVCenter)), m_options(std::move(options)) {
    m_edit->setValidator(priceInputFormatters());
    m_block = payrollFieldHost(this, PayrollUi::payrollDecoration(m_edit, {.label = m_options.label,
                                                                            .helper = m_options.helper,
                                                                            .hint = m_options.hint,
                                                                            .icon = m_options.icon}));
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_options.onChanged) m_options.onChanged(text);
    });
}

QString AmountField::text() const {
    return m_edit->text();
}

void AmountField::setText(const QString& text) {
    m_hasSetValue = false;
    m_edit->setText(text);
}

void AmountField::setValue(double value) {
    m_edit->setText(PayrollUi::fieldText(value));
    m_setText = m_edit->text();
    m_setValue = value;
    m_hasSetValue = true;
}

double AmountField::value() const {
    if (m_hasSetValue && m_edit->text() == m_setText) return m_setValue;
    return PayrollUi::parseAmount(m_edit->text());
}

void AmountField::setHelper(const QString& helper) {
    if (auto* block = m_block->findChild<TextBlock*>(QStringLiteral("fieldHelper"))) {
        block->setText(helper);
        block->setVisible(!helper.isEmpty());
    }
}

// ---- CountField ----

CountField::CountField(Options options, QWidget* parent)
    : QWidget(parent), m_edit(payrollFieldEdit(Qt::AlignCenter)), m_options(std::move(options)) {
    // Digits of the three sets and at most one point, "." or "٫".
    static const QRegularExpression pattern(QStringLiteral("[0-9\u06F0-\u06F9\u0660-\u0669]*"
                                                           "([.\u066B][0-9\u06F0-\u06F9\u0660-\u0669]*)?"));
    m_edit->setValidator(new QRegularExpressionValidator(pattern, m_edit));
    m_edit->setMaxLength(12);
    payrollFieldHost(this, PayrollUi::payrollDecoration(m_edit, {.label = m_options.label}));
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_options.onChanged) m_options.onChanged(text);
    });
}

QString CountField::text() const {
    return m_edit->text();
}

void CountField::setText(const QString& text) {
    m_hasSetValue = false;
    m_edit->setText(text);
}

void CountField::setValue(double value) {
    m_edit->setText(PayrollUi::fieldText(value, false));
    m_setText = m_edit->text();
    m_setValue = value;
    m_hasSetValue = true;
}

double CountField::value() const {
    if (m_hasSetValue && m_edit->text() == m_setText) return m_setValue;
    return PayrollUi::parseAmount(m_edit->text());
}

// ---- RatesWarning ----

RatesWarning::RatesWarning(int year, bool missing, std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_year(year), m_missing(missing) {
    setObjectName(QStringLiteral("ratesWarning"));
    const LedgerTones tones = PayrollUi::tones();
    const QColor tone = missing ? tones.danger() : tones.warning();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new IconBox(missing ? PayrollUi::kErrorIcon : PayrollUi::kWarningIcon, tone,
                               {.box = 34, .glyphSize = 20, .tintAlpha = 40, .radius = 9}),
                   0, Qt::AlignTop);
    TextBlock* text = TextBuilders::text(message(year, missing), 13);
    text->setObjectName(QStringLiteral("ratesWarningText"));
    row->addWidget(text, 1);
    m_button = ButtonBuilders::outlinedButton(QStringLiteral("تنظیم نرخ‌ها"), tone);
    m_button->setObjectName(QStringLiteral("ratesWarningButton"));
    m_button->setIcon(ElementStyle::glyphIcon(PayrollUi::kRatesIcon, tone, 18));
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

QString RatesWarning::message(int year, bool missing) {
    const QString shownYear = AmountText::localizeDigits(QString::number(year));
    return missing ? QStringLiteral("نرخ‌های سال ") + shownYear +
                         QStringLiteral(" وارد نشده است. تا وارد نشدن حداقل حقوق، محاسبه حقوق ممکن نیست.")
                   : QStringLiteral("نرخ‌های سال ") + shownYear +
                         QStringLiteral(" هنوز تأیید نشده‌اند. آن‌ها را با بخشنامه امسال مطابقت دهید.");
}

void RatesWarning::paintEvent(QPaintEvent*) {
    const LedgerTones tones = PayrollUi::tones();
    const QColor tone = m_missing ? tones.danger() : tones.warning();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ElementStyle::withAlpha(tone, 110), 1));
    painter.setBrush(ElementStyle::withAlpha(tone, 26));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

#include "moc_PayrollFields.cpp"
