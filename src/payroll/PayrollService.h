// src/payroll/ holds employee profiles kept in person records
// (EmployeeProfile), each year's rates and brackets (PayrollRates, TaxBracket),
// inputs, the payslip computed to the toman in decimals (PayrollEngine), stored
// runs and payslips (PayrollRun, Payslip), the service (PayrollService: rates
// carried forward, runs built and saved, a stale save refused) and the payments
// flow (PayrollPayments: salaries, insurance and tax as expenses out of an
// account, one group per posting, from the stored run so nothing is paid twice,
// answering how many of how many were stored).
//
// The payroll's door to the books: each year's rates, the employees' profiles
// in person records, the monthly runs, and their payments as expenses out of
// a bank account or cash box. Every change of several lists is one group of
// writes that answers its outcome; payments, reversals, saves and deletions
// take turns, and each reads the run as the books hold it.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "payroll/EmployeeProfile.h"
#include "payroll/PayrollInputs.h"
#include "payroll/PayrollRates.h"
#include "payroll/PayrollRun.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

// What a change of a run came to.
struct PayrollChange {
    enum class Result {
        // The change is in the books (outcome: stored, or kept and sent again).
        done,
        // Nothing to do: no amount, no source, an empty tag, nothing left owing.
        nothing,
        // The account paid from is not in the books.
        noAccount,
        // The stored run already holds this employee's salary.
        alreadyPaid,
        // The stored run holds payments the copy given lacks; run is the stored one.
        stale,
        // A write was refused or failed; nothing of the change stays.
        notStored,
    };
    Result result = Result::nothing;
    // done: the run as now held; stale: the stored run.
    std::optional<PayrollRun> run;
    WriteOutcome outcome = WriteOutcome::stored();
    // done, for a payment: the amount posted.
    double amount = 0;

    bool isDone() const { return result == Result::done; }
};

class PayrollService {
  public:
    PayrollService() = delete;

    // "فروردین" … "اسفند" for 1 to 12; any other number as its digits.
    static QString jalaliMonthName(int month);

    // ---- rates ----
    // The year's stored rates; else the latest earlier year's, carried
    // forward unconfirmed; else the defaults.
    static PayrollRates ratesForYear(JsonView ratesByYear, int year);
    static PayrollRates ratesForYear(int year);
    static PayrollRates defaultRatesFor(int year);
    // Years with stored rates, newest first; keys that are not years are left out.
    static std::vector<int> yearsWithRates(JsonView ratesByYear);
    static std::vector<int> yearsWithRates();
    static QCoro::Task<WriteOutcome> savePayrollRates(PayrollRates rates);

    // ---- employees ----
    // Persons holding a profile, named as the person record names them, in
    // character-code order of the name.
    static std::vector<EmployeeProfile> payrollEmployees(JsonView persons, bool activeOnly = true);
    static std::vector<EmployeeProfile> payrollEmployees(bool activeOnly = true);
    static std::optional<EmployeeProfile> employeeProfile(const QString& personTag);
    // Nothing when no person has the tag.
    static QCoro::Task<std::optional<WriteOutcome>> saveEmployeeProfile(EmployeeProfile profile);
    static QCoro::Task<std::optional<WriteOutcome>> removeEmployeeProfile(QString personTag);

    // ---- runs ----
    // Newest period first; a malformed stored run is left out with a log line.
    static std::vector<PayrollRun> payrollRuns(JsonView stored);
    static std::vector<PayrollRun> payrollRuns();
    static std::optional<PayrollRun> payrollRunFor(int year, int month);
    // The stored run with the tag.
    static std::optional<PayrollRun> storedRun(const QString& tag);
    // The run a change builds on: the stored one once it holds payments,
    // else the copy given with the stored payments.
    static PayrollRun currentRun(const PayrollRun& given);
    static std::int64_t nextPayrollRunId(JsonView stored);
    static std::int64_t nextPayrollRunId();
    // A new run, not stored; a rebuilt one keeps tag, ID, status, payments
    // and creation time, and its note empties.
    static PayrollRun buildPayrollRun(const std::vector<EmployeeProfile>& employees,
                                      const std::optional<PayrollRun>& existing,
                                      const std::vector<std::pair<QString, PayrollInputs>>& inputs, int month,
                                      const PayrollRates& rates, int year);
    // Refused (stale) when the stored copy holds payments this one lacks.
    static QCoro::Task<PayrollChange> savePayrollRun(PayrollRun run);
    // Every payment's expense and movement, then the run; one group.
    static QCoro::Task<PayrollChange> deletePayrollRun(PayrollRun run);

    // ---- payments ----
    // Bank accounts, then cash boxes, of the currency ("_kind" added).
    static Json payrollSources(const QString& currency);
    static QCoro::Task<WriteOutcome> ensurePayrollExpenseCategory();
    // One payment as an expense, its movement and the run's entry, in one
    // group. Works from the stored run: an employee already paid is not
    // paid again, insurance and tax are capped at what is still owed.
    static QCoro::Task<PayrollChange> postPayrollPayment(QString date, PayrollPaymentKind kind, PayrollRun run,
                                                         QString sourceTag, double amount,
                                                         QString personTag = QString(),
                                                         QString personName = QString());
    // Takes the payment's expense, its movement and its entry back; one group.
    static QCoro::Task<PayrollChange> reversePayrollPayment(QString expenseTag, PayrollRun run);

    // The payment note: label — name — period (no name: label — period).
    static QString paymentNote(PayrollPaymentKind kind, const QString& personName, const PayrollRun& run);
    static long long _nextExpenceId();
    static std::optional<Json> _accountByTag(const QString& tag);
    // The expense and its movement (on its source, else on fallbackSource);
    // nothing when neither is left. Not a group by itself.
    static QCoro::Task<std::optional<WriteOutcome>> _removePayrollExpense(QString expenseTag,
                                                                         QString fallbackSource = QString());
};
