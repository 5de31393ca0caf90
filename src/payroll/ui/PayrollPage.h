// src/payroll/ui/ holds the payroll home, rates page, employees page and
// employee dialog, the monthly run page with its rows and payments card; the
// amount fields go over the shared PriceInputValidator.
//
// The payroll home: for one Jalali year, whether its rates are ready, four
// figures, one tile per month that has begun and a few notes. It opens the
// employees, the yearly rates and the run of a month, and reads everything
// afresh whenever one of those closes.
#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

class PayrollPage final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxWidth = 1100;
    static constexpr int kTileMinWidth = 260;
    static constexpr int kGap = 10;

    explicit PayrollPage(QWidget* parent = nullptr);

    int year() const { return m_year; }
    void setYear(int year);
    // The years the pills offer, newest first.
    QList<int> offeredYears() const;
    // How many months of the chosen year have begun (0 to 12).
    int monthCount() const;
    // Columns of the month tiles at a card width.
    static int monthColumns(int innerWidth);

    // Pushes the page and redraws once it has closed.
    void _open(QWidget* page);
    void redraw();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildFrame();
    QWidget* yearPills();
    QWidget* stats();
    QWidget* monthsCard();
    QWidget* notesCard();

    int m_year;
    QWidget* m_actionsHost = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_tilesHost = nullptr;
    QList<QWidget*> m_tiles;
    QWidget* m_notesHost = nullptr;
    QList<QWidget*> m_notes;
    bool m_phone = false;
};
