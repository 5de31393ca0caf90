#include "accounting/ui/AccBuySellTable.h"

#include "accounting/AccountingModes.h"
#include "accounting/InvoiceDeletion.h"
#include "accounting/ReturnLimits.h"
#include "core/DecimalMath.h"
#include "accounting/InvoiceExpencePicker.h"
#include "accounting/InvoiceVouchers.h"
#include "core/PersianWords.h"
#include "accounting/InvoiceTotalsTable.h"
#include "accounting/ui/PriceCellWithSuggestions.h"
#include "accounting/ui/AccountStatusCard.h"
#include "accounting/ui/EditorBody.h"
#include "accounting/ui/EditorClosing.h"
#include "accounting/ui/ReturnSourceDialogs.h"
#include "accounting/ui/RtlTraversalPolicy.h"
#include "accounting/ui/ShortcutHelpCells.h"
#include "accounting/ui/ShrinkingLabel.h"
#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/EditorSaveGate.h"
#include "invoice/ui/FactorDialogs.h"
#include "invoice/ui/InvoiceLogo.h"
#include "persons/PersonsService.h"
#include "invoice/ui/InvoiceUi.h"
#include "invoice/ui/PersonSearchField.h"
#include "invoice/ui/ProductSearchCell.h"
#include "invoice/ui/RowCells.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "narrow/FactorPhoneLayout.h"
#include "inventory/WarehouseService.h"
#include "platform/Clock.h"
#include "storage/StorageService.h"
#include "widgets/AppDialog.h"
#include "widgets/AppShortcuts.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/AppFonts.h"
#include "widgets/GlassToast.h"
#include "widgets/GlyphButton.h"
#include "widgets/IRTimePicker.h"
#include "widgets/PriceInput.h"
#include "widgets/JalaliDateField.h"
#include "widgets/SaveActionButton.h"
#include "widgets/StaleRecordDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

QString text(JsonView record, const char* key) { return JsonFields::anyTextOf(record, key); }

DataController& sectionOf(const QString& mode) { return Accounting::controllerOf(Accounting::invoiceListOf(mode)); }

std::optional<Json> storedInvoiceOf(const QString& mode, const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    const JsonHold list = sectionOf(mode).view(AccountingModes::listKey(mode));
    if (list.is_array())
        for (const JsonView entry : list)
            if (JsonFields::textOf(entry, "Tag") == tag) return entry.toJson();
    return std::nullopt;
}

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

// --- Saving ----------------------------------------------------------------

QCoro::Task<bool> AccBuySellTableState::_save() {
    return EditorSaveGate::saveOneAtATime(
        this, &m_saveGate, [this] { return saveOnce(); }, [this](bool stored) { emit saveAnswered(stored); });
}

