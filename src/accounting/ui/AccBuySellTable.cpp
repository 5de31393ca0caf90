// The accounting invoice editor's frame: its inputs and shortcuts, the
// opening and closing of its controller, the leave, the page with its app
// bar, header and person row, its text style and its keys. Its rows,
// totals, expenses, vouchers, returns and save are in the AccEditor files.
#include "accounting/ui/AccBuySellTable.h"

#include "accounting/AccountingModes.h"
#include "accounting/ui/AccountStatusCard.h"
#include "accounting/ui/EditorBody.h"
#include "accounting/ui/EditorClosing.h"
#include "accounting/ui/RtlTraversalPolicy.h"
#include "accounting/ui/ShortcutHelpCells.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "inventory/WarehouseService.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/PersonSearchField.h"
#include "narrow/FactorPhoneLayout.h"
#include "persons/PersonsService.h"
#include "widgets/AppDialog.h"
#include "widgets/AppShortcuts.h"
#include "widgets/Glyphs.h"
#include "widgets/JalaliDateField.h"
#include "widgets/SaveActionButton.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

QString text(JsonView record, const char* key) { return JsonFields::anyTextOf(record, key); }

} // namespace

// --- Inputs ----------------------------------------------------------------

std::vector<std::pair<QString, QString>> AccBuySellTable::shortcutRows(const QString& mode) {
    const bool receive = Database::transferModeForFactor(mode) == QLatin1String("Receipt");
    return {
        {QStringLiteral("Ctrl+N"), QStringLiteral("افزودن ردیف جدید")},
        {QStringLiteral("Ctrl+T"), receive ? QStringLiteral("افزودن نحوه دریافت") : QStringLiteral("افزودن نحوه پرداخت")},
        {QStringLiteral("Ctrl+S"), QStringLiteral("ذخیره فاکتور")},
        {QStringLiteral("Ctrl+P"), QStringLiteral("خروجی PDF / چاپ")},
        {QStringLiteral("Ctrl+W"), QStringLiteral("بستن / بازگشت")},
        {QStringLiteral("Escape"), QStringLiteral("بستن / بازگشت")},
        {QStringLiteral("Tab"), QStringLiteral("ستون بعدی (راست ← چپ)")},
        {QStringLiteral("Shift+Tab"), QStringLiteral("ستون قبلی (چپ ← راست)")},
    };
}

QCoro::Task<void> AccBuySellTable::showShortcutsHelp(QWidget* context, QString mode) {
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    int line = 0;
    for (const auto& [key, what] : shortcutRows(mode)) {
        grid->addWidget(new _ShortcutChip(key), line, 0, Qt::AlignVCenter);
        grid->addWidget(new _ShortcutDesc(what), line, 1, Qt::AlignVCenter);
        ++line;
    }
    auto* note = new QLabel(QStringLiteral("برای حذف یک ردیف، هر جای آن ردیف کلیک چپ یا راست را نگه دارید تا دکمه حذف ظاهر شود"));
    note->setWordWrap(true);
    grid->addWidget(note, line, 0, 1, 2);
    auto* close = new QPushButton(QStringLiteral("بستن"));
    QObject::connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
    AppDialogShellOptions options;
    options.actions = {close};
    options.maxWidth = 350;
    co_await AppDialog::showAppDialog(context, QColor::fromRgba(0xFFCA7558), Glyphs::help,
                                      QStringLiteral("کلیدهای میانبر"), body, options);
}

// --- Opening ---------------------------------------------------------------

AccBuySellTableState::AccBuySellTableState(AccBuySellTable inputs, AccInvoiceHost* host, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)), m_host(host) {
    setLayoutDirection(Qt::RightToLeft);
    const Json& data = *m_in.data;
    _ctrl = takeEditorController(data, m_in.mode, controllerTag);
    m_body =
        std::make_unique<EditorBody>(this, _ctrl, m_in.data, m_in.mode, accent(), EditorBody::Look::accounting, static_cast<EditorRowKinds&>(*this));
    // Tags only: the record holds the person's phones and bank numbers.
    if (m_in.isEdit)
        Database::logWhite(QStringLiteral("Opening invoice ") + text(data, "Tag") + QStringLiteral(" #") +
                           text(data, "ID") + QStringLiteral(" ") + m_in.mode);
    if (m_in.isEdit) m_opened.remember(storedInvoiceOf(m_in.mode, text(data, "Tag")));
    m_opening = std::make_shared<EditorOpenGate>();
    openInvoice();
}

