#include "payroll/PayrollPayments.h"

#include "accounts/AccountConfig.h"

namespace {

bool& payFlowRunning() {
    static bool running = false;
    return running;
}

struct PayFlowGuard {
    PayFlowGuard() { payFlowRunning() = true; }
    ~PayFlowGuard() { payFlowRunning() = false; }
    PayFlowGuard(const PayFlowGuard&) = delete;
    PayFlowGuard& operator=(const PayFlowGuard&) = delete;
};

bool salaryDue(const PayrollRun& run, const Payslip& slip) {
    return !run.isEmployeePaid(slip.personTag) && slip.netPayDec() > Decimal();
}

QString stopText(PayrollPayAnswer::Stop stop) {
    switch (stop) {
    case PayrollPayAnswer::Stop::none:
        return QString();
    case PayrollPayAnswer::Stop::busy:
        return QStringLiteral("پرداخت دیگری در جریان است؛ پس از پایان آن دوباره امتحان کنید.");
    case PayrollPayAnswer::Stop::declined:
        return QString();
    case PayrollPayAnswer::Stop::nothingDue:
        return QStringLiteral("چیزی برای پرداخت نمانده است.");
    case PayrollPayAnswer::Stop::noAccount:
        return QStringLiteral("حساب انتخاب‌شده دیگر در دفتر نیست.");
    case PayrollPayAnswer::Stop::notStored:
        return QStringLiteral("تغییر در دفتر ذخیره نشد.");
    }
    return QString();
}

} // namespace

PayrollPayAnswer::Tone PayrollPayAnswer::tone() const {
    if (complete() && posted > 0) return Tone::success;
    if (posted > 0) return Tone::warning;
    return Tone::error;
}

QString PayrollPayAnswer::message(PayrollPaymentKind kind) const {
    if (complete() && posted > 0) return PayrollPayments::paidText(kind);
    QString text;
    if (due > 0 && stop != Stop::busy && stop != Stop::declined)
        text = QString::number(posted) + QStringLiteral(" از ") + QString::number(due) +
               QStringLiteral(" پرداخت ثبت شد.");
    if (!reason.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + reason;
    return text;
}

QString PayrollPayments::paidText(PayrollPaymentKind kind) {
    return payrollPaymentKindLabel(kind) + QStringLiteral(" پرداخت و در هزینه‌ها ثبت شد.");
}

bool PayrollPayments::running() { return payFlowRunning(); }

Decimal PayrollPayments::payTotal(const PayrollRun& run, PayrollPaymentKind kind) {
    if (kind != PayrollPaymentKind::salary) return run.remainingDec(kind);
    Decimal total;
    for (const Payslip& slip : run.payslips)
        if (salaryDue(run, slip)) total = total + slip.netPayDec();
    return total;
}

int PayrollPayments::paymentsDue(const PayrollRun& run, PayrollPaymentKind kind) {
    if (kind != PayrollPaymentKind::salary) return run.remainingDec(kind) > Decimal() ? 1 : 0;
    int count = 0;
    for (const Payslip& slip : run.payslips)
        if (salaryDue(run, slip)) ++count;
    return count;
}

QCoro::Task<PayrollPayAnswer> PayrollPayments::pay(PayrollRun run, PayrollPaymentKind kind, QString sourceTag,
                                                   QString date, std::function<void(int, int)> progress) {
    PayrollPayAnswer answer;
    // A second press while one runs would pay everyone again.
    if (payFlowRunning()) {
        answer.stop = PayrollPayAnswer::Stop::busy;
        answer.reason = stopText(answer.stop);
        co_return answer;
    }
    PayFlowGuard guard;
    PayrollRun current = PayrollService::currentRun(run);
    answer.run = current;
    answer.due = paymentsDue(current, kind);
    if (answer.due == 0) {
        answer.stop = PayrollPayAnswer::Stop::nothingDue;
        answer.reason = stopText(answer.stop);
        co_return answer;
    }
    const double total = payTotal(current, kind).toDouble();
    AccountConfig::Outflows outflows;
    outflows.emplace_back(sourceTag, total);
    const bool goOn = co_await AccountConfig::confirmSandoghOutflow(std::move(outflows));
    if (!goOn) {
        answer.stop = PayrollPayAnswer::Stop::declined;
        co_return answer;
    }

    // Each posting builds on the run the one before stored.
    std::vector<std::pair<QString, QString>> people; // tag, name
    std::vector<double> amounts;
    if (kind == PayrollPaymentKind::salary) {
        for (const Payslip& slip : current.payslips)
            if (salaryDue(current, slip)) {
                people.emplace_back(slip.personTag, slip.personName);
                amounts.push_back(slip.netPay());
            }
    } else {
        people.emplace_back(QString(), QString());
        amounts.push_back(total);
    }
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        QCoro::Task<PayrollChange> posting = PayrollService::postPayrollPayment(
            date, kind, current, sourceTag, amounts[i], people[i].first, people[i].second);
        const PayrollChange change = co_await std::move(posting);
        if (change.isDone()) {
            ++answer.posted;
            if (!change.outcome.isDone()) answer.stored = false;
            if (change.run) current = *change.run;
            answer.run = current;
            if (progress) progress(answer.posted, answer.due);
            continue;
        }
        if (change.result == PayrollChange::Result::alreadyPaid || change.result == PayrollChange::Result::nothing) {
            // Paid meanwhile: no longer due.
            --answer.due;
            if (change.run) current = *change.run;
            answer.run = current;
            continue;
        }
        if (change.result == PayrollChange::Result::noAccount) {
            answer.stop = PayrollPayAnswer::Stop::noAccount;
            answer.reason = stopText(answer.stop);
        } else {
            answer.stop = PayrollPayAnswer::Stop::notStored;
            answer.reason = change.outcome.reason.isEmpty() ? stopText(answer.stop) : change.outcome.reason;
        }
        break;
    }
    if (answer.stop == PayrollPayAnswer::Stop::none && answer.due == 0 && answer.posted == 0) {
        answer.stop = PayrollPayAnswer::Stop::nothingDue;
        answer.reason = stopText(answer.stop);
    }
    co_return answer;
}

QCoro::Task<PayrollChange> PayrollPayments::reverse(PayrollRun run, QString expenseTag) {
    PayrollChange change = co_await PayrollService::reversePayrollPayment(std::move(expenseTag), std::move(run));
    co_return change;
}
