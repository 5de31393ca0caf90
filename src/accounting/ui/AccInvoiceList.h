// The list tab of an accounting invoice workspace: search, sort and date
// chips, the shown invoices as cards (built only in view) and their totals
// per money unit. It never writes a record: a tap asks to open an invoice, a
// long press on a card's delete mark asks to delete it.
#pragma once

#include "accounting/InvoiceListQuery.h"

#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QBoxLayout;
class QHBoxLayout;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace Accounting {

class InvoiceListModel;

class AccInvoiceList final : public QWidget {
    Q_OBJECT
  public:
    explicit AccInvoiceList(QString mode, QWidget* parent = nullptr);

    const InvoiceListQuery& query() const { return m_query; }
    // Reads the mode's list again when it is another object, then shows it.
    void refresh();
    // What a tap on a sort or date chip does.
    void onSortFieldTap(SortField field);
    void setDateFilter(DateFilter filter);
    // The positions in the mode's list of the shown invoices, in order.
    const std::vector<std::size_t>& shown() const { return m_shown; }

    QLineEdit* searchField() const { return m_search; }
    QPushButton* sortChip(SortField field) const;
    QPushButton* dateChip(DateFilter filter) const;
    QListView* view() const { return m_view; }
    QLabel* emptyLabel() const { return m_empty; }
    // One line per unit, "amount unit", and the count.
    QStringList summaryColumn(int column) const;
    // The card's delete mark in view coordinates.
    QRect deleteMarkOf(int row) const;
    // The press on a delete mark that, held, asks for the deletion.
    QTimer* holdTimer() const { return m_hold; }
    // Cards in three rows while the window is upright (width / height < 0.95).
    bool narrowCards() const { return m_narrowCards; }

    // Texts of the chips, in the order they are shown.
    // The person's column names the buyer on the sell side, the seller on
    // the buy side.
    static QString sortCaption(SortField field, const QString& mode = QStringLiteral("Sell"));
    static QString dateCaption(DateFilter filter);

  Q_SIGNALS:
    // After every change of the shown invoices, their order or the chips.
    void shownChanged();
    void openRequested(const QString& invoiceTag);
    // Position: in the mode's list, -1 never sent.
    void deleteRequested(const QString& invoiceTag, int position);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // `sameSet`: only the order changed, the totals stand.
    void showList(bool sameSet = false);
    void updateChips();
    void updateSummary();
    std::vector<SortField> sortFields() const;

    QString m_mode;
    InvoiceListQuery m_query;
    std::vector<std::size_t> m_shown;
    std::vector<UnitTotal> m_totals;
    QLineEdit* m_search = nullptr;
    std::vector<std::pair<SortField, QPushButton*>> m_sortChips;
    std::vector<std::pair<DateFilter, QPushButton*>> m_dateChips;
    QBoxLayout* m_chipRows = nullptr;
    QHBoxLayout* m_sortRow = nullptr;
    QHBoxLayout* m_dateRow = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_view = nullptr;
    InvoiceListModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    std::vector<QLabel*> m_summary;
    QTimer* m_hold = nullptr;
    int m_heldRow = -1;
    bool m_pressOnMark = false;
    bool m_narrowCards = false;
};

} // namespace Accounting
