#include "payroll/ui/PayrollPaymentsCard.h"

#include "core/AmountText.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "payroll/PayrollPayments.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/PayrollRunPage.h"
#include "payroll/ui/PayrollUi.h"
#include "storage/Jalali.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportSubhead.h"
#include "widgets/ReportUi.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/ShareBar.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/TintedBox.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr char32_t kPayCardIcon = 0xEF63;     // payments
constexpr char32_t kPayAccountIcon = 0xE84F;  // account_balance
constexpr char32_t kPayReverseIcon = 0xE166;  // undo
constexpr char32_t kPayCheckIcon = 0xE5CA;    // check
constexpr char32_t kPaySalaryIcon = 0xE7EF;   // group
constexpr char32_t kPayInsureIcon = 0xE32A;   // security
constexpr char32_t kPayTaxIcon = 0xE8B0;      // account_balance_wallet-like
constexpr char32_t kPayListIcon = 0xE889;     // history
constexpr int kPayActionWidth = 104;

char32_t payKindIcon(PayrollPaymentKind kind) {
    switch (kind) {
    case PayrollPaymentKind::salary:
        return kPaySalaryIcon;
    case PayrollPaymentKind::insurance:
        return kPayInsureIcon;
    case PayrollPaymentKind::tax:
        return kPayTaxIcon;
    }
    return kPaySalaryIcon;
}

QString payMoney(double value) {
    return AmountText::localizeDigits(ReportUi::moneyBare(value));
}

// A thin bar of how much of a kind is paid.
ShareBar* payProgress(double share, const QColor& colour) {
    auto* bar = new ShareBar(share, colour, 40);
    bar->setObjectName(QStringLiteral("payroll-pay-progress"));
    return bar;
}

void payToast(QWidget* context, GlassToastKind kind, const QString& caption, const QString& text) {
    GlassToast::showGlassToast(text, {.caption = caption, .context = context, .duration = {}, .icon = {}, .kind = kind});
}

} // namespace

PayrollPaymentsCard::PayrollPaymentsCard(PayrollRunPage* page) : m_page(page) {
    setObjectName(QStringLiteral("payroll-payments"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
}

QPushButton* PayrollPaymentsCard::payButton(PayrollPaymentKind kind) const {
    const int index = int(kind);
    return index < m_payButtons.size() ? m_payButtons[index] : nullptr;
}

QWidget* PayrollPaymentsCard::kindRow(PayrollPaymentKind kind) const {
    const int index = int(kind);
    return index < m_kindRows.size() ? m_kindRows[index] : nullptr;
}

void PayrollPaymentsCard::setBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* button : m_payButtons)
        if (button) button->setEnabled(!busy);
    for (QAbstractButton* button : m_reverseButtons)
        button->setEnabled(!busy);
}

