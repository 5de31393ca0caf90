// The pay and reverse flows behind a run's payments card, without windows:
// the page asks the source and the date, calls these and shows the answer.
// A pay flow pays the whole of what a kind still owes (the salary as one
// payment per unpaid employee), after the cash-box question.
#pragma once

#include "core/DecimalMath.h"
#include "payroll/PayrollService.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What a pay flow came to.
struct PayrollPayAnswer {
    enum class Stop {
        // Every payment due was posted.
        none,
        // Another pay flow was running; nothing was tried.
        busy,
        // The cash-box question was answered no; nothing was posted.
        declined,
        // Nothing is owed for the kind.
        nothingDue,
        // The account paid from left the books.
        noAccount,
        // A group of writes was not stored.
        notStored,
    };
    enum class Tone { success, warning, error };

    Stop stop = Stop::none;
    // Payments the flow set out to post, and how many of them it posted.
    int due = 0;
    int posted = 0;
    // Every posted payment reached the books (not only memory).
    bool stored = true;
    // Why it stopped (Persian); empty when nothing went wrong.
    QString reason;
    // The run as the books now hold it.
    std::optional<PayrollRun> run;

    bool complete() const { return stop == Stop::none && posted == due && stored; }
    // Success only when all were posted and stored; a part is a warning.
    Tone tone() const;
    // The text the page shows.
    QString message(PayrollPaymentKind kind) const;
};

class PayrollPayments {
  public:
    PayrollPayments() = delete;

    // What a pay flow would pay: for salary the net pay of every employee not
    // yet paid whose net pay is above 0; else what is still owed.
    static Decimal payTotal(const PayrollRun& run, PayrollPaymentKind kind);
    // How many payments that takes.
    static int paymentsDue(const PayrollRun& run, PayrollPaymentKind kind);

    // Pays the kind from the source on the date; refused while another pay
    // flow runs. progress, when given, hears each posting (posted, due).
    static QCoro::Task<PayrollPayAnswer> pay(PayrollRun run, PayrollPaymentKind kind, QString sourceTag,
                                             QString date,
                                             std::function<void(int posted, int due)> progress = nullptr);
    // Takes one payment back (nothing for an empty tag).
    static QCoro::Task<PayrollChange> reverse(PayrollRun run, QString expenseTag);

    static bool running();
    // The toast after a full payment, and its caption.
    static QString paidText(PayrollPaymentKind kind);
    static QString paidCaption() { return QStringLiteral("ثبت شد"); }
};