QCoro::Task<void> AccBuySellTableState::openInvoice() {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    std::shared_ptr<EditorOpenGate> gate = m_opening;
    const bool isEdit = m_in.isEdit;
    const QString tag = controllerTag;
    // The task first: GCC 12 mishandles temporaries inside a co_await.
    QCoro::Task<bool> filling = fillEditorController(ctrl, m_in.data, isEdit, m_in.mode, true, tag);
    const bool filled = co_await std::move(filling);
    // The editor went meanwhile: its closing waits for this end.
    if (!self) {
        gate->finish();
        co_return;
    }
    if (!filled) {
        Database::logWarning(QStringLiteral("Invoice not opened: ") + tag);
        m_openFailed = true;
        setEnabled(false);
        emit openFailed();
        gate->finish();
        co_return;
    }
    if (m_in.seed && !isEdit) ctrl->applySeed(*m_in.seed);
    for (int i = 0; i < int(ctrl->items.size()); ++i)
        if (std::optional<StockCheckResult> result = ctrl->stockCheck(i))
            ctrl->stockResults[ctrl->items[std::size_t(i)].tag] = result;
    m_body->follow(m_host, [this] { refreshFigures(); }, [this] { refreshTotals(); });
    connect(ctrl, &InvoiceController::expencesChanged, this, [this] { refreshTotals(); });
    build();
    m_open = true;
    if (m_in.seed && !isEdit)
        QTimer::singleShot(0, this, [this] {
            if (m_host && m_body->person()) m_host->titleChanged(_ctrl ? _ctrl->buyerNameText : QString());
        });
    emit opened();
    gate->finish();
}

QCoro::Task<void> AccBuySellTableState::whenOpen() {
    std::shared_ptr<EditorOpenGate> gate = m_opening;
    if (!gate->done) co_await qCoro(gate.get(), &EditorOpenGate::finished);
}

InvoiceController* AccBuySellTableState::controller() const { return _ctrl.data(); }

QColor AccBuySellTableState::accent() const { return QColor::fromRgba(Database::modeFactorColor(m_in.mode)); }

QString AccBuySellTableState::recordListKey() const { return AccountingModes::listKey(m_in.mode); }

void AccBuySellTableState::markDirty() {
    if (_ctrl) _ctrl->markDirty();
}

// --- Closing ---------------------------------------------------------------

AccEditorClosings& AccEditorClosings::instance() {
    static AccEditorClosings state;
    return state;
}

AccBuySellTableState::~AccBuySellTableState() {
    m_body->leavePage();
    closeEditorController({.ctrl = _ctrl,
                           .controllerTag = controllerTag,
                           .mode = m_in.mode,
                           .isEdit = m_in.isEdit,
                           .opening = m_opening,
                           .reconcilesStock = true});
}

// --- Leaving ---------------------------------------------------------------

QCoro::Task<void> AccBuySellTableState::_handleBack() {
    return leaveEditor(this, _ctrl,
                       {.accent = accent(),
                        .question = leaveQuestion(),
                        .yesTint = std::nullopt,
                        .save = [this] { return _save(); },
                        .leave = [this](AccInvoiceHost::Leave why) {
                            if (m_host) m_host->requestLeave(why);
                        }});
}

void AccBuySellTableState::_exportPdf() {
    if (m_host) m_host->exportPdf();
}

// --- Page ------------------------------------------------------------------

void AccBuySellTableState::build() {
    // The two faces: the wide table, and the narrow layout below 600 pixels.
    QVBoxLayout* faces = EditorParts::buildWideFace(
        this, &m_wide, [this] { return buildAppBar(); },
        [this](QVBoxLayout* column) {
            m_bodyLayout = column;
            column->addWidget(_buildInvoiceHeader());
            column->addWidget(buildBusinessCard());
            column->addWidget(buildPersonRow());
            column->addWidget(buildColumnHeader());
            column->addSpacing(4);
            column->addWidget(_buildItemsTable());
            column->addWidget(buildDescriptionRow());
            column->addWidget(_buildTotalsSection());
            column->addWidget(_buildAccountStatusCard(_ctrl, m_in.data, m_in.mode));
            column->addSpacing(48);
            column->addStretch(1);
        });
    QPushButton* help =
        EditorParts::addHelpButton(this, [this] { AccBuySellTable::showShortcutsHelp(this, m_in.mode); });
    help->raise();
    m_narrow = new FactorPhoneLayout(*this, this);
    faces->addWidget(m_narrow->phoneView());
    EditorParts::redrawOncePerBatch(_ctrl, this, &m_phoneShown, &m_phoneRedrawQueued, [this] { phoneRedraw(); });
    applyPhoneLayout();
    help->raise();
    watchButtons();
    refreshFigures();
}