void PayrollPaymentsCard::setRun(const PayrollRun& run) {
    if (m_card) {
        m_outer->removeWidget(m_card);
        m_card->hide();
        m_card->deleteLater();
    }
    m_payButtons.clear();
    m_reverseButtons.clear();
    m_kindRows.clear();
    const QColor accent = PayrollUi::kPayrollAccent();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    TextBlock* intro = TextBuilders::mutedText(
        QStringLiteral("هر پرداخت به‌صورت یک هزینه در دسته «حقوق و دستمزد» ثبت و از حساب انتخابی کسر می‌شود."), 12);
    intro->setObjectName(QStringLiteral("payroll-payments-intro"));
    column->addWidget(intro);
    for (PayrollPaymentKind kind : allPayrollPaymentKinds)
        column->addWidget(_paymentRow(run, kind));
    if (run.payments.is_array() && !run.payments.empty()) {
        column->addSpacing(4);
        column->addWidget(new ReportSubhead(QStringLiteral("ثبت‌شده‌ها"), kPayListIcon, accent));
        auto* list = new TintedBox({.border = LedgerTones::line(AppTheme::current()), .radius = 12});
        list->setObjectName(QStringLiteral("payroll-payments-list"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(1, 1, 1, 1);
        rows->setSpacing(0);
        int index = 0;
        for (const Json& payment : run.payments)
            rows->addWidget(_paymentHistoryRow(run, payment, index++));
        column->addWidget(list);
    }
    m_card = new ReportCard(QStringLiteral("پرداخت‌ها"), QStringLiteral("سه مقصد، معمولاً در سه تاریخ"), kPayCardIcon,
                            body, {}, accent);
    m_card->setObjectName(QStringLiteral("payroll-payments-card"));
    m_outer->addWidget(m_card);
    setBusy(m_busy);
}

QWidget* PayrollPaymentsCard::_paymentRow(const PayrollRun& run, PayrollPaymentKind kind) {
    const LedgerTones tones = PayrollUi::tones();
    const QColor accent = PayrollUi::kPayrollAccent();
    const Decimal due = run.amountDec(kind);
    const Decimal remaining = run.remainingDec(kind);
    const bool nothingDue = !(due > Decimal());
    const bool settled = !nothingDue && !(remaining > Decimal());
    const QColor colour = nothingDue ? Database::mutedText() : settled ? tones.inflow() : accent;

    auto* row = new TintedBox({.fill = settled ? ElementStyle::withAlpha(tones.inflow(), 18) : QColor(),
                               .border = settled ? ElementStyle::withAlpha(tones.inflow(), 120)
                                                 : LedgerTones::line(AppTheme::current()),
                               .radius = 14});
    row->setObjectName(QStringLiteral("payroll-pay-row-") + payrollPaymentKindName(kind));
    row->setProperty("state", nothingDue ? QStringLiteral("none") : settled ? QStringLiteral("settled")
                                                                             : QStringLiteral("open"));
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(12, 10, 12, 10);
    rowColumn->setSpacing(8);

    auto* icon = new IconBox(settled ? kPayCheckIcon : payKindIcon(kind), colour,
                             {.box = 36, .glyphSize = 20, .tintAlpha = 36, .radius = 10});
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    TextBlock* label = TextBuilders::text(payrollPaymentKindLabel(kind), 13.5, QFont::Bold, 1);
    words->addWidget(label);
    words->addWidget(TextBuilders::mutedText(payrollPaymentKindHint(kind), 11, 2));

    auto* figures = new QVBoxLayout;
    figures->setSpacing(1);
    TextBlock* dueText = new TextBlock(payMoney(due.toDouble()));
    dueText->setObjectName(QStringLiteral("payroll-pay-due"));
    dueText->setTextFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 14, QFont::Bold));
    dueText->setMaxLines(1);
    dueText->setHorizontalAlignment(Qt::AlignTrailing);
    figures->addWidget(dueText);
    if (!nothingDue && !settled && remaining < due) {
        TextBlock* left = TextBuilders::text(QStringLiteral("مانده ") + payMoney(remaining.toDouble()), 11, QFont::DemiBold, 1);
        left->setObjectName(QStringLiteral("payroll-pay-remaining"));
        left->setColor(tones.warning());
        left->setHorizontalAlignment(Qt::AlignTrailing);
        figures->addWidget(left);
    }

    auto* action = new QWidget;
    action->setFixedWidth(kPayActionWidth);
    auto* actionLine = new QHBoxLayout(action);
    actionLine->setContentsMargins(0, 0, 0, 0);
    QPushButton* pay = nullptr;
    if (nothingDue) {
        TextBlock* dash = TextBuilders::mutedText(QStringLiteral("—"), 14, 1);
        dash->setObjectName(QStringLiteral("payroll-pay-none"));
        dash->setHorizontalAlignment(Qt::AlignHCenter);
        actionLine->addWidget(dash);
    } else if (settled) {
        auto* badge = new LedgerBadge(QStringLiteral("پرداخت شد"), kPayCheckIcon, tones.inflow(), tones.isDark());
        badge->setObjectName(QStringLiteral("payroll-pay-settled"));
        actionLine->addWidget(badge, 0, Qt::AlignCenter);
    } else {
        pay = ButtonBuilders::filledButton(QStringLiteral("پرداخت"), accent);
        pay->setObjectName(QStringLiteral("payroll-pay-") + payrollPaymentKindName(kind));
        connect(pay, &QPushButton::clicked, this, [this, kind] { _pay(kind); });
        actionLine->addWidget(pay);
    }
    m_payButtons.append(pay);

    if (LedgerUi::isPhoneWidth(m_page)) {
        auto* first = new QHBoxLayout;
        first->setSpacing(10);
        first->addWidget(icon, 0, Qt::AlignVCenter);
        first->addLayout(words, 1);
        rowColumn->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(10);
        second->addLayout(figures, 1);
        second->addWidget(action, 0, Qt::AlignVCenter);
        rowColumn->addLayout(second);
    } else {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addLayout(words, 1);
        line->addLayout(figures);
        line->addWidget(action, 0, Qt::AlignVCenter);
        rowColumn->addLayout(line);
    }
    if (settled) {
        rowColumn->addWidget(payProgress(1.0, tones.inflow()));
    } else if (!nothingDue) {
        const Decimal paid = due - remaining;
        rowColumn->addWidget(payProgress(DecimalMath::decDiv(paid, due).toDouble(), accent));
    }
    m_kindRows.append(row);
    return row;
}

