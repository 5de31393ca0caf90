// The body both invoice editors lay out: the header (logo, title, business,
// number, date and time), the counterparty row with its phone and address,
// the rows table with the cells every row has (quantity, unit, price,
// discount, figures) and the totals with the vouchers' lines. Each editor
// gives its look and, through EditorRowKinds, its rows' goods and what it
// adds around the shared cells.
#pragma once

#include "accounting/InvoiceTotalsTable.h"
#include "accounting/ui/AccInvoiceHost.h"
#include "container/Json.h"
#include "invoice/ui/RowCells.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class FactorMoneyUnitButton;
class FactorMoneyUnitWarning;
class InvoiceController;
class JalaliDateField;
class PersonSearchField;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SaveActionButton;

// The cells every row of the table has, for the editor to refresh in place;
// each editor's row adds its own.
class EditorRow : public QWidget {
    Q_OBJECT
  public:
    explicit EditorRow(QWidget* parent = nullptr) : QWidget(parent) {}
    int index = 0;
    QLabel* number = nullptr;
    QWidget* product = nullptr; // ProductSearchCell, or the editor's own
    QLineEdit* quantity = nullptr;
    QPushButton* plus = nullptr;
    QPushButton* minus = nullptr;
    QWidget* unit = nullptr;
    QLineEdit* price = nullptr;
    QLabel* total = nullptr;
    QWidget* discount = nullptr;
    QLabel* finalPrice = nullptr;
};

// What a row is in one editor: its goods (free text or the catalogue, with
// warehouses, stock or returns around them) and its answers to the body.
class EditorRowKinds {
  public:
    virtual ~EditorRowKinds() = default;
    // An empty row view of the editor's own kind.
    virtual EditorRow* newRow() = 0;
    // Each column's share of a row's width.
    virtual int columnFlex(const QString& key) const = 0;
    // The index cell around the row's number (the number alone by default).
    virtual QWidget* indexCell(EditorRow* view);
    virtual QWidget* productCell(int index, EditorRow* view) = 0;
    // A price cell of the editor's own, or null for the plain field.
    virtual QWidget* priceCell(int, EditorRow*) { return nullptr; }
    // The units a row offers, and the unit a choice stores.
    virtual UnitCell::UnitOptions unitOptions(int index) const = 0;
    virtual QString unitOf(const std::optional<QString>& chosen, const UnitCell::UnitOptions& options) const = 0;
    // The quantity's text after a press of plus or minus.
    virtual QString quantityText(double quantity) const = 0;
    // A quantity was typed or stepped and its row recomputed.
    virtual void quantityChanged(int) {}
    // A row was built (its menu, its long press) or its figures redrawn.
    virtual void rowBuilt(EditorRow* view) = 0;
    virtual void rowRefreshed(int, EditorRow*) {}
    // Every row was made again; then a rebuild asked for later has run.
    virtual void rowsRebuilt() = 0;
    virtual void rebuildSettled() {}
    // A row just added takes the focus here.
    virtual void focusNewRow(EditorRow* view) = 0;
};

class EditorBody final {
  public:
    // The accounting editor's ways, or the fast editor's: that one sets each
    // text's face and weight, lays the totals out from the right, keeps the
    // figures at their size and moves on when Enter ends a quantity.
    enum class Look { accounting, fast };

    // `page` is the editor: the body lives as long as it, and the cells'
    // buttons and quantity report to its event filter.
    EditorBody(QWidget* page, InvoiceController* ctrl, std::shared_ptr<Json> data, QString mode, QColor accent,
               Look look, EditorRowKinds& kinds);

    // The editors' text: the bundled static faces (Light, Regular, Medium,
    // Bold) stand in for a weight axis; a weight takes the nearest face.
    static QFont factorStyle(qreal pixelSize, int weight);
    static QLabel* plainLabel(const QString& value);
    // A catalogue product's units, code and name, in the product's order.
    static UnitCell::UnitOptions productUnits(const QString& productTag);

    // Follows the controller: its unsaved state reaches the save button and
    // the host, its rows' changes redraw `figures`, its vouchers' `totals`;
    // when it goes (another editor took the tag) the rows go with it and
    // the page is disabled.
    void follow(AccInvoiceHost* host, std::function<void()> figures, std::function<void()> totals);
    // The editor goes: the focus leaves its cells, which must no longer be
    // reached through the rows.
    void leavePage();

    // --- App bar ---
    // The bar tinted with the accent, `height` high, and its row.
    QWidget* appBar(int height, QHBoxLayout*& row);
    // The page's title on the bar's row, centred between two stretches.
    void addTitle(QHBoxLayout* row, const QString& title);
    QPushButton* pdfButton(std::function<void()> exportPdf);
    SaveActionButton* makeSaveButton(std::function<void()> save);
    SaveActionButton* saveButton() const { return m_saveButton; }

    // --- Header ---
    struct Header {
        QString title;
        QString titleName; // the title's object name, if any
        bool withReference = false;
        QString dateName;
        // A line under the time (the accounting editor's warehouse).
        std::function<QWidget*()> lastLine{};
        // After each redraw of the header.
        std::function<void()> refreshed{};
    };
    QWidget* header(Header parts);
    void refreshHeader();
    qint64 moment() const;
    void setMoment(qint64 millis);
    QString dateText() const;
    QString timeText() const;
    void setInvoiceDate(const QString& text);
    void setInvoiceTime(int hour, int minute, int second);
    QCoro::Task<void> pickTime();
    JalaliDateField* dateField() const { return m_dateField; }
    QLineEdit* referenceField() const { return m_reference; }
    QLabel* logo() const { return m_logo; }

