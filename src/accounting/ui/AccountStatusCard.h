// The account status card of an accounting invoice editor: where the invoice
// leaves its person's account (before it and with it) and the switch that
// puts those balances on the PDF. Hidden without a linked person.
#pragma once

#include "accounting/AccountStatus.h"
#include "container/Json.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <memory>

class InvoiceController;
class QLabel;
class SwitchToggle;

class AccountStatusCard final : public QFrame {
    Q_OBJECT
  public:
    // Follows the controller: redrawn on every change of its rows, vouchers,
    // expenses and every other edit. `record` is the editor's own.
    AccountStatusCard(InvoiceController* ctrl, std::shared_ptr<Json> record, QColor accent, QWidget* parent = nullptr);

    // Computes the balances again and draws them.
    void refresh();
    const Accounting::Balances& shown() const { return m_shown; }
    int redraws() const { return m_redraws; }
    // How often the redraws read the books.
    int readings() const { return m_balances.readings(); }

    SwitchToggle* pdfSwitch() const { return m_switch; }
    QLabel* switchText() const { return m_switchText; }
    // The value line of the "before" (0) or "after" (1) tile.
    QLabel* valueText(int tile) const;
    QLabel* sideChip(int tile) const;

    // "تسویه", "بدهکار" or "بستانکار" for the balance.
    static QString sideOf(double balance);

  private:
    struct Tile {
        QFrame* frame = nullptr;
        QLabel* value = nullptr;
        QLabel* chip = nullptr;
    };
    Tile buildTile(const QString& caption);
    static void drawTile(Tile& tile, double balance);

    QPointer<InvoiceController> m_ctrl;
    std::shared_ptr<Json> m_record;
    SwitchToggle* m_switch = nullptr;
    QLabel* m_switchText = nullptr;
    Tile m_tiles[2];
    Accounting::EditorBalances m_balances;
    Accounting::Balances m_shown;
    int m_redraws = 0;
};

// The card for an editor's controller and record, in the mode's colour.
AccountStatusCard* _buildAccountStatusCard(InvoiceController* ctrl, std::shared_ptr<Json> record, const QString& mode);
