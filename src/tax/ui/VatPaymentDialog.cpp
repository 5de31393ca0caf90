#include "tax/ui/VatPaymentDialog.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"
#include "tax/ui/TaxPage.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/JalaliDateField.h"
#include "widgets/PriceInput.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr char32_t kVatPayAmountIcon = 0xE227;  // attach_money
constexpr char32_t kVatPayAccountIcon = 0xE84F; // account_balance
constexpr char32_t kVatPayDateIcon = 0xE916;    // date_range
constexpr char32_t kVatPayPeriodIcon = 0xE8B5;  // schedule
constexpr char32_t kVatPayNoteIcon = 0xE873;    // description

// Grey outline, the accent and 2 wide while the field has the focus.
void vatPayOutline(QLineEdit* field, const QColor& accent) {
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 5px 10px;"
                       " background: transparent; }"
                       "QLineEdit:focus { border: 2px solid %2; }")
            .arg(Database::fieldOutline().name(QColor::HexArgb), accent.name(QColor::HexArgb)));
    field->setMinimumHeight(36);
}

// The label with its small symbol over the field.
QWidget* vatPayLabelled(const QString& label, char32_t icon, QWidget* field, const QColor& accent) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(4);
    head->addWidget(new IconBox(icon, accent, {.box = 16, .glyphSize = 15}));
    TextBlock* caption = TextBuilders::text(label, 12, QFont::DemiBold, 1);
    caption->setColor(accent);
    head->addWidget(caption, 1);
    column->addLayout(head);
    column->addWidget(field);
    return box;
}

QLineEdit* vatPayTextField(const QString& text, const QColor& accent) {
    auto* field = new QLineEdit(text);
    field->setLayoutDirection(Qt::RightToLeft);
    // The page font shows digits in Persian.
    field->setFont(ElementStyle::font(13));
    vatPayOutline(field, accent);
    return field;
}

} // namespace

double VatPaymentEntry::amount() const {
    return AmountText::parseAmount(amountText);
}

QString VatPaymentDialog::proposedAmount(double balance, const QString& reportCurrency,
                                         const QString& accountCurrency) {
    if (!(balance > 0) || !std::isfinite(balance)) return QString();
    const QString unit = Database::normalizeMoneyUnit(accountCurrency);
    CurrencyConverter converter = ExchangeRates::converterTo(unit);
    const Decimal converted = converter.dec(balance, Database::normalizeMoneyUnit(reportCurrency));
    // Without a rate the converter gives 0: nothing to propose.
    if (!converter.missingCounts().empty()) return QString();
    const Decimal rounded = DecimalMath::decRoundTo(converted, DecimalMath::moneyStep(unit));
    if (!(rounded > Decimal())) return QString();
    return AmountText::formatNumber(QString::fromStdString(rounded.toString()));
}