QCoro::Task<bool> AccBuySellTableState::saveOnce() {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    const QString mode = m_in.mode;
    std::shared_ptr<Json> data = m_in.data;
    if (!AccountingModes::isAccountingMode(mode)) {
        GlassToast::showGlassToast(QStringLiteral("Unknown mode: ") + mode,
                                   {.caption = QStringLiteral("Error"), .context = this, .kind = GlassToastKind::error});
        co_return false;
    }
    if (!ctrl) co_return false;
    if (ctrl->hasMixedRowMoneyUnits()) {
        GlassToast::showGlassToast(mixedMoneyUnitMessage(*ctrl), {.caption = mixedMoneyUnitCaption(),
                                                                  .context = this,
                                                                  .duration = std::chrono::seconds(6),
                                                                  .kind = GlassToastKind::error});
        co_return false;
    }
    // A reference row returned beyond its quantity (this invoice with the
    // saved returns), however the quantities were raised.
    if (mode.endsWith(QLatin1String("Return"))) {
        std::vector<Accounting::ReturnRow> rows;
        for (const InvoiceItem& item : ctrl->items)
            rows.push_back({item.sourceItemTag, DecimalMath::decOf(item.quantity)});
        const std::vector<Accounting::OverReturn> over = Accounting::overReturnedRows(mode, ctrl->tag, rows);
        if (!over.empty()) {
            GlassToast::showGlassToast(Accounting::overReturnMessage(over),
                                       {.caption = QStringLiteral("فاکتور ذخیره نشد"),
                                        .context = this,
                                        .kind = GlassToastKind::error});
            co_return false;
        }
    }
    // The other way round: an edit of the sold or bought invoice may not
    // leave a row below what its saved returns took.
    if (mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuy")) {
        std::vector<Accounting::KeptRow> rows;
        for (const InvoiceItem& item : ctrl->items)
            rows.push_back({item.tag, DecimalMath::decOf(item.quantity)});
        const std::vector<Accounting::ReturnedBeyondRow> below =
            Accounting::rowsBelowTheirReturns(mode, ctrl->tag, rows);
        if (!below.empty()) {
            GlassToast::showGlassToast(Accounting::belowReturnsMessage(below),
                                       {.caption = QStringLiteral("فاکتور ذخیره نشد"),
                                        .context = this,
                                        .duration = std::chrono::seconds(6),
                                        .kind = GlassToastKind::error});
            co_return false;
        }
    }
    // Changed or removed on another computer since it was opened: ask.
    // Kept, the editor's invoice goes over the live one (its stock entries
    // kept); a removed one is stored again. Taken, nothing is written and the
    // editor leaves.
    std::optional<Json> live = storedInvoiceOf(mode, ctrl->tag);
    if (m_opened.stored()) {
        QCoro::Task<OpenedRecord::Step> settling = m_opened.settle(
            live, InvoiceController::savedFieldNames(), StaleRecordDialog::asker(this, accent()));
        const OpenedRecord::Step step = co_await std::move(settling);
        if (!self || !ctrl) co_return false;
        if (step != OpenedRecord::Step::write && step != OpenedRecord::Step::writeAsNew) {
            if (step != OpenedRecord::Step::cancel) {
                ctrl->markClean();
                if (m_host) m_host->requestLeave(AccInvoiceHost::Leave::discarded);
            }
            co_return false;
        }
        live = storedInvoiceOf(mode, ctrl->tag);
        if (live) *data = *live;
    }
    const QString key = AccountingModes::listKey(mode);
    DataController& section = sectionOf(mode);
    // Read just now, with no pause since: a year is searched once, not again.
    const bool firstSave = !live.has_value();
    if (firstSave) {
        std::optional<int> moved;
        try {
            moved = co_await ctrl->confirmNumber();
        } catch (const NumberClaimFailed& failed) {
            Database::logWarning(QStringLiteral("Number not confirmed: ") + failed.detail());
        }
        if (!self || !ctrl) co_return false;
        if (moved) showNumberMovedToast(this, ctrl->number, *moved);
    }
    const quint64 editsSaved = ctrl->editCount();
    const Json record = ctrl->buildSavePayload(*data, mode);
    const QString recordTag = ctrl->tag;
    // The stored record before this save, for putting it back when the save
    // is not stored. A first save paused for its number, but nobody else
    // stores under this editor's tag.
    const std::optional<Json> before = firstSave ? storedInvoiceOf(mode, recordTag) : live;

    std::function<QCoro::Task<WriteOutcome>()> work = [&section, key, record, recordTag,
                                                         mode]() -> QCoro::Task<WriteOutcome> {
        WriteOutcome outcome = WriteOutcome::stored();
        if (section.store()) {
            QString listKey = key;
            QCoro::Task<WriteOutcome> putting = section.putRecord(std::move(listKey), record);
            outcome = co_await std::move(putting);
        }
        const bool taken = outcome.isStored() || outcome.status == WriteOutcome::Status::queued;
        // A list the store did not take leaves the invoice unsaved and its
        // products' stock as the edits left it.
        if (taken) co_await InvoiceController::reconcileFactorExchanges(record, recordTag, mode);
        co_return outcome;
    };
    WriteOutcome outcome;
    QString refusal;
    // A group of writes that fails (the server dropped it) is a refusal too.
    try {
        outcome = co_await StorageService::batch<WriteOutcome>(std::move(work));
    } catch (const std::exception& error) {
        refusal = QString::fromUtf8(error.what());
        outcome = WriteOutcome::refused(refusal);
    }
    if (!refusal.isEmpty()) {
        Database::logWarning(QStringLiteral("Invoice batch failed: ") + refusal);
    } else if (outcome.status == WriteOutcome::Status::queued) {
        try {
            co_await StorageService::flush();
            if (section.store() && section.store()->hasUnsaved()) refusal = QStringLiteral("تغییر هنوز ذخیره نشده است.");
        } catch (const std::exception& error) {
            refusal = QString::fromUtf8(error.what());
        }
    } else if (!outcome.isStored()) {
        refusal = outcome.reason.isEmpty() ? QStringLiteral("ذخیره نشد") : outcome.reason;
    }
    if (!refusal.isEmpty()) {
        // The list in memory may hold the record all the same, sent again by
        // the store: what was stored before it is what dropping the edits
        // brings back.
        if (ctrl && !ctrl->unstoredSave && Accounting::findInvoice(mode, recordTag) != before)
            ctrl->unstoredSave = InvoiceController::UnstoredSave{before};
        Database::logWarning(QStringLiteral("Invoice not stored: ") + recordTag);
        if (self)
            GlassToast::showGlassToast(refusal, {.caption = QStringLiteral("فاکتور ذخیره نشد"),
                                                 .context = self.data(),
                                                 .kind = GlassToastKind::error});
        co_return false;
    }
    // The stored invoice is this editor's now: saving again asks only when
    // it changes again elsewhere.
    if (self) self->m_opened.remember(storedInvoiceOf(mode, recordTag));
    // An edit made while the record was being stored is not in it.
    if (ctrl) {
        ctrl->unstoredSave.reset();
        ctrl->markCleanAfter(editsSaved);
    }
    co_return true;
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

// --- Rows table --------------------------------------------------------------

const QStringList& AccBuySellTableState::columnKeys() { return EditorParts::columnKeys(); }

int AccBuySellTableState::_flexForColumn(const QString& key) {
    if (key == QLatin1String("Product")) return 14;
    if (key == QLatin1String("Quantity") || key == QLatin1String("Unit")) return 3;
    if (key == QLatin1String("Index")) return 2;
    if (key == QLatin1String("Discount")) return 6;
    return 5;
}

QWidget* AccBuySellTableState::buildColumnHeader() {
    return EditorParts::buildColumnHeader(accent(), [](const QString& key) { return _flexForColumn(key); });
}

QWidget* AccBuySellTableState::_buildItemsTable() {
    return m_body->itemsTable([this](QHBoxLayout* strip) {
        strip->setSpacing(8);
        if (QWidget* fromReference = buildReturnSourceButton()) strip->addWidget(fromReference);
    });
}

void AccBuySellTableState::_addItem() { m_body->addItem(); }

int AccBuySellTableState::rowCount() const { return m_body->rowCount(); }

AccEditorRow* AccBuySellTableState::rowView(int index) const {
    return static_cast<AccEditorRow*>(m_body->row(index));
}

QPushButton* AccBuySellTableState::addButton() const { return m_body->addButton(); }

void AccBuySellTableState::scheduleRebuildRows(int focusNoteOf) {
    if (focusNoteOf >= 0) m_focusNoteAfterRebuild = focusNoteOf;
    m_body->scheduleRebuildRows();
}

void AccBuySellTableState::rebuildSettled() {
    const int note = std::exchange(m_focusNoteAfterRebuild, -1);
    if (AccEditorRow* row = rowView(note)) row->note->setFocus(Qt::OtherFocusReason);
}

void AccBuySellTableState::rebuildRows() { m_body->rebuildRows(); }

void AccBuySellTableState::rowsRebuilt() {
    watchButtons();
    refreshFigures();
}

EditorRow* AccBuySellTableState::newRow() { return new AccEditorRow; }

int AccBuySellTableState::columnFlex(const QString& key) const { return _flexForColumn(key); }

void AccBuySellTableState::rowBuilt(EditorRow* view) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        _showContextMenu(view->mapToGlobal(at), view->index);
    });
    watchLongPress(static_cast<AccEditorRow*>(view));
}

void AccBuySellTableState::focusNewRow(EditorRow* view) {
    if (auto* cell = qobject_cast<ProductSearchCell*>(view->product)) cell->field()->setFocus(Qt::TabFocusReason);
}

QWidget* AccBuySellTableState::indexCell(EditorRow* base) {
    auto* view = static_cast<AccEditorRow*>(base);
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    view->stockIcon = EditorBody::plainLabel(QString());
    column->addWidget(view->number);
    column->addWidget(view->stockIcon);
    return cell;
}

QWidget* AccBuySellTableState::productCell(int index, EditorRow* view) {
    return buildProductCell(index, static_cast<AccEditorRow*>(view), true);
}