QWidget* PayrollPaymentsCard::_paymentHistoryRow(const PayrollRun& run, const Json& payment, int index) {
    Q_UNUSED(run);
    const LedgerTones tones = PayrollUi::tones();
    auto* row = new TintedBox(
        {.fill = index % 2 == 1 ? ElementStyle::withAlpha(PayrollUi::kPayrollAccent(), 14) : QColor(),
         .radius = 0});
    const QString expenseTag = JsonFields::textOf(payment, "ExpenceTag");
    row->setObjectName(QStringLiteral("payroll-payment-") + QString::number(index));
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (index > 0) {
        auto* rule = new TintedBox(
            {.fill = ElementStyle::withAlpha(LedgerTones::line(AppTheme::current()), 140), .radius = 0});
        rule->setFixedHeight(1);
        outer->addWidget(rule);
    }
    auto* line = new QHBoxLayout;
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    QString title = payrollPaymentKindLabel(payrollPaymentKindFromName(JsonFields::textOf(payment, "Kind")));
    const QString person = JsonFields::textOf(payment, "PersonName");
    if (!person.isEmpty()) title += QStringLiteral(" — ") + person;
    TextBlock* titleText = TextBuilders::text(title, 13, QFont::Bold, 1);
    titleText->setObjectName(QStringLiteral("payroll-payment-title"));
    words->addWidget(titleText);
    TextBlock* details = TextBuilders::mutedText(AmountText::localizeDigits(JsonFields::textOf(payment, "Date")) +
                                                     QStringLiteral("  •  ") + JsonFields::textOf(payment, "SourceName"),
                                                 11, 1);
    words->addWidget(details);
    line->addLayout(words, 1);
    const double amount = JsonFields::numberOf(payment, "Amount");
    auto* figure = new SignedAmount(amount == 0 ? 0.0 : -amount,
                                    {.font = ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 14, QFont::Bold),
                                     .colour = tones.outflow()});
    figure->setObjectName(QStringLiteral("payroll-payment-amount"));
    line->addWidget(figure, 0, Qt::AlignVCenter);
    QAbstractButton* reverse = ButtonBuilders::iconButton(kPayReverseIcon, QStringLiteral("برگرداندن این پرداخت"),
                                                          [] { return Database::mutedText(); });
    reverse->setObjectName(QStringLiteral("payroll-reverse-") + QString::number(index));
    connect(reverse, &QAbstractButton::clicked, this, [this, expenseTag] { _reverse(expenseTag); });
    m_reverseButtons.append(reverse);
    line->addWidget(reverse, 0, Qt::AlignVCenter);
    outer->addLayout(line);
    return row;
}

