// What the payroll pages share: the payroll accent and deduction colours in
// the theme in force, the look of a payroll text field and the reading of a
// typed amount.
#pragma once

#include "widgets/LedgerTones.h"

#include <QAbstractButton>
#include <QList>
#include <QColor>
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// Label, text under the field, hint and icon of a payroll text field. Every
// member has an explicit initialiser, so designated lists may leave any out.
struct PayrollDecoration {
    QString label{};  // above the field; empty: none
    QString helper{}; // under the field, at most two lines; empty: none
    QString hint{};   // while the field is empty
    char32_t icon = 0; // before the text, in the payroll accent; 0: none
};

namespace PayrollUi {

inline constexpr QRgb kPayrollAccentDark = 0xFFDC9E2B;
inline constexpr QRgb kPayrollAccentLight = 0xFF8A6220;

// The payroll accent of the theme in force (icons, headers, focused borders).
QColor kPayrollAccent();
// Deductions: the ledger's outflow colour of the theme in force.
QColor kDeductionColor();
// The ledger tones with the payroll accent.
LedgerTones tones();

// Dresses `field` in the payroll look (compact, surface fill, rounded grey
// outline, twice as thick in the accent while focused) and returns the block
// that shows it: the label above, the field with its icon, the helper text
// under it. The block owns the field; keep the block, not the field, in
// layouts. helperLabel() finds the helper text of such a block.
QWidget* payrollDecoration(QLineEdit* field, const PayrollDecoration& decoration);

// A typed amount or count: Persian and Arabic-Indic digits, commas and "٫"
// allowed; anything that is not a number reads 0.
double parseAmount(const QString& text);

// The text a field shows for a stored number: its fraction as stored (7.5
// stays 7.5), grouped by thousands when `grouped`; 0 shows empty.
QString fieldText(double value, bool grouped = true);

// Glyphs of the icon font used by the payroll pages.
inline constexpr char32_t kPayrollIcon = 0xEA67;  // badge
inline constexpr char32_t kRatesIcon = 0xE8B8;    // settings
inline constexpr char32_t kEmployeesIcon = 0xE7EF; // group
inline constexpr char32_t kRunIcon = 0xE8A1;      // receipt (payslips)
inline constexpr char32_t kMoneyIcon = 0xE227;    // attach_money
inline constexpr char32_t kWarningIcon = 0xE002;  // warning
inline constexpr char32_t kErrorIcon = 0xE000;    // error
inline constexpr char32_t kCalendarIcon = 0xE935; // calendar_today
inline constexpr char32_t kAddIcon = 0xE145;      // add
inline constexpr char32_t kEditIcon = 0xE3C9;     // edit
inline constexpr char32_t kDeleteIcon = 0xE872;   // delete
inline constexpr char32_t kPersonIcon = 0xE7FD;   // person
inline constexpr char32_t kSearchIcon = 0xE8B6;   // search

// Figures in running text as the screens show them: Persian digits, the
// Persian decimal separator, the minus on the figure's left.
QString fa(const QString& text);
// A whole amount with separators in Persian digits ("—" for exactly 0 when `dashForZero`).
QString money(double amount, bool dashForZero = false);
// The app bar of a payroll page: the back button (closes `page` when it
// agrees: one with unsaved edits asks first), the icon
// and title, and the trailing actions.
QWidget* appBar(QWidget* page, const QString& title, char32_t icon, const QList<QWidget*>& trailing);
// Pops `page` when it stands on top of its page stack.
void closePage(QWidget* page);

} // namespace PayrollUi

// A year pill or filter chip: chosen ones tinted and bordered in the accent
// with bold digits; `mark` shows a small green dot after the text.
class PayrollChip final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PayrollChip(const QString& text, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool chosen() const { return m_chosen; }
    void setMark(bool mark);
    bool marked() const { return m_mark; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_chosen = false;
    bool m_mark = false;
};

// A rounded box tinted with a colour and bordered in it, pressed as a whole.
class PayrollTapBox final : public QAbstractButton {
    Q_OBJECT
  public:
    PayrollTapBox(const QColor& tone, int fillAlpha, qreal radius, QWidget* parent = nullptr);
    void setOpacityLevel(qreal opacity) { m_opacity = opacity; }
    qreal opacityLevel() const { return m_opacity; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_tone;
    int m_fillAlpha;
    qreal m_radius;
    qreal m_opacity = 1;
};

// Items in equal columns whose number follows the grid's width; each row as
// tall as its tallest item.
class PayrollGrid final : public QWidget {
    Q_OBJECT
  public:
    PayrollGrid(std::function<int(int width)> columns, int gap, QWidget* parent = nullptr);
    void addItem(QWidget* item);
    const QList<QWidget*>& items() const { return m_items; }
    int columnCount() const { return m_columns(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void place();
    std::function<int(int)> m_columns;
    int m_gap;
    QList<QWidget*> m_items;
};