QWidget* AccBuySellTableState::buildProductCell(int index, AccEditorRow* view, bool showWarehouse) {
    InvoiceItem* row = &_ctrl->items[std::size_t(index)];
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    const QString rowTag = row->tag;
    auto* search = new ProductSearchCell(
        row, m_in.mode,
        [this, rowTag] {
            for (int i = 0; i < int(_ctrl->items.size()); ++i)
                if (_ctrl->items[std::size_t(i)].tag == rowTag) _ctrl->recalculate(i);
        },
        [this, rowTag] {
            for (int i = 0; i < int(_ctrl->items.size()); ++i)
                if (_ctrl->items[std::size_t(i)].tag == rowTag) {
                    _ctrl->items[std::size_t(i)].note.clear();
                    _ctrl->items[std::size_t(i)].noteText.clear();
                    markDirty();
                    scheduleRebuildRows(i);
                }
        });
    view->product = search;
    column->addWidget(search);
    auto* noteLine = new QHBoxLayout;
    view->note = new QLineEdit(row->noteText);
    view->note->setObjectName(QStringLiteral("note"));
    view->note->setPlaceholderText(QStringLiteral("توضیح کالا"));
    view->note->setAlignment(Qt::AlignCenter);
    view->note->installEventFilter(this);
    connect(view->note, &QLineEdit::textEdited, this, [this, rowTag](const QString& value) {
        for (InvoiceItem& item : _ctrl->items)
            if (item.tag == rowTag) {
                item.note = value;
                item.noteText = value;
            }
        // A note is part of the invoice: leaving without saving must ask.
        markDirty();
    });
    connect(view->note, &QLineEdit::returnPressed, this, [view] {
        if (view->plus) view->plus->setFocus(Qt::TabFocusReason);
    });
    noteLine->addWidget(view->note, 1);
    if (showWarehouse && _rowHasWarehouse(*row)) noteLine->addWidget(_rowWarehousePicker(index));
    view->stockChip = new QLabel;
    view->stockChip->setObjectName(QStringLiteral("stockChip"));
    view->stockChip->hide();
    noteLine->addWidget(view->stockChip);
    column->addLayout(noteLine);
    return cell;
}

bool AccBuySellTableState::_showWarehousePicker() const {
    const Json active = WarehouseService::allWarehouses(true);
    if (active.size() > 1) return true;
    return _ctrl && !WarehouseService::isCentralWarehouse(Json(_ctrl->warehouse.toStdString()));
}

bool AccBuySellTableState::_rowHasWarehouse(const InvoiceItem& row) const {
    if (!_showWarehousePicker() || row.productTag.isEmpty()) return false;
    const std::optional<Json> product = Database::productByTag(row.productTag);
    return product && Database::productTracksStock(*product);
}

bool AccBuySellTableState::phoneRowHasWarehouse(int index) const {
    return _ctrl && index >= 0 && index < int(_ctrl->items.size()) && _rowHasWarehouse(_ctrl->items[std::size_t(index)]);
}

QString AccBuySellTableState::quantityText(double quantity) const { return AmountText::formatNumber(quantity); }

void AccBuySellTableState::quantityChanged(int index) {
    QTimer::singleShot(0, this, [this, index] { _maybeShowStockToast(index); });
}

UnitCell::UnitOptions AccBuySellTableState::unitOptions(int index) const {
    return EditorBody::productUnits(_ctrl->items[std::size_t(index)].productTag);
}

QString AccBuySellTableState::unitOf(const std::optional<QString>& chosen, const UnitCell::UnitOptions&) const {
    return chosen.value_or(QStringLiteral("PCS"));
}

QWidget* AccBuySellTableState::priceCell(int index, EditorRow* view) {
    InvoiceItem& row = _ctrl->items[std::size_t(index)];
    if (!row.priceSuggestions.is_array() || row.priceSuggestions.empty()) return nullptr;
    const QString rowTag = row.tag;
    auto* cell = new PriceCellWithSuggestions(&row, accent(), [this, rowTag] {
        for (int i = 0; i < int(_ctrl->items.size()); ++i)
            if (_ctrl->items[std::size_t(i)].tag == rowTag) _ctrl->recalculate(i);
    });
    static_cast<AccEditorRow*>(view)->priceCell = cell;
    view->price = cell->field();
    return cell;
}

QWidget* AccBuySellTableState::phoneQuantityCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return m_body->quantityCell(i, view); });
}
QWidget* AccBuySellTableState::phoneUnitCell(int index) { return m_body->narrowUnitCell(index); }
QWidget* AccBuySellTableState::phonePriceCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return m_body->priceCell(i, view); });
}
QWidget* AccBuySellTableState::phoneDiscountCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return m_body->discountCell(i, view); });
}
QWidget* AccBuySellTableState::phoneProductCell(int index) {
    return m_body->narrowCell(
        index, [this](int i, EditorRow* view) { return buildProductCell(i, static_cast<AccEditorRow*>(view), false); });
}

void AccBuySellTableState::watchButtons() {
    // Buttons read the arrows by their own layout direction; the editor
    // decides where the arrows go.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->installEventFilter(this);
}

