// The editor of one accounting invoice (sell, buy and their returns): the
// header, the person row, the rows table, the totals and the shortcuts. It
// owns one invoice controller, registered under the tab's tag for its life,
// saves the invoice with its stock movements and, when it goes, brings the
// products' stock back to the saved invoice.
#pragma once

#include "core/OpenedRecord.h"

#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/EditorBody.h"
#include "accounting/ui/RowWarehouseButton.h"
#include "container/Json.h"
#include "invoice/StockCheckResult.h"

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// The cells' and the body's classes come with EditorBody.h.
class DataController;
class EditorOpenGate;
class EditorSaveGate;
class FactorPhoneLayout;
class QComboBox;
class QMenu;
class QTimer;
struct FactorVoucherAnswer;
struct InvoiceItem;

// The editor's inputs, fixed for its life.
struct AccBuySellTable {
    bool isEdit = false;
    // The saved record (the tab's copy), or for a new invoice one holding only
    // the tab's "Tag"; the editor keeps the invoice moment in "CreateDate".
    std::shared_ptr<Json> data = std::make_shared<Json>(Json::object());
    QString mode;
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

class AccBuySellTableState final : public QWidget, public AccInvoicePhoneMembers, private EditorRowKinds {
    Q_OBJECT
  public:
    AccBuySellTableState(AccBuySellTable inputs, AccInvoiceHost* host, QWidget* parent = nullptr);
    ~AccBuySellTableState() override;

    // Completes once the opening ended: the controller holds the invoice and
    // the page is built (`opened`), or the controller went meanwhile
    // (`openFailed`). The editor may be deleted at any time, opening or not.
    QCoro::Task<void> whenOpen();
    bool isOpen() const { return m_open; }
    bool hasOpenFailed() const { return m_openFailed; }
    InvoiceController* controller() const;
    const AccBuySellTable& inputs() const { return m_in; }
    QString controllerTag;

    // --- Saving and leaving ---
    // True only when the store took the invoice list; one save at a time (a
    // second request waits for the running one and gets its answer).
    QCoro::Task<bool> _save();
    QCoro::Task<void> _handleBack();
    // The question before leaving with unsaved changes; the answer buttons
    // are "leaveNo" and "leaveYes".
    static QString leaveQuestion() { return QStringLiteral("آیا تغییرات ذخیره شوند؟"); }
    void _addItem();
    void _exportPdf();

    // --- Rows ---
    int rowCount() const;
    AccEditorRow* rowView(int index) const;
    static int _flexForColumn(const QString& key);
    static const QStringList& columnKeys();
    void _removeItemAndCleanStock(int index);
    // The red menu of a row with its one entry "حذف"; open until chosen or
    // dismissed.
    QMenu* _showContextMenu(const QPoint& globalPos, int index);
    // A press held on a row (primary or secondary button) opens its menu too.
    static constexpr int longPressMs = 500;
    QTimer* longPressTimer() const { return m_longPress; }
    // The editor's text: the bundled static faces (Light, Regular, Medium,
    // Bold) stand in for a weight axis; a weight takes the nearest face.
    static QFont _factorStyle(qreal pixelSize, int weight);
    void _maybeShowStockToast(int index);
    bool _showWarehousePicker() const;
    bool _rowHasWarehouse(const InvoiceItem& row) const;
    QPushButton* addButton() const;
    // The stock result the last toast showed (shared by all rows).
    const std::optional<StockCheckResult>& lastStockToast() const { return m_lastStockToast; }

    // --- Header and person ---
    void _setInvoiceDate(const QString& text);
    void _setInvoiceTime(int hour, int minute, int second);
    QCoro::Task<void> _pickTime();
    void _onBuyerSelected(const Json& person);
    std::optional<Json> _linkedBuyer() const;
    QString dateText() const;
    QString timeText() const;
    JalaliDateField* dateField() const;
    PersonSearchField* personField() const;
    QLineEdit* phoneField() const;
    QLineEdit* addressField() const;
    QComboBox* warehouseCombo() const { return m_warehouse; }
    QLineEdit* referenceField() const;

    // --- Totals ---
    int _totalsFlex() const;
    QWidget* totalsPart() const;
    QWidget* paymentsPart() const;
    QLabel* wordsLabel() const;
    SaveActionButton* saveButton() const;
    QCoro::Task<void> _showLastTimeDiscountDialog();
    QCoro::Task<void> _editVat();

    // --- Expenses of the invoice ---
    QCoro::Task<void> _showExpenceManager();
    // Adds an expense, or edits the one at `editIndex`; true when the
    // invoice changed.
    QCoro::Task<bool> _showExpencePicker(std::optional<int> editIndex = std::nullopt);

    // --- Vouchers of the invoice ---
    // Adds a voucher, or edits or deletes the one at `editIndex`; a voucher
    // is stored at once, linked to the invoice.
    QCoro::Task<void> _showVoucherDialog(std::optional<int> editIndex = std::nullopt);
    QCoro::Task<void> _submitVoucher(FactorVoucherAnswer answer, std::optional<int> editIndex, QString editedTag);
    QCoro::Task<void> _removeVoucherFromTransferDb(QString voucherTag);
    QPushButton* voucherButton() const;

