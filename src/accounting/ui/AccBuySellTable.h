// The editor of one accounting invoice (sell, buy and their returns): the
// header, the person row, the rows table, the totals and the shortcuts. It
// owns one invoice controller, registered under the tab's tag for its life,
// saves the invoice with its stock movements and, when it goes, brings the
// products' stock back to the saved invoice.
#pragma once

#include "accounting/ui/InvoiceEditorPage.h"
#include "accounting/ui/RowWarehouseButton.h"
#include "invoice/StockCheckResult.h"

#include <QPushButton>
#include <vector>

// The page's, the cells' and the body's classes come with InvoiceEditorPage.h.
class DataController;
class QComboBox;
class QTimer;
struct FactorVoucherAnswer;
struct InvoiceItem;

// The editor's inputs.
struct AccBuySellTable : EditorInputs {
    std::optional<Json> seed{};

    // The key chips and what they do, in the help dialog's order.
    static std::vector<std::pair<QString, QString>> shortcutRows(const QString& mode);
    static QCoro::Task<void> showShortcutsHelp(QWidget* context, QString mode);
};

class AccEditorRow;

// Editors closed whose stock reconciliation and number release are still
// under way; `settled` fires when the last one ends.
class AccEditorClosings final : public QObject {
    Q_OBJECT
  public:
    static AccEditorClosings& instance();
    int pending = 0;
  Q_SIGNALS:
    void settled();
};

class AccBuySellTableState final : public InvoiceEditorPage {
    Q_OBJECT
  public:
    AccBuySellTableState(AccBuySellTable inputs, AccInvoiceHost* host, QWidget* parent = nullptr);
    ~AccBuySellTableState() override;

    // An opening that ended without the invoice (its controller went
    // meanwhile) emits `openFailed` instead of `opened`.
    bool hasOpenFailed() const { return m_openFailed; }

    // --- Rows ---
    AccEditorRow* rowView(int index) const;
    static int _flexForColumn(const QString& key);
    void _removeItemAndCleanStock(int index);
    // A press held on a row (primary or secondary button) opens its menu too.
    static constexpr int longPressMs = 500;
    QTimer* longPressTimer() const { return m_longPress; }
    void _maybeShowStockToast(int index);
    bool _showWarehousePicker() const;
    bool _rowHasWarehouse(const InvoiceItem& row) const;
    // The stock result the last toast showed (shared by all rows).
    const std::optional<StockCheckResult>& lastStockToast() const { return m_lastStockToast; }

    // --- Header and person ---
    QComboBox* warehouseCombo() const { return m_warehouse; }
    void _onBuyerSelected(const Json& person) override;
    std::optional<Json> _linkedBuyer() const override;

    // --- Totals ---
    QWidget* paymentsPart() const;
    QLabel* wordsLabel() const;

    // --- Expenses of the invoice ---
    QCoro::Task<void> _showExpenceManager();
    // Adds an expense, or edits the one at `editIndex`; true when the
    // invoice changed.
    QCoro::Task<bool> _showExpencePicker(std::optional<int> editIndex = std::nullopt);

    // --- Vouchers of the invoice ---
    // A voucher is stored at once, linked to the invoice.
    QCoro::Task<void> _showVoucherDialog(std::optional<int> editIndex = std::nullopt) override;
    QCoro::Task<void> _submitVoucher(FactorVoucherAnswer answer, std::optional<int> editIndex, QString editedTag);
    QCoro::Task<void> _removeVoucherFromTransferDb(QString voucherTag);

    // --- Returns ---
    // Picks the reference invoice (its person, VAT and warehouse come along),
    // then its rows to return, each linked to the row it returns.
    QCoro::Task<void> _pickReturnSource();
    QPushButton* returnSourceButton() const { return m_returnSourceButton; }

