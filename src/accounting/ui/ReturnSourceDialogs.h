// The two questions of a return invoice: which saved invoice it returns
// from, and which of that invoice's rows come back and how many.
#pragma once

#include "accounting/ReturnLimits.h"
#include "container/Json.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace Accounting {

// The reference list with its search; choosing an entry answers its record.
class SourceInvoiceBody final : public QWidget {
    Q_OBJECT
  public:
    explicit SourceInvoiceBody(QString returnMode, QWidget* parent = nullptr);
    QLineEdit* searchField() const { return m_search; }
    QListWidget* entries() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }
    // The record of the entry at the row (a copy).
    Json recordAt(int row) const;

  Q_SIGNALS:
    void chosen(int row);

  private:
    void fill();
    QString m_mode;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    std::vector<std::size_t> m_found;
};

// One card per reference row: a tick (only while something is returnable),
// its status and the quantity field (editable only while ticked).
class SourceItemsBody final : public QWidget {
    Q_OBJECT
  public:
    SourceItemsBody(std::vector<ReturnChoice> choices, QWidget* parent = nullptr);
    QCheckBox* tick(int row) const { return m_rows[static_cast<std::size_t>(row)].tick; }
    QLineEdit* quantityField(int row) const { return m_rows[static_cast<std::size_t>(row)].quantity; }
    QLabel* status(int row) const { return m_rows[static_cast<std::size_t>(row)].status; }
    // The ticked rows with what they add, in the reference's order.
    std::vector<std::pair<Json, Decimal>> picked() const;

  private:
    struct Row {
        QCheckBox* tick = nullptr;
        QLabel* status = nullptr;
        QLineEdit* quantity = nullptr;
    };
    std::vector<ReturnChoice> m_choices;
    std::vector<Row> m_rows;
};

// A copy of the chosen reference invoice; nothing when cancelled.
QCoro::Task<std::optional<Json>> _showSourceInvoicePicker(QWidget* context, QString returnMode);
// The rows to add with their quantities; empty when cancelled.
QCoro::Task<std::vector<std::pair<Json, Decimal>>> _showSourceItemsPicker(QWidget* context, QString returnMode,
                                                                           Json reference, QString thisInvoiceTag,
                                                                           std::vector<ReturnRow> editorRows);

} // namespace Accounting