QCoro::Task<std::optional<PayrollPaySource>> PayrollPaymentsCard::_askSourceAndDate(PayrollPaymentKind kind,
                                                                                   PayrollRun run) {
    const QColor accent = PayrollUi::kPayrollAccent();
    const Json sources = PayrollService::payrollSources(run.currency);
    if (!sources.is_array() || sources.empty()) {
        TextBlock* text = TextBuilders::text(
            QStringLiteral("ابتدا یک حساب بانکی یا صندوق با همین واحد پول تعریف کنید."), 13, std::nullopt, 0);
        text->setObjectName(QStringLiteral("payroll-no-source"));
        QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), accent);
        close->setObjectName(QStringLiteral("payroll-no-source-close"));
        connect(close, &QPushButton::clicked, text, [text] { AppDialog::close(text); });
        AppDialogShellOptions options;
        options.actions = {close};
        options.maxWidth = 420;
        QCoro::Task<std::optional<QVariant>> shown = AppDialog::showAppDialog(
            this, accent, kPayAccountIcon, QStringLiteral("حسابی برای پرداخت نیست"), text, options);
        co_await std::move(shown);
        co_return std::nullopt;
    }

    // The answer outlives the dialog's body.
    auto answer = std::make_shared<PayrollPaySource>();
    answer->accountTag = JsonFields::textOf(sources[0], "Tag");
    answer->date = JalaliDates::formatJalali(Jalali::today());

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("payroll-pay-dialog"));
    body->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* amountBox = new TintedBox({.fill = ElementStyle::withAlpha(accent, 30),
                                     .border = ElementStyle::withAlpha(accent, 90),
                                     .radius = 14});
    auto* amountColumn = new QVBoxLayout(amountBox);
    amountColumn->setContentsMargins(14, 10, 14, 10);
    amountColumn->setSpacing(2);
    TextBlock* caption = TextBuilders::mutedText(QStringLiteral("مبلغ قابل پرداخت"), 12, 1);
    caption->setHorizontalAlignment(Qt::AlignHCenter);
    amountColumn->addWidget(caption);
    auto* figureLine = new QHBoxLayout;
    figureLine->setSpacing(6);
    figureLine->addStretch(1);
    // What this flow will pay: the salary of every employee not yet paid.
    auto* figure = new TextBlock(payMoney(PayrollPayments::payTotal(run, kind).toDouble()));
    figure->setObjectName(QStringLiteral("payroll-pay-amount"));
    figure->setTextFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 24, QFont::Bold));
    figure->setColor(accent);
    figure->setMaxLines(1);
    figureLine->addWidget(figure);
    figureLine->addWidget(TextBuilders::mutedText(Database::moneyUnitName(run.currency), 12, 1), 0, Qt::AlignBottom);
    figureLine->addStretch(1);
    amountColumn->addLayout(figureLine);
    column->addWidget(amountBox);

    QList<RoundedDropdownField::Choice> choices;
    for (const Json& source : sources) {
        const bool bank = JsonFields::textOf(source, "_kind") == QLatin1String("bank");
        const QString label = JsonFields::textOf(source, "Name") + (bank ? QStringLiteral(" (بانک)") : QStringLiteral(" (صندوق)")) +
                              QStringLiteral(" — ") + payMoney(JsonFields::numberOf(source, "Balance"));
        choices.append({label, JsonFields::textOf(source, "Tag")});
    }
    auto* account = new RoundedDropdownField({.value = answer->accountTag,
                                              .choices = choices,
                                              .onChanged = [answer](const QVariant& value) { answer->accountTag = value.toString(); },
                                              .label = QStringLiteral("از حساب"),
                                              .icon = kPayAccountIcon,
                                              .helperText = {},
                                              .hint = {},
                                              .colour = accent,
                                              .menuMaxWidth = 360});
    account->setObjectName(QStringLiteral("payroll-pay-account"));
    column->addWidget(account);

    auto* date = new JalaliDateField({.value = answer->date,
                                      .onChanged = [answer](const QString& text) { answer->date = text; },
                                      .decoration = {.label = QStringLiteral("تاریخ پرداخت")},
                                      .accent = accent,
                                      .onSubmitted = {},
                                      .allowEmpty = false,
                                      .showKeyHint = false});
    date->setObjectName(QStringLiteral("payroll-pay-date"));
    column->addWidget(date);
    if (kind == PayrollPaymentKind::salary) {
        TextBlock* note = TextBuilders::mutedText(
            QStringLiteral("برای هر کارمند یک هزینه جداگانه ثبت می‌شود تا در گزارش‌ها نام او دیده شود."), 11.5);
        note->setObjectName(QStringLiteral("payroll-pay-note"));
        column->addWidget(note);
    }

    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), accent);
    cancel->setObjectName(QStringLiteral("payroll-pay-cancel"));
    connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    QPushButton* submit = AppDialogShell::filledButton(QStringLiteral("ثبت پرداخت"), accent);
    submit->setObjectName(QStringLiteral("payroll-pay-submit"));
    submit->setIcon(ElementStyle::glyphIcon(kPayCheckIcon, Database::onColor(accent), 18));
    connect(submit, &QPushButton::clicked, body, [body, account, answer] {
        // The field's choice, however it was made.
        answer->accountTag = account->value().toString();
        AppDialog::close(body, true);
    });
    body->setFocusProxy(account);

    AppDialogShellOptions options;
    options.subtitle = payrollPaymentKindHint(kind);
    options.actions = {cancel, submit};
    options.maxWidth = 460;
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(this, accent, kPayCardIcon, payrollPaymentKindLabel(kind), body, options);
    const std::optional<bool> closed = co_await std::move(shown);
    if (!closed.value_or(false)) co_return std::nullopt;
    PayrollPaySource chosen = *answer;
    co_return chosen;
}

