// The payroll rates of one Jalali year: the minimum wage and allowances, the
// insurance shares and ceiling, the monthly income-tax brackets and two
// options. Saving stores them for that year, confirmed, and closes the page
// once the books hold them. Leaving with unsaved edits asks first.
#pragma once

#include "container/Json.h"
#include "payroll/PayrollRates.h"
#include "widgets/UnsavedWork.h"

#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <vector>

class AmountField;
class LeaveQuestion;
class QScrollArea;
class QVBoxLayout;
class SwitchToggle;

class PayrollRatesPage final : public QWidget, public UnsavedWork {
    Q_OBJECT
  public:
    // A bracket as the page edits it: the id tells two equal brackets apart.
    struct EditedBracket {
        int id = 0;
        TaxBracket bracket;
    };
    static constexpr int kTwoColumnsFrom = 1000;

    explicit PayrollRatesPage(int year, QWidget* parent = nullptr);

    int year() const { return m_year; }
    // Another year: reloads and drops unsaved edits.
    void setYear(int year);
    const PayrollRates& loadedRates() const { return m_rates; }
    // The years the pills offer, newest first.
    QList<int> offeredYears() const;

    // The record the page would store now.
    PayrollRates _current() const;
    // The brackets by ceiling, smallest first, unbounded last; equal ceilings in list order.
    std::vector<EditedBracket> _sortedBrackets() const;
    const std::vector<EditedBracket>& brackets() const { return m_brackets; }

    // Adds a bracket with ceiling 0 at 10 %.
    void addBracket();
    void removeBracket(int id);
    // Replaces that very bracket (added at the end when it is gone).
    void replaceBracket(int id, const TaxBracket& bracket);
    // The editor dialog for the bracket of that id.
    QCoro::Task<void> _editBracket(int id);
    QCoro::Task<void> _save();
    // The year's rates while the page differs from what it loaded; asked
    // on leaving and before the program ends.
    QStringList unsavedItems() const override;
    QCoro::Task<bool> saveUnsaved() override;

    AmountField* minimumWageField() const { return m_minimumWage; }
    AmountField* roundingField() const { return m_rounding; }
    void setShare(int which, double fraction); // 0 employee, 1 employer, 2 unemployment
    void setCeilingMultiple(double multiple);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _load();
    void buildFrame();
    void redraw();
    QWidget* _yearBar();
    QWidget* _wageCard();
    QWidget* _insuranceCard();
    QWidget* _percentRow(const QString& label, int which);
    QWidget* _taxCard();
    QWidget* _bracketRow(int step, const EditedBracket& edited, double lower, bool afterUnbounded);
    QWidget* _optionsCard();
    void placeCards();
    void refreshGuidance();

    int m_year;
    PayrollRates m_rates;
    // What the page would have stored just after loading.
    Json m_loaded;
    LeaveQuestion* m_leave = nullptr;
    double m_shares[3] = {0.07, 0.2, 0.03};
    double m_ceilingMultiple = 7;
    bool m_insuranceReducesTax = true;
    std::vector<EditedBracket> m_brackets;
    int m_nextBracketId = 1;
    bool m_saving = false;

    AmountField* m_minimumWage = nullptr;
    AmountField* m_housing = nullptr;
    AmountField* m_food = nullptr;
    AmountField* m_seniority = nullptr;
    AmountField* m_rounding = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_fieldsKeeper = nullptr;
    QWidget* m_guidance = nullptr;
    QWidget* m_cards[4] = {};
    QWidget* m_cardsHost = nullptr;
    bool m_twoColumns = false;
    // Made for a phone's width: the brackets' buttons under their range.
    bool m_phone = false;
};
