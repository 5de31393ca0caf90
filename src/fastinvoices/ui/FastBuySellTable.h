// The editor of one invoice that posts nothing ("Sell", "Buy") or one
// pre-invoice ("PreSell", "PreBuy"): header, counterparty, rows, totals and
// vouchers, the shortcuts, and the save of the record alone into the mode's
// list. It owns one invoice controller, registered under the tab's tag for
// its life, and talks to the page that holds it through AccInvoiceHost.
#pragma once

#include "accounting/ui/FastInvoicePhoneMembers.h"
#include "accounting/ui/InvoiceEditorPage.h"

#include <vector>

// The page's, the cells' and the body's classes come with InvoiceEditorPage.h.
class QPlainTextEdit;

// The editor's inputs.
struct FastBuySellTable : EditorInputs {
    static QCoro::Task<void> showShortcutsHelp(QWidget* context, QString mode);
};

// One row of the table: its cells, for the editor to refresh in place.
// `product` is a ProductSearchCell on pre-invoices.
class FastEditorRow final : public EditorRow {
    Q_OBJECT
  public:
    explicit FastEditorRow(QWidget* parent = nullptr) : EditorRow(parent) {}
    QPlainTextEdit* goods = nullptr; // "Sell", "Buy"

    // Presses on the row's cells count too.
    void watchCells();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  Q_SIGNALS:
    // A long press (primary or secondary button, or touch) at a global point.
    void longPressed(const QPoint& globalPos);

  private:
    class PressTimer;
    void startPress(const QPoint& globalPos);
    QPointer<QObject> m_press;
};

class FastBuySellTableState final : public InvoiceEditorPage, public FastInvoicePhoneMembers {
    Q_OBJECT
  public:
    FastBuySellTableState(FastBuySellTable inputs, AccInvoiceHost* host, QWidget* parent = nullptr);
    ~FastBuySellTableState() override;

    bool _isSell() const;
    bool _isBuy() const;
    bool _isPre() const;

    // --- Saving ---
    bool _guardMoneyUnit() const;

    // --- Rows ---
    FastEditorRow* rowView(int index) const;
    static int _flexForColumn(const QString& key);
    // The unit choices of a row: code and label.
    std::vector<std::pair<QString, QString>> unitOptions(int index) const override;

    // --- Header and counterparty ---
    void _onBuyerSelected(const Json& person) override;
    std::optional<Json> _linkedBuyer() const override;
    QLineEdit* nameField() const { return m_name; }
    QWidget* phoneChips() const;
    QWidget* addressChips() const;
    QLabel* logo() const;

    // --- Totals and vouchers ---
    QGridLayout* totalsGrid() const;
    // A voucher is kept in the record alone; a pre-invoice takes none.
    QCoro::Task<void> _showVoucherDialog(std::optional<int> editIndex = std::nullopt) override;

    // --- Conversion of a pre-invoice ---
    QString _officialMode() const;
    // Whether the user may make the accounting invoice it becomes.
    bool mayConvert() const;
    QCoro::Task<void> _convertToOfficialFactor();
    QPushButton* convertButton() const { return m_convert; }

    // --- Narrow layouts ---
    QWidget* phoneProductCell(int index) override;
    void phoneRemoveItem(int index) override;
    bool phoneRowHasWarehouse(int) const override { return false; }
    QString phoneTitle() const override;
    QString phonePersonRole() const override;
    char32_t phoneIcon() const override;
    bool phoneReceiveSide() const override { return _isSell(); }
    bool phoneHasReference() const override { return _isBuy(); }
    bool phoneLinksPeople() const override { return _isPre(); }
    bool phoneLinksCatalogue() const override { return _isPre(); }
    bool phoneTakesMoney() const override { return !_isPre(); }
    void phoneOnPersonTyped(const QString& text) override;
    std::optional<Action> phoneConvertAction() const override;

  Q_SIGNALS:
    // The conversion ended: the accounting workspace was pushed, or not.
    void conversionSettled(bool pushed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<bool> saveOnce() override;
    QCoro::Task<bool> convertOnce();
    void notFilled() override;
    QWidget* buildAppBar() override;
    QCoro::Task<void> showShortcutsHelp() override;
    void facesBuilt() override;
    void refreshOwnFields() override;
    QWidget* _buildInvoiceHeader() override;
    QWidget* buildCounterparty() override;
    QWidget* _buyerNameField();
    QWidget* _buildItemsTable() override;
    QWidget* _buildTotalsSection() override;
    void refreshTotals() override;
    QWidget* _buildProductCell(int index, FastEditorRow* view);
    // The rows of this editor: goods typed as free text, or from the
    // catalogue on pre-invoices.
    EditorRow* newRow() override;
    int columnFlex(const QString& key) const override;
    QWidget* productCell(int index, EditorRow* view) override;
    QString unitOf(const std::optional<QString>& chosen, const UnitCell::UnitOptions& options) const override;
    QString quantityText(double quantity) const override;
    void rowBuilt(EditorRow* view) override;
    void rowsRebuilt() override;
    void focusNewRow(EditorRow* view) override;

    QPushButton* m_convert = nullptr;
    QLineEdit* m_name = nullptr;
};
