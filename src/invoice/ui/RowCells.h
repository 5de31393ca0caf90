// Two cells of an invoice row: the discount, typed as a percent or as an
// amount with the two kept in step, and the unit drop-down. Both edit the
// row in place; the host recomputes the row through the callbacks.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct InvoiceItem;
class QComboBox;
class QLineEdit;

// The row's discount as a percent of quantity x price (the row factor left out).
double discountPercentOf(const InvoiceItem& row);

class DiscountCell final : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QColor accent;
        std::function<void()> onChanged{};
        // Tab in the percent field: true when the host moved the focus itself.
        std::function<bool()> onTabOut{};
    };
    DiscountCell(InvoiceItem* item, Options options, QWidget* parent = nullptr);

    // The host rebuilt the row (another quantity, price or row object).
    void setItem(InvoiceItem* item);
    // The cells under `rows` that are about to go: the rows they point into
    // may already have moved, so what they still hear (a focus leaving while
    // they are torn down) must not reach them.
    static void forgetRowsUnder(const QWidget* rows);
    QLineEdit* percentField() const { return m_percent; }
    QLineEdit* amountField() const { return m_amount; }
    // Which field drives the discount now (at most one).
    bool percentActive() const;
    bool amountActive() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showPercent();
    void percentChanged(const QString& text);
    void amountChanged(const QString& text);
    void restyle();

    InvoiceItem* m_item;
    Options m_options;
    QLineEdit* m_percent;
    QLineEdit* m_amount;
};

class UnitCell final : public QWidget {
    Q_OBJECT
  public:
    using UnitOptions = std::vector<std::pair<QString, QString>>; // code, label; in order
    UnitCell(QString currentUnit, UnitOptions options, QColor accent, std::function<void(std::optional<QString>)> onChanged,
             QWidget* parent = nullptr);
    QComboBox* combo() const { return m_combo; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_accent;
    QComboBox* m_combo;
};
