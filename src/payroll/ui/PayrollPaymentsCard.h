// The payments card of the run page: what the salary, the insurance and the
// tax owe, have been paid and still owe; the pay flow of each (the source and
// date dialog, then PayrollPayments), the payments made and their reversal.
// From the opening of a dialog until its flow ends every pay and reverse
// button is disabled, so a second press cannot start a second flow.
#pragma once

#include "payroll/PayrollEnums.h"
#include "payroll/PayrollRun.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class PayrollRunPage;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;
class ReportCard;

// What the source-and-date dialog answers.
struct PayrollPaySource {
    QString accountTag;
    QString date;
};

class PayrollPaymentsCard final : public QWidget {
    Q_OBJECT
  public:
    explicit PayrollPaymentsCard(PayrollRunPage* page);

    // Draws the card for the run.
    void setRun(const PayrollRun& run);
    // A flow runs: its dialog is open or its postings are being made.
    bool busy() const { return m_busy; }

    QCoro::Task<void> _pay(PayrollPaymentKind kind);
    QCoro::Task<std::optional<PayrollPaySource>> _askSourceAndDate(PayrollPaymentKind kind, PayrollRun run);
    QCoro::Task<void> _reverse(QString expenseTag);

    // The pay button of the kind (null when that row shows none).
    QPushButton* payButton(PayrollPaymentKind kind) const;
    QList<QAbstractButton*> reverseButtons() const { return m_reverseButtons; }
    // The row of a kind, named "payroll-pay-row-<kind>".
    QWidget* kindRow(PayrollPaymentKind kind) const;
    ReportCard* card() const { return m_card; }

  private:
    QWidget* _paymentRow(const PayrollRun& run, PayrollPaymentKind kind);
    QWidget* _paymentHistoryRow(const PayrollRun& run, const Json& payment, int index);
    void setBusy(bool busy);

    PayrollRunPage* m_page;
    QVBoxLayout* m_outer = nullptr;
    ReportCard* m_card = nullptr;
    QList<QPushButton*> m_payButtons; // by kind order; null where none
    QList<QAbstractButton*> m_reverseButtons;
    QList<QWidget*> m_kindRows;
    bool m_busy = false;
};