void AccBuySellTableState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyPhoneLayout();
    EditorParts::placeHelpButton(this);
    m_body->fitTotals();
}

QWidget* AccBuySellTableState::buildAppBar() {
    QHBoxLayout* row = nullptr;
    QWidget* bar = m_body->appBar(40, row);
    QPushButton* pdf = m_body->pdfButton([this] { _exportPdf(); });
    SaveActionButton* save = m_body->makeSaveButton([this] {
        if (_ctrl && _ctrl->dirty()) _save();
    });
    row->addWidget(pdf);
    row->addWidget(save);
    row->addStretch(1);
    auto* title = new QLabel(AccountingModes::docTitle(m_in.mode));
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(accent().name()));
    row->addWidget(title);
    row->addStretch(1);
    return bar;
}

// --- Header ----------------------------------------------------------------

qint64 AccBuySellTableState::moment() const { return m_body->moment(); }
void AccBuySellTableState::setMoment(qint64 millis) { m_body->setMoment(millis); }
QString AccBuySellTableState::dateText() const { return m_body->dateText(); }
QString AccBuySellTableState::timeText() const { return m_body->timeText(); }
void AccBuySellTableState::_setInvoiceDate(const QString& value) { m_body->setInvoiceDate(value); }
void AccBuySellTableState::_setInvoiceTime(int hour, int minute, int second) {
    m_body->setInvoiceTime(hour, minute, second);
}
QCoro::Task<void> AccBuySellTableState::_pickTime() { return m_body->pickTime(); }
JalaliDateField* AccBuySellTableState::dateField() const { return m_body->dateField(); }
QLineEdit* AccBuySellTableState::referenceField() const { return m_body->referenceField(); }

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

void AccBuySellTableState::refreshHeader() { m_body->refreshHeader(); }

// --- Person row --------------------------------------------------------------

std::optional<Json> AccBuySellTableState::_linkedBuyer() const {
    if (!_ctrl) return std::nullopt;
    return PersonsService::personByTag(_ctrl->buyerTag);
}

QWidget* AccBuySellTableState::buildPersonRow() {
    PersonSearchField* person =
        m_body->personField({}, !m_in.isEdit, [this](const Json& chosen) { _onBuyerSelected(chosen); });
    return m_body->counterpartyRow(person, {}, _linkedBuyer());
}

PersonSearchField* AccBuySellTableState::personField() const { return m_body->person(); }
QLineEdit* AccBuySellTableState::phoneField() const { return m_body->phoneField(); }
QLineEdit* AccBuySellTableState::addressField() const { return m_body->addressField(); }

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

// --- Text -------------------------------------------------------------------

QFont AccBuySellTableState::_factorStyle(qreal pixelSize, int weight) {
    return EditorBody::factorStyle(pixelSize, weight);
}

QWidget* AccBuySellTableState::buildBusinessCard() {
    return EditorParts::buildBusinessLine(QStringLiteral("businessCard"), _factorStyle(13, 400));
}

// --- Keys --------------------------------------------------------------------

bool AccBuySellTableState::event(QEvent* event) {
    // Its own keys before the page's shortcuts: keyPressEvent answers them.
    return EditorParts::claimEditorCommand(event) || QWidget::event(event);
}

bool AccBuySellTableState::focusNextPrevChild(bool next) {
    return RtlTraversalPolicy::move(this, QApplication::focusWidget(), next) || QWidget::focusNextPrevChild(next);
}

void AccBuySellTableState::keyPressEvent(QKeyEvent* event) {
    const EditorParts::EditorCommands commands{.addRow = [this] { _addItem(); },
                                               .voucher = [this] { _showVoucherDialog(); },
                                               .save =
                                                   [this] {
                                                       if (_ctrl && _ctrl->dirty()) _save();
                                                   },
                                               .exportPdf = [this] { _exportPdf(); },
                                               .leave = [this] { _handleBack(); }};
    if (EditorParts::answerEditorCommand(event, commands)) return;
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (RtlTraversalPolicy::move(this, focused, event->key() == Qt::Key_Right)) return;
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (RtlTraversalPolicy::moveVertically(this, focused, event->key() == Qt::Key_Down)) return;
            break;
        default: break;
        }
    }
    QWidget::keyPressEvent(event);
}