QCoro::Task<void> PayrollPaymentsCard::_pay(PayrollPaymentKind kind) {
    // Set before the dialog opens: a second press starts nothing.
    if (m_busy || PayrollPayments::running() || !m_page->currentRun()) co_return;
    setBusy(true);
    QPointer<PayrollPaymentsCard> self(this);
    const auto release = qScopeGuard([self] {
        if (self) self->setBusy(false);
    });
    const PayrollRun run = *m_page->currentRun();
    QCoro::Task<std::optional<PayrollPaySource>> asking = _askSourceAndDate(kind, run);
    const std::optional<PayrollPaySource> source = co_await std::move(asking);
    if (!self || !source || !m_page->isVisible()) co_return;

    QCoro::Task<PayrollPayAnswer> paying = PayrollPayments::pay(run, kind, source->accountTag, source->date);
    const PayrollPayAnswer answer = co_await std::move(paying);
    if (!self) co_return;
    if (answer.run) m_page->takeRun(*answer.run);
    const QString text = answer.message(kind);
    if (text.isEmpty()) co_return; // declined: nothing to tell
    switch (answer.tone()) {
    case PayrollPayAnswer::Tone::success:
        payToast(this, GlassToastKind::success, PayrollPayments::paidCaption(), text);
        break;
    case PayrollPayAnswer::Tone::warning:
        payToast(this, GlassToastKind::warning, QStringLiteral("بخشی ثبت شد"), text);
        break;
    case PayrollPayAnswer::Tone::error:
        payToast(this, GlassToastKind::error, QStringLiteral("ثبت نشد"), text);
        break;
    }
}

QCoro::Task<void> PayrollPaymentsCard::_reverse(QString expenseTag) {
    if (m_busy || PayrollPayments::running() || !m_page->currentRun()) co_return;
    setBusy(true);
    QPointer<PayrollPaymentsCard> self(this);
    const auto release = qScopeGuard([self] {
        if (self) self->setBusy(false);
    });
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(
        this, PayrollUi::kPayrollAccent(), kPayReverseIcon, QStringLiteral("برگرداندن پرداخت"),
        QStringLiteral("هزینه مربوط حذف و مبلغ به حساب برگردانده می‌شود."), QStringLiteral("برگردان"), options);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed || !m_page->currentRun()) co_return;
    const PayrollRun run = *m_page->currentRun();
    QCoro::Task<PayrollChange> reversing = PayrollPayments::reverse(run, expenseTag);
    const PayrollChange change = co_await std::move(reversing);
    if (!self) co_return;
    if (change.run) m_page->takeRun(*change.run);
    if (change.result == PayrollChange::Result::notStored || change.result == PayrollChange::Result::stale)
        payToast(this, GlassToastKind::error, QStringLiteral("برگردانده نشد"), change.outcome.reason);
    else if (change.isDone() && !change.outcome.isDone())
        payToast(this, GlassToastKind::warning, QStringLiteral("هنوز ذخیره نشده"), change.outcome.reason);
}

#include "moc_PayrollPaymentsCard.cpp"