    // --- Returns ---
    // Picks the reference invoice (its person, VAT and warehouse come along),
    // then its rows to return, each linked to the row it returns.
    QCoro::Task<void> _pickReturnSource();
    QPushButton* returnSourceButton() const { return m_returnSourceButton; }

    // --- Narrow layouts ---
    // Below 600 pixels of window width the editor shows the narrow layout,
    // which works on the same controller and cells.
    FactorPhoneLayout* phoneLayout() const { return m_narrow; }
    bool isPhoneShown() const { return m_phoneShown; }
    InvoiceController* phoneCtrl() const override;
    QString phoneMode() const override { return m_in.mode; }
    QString phoneTitle() const override;
    char32_t phoneIcon() const override;
    QDateTime phoneDate() const override;
    bool phoneReceiveSide() const override;
    QString phonePersonRole() const override;
    std::optional<std::pair<double, double>> phoneBalances() override;
    bool phoneHasReference() const override;
    std::optional<QString> phoneWarehouseName() const override;
    QWidget* phoneWarehouseField() override;
    QWidget* phoneRowWarehousePicker(int index) override;
    QCoro::Task<bool> phoneSave() override;
    void phoneVoucherDialog(std::optional<int> editIndex) override;
    void phoneEditVat() override;
    void phoneShowDiscountDialog() override;
    void phonePickTime() override;
    std::optional<PhoneFactorAction> phoneItemsExtraAction() const override;
    bool phoneOffersExpences() const override { return true; }
    void phoneShowExpenceManager() override;
    QWidget* phonePage() override { return this; }
    void phoneRedraw() override;
    QWidget* phoneQuantityCell(int index) override;
    QWidget* phoneUnitCell(int index) override;
    QWidget* phonePriceCell(int index) override;
    QWidget* phoneDiscountCell(int index) override;
    QWidget* phoneProductCell(int index) override;
    void phoneRemoveItem(int index) override { _removeItemAndCleanStock(index); }
    bool phoneRowHasWarehouse(int index) const override;
    void phoneSetDate(const QString& jalaliText) override { _setInvoiceDate(jalaliText); }
    void phoneOnPersonSelected(const Json& person) override { _onBuyerSelected(person); }
    std::optional<Json> phoneLinkedPerson() const override { return _linkedBuyer(); }
    void phoneExportPdf() override { _exportPdf(); }

    // The row's warehouse button (tooltip "انبار این ردیف"): compact in the
    // row's note line; expanded fills its line and shows the product's
    // stock there. Its menu offers every warehouse with that stock.
    QPushButton* _rowWarehousePicker(int index, bool expanded = false);

  Q_SIGNALS:
    void opened();
    // The invoice could not be opened: its controller went while it opened.
    void openFailed();
    void redrawn();
    // Every answer of _save, also to a request that waited for another.
    void saveAnswered(bool stored);

  protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QCoro::Task<void> openInvoice();
    QCoro::Task<bool> saveOnce();
    // The mode's section of the books, and the invoice stored there now.
    static DataController& sectionOf(const QString& mode);
    static std::optional<Json> storedInvoiceOf(const QString& mode, const QString& tag);
    void build();
    QWidget* buildAppBar();
    QWidget* _buildInvoiceHeader();
    QWidget* buildWarehouseLine();
    QWidget* buildPersonRow();
    QWidget* buildBusinessCard();
    QWidget* buildColumnHeader();
    QWidget* _buildItemsTable();
    QWidget* buildDescriptionRow();
    QWidget* _buildTotalsSection();
    void rebuildRows();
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
    void scheduleRebuildRows(int focusNoteOf = -1);
    void refreshFigures();
    void refreshTotals();
    void refreshHeader();
    QWidget* buildProductCell(int index, AccEditorRow* view, bool showWarehouse);
    QColor accent() const;
    QString recordListKey() const;
    void markDirty();
    void setMoment(qint64 millis);
    qint64 moment() const;

    AccBuySellTable m_in;
    AccInvoiceHost* m_host;
    QPointer<InvoiceController> _ctrl;
    bool m_open = false;
    bool m_openFailed = false;
    // Outlives the editor while the opening runs; closing waits for it.
    std::shared_ptr<EditorOpenGate> m_opening;
    std::shared_ptr<EditorSaveGate> m_saveGate;
    // The invoice as stored when the editor opened it or last saved it: a
    // save over one changed or removed elsewhere asks first.
    OpenedRecord m_opened;
    std::optional<StockCheckResult> m_lastStockToast;
    int m_focusNoteAfterRebuild = -1;

    QVBoxLayout* m_bodyLayout = nullptr;
    // The header, counterparty, rows' cells and totals both editors share.
    std::unique_ptr<EditorBody> m_body;
    QComboBox* m_warehouse = nullptr;
    QWidget* m_warehouseLine = nullptr;
    QVBoxLayout* m_expenceLines = nullptr;
    // The narrow layout and the switch between the two faces.
    void applyPhoneLayout();
    void refreshWide();
    FactorPhoneLayout* m_narrow = nullptr;
    QWidget* m_wide = nullptr;
    bool m_phoneShown = false;
    bool m_phoneRedrawQueued = false;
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