bool AccBuySellTableState::eventFilter(QObject* watched, QEvent* event) {
    if (rowPressEvent(watched, event)) return true;
    if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractButton*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = static_cast<QWidget*>(watched);
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isAncestorOf(button)) {
            switch (key->key()) {
            case Qt::Key_Right:
            case Qt::Key_Left:
                if (RtlTraversalPolicy::move(this, button, key->key() == Qt::Key_Right)) return true;
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (RtlTraversalPolicy::moveVertically(this, button, key->key() == Qt::Key_Down)) return true;
                break;
            default: break;
            }
        }
    }
    for (EditorRow* shown : m_body->rows()) {
        auto* row = static_cast<AccEditorRow*>(shown);
        if (watched == row->note && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                row->plus->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        if (watched == row->plus && event->type() == QEvent::FocusIn) {
            QPointer<QLineEdit> quantity = row->quantity;
            QPointer<QPushButton> plus = row->plus;
            QTimer::singleShot(0, this, [quantity, plus] {
                if (quantity && plus && plus->hasFocus()) quantity->selectAll();
            });
        }
        // The quantity stands selected while the plus button holds the
        // focus: what is typed then goes over it. Space still presses plus.
        if (watched == row->plus && event->type() == QEvent::KeyPress &&
            EditorParts::typeIntoQuantity(static_cast<QKeyEvent*>(event), row->quantity))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AccBuySellTableState::_removeItemAndCleanStock(int index) {
    if (!_ctrl || index < 0 || index >= int(_ctrl->items.size())) return;
    const QString rowTag = _ctrl->items[std::size_t(index)].tag;
    const QString productTag = _ctrl->items[std::size_t(index)].productTag;
    // Stock results are kept by row tag, so the rows after it keep theirs.
    _ctrl->removeItem(index);
    [](QPointer<InvoiceController> ctrl, QString rowTag, QString productTag) -> QCoro::Task<void> {
        if (ctrl) co_await ctrl->cleanExchangeForItem(rowTag, productTag);
    }(_ctrl, rowTag, productTag);
    rebuildRows();
}

void AccBuySellTableState::_maybeShowStockToast(int index) {
    if (!_ctrl || !AccountingModes::warnsOnStock(m_in.mode) || !isVisible()) return;
    const std::optional<StockCheckResult> result = _ctrl->stockResultAt(index);
    if (!result || (!result->outOfStock && !result->lowStock)) {
        m_lastStockToast.reset();
        return;
    }
    if (m_lastStockToast && m_lastStockToast->outOfStock == result->outOfStock &&
        m_lastStockToast->lowStock == result->lowStock)
        return;
    m_lastStockToast = result;
    const QString available = AmountText::formatNumber(result->available);
    if (result->outOfStock) {
        const QString where = result->warehouseName.isEmpty()
                                  ? QString()
                                  : QStringLiteral("در «") + result->warehouseName + QStringLiteral("» ");
        GlassToast::showGlassToast(QStringLiteral("«") + result->name + QStringLiteral("» ") + where +
                                       QStringLiteral("موجودی ندارد (") + available + QStringLiteral(" عدد)"),
                                   {.caption = QStringLiteral("موجودی ناکافی"),
                                    .context = this,
                                    .duration = std::chrono::seconds(5),
                                    .kind = GlassToastKind::error});
    } else {
        GlassToast::showGlassToast(QStringLiteral("«") + result->name + QStringLiteral("» به حداقل موجودی رسید (") +
                                       available + QStringLiteral(" از ") +
                                       AmountText::formatNumber(result->minStock) + QStringLiteral(" عدد)"),
                                   {.caption = QStringLiteral("موجودی رو به اتمام"),
                                    .context = this,
                                    .duration = std::chrono::seconds(5),
                                    .kind = GlassToastKind::warning});
    }
}

void AccBuySellTableState::refreshFigures() {
    if (!_ctrl) return;
    m_body->refreshRows();
    refreshTotals();
    emit redrawn();
}

void AccBuySellTableState::rowRefreshed(int i, EditorRow* shown) {
    auto* view = static_cast<AccEditorRow*>(shown);
    const InvoiceItem& row = _ctrl->items[std::size_t(i)];
    const bool stockMode = AccountingModes::warnsOnStock(m_in.mode);
    const std::optional<StockCheckResult> stock = stockMode ? _ctrl->stockResultAt(i) : std::nullopt;
    const QString available = stock ? AmountText::formatNumber(stock->available) : QString();
    if (stock && stock->outOfStock) {
        view->stockIcon->setText(QStringLiteral("!"));
        view->stockIcon->setStyleSheet(QStringLiteral("color:#E53935;font-weight:bold;"));
        view->stockIcon->setToolTip(QStringLiteral("موجودی ناکافی: ") + available + QStringLiteral(" عدد"));
    } else if (stock && stock->lowStock) {
        view->stockIcon->setText(QStringLiteral("!"));
        view->stockIcon->setStyleSheet(QStringLiteral("color:#FB8C00;font-weight:bold;"));
        view->stockIcon->setToolTip(QStringLiteral("نزدیک به اتمام: ") + available + QStringLiteral(" عدد باقی"));
    } else {
        view->stockIcon->clear();
        view->stockIcon->setToolTip(QString());
    }
    const bool chip = stockMode && !row.productTag.isEmpty() && stock;
    view->stockChip->setVisible(chip);
    if (chip) {
        const QString tone = stock->outOfStock ? QStringLiteral("#E53935")
                             : stock->lowStock ? QStringLiteral("#FB8C00")
                                               : QStringLiteral("#43A047");
        view->stockChip->setText(stock->outOfStock ? QStringLiteral("اتمام موجودی")
                                                   : QStringLiteral("موجودی: ") + available);
        view->stockChip->setStyleSheet(QStringLiteral("color:%1;border:1px solid %1;border-radius:9px;"
                                                      "padding:1px 6px;font-weight:bold;")
                                           .arg(tone));
    }
}

// --- Description and totals ---------------------------------------------------

QWidget* AccBuySellTableState::buildDescriptionRow() { return m_body->descriptionRow(); }

int AccBuySellTableState::_totalsFlex() const { return m_body->totalsFlex(); }
SaveActionButton* AccBuySellTableState::saveButton() const { return m_body->saveButton(); }
QWidget* AccBuySellTableState::totalsPart() const { return m_body->totalsPart(); }
QWidget* AccBuySellTableState::paymentsPart() const { return m_body->paymentsPart(); }
QLabel* AccBuySellTableState::wordsLabel() const { return m_body->wordsLabel(); }
QPushButton* AccBuySellTableState::voucherButton() const { return m_body->voucherButton(); }

QWidget* AccBuySellTableState::_buildTotalsSection() {
    EditorBody::Totals parts;
    const bool receive = AccountingModes::isReceiveSide(m_in.mode);
    parts.voucherCaption =
        (receive ? QStringLiteral("نحوه دریافت") : QStringLiteral("نحوه پرداخت")) + QStringLiteral(" (Ctrl+T)");
    parts.morePayments = [this](QVBoxLayout* payments) {
        auto* expenceHolder = new QWidget;
        m_expenceLines = new QVBoxLayout(expenceHolder);
        payments->addWidget(expenceHolder);
    };
    parts.moneyUnitChanged = [this] { refreshFigures(); };
    parts.showVoucher = [this](std::optional<int> editIndex) { _showVoucherDialog(editIndex); };
    parts.control = [this](InvoiceTotalsTable::Control control) {
        if (control == InvoiceTotalsTable::Control::discount) _showLastTimeDiscountDialog();
        if (control == InvoiceTotalsTable::Control::vat) _editVat();
        if (control == InvoiceTotalsTable::Control::expences) _showExpenceManager();
    };
    return m_body->totals(std::move(parts));
}

void AccBuySellTableState::refreshTotals() {
    if (!m_body->totalsGrid() || !_ctrl) return;
    m_body->refreshTotals(InvoiceTotalsTable::lines(*_ctrl, AccountingModes::isReceiveSide(m_in.mode)));
    if (m_expenceLines) {
        while (QLayoutItem* item = m_expenceLines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!_ctrl->expences.empty()) m_expenceLines->addWidget(new QLabel(QStringLiteral("هزینه‌ها")));
        const QString unit = Database::factorMoneyUnitLabel(Json(_ctrl->factorMoneyUnit.toStdString()));
        for (int i = 0; i < int(_ctrl->expences.size()); ++i) {
            const Json& expence = _ctrl->expences[std::size_t(i)];
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            auto* named = new QLabel(text(expence, "Name") + QStringLiteral(": ") +
                                     AmountText::formatShown(expence.value("Amount", Json(0))) +
                                     QStringLiteral(" ") + unit);
            named->setTextFormat(Qt::PlainText);
            row->addWidget(named, 1);
            auto* edit = new QPushButton(QStringLiteral("✎"));
            edit->setObjectName(QStringLiteral("expenceLine%1").arg(i));
            edit->setFlat(true);
            connect(edit, &QPushButton::clicked, this, [this, i] { _showExpencePicker(i); });
            row->addWidget(edit);
            m_expenceLines->addWidget(line);
        }
    }
}

QCoro::Task<void> AccBuySellTableState::_showLastTimeDiscountDialog() {
    return m_body->editDiscount([this] { refreshFigures(); });
}

QCoro::Task<void> AccBuySellTableState::_editVat() {
    return m_body->editVat([this] { refreshFigures(); });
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

// --- Expenses of the invoice -----------------------------------------------------

QCoro::Task<bool> AccBuySellTableState::_showExpencePicker(std::optional<int> editIndex) {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl) co_return false;
    std::optional<Json> edited;
    if (editIndex && *editIndex >= 0 && *editIndex < int(ctrl->expences.size())) edited = ctrl->expences[std::size_t(*editIndex)];
    else editIndex.reset();
    auto picker = std::make_shared<InvoiceExpencePicker>(Database::expenceCTRL().get(QStringLiteral("ExpencesGroups")), edited);
    const QString unit = Database::factorMoneyUnitLabel(Json(ctrl->factorMoneyUnit.toStdString()));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("expencePicker"));
    auto* column = new QVBoxLayout(body);
    AppDialogShellOptions options;
    options.maxWidth = 480;
    if (picker->catalogueEmpty()) {
        column->addWidget(new QLabel(QStringLiteral("ابتدا از صفحه «هزینه‌ها» دسته و نوع هزینه تعریف کنید.")));
        auto* ok = new QPushButton(QStringLiteral("باشه"));
        ok->setObjectName(QStringLiteral("expenceOk"));
        connect(ok, &QPushButton::clicked, ok, [ok] { AppDialog::close(ok); });
        options.actions = {ok};
        co_await AppDialog::showAppDialog(this, accent(), Glyphs::info, QStringLiteral("هزینه‌ای تعریف نشده"), body, options);
        co_return false;
    }
    column->addWidget(new QLabel(QStringLiteral("دسته هزینه")));
    auto* category = new QComboBox;
    category->setObjectName(QStringLiteral("expenceCategory"));
    for (const auto& [tag, name] : picker->categories())
        category->addItem(name, tag);
    column->addWidget(category);
    column->addWidget(new QLabel(QStringLiteral("نوع هزینه")));
    auto* type = new QComboBox;
    type->setObjectName(QStringLiteral("expenceType"));
    column->addWidget(type);
    auto* noTypes = new QLabel(QStringLiteral("این دسته هنوز نوع هزینه‌ای ندارد"));
    column->addWidget(noTypes);
    column->addWidget(new QLabel(QStringLiteral("مبلغ")));
    auto* amount = new QLineEdit(picker->amountText());
    amount->setObjectName(QStringLiteral("expenceAmount"));
    amount->setValidator(priceInputFormatters());
    amount->setPlaceholderText(QStringLiteral("۰"));
    amount->setAlignment(Qt::AlignCenter);
    column->addWidget(amount);
    auto* words = new QLabel;
    column->addWidget(words);
    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("expenceError"));
    error->setStyleSheet(QStringLiteral("color:#E53935;"));
    column->addWidget(error);
    auto redraw = [picker, category, type, noTypes, words, error, amount, unit] {
        category->setCurrentIndex(std::max(0, category->findData(picker->shownCategory())));
        const QSignalBlocker blocker(type);
        type->clear();
        for (const auto& [tag, name] : picker->types())
            type->addItem(name, tag);
        type->setCurrentIndex(type->findData(picker->shownType()));
        type->setEnabled(!picker->types().empty());
        noTypes->setVisible(picker->types().empty());
        const double value = AmountText::parseAmount(amount->text());
        words->setText(value > 0 ? numberToPersianWords(value) + QLatin1Char(' ') + unit : QString());
        error->setText(picker->error());
        error->setVisible(!picker->error().isEmpty());
    };
    connect(category, &QComboBox::activated, body, [picker, category, redraw](int index) {
        picker->chooseCategory(category->itemData(index).toString());
        redraw();
    });
    connect(type, &QComboBox::activated, body, [picker, type, redraw](int index) {
        picker->chooseType(type->itemData(index).toString());
        redraw();
    });
    connect(amount, &QLineEdit::textChanged, body, [picker, redraw](const QString& value) {
        picker->setAmountText(value);
        redraw();
    });
    auto* cancel = new QPushButton(QStringLiteral("انصراف"));
    cancel->setObjectName(QStringLiteral("expenceCancel"));
    auto* submit = new QPushButton(edited ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("افزودن"));
    submit->setObjectName(QStringLiteral("expenceSubmit"));
    submit->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:6px 14px;}").arg(accent().name()));
    connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
    auto submitNow = [picker, submit, redraw] {
        if (std::optional<InvoiceExpencePicker::Expence> expence = picker->submit())
            AppDialog::close(submit, QVariant::fromValue(QStringList{expence->tag, expence->name, QString::number(expence->amount, 'g', 17)}));
        else
            redraw();
    };
    connect(submit, &QPushButton::clicked, submit, submitNow);
    connect(amount, &QLineEdit::returnPressed, submit, submitNow);
    options.actions = {cancel, submit};
    options.subtitle = QStringLiteral("دسته و نوع هزینه را انتخاب کنید و مبلغ را بنویسید");
    redraw();
    const std::optional<QStringList> chosen = co_await AppDialog::showAppDialog<QStringList>(
        this, accent(), Glyphs::add, edited ? QStringLiteral("ویرایش هزینه") : QStringLiteral("افزودن هزینه به فاکتور"), body,
        options);
    if (!self || !ctrl || !chosen || chosen->size() != 3) co_return false;
    const double value = chosen->at(2).toDouble();
    if (editIndex)
        ctrl->updateExpence(*editIndex, chosen->at(1), chosen->at(0), value);
    else
        ctrl->addExpence(chosen->at(1), chosen->at(0), value);
    refreshTotals();
    co_return true;
}

