// The employees card of the run page: one row per payslip with the days, the
// badges and the net pay; the open row shows the employee's input fields for
// the month and the whole payslip. Rows are updated in place on every
// recomputation, so that the field being typed in keeps its text and focus;
// they are made again only when the run's employees change.
#pragma once

#include "payroll/EmployeeProfile.h"
#include "payroll/PayrollInputs.h"
#include "payroll/PayrollRun.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <map>
#include <optional>

class IconBox;
class LedgerBadge;
class PayrollRunPage;
class PayrollRunRows;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ReportCard;
class TextBlock;

// One input field of an employee's month.
struct PayrollInputSpec {
    const char* key;     // the "tag|key" of the input texts
    const char* label;
    bool amount;         // an amount field, else a count field
    bool inFixedMode;    // offered for employees paid a fixed amount
    double PayrollInputs::* member;
};

// One employee's row: the header that opens and closes it, and the detail.
class PayrollEmployeeRow final : public QWidget {
    Q_OBJECT
  public:
    PayrollEmployeeRow(PayrollRunRows* rows, const QString& personTag);

    const QString& personTag() const { return m_tag; }
    // Shows the payslip as computed now; the input fields are kept.
    void present(const Payslip& slip, const PayrollInputs& inputs, bool paid, bool fixed, bool locked, bool open);

    QAbstractButton* header() const { return m_header; }
    QWidget* detail() const { return m_detail; }
    TextBlock* nameText() const { return m_name; }
    TextBlock* workText() const { return m_work; }
    TextBlock* netText() const { return m_net; }
    LedgerBadge* fixedBadge() const { return m_fixedBadge; }
    LedgerBadge* paidBadge() const { return m_paidBadge; }
    // The input field of a key ("days", "ot", …), or null when not shown.
    QLineEdit* field(const QString& key) const;
    QPushButton* payslipButton() const { return m_payslipButton; }
    bool isOpen() const { return m_open; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void buildInputs(const PayrollInputs& inputs, bool fixed);
    void clearInputs();
    void showPanels(const Payslip& slip);

    PayrollRunRows* m_rows;
    QString m_tag;
    bool m_open = false;
    bool m_inputsFixed = false;
    QAbstractButton* m_header = nullptr;
    TextBlock* m_name = nullptr;
    TextBlock* m_work = nullptr;
    TextBlock* m_net = nullptr;
    IconBox* m_arrow = nullptr;
    LedgerBadge* m_fixedBadge = nullptr;
    LedgerBadge* m_paidBadge = nullptr;
    QWidget* m_detail = nullptr;
    QWidget* m_inputs = nullptr;
    QWidget* m_panels = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QPushButton* m_payslipButton = nullptr;
    std::map<QString, QLineEdit*> m_fields;
};

class PayrollRunRows final : public QWidget {
    Q_OBJECT
  public:
    explicit PayrollRunRows(PayrollRunPage* page);

    static const QList<PayrollInputSpec>& inputSpecs();

    // The run as computed now; `modes` the payroll mode of each employee.
    void setRun(const PayrollRun& run, bool locked, const std::map<QString, PayrollMode>& modes);

    // The open row's person tag, empty when none.
    const QString& openRow() const { return m_open; }
    // Opens the row (closing any other), or closes it when it is the open one.
    void toggleRow(const QString& personTag);
    PayrollEmployeeRow* row(const QString& personTag) const;
    QList<PayrollEmployeeRow*> allRows() const { return m_rows; }
    ReportCard* card() const { return m_card; }
    // Makes every row again (a theme switch); the input texts stay.
    void remake();
    // How many times the rows were made anew (not updated in place).
    int rebuilds() const { return m_rebuilds; }

    // The text of "tag|key", made from the value the first time it is asked for.
    QString _controllerFor(const QString& key, double value, bool grouped);
    void keepText(const QString& key, const QString& text) { m_texts.insert(key, text); }
    bool hasText(const QString& key) const { return m_texts.contains(key); }

    // A field changed: its text is kept and the employee's inputs replaced.
    void fieldEdited(const QString& personTag, const PayrollInputSpec& spec, const QString& text);
    void exportPayslip(const Payslip& slip);
    const std::optional<PayrollRun>& currentRun() const;

  private:
    void rebuild(const PayrollRun& run);
    void refreshLock(bool locked);

    PayrollRunPage* m_page;
    ReportCard* m_card = nullptr;
    QWidget* m_lockIcon = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<PayrollEmployeeRow*> m_rows;
    QHash<QString, QString> m_texts;
    QString m_open;
    bool m_locked = false;
    int m_rebuilds = 0;
    // The run last shown, to redraw a row that opens or closes.
    PayrollRun m_run;
    std::map<QString, PayrollMode> m_modes;
};
