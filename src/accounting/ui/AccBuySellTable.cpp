// The accounting invoice editor's frame: its shortcuts, what its opening
// adds (the seed, the stock checks), the page with its app bar, header,
// warehouse and person row. The frame both editors share is
// InvoiceEditorPage; its rows, totals, expenses, vouchers, returns and save
// are in the AccEditor files.
#include "accounting/ui/AccBuySellTable.h"

#include "accounting/AccountingModes.h"
#include "accounting/ui/AccountStatusCard.h"
#include "accounting/ui/EditorBody.h"
#include "accounting/ui/ShortcutHelpCells.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "inventory/WarehouseService.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/PersonSearchField.h"
#include "persons/PersonsService.h"
#include "widgets/AppShortcuts.h"
#include "widgets/Glyphs.h"
#include "widgets/SaveActionButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString text(JsonView record, const char* key) { return JsonFields::anyTextOf(record, key); }

} // namespace

// --- Inputs ----------------------------------------------------------------

std::vector<std::pair<QString, QString>> AccBuySellTable::shortcutRows(const QString& mode) {
    const bool receive = Database::transferModeForFactor(mode) == QLatin1String("Receipt");
    return AccountingModes::editorShortcutRows(receive ? QStringLiteral("افزودن نحوه دریافت")
                                                       : QStringLiteral("افزودن نحوه پرداخت"));
}

QCoro::Task<void> AccBuySellTable::showShortcutsHelp(QWidget* context, QString mode) {
    auto* note = new QLabel(QStringLiteral("برای حذف یک ردیف، هر جای آن ردیف کلیک چپ یا راست را نگه دارید تا دکمه حذف ظاهر شود"));
    note->setWordWrap(true);
    return showShortcutsHelpDialog(context, shortcutRows(mode), note, Glyphs::help);
}

// --- Opening ---------------------------------------------------------------

AccBuySellTableState::AccBuySellTableState(AccBuySellTable inputs, AccInvoiceHost* host, QWidget* parent)
    : InvoiceEditorPage(inputs, host, EditorBody::Look::accounting, parent), m_seed(std::move(inputs.seed)) {
    const Json& data = *m_in.data;
    // Tags only: the record holds the person's phones and bank numbers.
    if (m_in.isEdit)
        Database::logWhite(QStringLiteral("Opening invoice ") + text(data, "Tag") + QStringLiteral(" #") +
                           text(data, "ID") + QStringLiteral(" ") + m_in.mode);
    if (m_in.isEdit) m_opened.remember(storedInvoiceOf(m_in.mode, text(data, "Tag")));
    openInvoice();
}

void AccBuySellTableState::notFilled() {
    Database::logWarning(QStringLiteral("Invoice not opened: ") + controllerTag);
    m_openFailed = true;
    setEnabled(false);
    emit openFailed();
}

void AccBuySellTableState::filled() {
    if (m_seed && !m_in.isEdit) _ctrl->applySeed(*m_seed);
    checkRowsStock();
    connect(_ctrl, &InvoiceController::expencesChanged, this, [this] { refreshTotals(); });
}

void AccBuySellTableState::refilled() {
    _ctrl->stockResults.clear();
    checkRowsStock();
}

void AccBuySellTableState::checkRowsStock() {
    for (int i = 0; i < int(_ctrl->items.size()); ++i)
        if (std::optional<StockCheckResult> result = _ctrl->stockCheck(i))
            _ctrl->stockResults[_ctrl->items[std::size_t(i)].tag] = result;
}

void AccBuySellTableState::pageOpened() {
    if (m_seed && !m_in.isEdit)
        QTimer::singleShot(0, this, [this] {
            if (m_host && m_body->person()) m_host->titleChanged(_ctrl ? _ctrl->buyerNameText : QString());
        });
}

QString AccBuySellTableState::recordListKey() const { return AccountingModes::listKey(m_in.mode); }

// --- Closing ---------------------------------------------------------------

AccEditorClosings& AccEditorClosings::instance() {
    static AccEditorClosings state;
    return state;
}

AccBuySellTableState::~AccBuySellTableState() { closeEditor(); }

// --- Page ------------------------------------------------------------------

QCoro::Task<void> AccBuySellTableState::showShortcutsHelp() { return AccBuySellTable::showShortcutsHelp(this, m_in.mode); }

