// The tax page's payments: the card of the period's payments with the
// payroll tax withheld beside it, and recording and reversing a payment.
#include "tax/ui/TaxPage.h"

#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/Units.h"
#include "storage/StorageService.h"
#include "storage/WriteOutcome.h"
#include "tax/TaxService.h"
#include "tax/ui/TaxPageParts.h"
#include "tax/ui/VatPaymentDialog.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/FitAmount.h"
#include "widgets/IconBox.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportUi.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/TintedBox.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <initializer_list>

using namespace TaxUi;

namespace {

// The books a payment writes to (the payments, the banks, the cash boxes)
// are read-only: nothing may be asked or tried.
bool taxPaymentBooksReadOnly() {
    for (const DataController* controller : std::initializer_list<const DataController*>{
             &Database::mainCTRL(), &Database::bankCTRL(), &Database::sandoghCTRL()})
        if (controller->store() && StorageService::refusesWrites(controller->store())) return true;
    return false;
}

} // namespace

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
    } else if (!outcome->isDone()) {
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
    else if (!outcome.isDone())
        taxToast(this, GlassToastKind::warning, QStringLiteral("هنوز ذخیره نشده"), outcome.reason);
}