QCoro::Task<void> AccBuySellTableState::_showExpenceManager() {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl) co_return;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("expenceManager"));
    auto* column = new QVBoxLayout(body);
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    column->addWidget(lines);
    auto* sum = new QLabel;
    sum->setObjectName(QStringLiteral("expenceSum"));
    column->addWidget(sum);
    auto refill = std::make_shared<std::function<void()>>();
    *refill = [self, ctrl, linesLayout, lines, sum, refill] {
        if (!self || !ctrl) return;
        while (QLayoutItem* item = linesLayout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        if (ctrl->expences.empty())
            linesLayout->addWidget(new QLabel(QStringLiteral("هنوز هزینه‌ای به این فاکتور اضافه نشده است")));
        for (int i = 0; i < int(ctrl->expences.size()); ++i) {
            const Json& e = ctrl->expences[std::size_t(i)];
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            auto* named = new QLabel(JsonFields::anyTextOf(e, "Name"));
            named->setTextFormat(Qt::PlainText);
            row->addWidget(named, 1);
            row->addWidget(new QLabel(AmountText::formatNumber(e.value("Amount", Json(0)))));
            auto* edit = new QPushButton(QStringLiteral("ویرایش"));
            edit->setObjectName(QStringLiteral("expenceEdit%1").arg(i));
            edit->setToolTip(QStringLiteral("ویرایش"));
            auto* remove = new QPushButton(QStringLiteral("حذف"));
            remove->setObjectName(QStringLiteral("expenceRemove%1").arg(i));
            remove->setToolTip(QStringLiteral("حذف"));
            QObject::connect(edit, &QPushButton::clicked, lines, [self, i, refill] {
                if (!self) return;
                [](QPointer<AccBuySellTableState> self, int i, std::shared_ptr<std::function<void()>> refill) -> QCoro::Task<void> {
                    co_await self->_showExpencePicker(i);
                    if (*refill) (*refill)();
                }(self, i, refill);
            });
            QObject::connect(remove, &QPushButton::clicked, lines, [self, ctrl, i, refill] {
                if (!ctrl) return;
                ctrl->removeExpence(i);
                if (self) self->refreshTotals();
                if (*refill) (*refill)();
            });
            row->addWidget(edit);
            row->addWidget(remove);
            linesLayout->addWidget(line);
        }
        sum->setText(QStringLiteral("جمع هزینه‌ها: ") + AmountText::formatNumber(ctrl->sumOfExpences()) + QLatin1Char(' ') +
                     Database::factorMoneyUnitLabel(Json(ctrl->factorMoneyUnit.toStdString())));
    };
    (*refill)();
    auto* close = new QPushButton(QStringLiteral("بستن"));
    close->setObjectName(QStringLiteral("expenceClose"));
    connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
    auto* add = new QPushButton(QStringLiteral("افزودن هزینه"));
    add->setObjectName(QStringLiteral("expenceAdd"));
    connect(add, &QPushButton::clicked, add, [self, refill] {
        if (!self) return;
        [](QPointer<AccBuySellTableState> self, std::shared_ptr<std::function<void()>> refill) -> QCoro::Task<void> {
            co_await self->_showExpencePicker();
            if (*refill) (*refill)();
        }(self, refill);
    });
    AppDialogShellOptions options;
    options.actions = {close, add};
    options.maxWidth = 480;
    options.subtitle = QStringLiteral("هزینه‌هایی مثل حمل یا بسته‌بندی که به این فاکتور اضافه می‌شوند");
    co_await AppDialog::showAppDialog(this, accent(), Glyphs::add, QStringLiteral("هزینه‌های فاکتور"), body, options);
    *refill = nullptr; // breaks the cycle through its own capture
}

