// The editor of one invoice that posts nothing ("Sell", "Buy") or one
// pre-invoice ("PreSell", "PreBuy"): header, counterparty, rows, totals and
// vouchers, the shortcuts, and the save of the record alone into the mode's
// list. It owns one invoice controller, registered under the tab's tag for
// its life, and talks to the page that holds it through AccInvoiceHost.
#pragma once

#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/EditorBody.h"
#include "accounting/ui/FastInvoicePhoneMembers.h"
#include "container/Json.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// The cells' and the body's classes come with EditorBody.h.
class EditorOpenGate;
class EditorSaveGate;
class FactorPhoneLayout;
class QMenu;
class QPlainTextEdit;

// The editor's inputs, fixed for its life.
struct FastBuySellTable {
    bool isEdit = false;
    // The saved record (the tab's copy), or for a new invoice one holding only
    // the tab's "Tag"; the editor keeps the invoice moment in "CreateDate".
    std::shared_ptr<Json> data = std::make_shared<Json>(Json::object());
    QString mode;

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

class FastBuySellTableState final : public QWidget,
                                    public AccInvoicePhoneMembers,
                                    public FastInvoicePhoneMembers,
                                    private EditorRowKinds {
    Q_OBJECT
  public:
    FastBuySellTableState(FastBuySellTable inputs, AccInvoiceHost* host, QWidget* parent = nullptr);
    ~FastBuySellTableState() override;

    QCoro::Task<void> whenOpen();
    bool isOpen() const { return m_open; }
    InvoiceController* controller() const;
    const FastBuySellTable& inputs() const { return m_in; }
    QString controllerTag;

    bool _isSell() const;
    bool _isBuy() const;
    bool _isPre() const;

    // --- Saving and leaving ---
    // True only when the store took the record; a refused write leaves the
    // invoice unsaved. One save at a time: a second request gets the running
    // one's answer.
    QCoro::Task<bool> _save();
    bool _guardMoneyUnit() const;
    QCoro::Task<void> _handleBack();
    static QString leaveQuestion() { return QStringLiteral("آیا تغییرات ذخیره شوند؟"); }
    void _addItem();
    void _exportPdf();

    // --- Rows ---
    int rowCount() const;
    FastEditorRow* rowView(int index) const;
    static const QStringList& columnKeys();
    static int _flexForColumn(const QString& key);
    QMenu* _showContextMenu(const QPoint& globalPos, int index);
    // The unit choices of a row: code and label.
    std::vector<std::pair<QString, QString>> unitOptions(int index) const override;
    static QFont _factorStyle(qreal pixelSize, int weight);
    QPushButton* addButton() const;

    // --- Header and counterparty ---
    void _setInvoiceDate(const QString& text);
    void _setInvoiceTime(int hour, int minute, int second);
    QCoro::Task<void> _pickTime();
    void _onBuyerSelected(const Json& person);
    std::optional<Json> _linkedBuyer() const;
    QString dateText() const;
    QString timeText() const;
    JalaliDateField* dateField() const;
    QLineEdit* nameField() const { return m_name; }
    PersonSearchField* personField() const;
    QLineEdit* phoneField() const;
    QLineEdit* addressField() const;
    QWidget* phoneChips() const;
    QWidget* addressChips() const;
    QLineEdit* referenceField() const;
    QLabel* logo() const;

    // --- Totals and vouchers ---
    int _totalsFlex() const;
    QWidget* totalsPart() const;
    QGridLayout* totalsGrid() const;
    QPushButton* voucherButton() const;
    SaveActionButton* saveButton() const;
    QCoro::Task<void> _showVoucherDialog(std::optional<int> editIndex = std::nullopt);
    QCoro::Task<void> _showLastTimeDiscountDialog();
    QCoro::Task<void> _editVat();

    // --- Conversion of a pre-invoice ---
    QString _officialMode() const;
    // Whether the user may make the accounting invoice it becomes.
    bool mayConvert() const;
    QCoro::Task<void> _convertToOfficialFactor();
    QPushButton* convertButton() const { return m_convert; }

    // --- Narrow layouts ---
    QWidget* phoneQuantityCell(int index) override;
    QWidget* phoneUnitCell(int index) override;
    QWidget* phonePriceCell(int index) override;
    QWidget* phoneDiscountCell(int index) override;
    QWidget* phoneProductCell(int index) override;
    void phoneRemoveItem(int index) override;
    bool phoneRowHasWarehouse(int) const override { return false; }
    void phoneSetDate(const QString& jalaliText) override { _setInvoiceDate(jalaliText); }
    void phoneOnPersonSelected(const Json& person) override { _onBuyerSelected(person); }
    std::optional<Json> phoneLinkedPerson() const override { return _linkedBuyer(); }
    void phoneExportPdf() override { _exportPdf(); }
    QCoro::Task<bool> phoneSave() override { return _save(); }
    QString phoneTitle() const override;
    QString phonePersonRole() const override;
    char32_t phoneIcon() const override;
    bool phoneReceiveSide() const override { return _isSell(); }
    bool phoneHasReference() const override { return _isBuy(); }
    bool phoneLinksPeople() const override { return _isPre(); }
    bool phoneLinksCatalogue() const override { return _isPre(); }
    bool phoneTakesMoney() const override { return !_isPre(); }
    void phoneOnPersonTyped(const QString& text) override;
    void phonePickTime() override { _pickTime(); }
    void phoneVoucherDialog(std::optional<int> editIndex) override { _showVoucherDialog(editIndex); }
    void phoneEditVat() override { _editVat(); }
    void phoneShowDiscountDialog() override { _showLastTimeDiscountDialog(); }
    std::optional<Action> phoneConvertAction() const override;
    // Below 600 pixels of window width the editor shows the narrow layout.
    FactorPhoneLayout* phoneLayout() const { return m_narrow; }
    bool isPhoneShown() const { return m_phoneShown; }
    InvoiceController* phoneCtrl() const override;
    QString phoneMode() const override { return m_in.mode; }
    QDateTime phoneDate() const override;
    QWidget* phonePage() override { return this; }
    void phoneRedraw() override;

  Q_SIGNALS:
    void opened();
    void redrawn();
    void saveAnswered(bool stored);
    // The conversion ended: the accounting workspace was pushed, or not.
    void conversionSettled(bool pushed);

  protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QCoro::Task<void> openInvoice();
    QCoro::Task<bool> saveOnce();
    QCoro::Task<bool> convertOnce();
    void build();
    QWidget* _buildAppBar();
    QWidget* _buildInvoiceHeader();
    QWidget* buildBusinessStrip();
    QWidget* buildCounterpartyCard();
    QWidget* _buyerNameField();
    QWidget* buildColumnHeader();
    QWidget* _buildItemsTable();
    QWidget* buildDescriptionRow();
    QWidget* _buildTotalsSection();
    void rebuildRows();
    void scheduleRebuildRows();
    void refreshFigures();
    void refreshTotals();
    void refreshHeader();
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
    int indexOfRow(const QString& rowTag) const;
    QColor accent() const;
    void markDirty();
    void setMoment(qint64 millis);
    qint64 moment() const;

    FastBuySellTable m_in;
    AccInvoiceHost* m_host;
    QPointer<InvoiceController> _ctrl;
    bool m_open = false;
    // Outlives the editor while the opening runs; closing waits for it.
    std::shared_ptr<EditorOpenGate> m_opening;
    std::shared_ptr<EditorSaveGate> m_saveGate;

    QPushButton* m_convert = nullptr;
    // The header, counterparty, rows' cells and totals both editors share.
    std::unique_ptr<EditorBody> m_body;
    QLineEdit* m_name = nullptr;
    // The narrow layout and the switch between the two faces.
    void applyPhoneLayout();
    void refreshWide();
    FactorPhoneLayout* m_narrow = nullptr;
    QWidget* m_wide = nullptr;
    bool m_phoneShown = false;
    bool m_phoneRedrawQueued = false;
};
