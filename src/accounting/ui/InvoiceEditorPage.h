// src/accounting/ui/ holds the accounting invoice editor AccBuySellTableState
// behind its host AccInvoiceHost; the page both invoice editors derive from,
// InvoiceEditorPage (opening, closing, leaving, the one-at-a-time save, the two
// faces and the keys); the body they lay out, EditorBody, its header,
// counterparty, rows, totals and dialogs each in an EditorBody*.cpp; the price
// cell with suggestions, the right-to-left traversal, the account status card,
// the workspace AccBuySellFactorsList with its list AccInvoiceList, the delete
// and return dialogs, and InvoiceWorkspace, the body both invoice workspaces
// share (tabs, tab strip, leave and close questions, narrow members, PDF
// hand-over; each workspace gives its list, editor, labels and tag prefix).
//
// The page both invoice editors are: the controller taken under the tab's
// tag, its opening and closing, the leave and the one-at-a-time save, the
// two faces (wide and narrow), the keys, and the members that only hand the
// shared body through. Each editor adds its rows, totals and save.
#pragma once

#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/EditorBody.h"
#include "container/Json.h"
#include "core/OpenedRecord.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorOpenGate;
class EditorSaveGate;
class FactorPhoneLayout;
class QKeyEvent;
class QMenu;

// What both editors are opened with, fixed for their life.
struct EditorInputs {
    bool isEdit = false;
    // The saved record (the tab's copy), or for a new invoice one holding only
    // the tab's "Tag"; the editor keeps the invoice moment in "CreateDate".
    std::shared_ptr<Json> data = std::make_shared<Json>(Json::object());
    QString mode;
};

class InvoiceEditorPage : public QWidget, public AccInvoicePhoneMembers, private EditorRowKinds {
    Q_OBJECT
  public:
    ~InvoiceEditorPage() override;

    // Completes once the opening ended, the invoice opened or not. The
    // editor may be deleted at any time, opening or not.
    QCoro::Task<void> whenOpen();
    bool isOpen() const { return m_open; }
    InvoiceController* controller() const;
    const EditorInputs& inputs() const { return m_in; }
    QString controllerTag;

    // --- Saving and leaving ---
    // True only when the store took the invoice; one save at a time (a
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
    static const QStringList& columnKeys();
    // The editors' text: the bundled static faces (Light, Regular, Medium,
    // Bold) stand in for a weight axis; a weight takes the nearest face.
    static QFont _factorStyle(qreal pixelSize, int weight);
    QPushButton* addButton() const;
    // The red menu of a row with its one entry "حذف"; open until chosen or
    // dismissed. It keeps the row's tag, so a menu left open while rows
    // move removes its own row.
    QMenu* _showContextMenu(const QPoint& globalPos, int index);

    // --- Header and counterparty ---
    void _setInvoiceDate(const QString& text);
    void _setInvoiceTime(int hour, int minute, int second);
    QCoro::Task<void> _pickTime();
    virtual void _onBuyerSelected(const Json& person) = 0;
    virtual std::optional<Json> _linkedBuyer() const = 0;
    QString dateText() const;
    QString timeText() const;
    JalaliDateField* dateField() const;
    PersonSearchField* personField() const;
    QLineEdit* phoneField() const;
    QLineEdit* addressField() const;
    QLineEdit* referenceField() const;

    // --- Totals and vouchers ---
    int _totalsFlex() const;
    QWidget* totalsPart() const;
    QPushButton* voucherButton() const;
    SaveActionButton* saveButton() const;
    // Adds a voucher, or edits or deletes the one at `editIndex`.
    virtual QCoro::Task<void> _showVoucherDialog(std::optional<int> editIndex = std::nullopt) = 0;
    QCoro::Task<void> _showLastTimeDiscountDialog();
    QCoro::Task<void> _editVat();

    // --- Narrow layouts ---
    // Below 600 pixels of window width the editor shows the narrow layout,
    // which works on the same controller and cells.
    FactorPhoneLayout* phoneLayout() const { return m_narrow; }
    bool isPhoneShown() const { return m_phoneShown; }
    InvoiceController* phoneCtrl() const override;
    QString phoneMode() const override { return m_in.mode; }
    QDateTime phoneDate() const override;
    QWidget* phonePage() override { return this; }
    void phoneRedraw() override;
    QCoro::Task<bool> phoneSave() override { return _save(); }
    void phoneVoucherDialog(std::optional<int> editIndex) override { _showVoucherDialog(editIndex); }
    // The dialogs' changes show at once on the narrow face.
    void phoneEditVat() override;
    void phoneShowDiscountDialog() override;
    void phonePickTime() override;
    QWidget* phoneQuantityCell(int index) override;
    QWidget* phoneUnitCell(int index) override;
    QWidget* phonePriceCell(int index) override;
    QWidget* phoneDiscountCell(int index) override;
    void phoneSetDate(const QString& jalaliText) override { _setInvoiceDate(jalaliText); }
    void phoneOnPersonSelected(const Json& person) override { _onBuyerSelected(person); }
    std::optional<Json> phoneLinkedPerson() const override { return _linkedBuyer(); }
    void phoneExportPdf() override { _exportPdf(); }