VatPaymentDialog::VatPaymentDialog(VatPaymentInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_date(m_inputs.date),
      m_answer(std::make_shared<std::optional<VatPaymentEntry>>()) {
    setObjectName(QStringLiteral("VatPaymentDialog"));
    setLayoutDirection(Qt::RightToLeft);
    const QColor accent = TaxPage::kTaxAccent();
    if (m_inputs.accounts.is_array() && !m_inputs.accounts.empty())
        m_accountTag = JsonFields::textOf(m_inputs.accounts[0], "Tag");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The balance to date, as the report states it.
    auto* balance = new QWidget;
    balance->setObjectName(QStringLiteral("vat-pay-balance"));
    balance->setAttribute(Qt::WA_StyledBackground);
    balance->setStyleSheet(
        QStringLiteral("#vat-pay-balance { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(ElementStyle::hexWithAlpha(accent, 30), ElementStyle::hexWithAlpha(accent, 90)));
    auto* balanceColumn = new QVBoxLayout(balance);
    balanceColumn->setContentsMargins(14, 10, 14, 10);
    balanceColumn->setSpacing(2);
    const double owed = m_inputs.balanceToDate;
    m_balanceCaption = TextBuilders::mutedText(
        owed >= 0 ? QStringLiteral("مانده بدهی مالیاتی") : QStringLiteral("مانده اعتبار مالیاتی"), 12, 1);
    m_balanceCaption->setHorizontalAlignment(Qt::AlignHCenter);
    balanceColumn->addWidget(m_balanceCaption);
    auto* figureRow = new QHBoxLayout;
    figureRow->setSpacing(6);
    figureRow->addStretch(1);
    m_balanceFigure = new TextBlock(AmountText::localizeFigure(AmountText::formatWhole(std::fabs(owed))));
    m_balanceFigure->setObjectName(QStringLiteral("vat-pay-balance-figure"));
    m_balanceFigure->setTextFont(
        ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 24, QFont::Bold));
    m_balanceFigure->setColor(accent);
    m_balanceFigure->setMaxLines(1);
    figureRow->addWidget(m_balanceFigure);
    TextBlock* unit = TextBuilders::mutedText(TaxPage::_unit(m_inputs.reportCurrency), 12, 1);
    figureRow->addWidget(unit, 0, Qt::AlignBottom);
    figureRow->addStretch(1);
    balanceColumn->addLayout(figureRow);
    column->addWidget(balance);

    // The amount, with the unit it is paid in beside it.
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("vat-pay-amount"));
    m_amount->setValidator(priceInputFormatters());
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setPlaceholderText(QStringLiteral("۰"));
    m_amount->setFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 17, QFont::Bold));
    vatPayOutline(m_amount, accent);
    m_amount->setMinimumHeight(42);
    connect(m_amount, &QLineEdit::textEdited, this, [this] { m_amountTyped = true; });
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    m_currency = TextBuilders::text(QString(), 13, QFont::DemiBold, 1);
    m_currency->setObjectName(QStringLiteral("vat-pay-currency"));
    m_currency->setColor(accent);
    auto* amountBox = new QWidget;
    auto* amountRow = new QHBoxLayout(amountBox);
    amountRow->setContentsMargins(0, 0, 0, 0);
    amountRow->setSpacing(8);
    amountRow->addWidget(m_amount, 1);
    amountRow->addWidget(m_currency, 0, Qt::AlignVCenter);
    column->addWidget(vatPayLabelled(QStringLiteral("مبلغ پرداخت"), kVatPayAmountIcon, amountBox, accent));

    m_accountMenu = new AccountSearchMenu(m_inputs.accounts, m_accountTag,
                                          {.hint = QStringLiteral("انتخاب حساب"),
                                           .onSelected = [this](const QString& tag) { chooseAccount(tag); },
                                           .accent = accent});
    m_accountMenu->setObjectName(QStringLiteral("vat-pay-account"));
    column->addWidget(vatPayLabelled(QStringLiteral("از حساب"), kVatPayAccountIcon, m_accountMenu, accent));

    m_dateField = new JalaliDateField({.value = m_date,
                                       .onChanged = [this](const QString& text) { m_date = text; },
                                       .decoration = {.dense = true},
                                       .accent = accent,
                                       .allowEmpty = false,
                                       .showKeyHint = false});
    m_dateField->setObjectName(QStringLiteral("vat-pay-date"));
    m_period = vatPayTextField(m_inputs.period, accent);
    m_period->setObjectName(QStringLiteral("vat-pay-period"));
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(vatPayLabelled(QStringLiteral("تاریخ پرداخت"), kVatPayDateIcon, m_dateField, accent), 1);
    pair->addWidget(vatPayLabelled(QStringLiteral("بابت دوره"), kVatPayPeriodIcon, m_period, accent), 1);
    column->addLayout(pair);

    m_note = vatPayTextField(QString(), accent);
    m_note->setObjectName(QStringLiteral("vat-pay-note"));
    connect(m_note, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(
        vatPayLabelled(QStringLiteral("توضیح (شماره پیگیری و …)"), kVatPayNoteIcon, m_note, accent));

    m_cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), accent);
    m_cancel->setObjectName(QStringLiteral("vat-pay-cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { AppDialog::close(this); });
    m_submit =
        AppDialogShell::filledButton(QStringLiteral("ثبت پرداخت"), QColor::fromRgba(TaxPage::kPayFill));
    m_submit->setObjectName(QStringLiteral("vat-pay-submit"));
    QFont bold = m_submit->font();
    bold.setBold(true);
    m_submit->setFont(bold);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });

    setTabOrder(m_amount, m_accountMenu->field());
    setTabOrder(m_accountMenu->field(), m_dateField);
    setTabOrder(m_dateField, m_period);
    setTabOrder(m_period, m_note);
    setFocusProxy(m_amount);

    m_amount->setText(proposedAmount(m_inputs.balanceToDate, m_inputs.reportCurrency, accountCurrency()));
    refreshCurrency();
}

void VatPaymentDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QTimer::singleShot(0, m_amount, [field = m_amount] { field->setFocus(Qt::OtherFocusReason); });
}

std::optional<Json> VatPaymentDialog::account(const QString& tag) const {
    if (tag.isEmpty() || !m_inputs.accounts.is_array()) return std::nullopt;
    for (const Json& account : m_inputs.accounts)
        if (JsonFields::textOf(account, "Tag") == tag) return account;
    return std::nullopt;
}

QString VatPaymentDialog::accountCurrency() const {
    const std::optional<Json> chosen = account(m_accountTag);
    return Database::normalizeMoneyUnit(chosen ? JsonFields::field(*chosen, "Currency") : Json());
}

void VatPaymentDialog::refreshCurrency() {
    m_currency->setText(TaxPage::_unit(accountCurrency()));
}

void VatPaymentDialog::chooseAccount(const QString& tag) {
    if (!account(tag)) return;
    m_accountTag = tag;
    m_accountMenu->update(m_inputs.accounts, m_accountTag);
    refreshCurrency();
    // Proposed in the new account's unit, until the user typed an amount.
    if (!m_amountTyped)
        m_amount->setText(proposedAmount(m_inputs.balanceToDate, m_inputs.reportCurrency, accountCurrency()));
}

VatPaymentEntry VatPaymentDialog::entry() const {
    return {m_date, m_accountTag, m_amount->text(), m_period->text().trimmed(), m_note->text().trimmed()};
}

void VatPaymentDialog::submit() {
    *m_answer = entry();
    AppDialog::close(this, true);
}

QCoro::Task<std::optional<VatPaymentEntry>> VatPaymentDialog::ask(QWidget* context, VatPaymentInputs inputs) {
    auto* body = new VatPaymentDialog(std::move(inputs));
    // The body goes with its dialog; the answer outlives both.
    const std::shared_ptr<std::optional<VatPaymentEntry>> answer = body->m_answer;
    AppDialogShellOptions options;
    options.subtitle = QStringLiteral("مبلغ از حساب انتخاب‌شده کسر و از بدهی مالیاتی کم "
                                      "می‌شود");
    options.actions = {body->m_cancel, body->m_submit};
    options.maxWidth = kMaxWidth;
    QCoro::Task<std::optional<bool>> shown = AppDialog::showAppDialog<bool>(
        context, TaxPage::kTaxAccent(), kIcon, QStringLiteral("پرداخت مالیات ارزش افزوده"), body, options);
    const std::optional<bool> closed = co_await std::move(shown);
    if (!closed.value_or(false) || !answer->has_value()) co_return std::nullopt;
    co_return **answer;
}

#include "moc_VatPaymentDialog.cpp"
