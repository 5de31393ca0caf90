// The list tab of the fast invoices workspace: for "Sell" and "Buy" a note
// that these invoices post nothing, then the shared invoice list (search,
// sort and date chips, cards built only in view, totals per money unit).
#pragma once

#include <QWidget>

class QLabel;

namespace Accounting {
class AccInvoiceList;
}

class FastInvoiceList final : public QWidget {
    Q_OBJECT
  public:
    explicit FastInvoiceList(QString mode, QWidget* parent = nullptr);

    Accounting::AccInvoiceList* list() const { return m_list; }
    // Null for pre-invoices.
    QLabel* note() const { return m_note; }

  private:
    QLabel* m_note = nullptr;
    Accounting::AccInvoiceList* m_list = nullptr;
};
