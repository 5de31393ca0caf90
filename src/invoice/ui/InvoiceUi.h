// src/invoice/ui/ holds what both invoice editors draw: the money unit button
// and warning, the moved-number toast, the logo helper InvoiceLogo, the row
// cells and search fields.
//
// The small screen pieces of the invoice model that every editor shows: the
// toast of a moved number, the money unit button and the mixed-units strip.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class GlyphButton;
class InvoiceController;
class QLabel;
class QMenu;

// Tells the user that the invoice's number moved (`elsewhere`: another
// computer took it).
void showNumberMovedToast(QWidget* context, int newNumber, int previousNumber, bool elsewhere);

// The invoice's money unit: a menu while no row has a unit of its own, a
// lock while the rows agree, a red sign while they disagree.
class FactorMoneyUnitButton final : public QWidget {
    Q_OBJECT
public:
    FactorMoneyUnitButton(InvoiceController& controller, QColor accent, std::function<void()> onChanged,
                          QWidget* parent = nullptr);

    enum class State { choose, locked, mixed };
    State state() const;
    // Redraws from the controller; the editors call it after every change.
    void refresh();
    // The menu of money units, when the user may choose (nullptr otherwise).
    QMenu* openMenu();
    GlyphButton* button() const { return m_button; }

private:
    QPointer<InvoiceController> m_controller;
    QColor m_accent;
    std::function<void()> m_onChanged;
    GlyphButton* m_button;
};

// The strip that names the rows of each money unit while they disagree;
// hidden otherwise.
class FactorMoneyUnitWarning final : public QWidget {
    Q_OBJECT
public:
    explicit FactorMoneyUnitWarning(InvoiceController& controller, QWidget* parent = nullptr);
    void refresh();
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<InvoiceController> m_controller;
    QLabel* m_icon;
    QLabel* m_text;
};