QMenu* AccBuySellTableState::_showContextMenu(const QPoint& globalPos, int index) {
    QPointer<AccBuySellTableState> self(this);
    return EditorParts::popRowMenu(this, globalPos, [self, index] {
        if (self) self->_removeItemAndCleanStock(index);
    });
}

QFont AccBuySellTableState::_factorStyle(qreal pixelSize, int weight) {
    return EditorBody::factorStyle(pixelSize, weight);
}

QWidget* AccBuySellTableState::buildBusinessCard() {
    return EditorParts::buildBusinessLine(QStringLiteral("businessCard"), _factorStyle(13, 400));
}

// --- Vouchers of the invoice --------------------------------------------------

QCoro::Task<void> AccBuySellTableState::_showVoucherDialog(std::optional<int> editIndex) {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl || !m_open) co_return;
    std::optional<ReceiptEntry> edited;
    if (editIndex && *editIndex >= 0 && *editIndex < int(ctrl->vouchers.size()))
        edited = ctrl->vouchers[std::size_t(*editIndex)];
    else
        editIndex.reset();
    if (ctrl->buyerTag.isEmpty()) {
        GlassToast::showGlassToast(QStringLiteral("طرف حساب مشخص نیست"),
                                   {.context = this, .kind = GlassToastKind::error});
        co_return;
    }
    const QDate today = QDateTime::fromMSecsSinceEpoch(Clock::current().nowMillis()).date();
    const QString todayText = JalaliDates::formatJalali(Jalali::fromGregorian(today));
    const bool receives = AccountingModes::isReceiveSide(m_in.mode);
    // The account its stored record went through; the invoice's copy holds none.
    QString account;
    if (edited)
        if (const std::optional<Json> stored =
                Vouchers::findVoucher(Database::transferModeForFactor(m_in.mode), edited->voucherTag))
            account = text(*stored, "accountTag");
    FactorVoucherInputs inputs{.accent = accent(),
                               .defaultDate = todayText,
                               .entry = edited,
                               .moneyUnit = ctrl->factorMoneyUnit,
                               .receives = receives,
                               .withNote = true,
                               .offersAccount = true,
                               .accountTag = account};
    // The task first: GCC 12 mishandles temporaries inside a co_await.
    QCoro::Task<std::optional<FactorVoucherAnswer>> asking = showFactorVoucherDialog(this, std::move(inputs));
    const std::optional<FactorVoucherAnswer> answer = co_await std::move(asking);
    if (!self || !ctrl || !answer) co_return;
    if (answer->deleted) {
        if (!editIndex || *editIndex >= int(ctrl->vouchers.size())) co_return;
        const QString voucherTag = ctrl->vouchers[std::size_t(*editIndex)].voucherTag;
        ctrl->removeVoucher(*editIndex);
        refreshTotals();
        // Without a stored record the removal waits for the user's save.
        if (voucherTag.isEmpty()) co_return;
        co_await _removeVoucherFromTransferDb(voucherTag);
        if (self && _ctrl && _ctrl->dirty()) _save();
        co_return;
    }
    const QString editedTag = edited ? edited->voucherTag : QString();
    co_await _submitVoucher(*answer, editIndex, editedTag);
}