    // --- Counterparty ---
    // The person search field, `label` beside it when given.
    PersonSearchField* personField(const QString& label, bool autofocus, std::function<void(const Json&)> onSelected);
    // The name field, then the phone and the address with their chips
    // offering the contacts of `linked`.
    QWidget* counterpartyRow(QWidget* nameField, const QString& objectName, const std::optional<Json>& linked);
    // The person's first phone and address replace the typed ones; their
    // chips offer the person's (none when `offer` is false).
    void showContactsOf(const Json& person, bool offer);
    PersonSearchField* person() const { return m_personField; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* addressField() const { return m_address; }
    QWidget* phoneChips() const { return m_phoneChips; }
    QWidget* addressChips() const { return m_addressChips; }

    // --- Description ---
    // The switch that prints the description, and its text.
    QWidget* descriptionRow();

    // The wide face shows again what the narrow one changed.
    void refreshWide();

    // --- Rows ---
    // The rows and, under them, the add button ("addItem"); `besideAdd`
    // puts more on its strip.
    QWidget* itemsTable(const std::function<void(QHBoxLayout* strip)>& besideAdd = {});
    void addItem();
    int rowCount() const { return int(m_rows.size()); }
    EditorRow* row(int index) const;
    const std::vector<EditorRow*>& rows() const { return m_rows; }
    int indexOfRow(const QString& rowTag) const;
    // Later, never while a cell's own callback is running.
    void scheduleRebuildRows();
    void rebuildRows();
    // Each row's figures; a rebuild when the rows changed in number.
    void refreshRows();
    // The rows' views go with the controller, or are left to the editor's end.
    void dropRows();
    void forgetRows();
    QPushButton* addButton() const { return m_addButton; }
    QWidget* quantityCell(int index, EditorRow* view);
    QWidget* unitCell(int index);
    QWidget* priceCell(int index, EditorRow* view);
    QWidget* discountCell(int index, EditorRow* view);
    // A cell of the narrow layout from the wide builder; the spare row view
    // only holds the builder's pointers and goes with the cell.
    QWidget* narrowCell(int index, const std::function<QWidget*(int index, EditorRow* view)>& build);
    QWidget* narrowUnitCell(int index);

    // --- Totals ---
    struct Totals {
        QString voucherCaption;
        // Why this invoice takes no vouchers; empty when it does.
        QString noVouchers{};
        // What the payments part shows under the vouchers' lines.
        std::function<void(QVBoxLayout* payments)> morePayments{};
        std::function<void()> moneyUnitChanged;
        std::function<void(std::optional<int> editIndex)> showVoucher;
        // A press on a line's label that opens a dialog.
        std::function<void(InvoiceTotalsTable::Control)> control;
    };
    // The totals and the payments side by side, each with its share of the width.
    QWidget* totals(Totals parts);
    void refreshTotals(const std::vector<InvoiceTotalsTable::Line>& lines);
    // The totals' share of twelve at the window's width; kept on resizes.
    int totalsFlex() const;
    void fitTotals();
    // The invoice's discount and VAT dialogs; `changed` follows an edit.
    QCoro::Task<void> editDiscount(std::function<void()> changed);
    QCoro::Task<void> editVat(std::function<void()> changed);
    QWidget* totalsPart() const { return m_totalsPart; }
    QWidget* paymentsPart() const { return m_paymentsPart; }
    QGridLayout* totalsGrid() const { return m_totalsGrid; }
    QLabel* wordsLabel() const { return m_words; }
    QPushButton* voucherButton() const { return m_voucherButton; }

  private:
    EditorRow* buildRow(int index);
    QWidget* cell(const QString& key, int index, EditorRow* view);
    QWidget* totalsPartOf(const Totals& parts);
    QWidget* paymentsPartOf(const Totals& parts);
    void refreshVoucherLines();
    QWidget* contactColumn(QLineEdit*& field, QWidget*& chips, QString InvoiceController::* value,
                           const QStringList& keys, const QString& label, const char* name,
                           const std::optional<Json>& linked);
    void markDirty();
    QString toggleText(bool on) const;
    bool fast() const { return m_look == Look::fast; }

    QWidget* m_page;
    QPointer<InvoiceController> m_ctrl;
    std::shared_ptr<Json> m_data;
    QString m_mode;
    QColor m_accent;
    Look m_look;
    EditorRowKinds& m_kinds;

    SaveActionButton* m_saveButton = nullptr;
    std::function<void()> m_headerRefreshed;
    QLabel* m_number = nullptr;
    QLineEdit* m_reference = nullptr;
    JalaliDateField* m_dateField = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_logo = nullptr;
    PersonSearchField* m_personField = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QWidget* m_phoneChips = nullptr;
    QWidget* m_addressChips = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<EditorRow*> m_rows;
    QPushButton* m_addButton = nullptr;
    bool m_rebuildQueued = false;
    Totals m_totals;
    QBoxLayout* m_totalsRow = nullptr;
    QWidget* m_totalsPart = nullptr;
    QWidget* m_paymentsPart = nullptr;
    QGridLayout* m_totalsGrid = nullptr;
    QLabel* m_words = nullptr;
    FactorMoneyUnitButton* m_moneyUnit = nullptr;
    FactorMoneyUnitWarning* m_moneyWarning = nullptr;
    QPushButton* m_voucherButton = nullptr;
    QVBoxLayout* m_voucherLines = nullptr;
};
