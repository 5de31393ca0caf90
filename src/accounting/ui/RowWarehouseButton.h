// The button of an accounting invoice row's warehouse and its menu of
// warehouses with the product's stock in each.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QMenu;

class RowWarehouseButton final : public QPushButton {
    Q_OBJECT
  public:
    struct Entry {
        QString value; // "WHS_CENTRAL" or the warehouse's tag
        QString name;
        QString stock; // formatted
    };
    // The entries are read again each time the menu opens: the stock moves
    // while the row is edited.
    using Entries = std::function<std::vector<Entry>()>;
    RowWarehouseButton(Entries entries, QString current, QColor accent, bool expanded, QWidget* parent = nullptr);
    bool expanded() const { return m_expanded; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* stockLabel() const { return m_stock; } // expanded only
    // Pops the menu up under the button; choosing an entry sends `chosen`.
    QMenu* showMenu();
    // As wide as its symbol, name and stock: a button measures only its own text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    void chosen(const QString& value);

  private:
    Entries m_entries;
    QString m_current;
    QColor m_accent;
    bool m_expanded;
    QLabel* m_name = nullptr;
    QLabel* m_stock = nullptr;
};