    // --- Narrow layouts ---
    QString phoneTitle() const override;
    char32_t phoneIcon() const override;
    bool phoneReceiveSide() const override;
    QString phonePersonRole() const override;
    std::optional<std::pair<double, double>> phoneBalances() override;
    bool phoneHasReference() const override;
    std::optional<QString> phoneWarehouseName() const override;
    QWidget* phoneWarehouseField() override;
    QWidget* phoneRowWarehousePicker(int index) override;
    std::optional<PhoneFactorAction> phoneItemsExtraAction() const override;
    bool phoneOffersExpences() const override { return true; }
    void phoneShowExpenceManager() override;
    QWidget* phoneProductCell(int index) override;
    void phoneRemoveItem(int index) override { _removeItemAndCleanStock(index); }
    bool phoneRowHasWarehouse(int index) const override;

    // The row's warehouse button (tooltip "انبار این ردیف"): compact in the
    // row's note line; expanded fills its line and shows the product's
    // stock there. Its menu offers every warehouse with that stock.
    QPushButton* _rowWarehousePicker(int index, bool expanded = false);

  Q_SIGNALS:
    // The invoice could not be opened: its controller went while it opened.
    void openFailed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void filled() override;
    void refilled() override;
    // The stock each row's product has for it, as its chip shows it.
    void checkRowsStock();
    void notFilled() override;
    QCoro::Task<bool> saveOnce() override;
    void pageOpened() override;
    QWidget* buildAppBar() override;
    QWidget* buildBelowTotals() override;
    QCoro::Task<void> showShortcutsHelp() override;
    void facesBuilt() override { watchButtons(); }
    void refreshOwnFields() override;
    // The mode's section of the books, and the invoice stored there now.
    static DataController& sectionOf(const QString& mode);
    static std::optional<Json> storedInvoiceOf(const QString& mode, const QString& tag);
    QWidget* _buildInvoiceHeader() override;
    QWidget* buildWarehouseLine();
    QWidget* buildCounterparty() override;
    QWidget* _buildItemsTable() override;
    QWidget* _buildTotalsSection() override;
    void watchButtons();
    // The rows of this editor: catalogue goods with their note, stock and
    // warehouse, and prices with suggestions.
    EditorRow* newRow() override;
    int columnFlex(const QString& key) const override;
    QWidget* indexCell(EditorRow* view) override;
    QWidget* productCell(int index, EditorRow* view) override;
    QWidget* priceCell(int index, EditorRow* view) override;
    UnitCell::UnitOptions unitOptions(int index) const override;
    QString unitOf(const std::optional<QString>& chosen, const UnitCell::UnitOptions& options) const override;
    QString quantityText(double quantity) const override;
    void quantityChanged(int index) override;
    void rowBuilt(EditorRow* view) override;
    void rowRefreshed(int index, EditorRow* view) override;
    void rowsRebuilt() override;
    void rebuildSettled() override;
    void focusNewRow(EditorRow* view) override;
    // Later; the note of row `focusNoteOf` takes the focus after.
    void scheduleRebuildRows(int focusNoteOf = -1);
    void refreshTotals() override;
    QWidget* buildProductCell(int index, AccEditorRow* view, bool showWarehouse);
    QString recordListKey() const;

    std::optional<Json> m_seed;
    bool m_openFailed = false;
    std::optional<StockCheckResult> m_lastStockToast;
    int m_focusNoteAfterRebuild = -1;

    QComboBox* m_warehouse = nullptr;
    QWidget* m_warehouseLine = nullptr;
    QVBoxLayout* m_expenceLines = nullptr;
    QTimer* m_longPress = nullptr;
    QPointer<AccEditorRow> m_longPressRow;
    QPoint m_longPressAt;
    void watchLongPress(AccEditorRow* view);
    bool rowPressEvent(QObject* watched, QEvent* event);
    QPushButton* m_returnSourceButton = nullptr;
    QWidget* buildReturnSourceButton();
};

// One row of the table: the shared cells and this editor's own, for the
// editor to refresh in place.
class AccEditorRow final : public EditorRow {
    Q_OBJECT
  public:
    explicit AccEditorRow(QWidget* parent = nullptr) : EditorRow(parent) {}
    QLabel* stockIcon = nullptr;
    QLineEdit* note = nullptr;
    QLabel* stockChip = nullptr;
    QComboBox* warehouse = nullptr;
    QWidget* priceCell = nullptr; // PriceCellWithSuggestions
};