QCoro::Task<void> AccBuySellTableState::_submitVoucher(FactorVoucherAnswer answer, std::optional<int> editIndex,
                                                        QString editedTag) {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl) co_return;
    Accounting::InvoiceLink link;
    link.mode = m_in.mode;
    link.invoiceTag = ctrl->tag;
    link.invoiceId = ctrl->number;
    link.personName = ctrl->buyerNameText;
    link.personTag = ctrl->buyerTag;
    link.moneyUnit = ctrl->factorMoneyUnit;
    Accounting::VoucherAnswer fields;
    fields.voucherType = answer.voucherType;
    fields.date = answer.date;
    fields.price = answer.price;
    fields.fromBank = answer.fromBank;
    fields.bank = answer.bank;
    fields.id = answer.id;
    fields.note = answer.note;
    fields.accountTag = answer.accountTag;
    // Money paid out of a cash box asks first when the box would go below
    // zero, as the voucher form does.
    if (!AccountingModes::isReceiveSide(m_in.mode) && !answer.accountTag.isEmpty()) {
        AccountConfig::Outflows outflows{{answer.accountTag, AmountText::parseAmount(answer.price)}};
        const bool go = co_await AccountConfig::confirmSandoghOutflow(std::move(outflows), editedTag);
        if (!go || !self || !ctrl) co_return;
    }
    // A new voucher (or one never stored) takes the next number of its side.
    std::shared_ptr<InvoiceManager> numbers;
    if (editedTag.isEmpty()) {
        numbers = std::make_shared<InvoiceManager>(Database::transferModeForFactor(m_in.mode), false);
        co_await numbers->load();
    }
    const Accounting::SubmitResult submitted =
        co_await Accounting::_submitVoucher(link, fields, editedTag, numbers.get());
    if (!submitted.result.ok) {
        if (self)
            GlassToast::showGlassToast(submitted.result.message, {.caption = QStringLiteral("رسید ذخیره نشد"),
                                                                  .context = self.data(),
                                                                  .kind = GlassToastKind::error});
        co_return;
    }
    // An edited voucher no longer stored: the invoice keeps its copy.
    if (!ctrl || !submitted.record) co_return;
    const ReceiptEntry entry = ReceiptEntry::fromMap(*submitted.record);
    if (editIndex && *editIndex >= 0 && *editIndex < int(ctrl->vouchers.size()))
        ctrl->updateVoucher(*editIndex, entry);
    else
        ctrl->addVoucher(entry);
    if (!self) co_return;
    refreshTotals();
    // An edit of a stored voucher waits for the user's save; a new record
    // goes into the invoice's copy now.
    if (editedTag.isEmpty() && _ctrl && _ctrl->dirty()) _save();
}

QCoro::Task<void> AccBuySellTableState::_removeVoucherFromTransferDb(QString voucherTag) {
    QPointer<AccBuySellTableState> self(this);
    const QString mode = m_in.mode;
    const Vouchers::Result removed = co_await Accounting::_removeVoucherFromTransferDb(mode, voucherTag);
    if (!removed.ok && self)
        GlassToast::showGlassToast(removed.message, {.caption = QStringLiteral("رسید حذف نشد"),
                                                     .context = self.data(),
                                                     .kind = GlassToastKind::error});
}

// --- Returns ----------------------------------------------------------------

QWidget* AccBuySellTableState::buildReturnSourceButton() {
    if (!Database::isReturnMode(m_in.mode)) return nullptr;
    // Left of the add button, in the mode colour's lighter variant.
    const QColor tone = QColor::fromRgba(Database::modeFactorColor(m_in.mode + QLatin1Char('-')));
    m_returnSourceButton = new QPushButton(QStringLiteral("افزودن از فاکتور مرجع"));
    m_returnSourceButton->setObjectName(QStringLiteral("addFromReference"));
    m_returnSourceButton->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:6px 12px;}"
                       "QPushButton:focus{border:2px solid #FFB300;}")
            .arg(tone.name()));
    connect(m_returnSourceButton, &QPushButton::clicked, this, [this] { _pickReturnSource(); });
    return m_returnSourceButton;
}

QCoro::Task<void> AccBuySellTableState::_pickReturnSource() {
    QPointer<AccBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    const QString mode = m_in.mode;
    if (!ctrl || !m_open || !Database::isReturnMode(mode)) co_return;
    const std::optional<Json> chosen = co_await Accounting::_showSourceInvoicePicker(this, mode);
    if (!self || !ctrl || !chosen) co_return;
    const Json& reference = *chosen;
    ctrl->originalInvoiceTag = text(reference, "Tag");
    ctrl->originalInvoiceId = int(JsonFields::numberOf(reference, "ID"));
    // The reference's person replaces the return's.
    ctrl->buyerTag = text(reference, "BuyerTag");
    const QString name = text(reference, "BuyerName");
    ctrl->buyerNameText = name;
    ctrl->buyerPhoneText = text(reference, "BuyerPhone");
    ctrl->buyerAddressText = text(reference, "BuyerAddress");
    if (PersonSearchField* field = m_body->person()) field->showLinked(ctrl->buyerTag, name);
    if (QLineEdit* phone = m_body->phoneField()) phone->setText(ctrl->buyerPhoneText);
    if (QLineEdit* address = m_body->addressField()) address->setText(ctrl->buyerAddressText);
    ctrl->adoptVatFrom(reference);
    ctrl->setWarehouse(WarehouseService::normalizeWarehouseTag(reference.contains("Warehouse") ? reference["Warehouse"] : Json()));
    if (m_warehouse) m_warehouse->setCurrentIndex(std::max(0, m_warehouse->findData(ctrl->warehouse)));
    ctrl->markDirty();
    if (m_host) m_host->titleChanged(name);
    refreshHeader();
    refreshFigures();

    std::vector<Accounting::ReturnRow> rows;
    for (const InvoiceItem& item : ctrl->items)
        rows.push_back({item.sourceItemTag, DecimalMath::decOf(item.quantity)});
    const QString invoiceTag = ctrl->tag;
    const std::vector<std::pair<Json, Decimal>> picked =
        co_await Accounting::_showSourceItemsPicker(this, mode, reference, invoiceTag, rows);
    // A choice made after the editor closed is ignored.
    if (!self || !ctrl || picked.empty()) co_return;
    const QString referenceTag = text(reference, "Tag");
    for (const auto& [row, quantity] : picked) {
        const QString unit = text(row, "Unit");
        ctrl->addReturnItem(text(row, "Product"), text(row, "ProductTag"), referenceTag, text(row, "Tag"),
                            unit.isEmpty() ? QStringLiteral("عدد") : unit, JsonFields::numberOf(row, "Price"),
                            quantity.toDouble(), text(row, "Warehouse"));
    }
    rebuildRows();
}

