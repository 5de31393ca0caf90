// The editor of one invoice that posts nothing ("Sell", "Buy") or one
// pre-invoice ("PreSell", "PreBuy"): header, counterparty, rows, totals and
// vouchers, the shortcuts, and the save of the record alone into the mode's
// list. It owns one invoice controller, registered under the tab's tag for
// its life, and talks to the page that holds it through AccInvoiceHost.
#pragma once

#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/FastInvoicePhoneMembers.h"
#include "container/Json.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class EditorOpenGate;
class EditorSaveGate;
class FactorMoneyUnitButton;
class FactorPhoneLayout;
class FactorMoneyUnitWarning;
class InvoiceController;
class JalaliDateField;
class PersonSearchField;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SaveActionButton;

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
class FastEditorRow final : public QWidget {
    Q_OBJECT
  public:
    explicit FastEditorRow(QWidget* parent = nullptr) : QWidget(parent) {}
    int index = 0;
    QLabel* number = nullptr;
    QPlainTextEdit* goods = nullptr; // "Sell", "Buy"
    QWidget* product = nullptr;      // ProductSearchCell on pre-invoices
    QLineEdit* quantity = nullptr;
    QPushButton* plus = nullptr;
    QPushButton* minus = nullptr;
    QWidget* unit = nullptr;
    QLineEdit* price = nullptr;
    QLabel* total = nullptr;
    QWidget* discount = nullptr;
    QLabel* finalPrice = nullptr;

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

class FastBuySellTableState final : public QWidget, public AccInvoicePhoneMembers, public FastInvoicePhoneMembers {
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
    int rowCount() const { return int(m_rows.size()); }
    FastEditorRow* rowView(int index) const;
    static const QStringList& columnKeys();
    static int _flexForColumn(const QString& key);
    QMenu* _showContextMenu(const QPoint& globalPos, int index);
    // The unit choices of a row: code and label.
    std::vector<std::pair<QString, QString>> unitOptions(int index) const;
    static QFont _factorStyle(qreal pixelSize, int weight);
    QPushButton* addButton() const { return m_addButton; }

    // --- Header and counterparty ---
    void _setInvoiceDate(const QString& text);
    void _setInvoiceTime(int hour, int minute, int second);
    QCoro::Task<void> _pickTime();
    void _onBuyerSelected(const Json& person);
    std::optional<Json> _linkedBuyer() const;
    QString dateText() const;
    QString timeText() const;
    JalaliDateField* dateField() const { return m_dateField; }
    QLineEdit* nameField() const { return m_name; }
    PersonSearchField* personField() const { return m_personField; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* addressField() const { return m_address; }
    QWidget* phoneChips() const { return m_phoneChips; }
    QWidget* addressChips() const { return m_addressChips; }
    QLineEdit* referenceField() const { return m_reference; }
    QLabel* logo() const { return m_logo; }

    // --- Totals and vouchers ---
    int _totalsFlex() const;
    QWidget* totalsPart() const { return m_totalsPart; }
    QGridLayout* totalsGrid() const { return m_totalsGrid; }
    QPushButton* voucherButton() const { return m_voucherButton; }
    SaveActionButton* saveButton() const { return m_saveButton; }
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
    FastEditorRow* buildRow(int index);
    QWidget* _buildCell(const QString& key, int index, FastEditorRow* view);
    QWidget* _buildProductCell(int index, FastEditorRow* view);
    QWidget* _buildQuantityCell(int index, FastEditorRow* view);
    QWidget* _buildUnitCell(int index);
    QWidget* _buildPriceCell(int index, FastEditorRow* view);
    QWidget* _buildDiscountCell(int index, FastEditorRow* view);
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
    bool m_rebuildQueued = false;

    SaveActionButton* m_saveButton = nullptr;
    QPushButton* m_convert = nullptr;
    QLabel* m_number = nullptr;
    QLineEdit* m_reference = nullptr;
    JalaliDateField* m_dateField = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_logo = nullptr;
    QLineEdit* m_name = nullptr;
    PersonSearchField* m_personField = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QWidget* m_phoneChips = nullptr;
    QWidget* m_addressChips = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<FastEditorRow*> m_rows;
    QPushButton* m_addButton = nullptr;
    QBoxLayout* m_totalsRow = nullptr;
    QWidget* m_totalsPart = nullptr;
    QWidget* m_paymentsPart = nullptr;
    QGridLayout* m_totalsGrid = nullptr;
    QLabel* m_words = nullptr;
    FactorMoneyUnitButton* m_moneyUnit = nullptr;
    FactorMoneyUnitWarning* m_moneyWarning = nullptr;
    QPushButton* m_voucherButton = nullptr;
    QVBoxLayout* m_voucherLines = nullptr;
    // The narrow layout and the switch between the two faces.
    void applyPhoneLayout();
    void refreshWide();
    FactorPhoneLayout* m_narrow = nullptr;
    QWidget* m_wide = nullptr;
    bool m_phoneShown = false;
    bool m_phoneRedrawQueued = false;
};