  Q_SIGNALS:
    void opened();
    void redrawn();
    // Every answer of _save, also to a request that waited for another.
    void saveAnswered(bool stored);

  protected:
    // Takes the controller of `inputs` under the tab's tag and makes the
    // body in `look`; the editor's constructor starts the opening.
    InvoiceEditorPage(EditorInputs inputs, AccInvoiceHost* host, EditorBody::Look look, QWidget* parent);

    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Fills the controller, then builds the page.
    QCoro::Task<void> openInvoice();
    // The editor's end, from its own destructor while its parts still live:
    // the focus leaves the cells and the controller's closing starts (after
    // the opening, when that still runs).
    void closeEditor();

    // What each editor adds to the shared frame.
    virtual QCoro::Task<bool> saveOnce() = 0;
    // The invoice filled, before the page is built.
    virtual void filled() {}
    // The controller could not be filled, or went meanwhile.
    virtual void notFilled() = 0;
    // The page is built and open.
    virtual void pageOpened() {}
    virtual QWidget* buildAppBar() = 0;
    // The wide face's column under the app bar: these, with the business
    // line, the columns' header and the description between them.
    virtual QWidget* _buildInvoiceHeader() = 0;
    virtual QWidget* buildCounterparty() = 0;
    virtual QWidget* _buildItemsTable() = 0;
    virtual QWidget* _buildTotalsSection() = 0;
    virtual QWidget* buildBelowTotals() { return nullptr; }
    virtual QCoro::Task<void> showShortcutsHelp() = 0;
    // Both faces are built; the figures are drawn next.
    virtual void facesBuilt() {}
    virtual void refreshTotals() = 0;
    // The wide face shows again what the narrow one changed; the editor's own
    // fields after the body's.
    virtual void refreshOwnFields() {}

    // Left, right, up and down walk the page as RtlTraversalPolicy reads it
    // from `from`; true when the key moved the focus.
    bool moveByArrow(QWidget* from, const QKeyEvent* key);

    QColor accent() const;
    void markDirty();
    qint64 moment() const;
    void setMoment(qint64 millis);
    void refreshHeader();
    void refreshFigures();
    void rebuildRows();
    void scheduleRebuildRows();
    int indexOfRow(const QString& rowTag) const;
    QWidget* buildColumnHeader();
    // The totals with what both editors do on them: a change of money unit
    // redraws, the vouchers' lines and the discount and VAT open their
    // dialogs; `parts.control` answers the editor's other lines.
    QWidget* buildTotals(EditorBody::Totals parts);
    // The toasts of a save refused before anything is written.
    void toastUnknownMode();
    void toastMixedUnits(const InvoiceController& ctrl);
    // The save's turn at an invoice changed or removed on another computer
    // (`live` is the stored one now): true when it writes. Taking theirs
    // writes nothing and this editor shows theirs; a removed one taken leaves.
    QCoro::Task<bool> settleStale(std::optional<Json> live);
    // Where the editor moves stock as rows are edited: the products' entries
    // of this invoice brought back to `stored` (none when it was removed),
    // after the edits' own writes. False when the editor went meanwhile.
    QCoro::Task<bool> putStockBack(std::optional<Json> stored);
    // The controller filled again from the stored invoice, its stock moved
    // back to it where the editor moves stock, and both faces showing it.
    QCoro::Task<void> showStoredVersion(Json live);
    // After the controller was filled again from a stored invoice.
    virtual void refilled() {}

    EditorInputs m_in;
    AccInvoiceHost* m_host;
    QPointer<InvoiceController> _ctrl;
    bool m_open = false;
    // Outlives the editor while the opening runs; closing waits for it.
    std::shared_ptr<EditorOpenGate> m_opening;
    std::shared_ptr<EditorSaveGate> m_saveGate;
    // The header, counterparty, rows' cells and totals both editors share.
    std::unique_ptr<EditorBody> m_body;
    // The invoice as stored when the editor opened it or last saved it: a
    // save over one changed or removed elsewhere asks first.
    OpenedRecord m_opened;

  private:
    void build();
    void fillColumn(QVBoxLayout* column);
    void applyPhoneLayout();
    void refreshWide();
    bool accounting() const { return m_look == EditorBody::Look::accounting; }

    EditorBody::Look m_look;
    // The narrow layout and the switch between the two faces.
    FactorPhoneLayout* m_narrow = nullptr;
    QWidget* m_wide = nullptr;
    bool m_phoneShown = false;
    bool m_phoneRedrawQueued = false;
};