// --- Long press on a row --------------------------------------------------------

void AccBuySellTableState::watchLongPress(AccEditorRow* view) {
    if (!m_longPress) {
        m_longPress = new QTimer(this);
        m_longPress->setObjectName(QStringLiteral("longPress"));
        m_longPress->setSingleShot(true);
        m_longPress->setInterval(longPressMs);
        connect(m_longPress, &QTimer::timeout, this, [this] {
            // A row rebuilt meanwhile is another row: no menu.
            if (AccEditorRow* row = std::exchange(m_longPressRow, nullptr)) _showContextMenu(m_longPressAt, row->index);
        });
    }
    // The right button's own menu came first: the held press adds none.
    connect(view, &QWidget::customContextMenuRequested, m_longPress, &QTimer::stop);
    view->installEventFilter(this);
}

bool AccBuySellTableState::rowPressEvent(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<AccEditorRow*>(watched);
    if (!view || !m_longPress) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) break;
        m_longPressRow = view;
        m_longPressAt = mouse->globalPosition().toPoint();
        m_longPress->start();
        break;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if ((at - m_longPressAt).manhattanLength() > QApplication::startDragDistance()) m_longPress->stop();
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::Hide: m_longPress->stop(); break;
    default: break;
    }
    return false;
}

// --- Row warehouse picker ------------------------------------------------------

namespace {
const QColor kMuted(0x75, 0x75, 0x75);
}

RowWarehouseButton::RowWarehouseButton(Entries entries, QString current, QColor accent, bool expanded, QWidget* parent)
    : QPushButton(parent), m_entries(std::move(entries)), m_current(std::move(current)), m_accent(accent),
      m_expanded(expanded) {
    setObjectName(QStringLiteral("rowWarehouse"));
    setToolTip(QStringLiteral("انبار این ردیف"));
    setLayoutDirection(Qt::RightToLeft);
    setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:8px;background:transparent;}").arg(accent.name()));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(6, 2, 6, 2);
    line->setSpacing(4);
    auto glyph = [this](char32_t code, const QColor& tone, int side) {
        auto* label = new QLabel;
        label->setPixmap(ElementStyle::glyphIcon(code, tone, side).pixmap(side, side));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    const int side = expanded ? 20 : 14;
    line->addWidget(glyph(Glyphs::storefront, accent, side));
    const std::vector<Entry> now = m_entries();
    QString name;
    for (const Entry& entry : now)
        if (entry.value == m_current) name = entry.name;
    m_name = new QLabel(name);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("warehouseName"));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setFont(AccBuySellTableState::_factorStyle(expanded ? 14 : 11, 500));
    line->addWidget(m_name, expanded ? 1 : 0);
    if (expanded) {
        QString stock = QStringLiteral("0");
        for (const Entry& entry : now)
            if (entry.value == m_current) stock = entry.stock;
        m_stock = new QLabel(QStringLiteral("موجودی ") + stock);
        m_stock->setObjectName(QStringLiteral("warehouseStock"));
        m_stock->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_stock->setStyleSheet(QStringLiteral("color:%1;").arg(kMuted.name()));
        m_stock->setFont(AccBuySellTableState::_factorStyle(12, 400));
        line->addWidget(m_stock);
    }
    line->addWidget(glyph(Glyphs::arrowDropDown, kMuted, side));
    setMinimumHeight(expanded ? 44 : 24);
    // One line: a long name is cut, not wrapped.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideLeft, expanded ? 400 : 120));
    if (expanded) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // The compact form takes the width it needs, no less.
        m_name->setMinimumWidth(m_name->sizeHint().width());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    connect(this, &QPushButton::clicked, this, [this] { showMenu(); });
}

QSize RowWarehouseButton::sizeHint() const {
    return layout()->sizeHint().expandedTo(QSize(0, minimumHeight()));
}

QSize RowWarehouseButton::minimumSizeHint() const {
    return m_expanded ? layout()->minimumSize() : sizeHint();
}

QMenu* RowWarehouseButton::showMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowWarehouseMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0 12px;}"));
    for (const Entry& entry : m_entries()) {
        const bool current = entry.value == m_current;
        // The stock stands at the far end, where a menu puts its key text.
        QAction* action = menu->addAction(ElementStyle::glyphIcon(Glyphs::storefront, current ? m_accent : kMuted),
                                          entry.name + QLatin1Char('\t') + entry.stock);
        action->setData(entry.value);
        action->setCheckable(true);
        action->setChecked(current);
        QFont font = AccBuySellTableState::_factorStyle(13, current ? 700 : 400);
        action->setFont(font);
        if (current) menu->setActiveAction(action);
        const QString value = entry.value;
        connect(action, &QAction::triggered, this, [this, value] { emit chosen(value); });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
    return menu;
}

QPushButton* AccBuySellTableState::_rowWarehousePicker(int index, bool expanded) {
    if (!_ctrl || index < 0 || index >= int(_ctrl->items.size())) return nullptr;
    const InvoiceItem& row = _ctrl->items[std::size_t(index)];
    const QString current = _ctrl->rowWarehouse(row);
    const QString productTag = row.productTag;
    auto entries = [current, productTag] {
        // A product gone from the catalogue shows 0 everywhere.
        const std::optional<Json> product = Database::productByTag(productTag);
        const WarehouseService::WarehouseStock stock =
            WarehouseService::stockByWarehouse(product.value_or(Json::object()));
        std::vector<RowWarehouseButton::Entry> out;
        for (const Json& choice : WarehouseService::warehouseChoices(Json(current.toStdString()))) {
            const QString value = WarehouseService::normalizeWarehouseTag(choice["Tag"]);
            out.push_back({value, text(choice, "Name"),
                           AmountText::formatNumber(WarehouseService::stockIn(stock, value).toDouble())});
        }
        return out;
    };
    auto* button = new RowWarehouseButton(entries, current, accent(), expanded);
    const QString rowTag = row.tag;
    connect(button, &RowWarehouseButton::chosen, this, [this, rowTag](const QString& value) {
        if (!_ctrl) return;
        for (int i = 0; i < int(_ctrl->items.size()); ++i)
            if (_ctrl->items[std::size_t(i)].tag == rowTag) _ctrl->setRowWarehouse(i, value);
        scheduleRebuildRows();
    });
    return button;
}
