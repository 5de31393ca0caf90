// The payroll of one Jalali month: the run as it would be computed now from
// the active employees and the year's rates, each employee's work and payslip,
// the month's totals and its payments; saving, deleting and the payslip PDFs.
// The page computes nothing itself: the run comes from PayrollService, every
// figure from the run's and payslips' getters.
#pragma once

#include "payroll/EmployeeProfile.h"
#include "payroll/PayrollInputs.h"
#include "payroll/PayrollRun.h"
#include "payroll/Payslip.h"
#include "widgets/UnsavedWork.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class LeaveQuestion;
class LedgerTones;
class PayrollPaymentsCard;
class PayrollRunRows;
class QAbstractButton;
class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class TextBlock;

class PayrollRunPage final : public QWidget, public UnsavedWork {
    Q_OBJECT
  public:
    // From this width the employees card stands beside the totals and payments.
    static constexpr int kWideFrom = 1050;
    static constexpr int kWideMaxWidth = 1200;
    static constexpr int kNarrowMaxWidth = 760;
    // The most the phone layout asks for.
    static constexpr int kPhoneLayoutWidth = 360;

    // The run of that Jalali year and month (1 to 12); computed before the
    // page is first shown, nothing stored until saved.
    PayrollRunPage(int year, int month, QWidget* parent = nullptr);
    ~PayrollRunPage() override;

    int year() const { return m_year; }
    int month() const { return m_month; }
    const std::optional<PayrollRun>& currentRun() const { return m_run; }
    // The person's inputs as the page holds them (the defaults when none).
    PayrollInputs inputsFor(const QString& personTag) const;
    // The run holds a payment: shown as it is, never recomputed.
    bool isLocked() const;
    // Some employee of the run is not paid a fixed amount.
    bool _needsRates() const;
    static QColor _statusTone(PayrollRunStatus status, const LedgerTones& tones);

    // Recomputes the run (a locked one is only shown) and redraws.
    void _recalculate(const std::optional<PayrollRun>& existing = std::nullopt);
    // One input of an employee changed: replaces that entry and recomputes.
    void setInput(const QString& personTag, double PayrollInputs::* field, double value);
    // The run a payment flow returned.
    void takeRun(const PayrollRun& run);

    QCoro::Task<void> _save();
    // Asked before the program ends: the run while an employee's inputs
    // differ from those the books hold for the month.
    QStringList unsavedItems() const override;
    QCoro::Task<bool> saveUnsaved() override;
    QCoro::Task<void> _confirmDelete();
    // One payslip, or (none) the choice between all payslips and the list.
    QCoro::Task<void> _export(std::optional<Payslip> only = std::nullopt);
    QCoro::Task<void> _openRates();

    PayrollRunRows* rows() const { return m_rows; }
    PayrollPaymentsCard* paymentsCard() const { return m_payments; }
    QAbstractButton* saveButton() const { return m_saveButton; }
    QAbstractButton* deleteButton() const { return m_deleteButton; }
    QAbstractButton* pdfButton() const { return m_pdfButton; }
    TextBlock* titleText() const { return m_title; }
    QWidget* hero() const { return m_hero; }
    QWidget* stats() const { return m_stats; }
    QWidget* totalsCard() const { return m_totals; }
    QWidget* emptyCard() const { return m_empty; }
    QWidget* warningHost() const { return m_warningHost; }
    QWidget* cardsHost() const { return m_cardsHost; }
    QWidget* sideColumn() const { return m_sideColumn; }
    QScrollArea* scrollArea() const { return m_scroll; }
    bool isWide() const { return m_wide; }

  signals:
    // After each redraw of the run's figures.
    void redrawn();

  protected:
    // Leaving with unsaved inputs asks first.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Never more than a phone's width: the window must be able to narrow to
    // one before the page lays itself out for it.
    QSize minimumSizeHint() const override;

  private:
    void _load();
    void buildFrame();
    void redraw();
    void refreshWarning();
    void placeCards();
    void updateActions();
    bool storedRunExists() const;
    void closePage();
    QWidget* _hero(const PayrollRun& run) const;
    QWidget* _stats(const PayrollRun& run) const;
    QWidget* _totalsCard(const PayrollRun& run) const;

    int m_year;
    int m_month;
    std::optional<PayrollRun> m_run;
    // Person tag to inputs, in the order first met.
    std::vector<std::pair<QString, PayrollInputs>> m_inputs;
    // The inputs as the books hold them (none for a month never saved).
    std::vector<std::pair<QString, PayrollInputs>> m_storedInputs;
    // The payroll mode of each employee of the run.
    std::map<QString, PayrollMode> m_modes;

    LeaveQuestion* m_leave = nullptr;
    QWidget* m_frame = nullptr;
    TextBlock* m_title = nullptr;
    QAbstractButton* m_deleteButton = nullptr;
    QAbstractButton* m_pdfButton = nullptr;
    QWidget* m_pdfHint = nullptr;
    QAbstractButton* m_saveButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_warningHost = nullptr;
    int m_warningState = -1;
    QWidget* m_figuresHost = nullptr;
    QWidget* m_hero = nullptr;
    QWidget* m_stats = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_cardsHost = nullptr;
    QBoxLayout* m_cardsLayout = nullptr;
    QWidget* m_sideColumn = nullptr;
    QWidget* m_totalsHost = nullptr;
    QWidget* m_totals = nullptr;
    PayrollRunRows* m_rows = nullptr;
    PayrollPaymentsCard* m_payments = nullptr;
    bool m_wide = false;
    bool m_phone = false;
    bool m_busy = false;
};
