// The dialog of one employee's payroll profile: job, pay mode and amounts,
// allowances, insurance and tax, bank account and whether the employee is
// active, beside a live estimate of one full month's payslip. Saving and
// removing close it only once the books hold the change.
#pragma once

#include "payroll/EmployeeProfile.h"
#include "payroll/PayrollRates.h"
#include "payroll/Payslip.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class AmountField;
class QLineEdit;
class QAbstractButton;
class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class JalaliDateField;

class _EmployeeDialog final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWideMax = 900;
    static constexpr int kNarrowMax = 560;
    static constexpr int kSideBySideFrom = 700;

    _EmployeeDialog(const EmployeeProfile& profile, bool isNew, QWidget* parent = nullptr);

    // Shows the dialog over the window of `context`; completes when it closes.
    static QCoro::Task<void> open(QWidget* context, EmployeeProfile profile, bool isNew);

    // The profile the form holds now.
    EmployeeProfile _profile() const;
    // The estimate of one full month, when there is one.
    std::optional<Payslip> estimate() const;
    PayrollRates rates() const;

    void setMode(PayrollMode mode);
    QCoro::Task<void> _save();
    QCoro::Task<void> _confirmRemove();
    void redraw();
    // Only the estimate, after an amount was typed.
    void refreshEstimate();

    AmountField* baseField() const { return m_base; }
    bool isNew() const { return m_isNew; }
    bool busy() const { return m_busy; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildFields();
    QWidget* _modeSelector();
    QWidget* _formulaFields(const PayrollRates& rates);
    QWidget* _fixedFields();
    QWidget* _switch(const QString& title, bool* flag, const QString& note = QString());
    QWidget* _preview(const Payslip& slip);
    void finish();
    QWidget* toastHost() const;

    EmployeeProfile m_given;
    bool m_isNew;
    PayrollMode m_mode;
    bool m_housing, m_food, m_insured, m_taxable, m_active;
    std::int64_t m_children;
    QString m_employmentDate;
    bool m_busy = false;

    AmountField* m_base = nullptr;
    AmountField* m_seniority = nullptr;
    AmountField* m_fixed = nullptr;
    QLineEdit* m_job = nullptr;
    QLineEdit* m_nationalId = nullptr;
    QLineEdit* m_insuranceNumber = nullptr;
    QLineEdit* m_bank = nullptr;
    // Holds the fields while the form is rebuilt around them.
    QWidget* m_keeper = nullptr;
    QVBoxLayout* m_outer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_buttons = nullptr;
    QWidget* m_preview = nullptr;
    QBoxLayout* m_arrangement = nullptr;
};