QWidget* AccBuySellTableState::buildBelowTotals() { return _buildAccountStatusCard(_ctrl, m_in.data, m_in.mode); }

QWidget* AccBuySellTableState::buildAppBar() {
    QHBoxLayout* row = nullptr;
    QWidget* bar = m_body->appBar(40, row);
    QPushButton* pdf = m_body->pdfButton([this] { _exportPdf(); });
    SaveActionButton* save = m_body->makeSaveButton([this] {
        if (_ctrl && _ctrl->dirty()) _save();
    });
    row->addWidget(pdf);
    row->addWidget(save);
    m_body->addTitle(row, AccountingModes::docTitle(m_in.mode));
    return bar;
}

// --- Header ----------------------------------------------------------------

QWidget* AccBuySellTableState::_buildInvoiceHeader() {
    EditorBody::Header parts;
    parts.title = AccountingModes::docTitle(m_in.mode);
    parts.withReference = m_in.mode == QLatin1String("AccBuy") || m_in.mode == QLatin1String("AccBuyReturn");
    parts.dateName = QStringLiteral("date");
    parts.lastLine = [this] { return buildWarehouseLine(); };
    parts.refreshed = [this] {
        if (m_warehouseLine) m_warehouseLine->setVisible(_showWarehousePicker());
    };
    return m_body->header(std::move(parts));
}

QWidget* AccBuySellTableState::buildWarehouseLine() {
    m_warehouseLine = new QWidget;
    auto* warehouseRow = new QHBoxLayout(m_warehouseLine);
    warehouseRow->setContentsMargins(0, 0, 0, 0);
    warehouseRow->addWidget(new QLabel(AccountingModes::warnsOnStock(m_in.mode) ? QStringLiteral("خروج از: ")
                                                                                : QStringLiteral("ورود به: ")));
    m_warehouse = new QComboBox;
    m_warehouse->setObjectName(QStringLiteral("warehouse"));
    AppShortcuts::passCommandKeys(m_warehouse);
    const Json choices = WarehouseService::warehouseChoices(Json(_ctrl->warehouse.toStdString()));
    for (const Json& choice : choices)
        m_warehouse->addItem(text(choice, "Name"), WarehouseService::normalizeWarehouseTag(choice["Tag"]));
    m_warehouse->setCurrentIndex(std::max(0, m_warehouse->findData(_ctrl->warehouse)));
    connect(m_warehouse, &QComboBox::activated, this, [this](int index) {
        _ctrl->setWarehouse(m_warehouse->itemData(index).toString());
        scheduleRebuildRows();
    });
    warehouseRow->addWidget(m_warehouse);
    warehouseRow->addStretch(1);
    return m_warehouseLine;
}

// --- Person row --------------------------------------------------------------

std::optional<Json> AccBuySellTableState::_linkedBuyer() const {
    if (!_ctrl) return std::nullopt;
    return PersonsService::personByTag(_ctrl->buyerTag);
}

QWidget* AccBuySellTableState::buildCounterparty() {
    PersonSearchField* person =
        m_body->personField({}, !m_in.isEdit, [this](const Json& chosen) { _onBuyerSelected(chosen); });
    return m_body->counterpartyRow(person, {}, _linkedBuyer());
}

void AccBuySellTableState::_onBuyerSelected(const Json& person) {
    if (!_ctrl) return;
    // Tags only: the record holds phones and bank numbers.
    Database::logMagenta(QStringLiteral("Person chosen: ") + text(person, "Tag"));
    _ctrl->buyerTag = text(person, "Tag");
    const QString name = (text(person, "Name") + QLatin1Char(' ') + text(person, "Family")).trimmed();
    _ctrl->buyerNameText = name;
    if (PersonSearchField* field = m_body->person(); field && field->input()->text() != name)
        field->input()->setText(name);
    if (m_host) m_host->titleChanged(name);
    _ctrl->markDirty();
    m_body->showContactsOf(person, true);
    [](QPointer<InvoiceController> ctrl) -> QCoro::Task<void> {
        if (ctrl) co_await ctrl->syncBuyerToExchanges();
    }(_ctrl);
    _ctrl->refreshPriceSuggestions();
    scheduleRebuildRows();
    if (auto* card = findChild<AccountStatusCard*>()) card->refresh();
}

#include "moc_AccBuySellTable.cpp"
