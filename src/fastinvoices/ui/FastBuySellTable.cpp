#include "fastinvoices/ui/FastBuySellTable.h"

#include "accounting/InvoiceTotalsTable.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/EditorBody.h"
#include "accounting/ui/EditorClosing.h"
#include "accounting/ui/RtlTraversalPolicy.h"
#include "accounting/ui/ShortcutHelpCells.h"
#include "auth/UserService.h"
#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/MainController.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "fastinvoices/FastInvoices.h"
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
#include "platform/Clock.h"
#include "widgets/AppDialog.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/AppShortcuts.h"
#include "widgets/GlassToast.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/IRTimePicker.h"
#include "widgets/JalaliDateField.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PriceInput.h"
#include "widgets/SaveActionButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QTimer>
#include <utility>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

QString text(const Json& record, const char* key) { return JsonFields::anyTextOf(record, key); }

constexpr QRgb helpAccent = 0xFFCA7558;

} // namespace

// --- Rows' long press --------------------------------------------------------

class FastEditorRow::PressTimer final : public QTimer {
  public:
    using QTimer::QTimer;
    QPoint at;
};

void FastEditorRow::startPress(const QPoint& globalPos) {
    auto* timer = new PressTimer(this);
    timer->at = globalPos;
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        const QPoint at = timer->at;
        timer->deleteLater();
        emit longPressed(at);
    });
    delete m_press.data();
    m_press = timer;
    timer->start(QApplication::styleHints()->mousePressAndHoldInterval());
}

void FastEditorRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        startPress(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void FastEditorRow::mouseReleaseEvent(QMouseEvent* event) {
    delete m_press.data();
    QWidget::mouseReleaseEvent(event);
}

void FastEditorRow::watchCells() {
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool FastEditorRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)
            startPress(press->globalPosition().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        delete m_press.data();
    }
    return QWidget::eventFilter(watched, event);
}

// --- Help --------------------------------------------------------------------

QCoro::Task<void> FastBuySellTable::showShortcutsHelp(QWidget* context, QString mode) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("shortcutsHelp"));
    auto* grid = new QGridLayout(body);
    int line = 0;
    for (const auto& [key, what] : FastInvoices::shortcutRows(mode)) {
        grid->addWidget(new _ShortcutChip(key), line, 0, Qt::AlignVCenter);
        grid->addWidget(new _ShortcutDesc(what), line, 1, Qt::AlignVCenter);
        ++line;
    }
    grid->setColumnStretch(1, 1);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("deleteNote"));
    card->setStyleSheet(QStringLiteral("#deleteNote{border:1px solid #CA7558;border-radius:8px;}"));
    auto* cardLine = new QHBoxLayout(card);
    auto* note = new QLabel(QStringLiteral("برای حذف یک ردیف، هر جای آن ردیف کلیک چپ یا راست را نگه دارید تا دکمه حذف ظاهر شود"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note->setLayoutDirection(Qt::RightToLeft);
    cardLine->addWidget(note, 1);
    const QColor red(0xE5, 0x39, 0x35);
    cardLine->addWidget(new GlyphButton(Glyphs::deleteIcon, 20, [red] { return red; }));
    grid->addWidget(card, line, 0, 1, 2);
    auto* close = new QPushButton(QStringLiteral("بستن"));
    close->setObjectName(QStringLiteral("helpClose"));
    QObject::connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
    AppDialogShellOptions options;
    options.actions = {close};
    options.maxWidth = 350;
    co_await AppDialog::showAppDialog(context, QColor::fromRgba(helpAccent), Glyphs::key, QStringLiteral("کلیدهای میانبر"),
                                      body, options);
}

// --- Opening -----------------------------------------------------------------

FastBuySellTableState::FastBuySellTableState(FastBuySellTable inputs, AccInvoiceHost* host, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)), m_host(host) {
    setLayoutDirection(Qt::RightToLeft);
    const Json& data = *m_in.data;
    _ctrl = takeEditorController(data, m_in.mode, controllerTag);
    m_body = std::make_unique<EditorBody>(this, _ctrl, m_in.data, m_in.mode, accent(), EditorBody::Look::fast, static_cast<EditorRowKinds&>(*this));
    m_opening = std::make_shared<EditorOpenGate>();
    [](QPointer<FastBuySellTableState> self) -> QCoro::Task<void> { co_await self->openInvoice(); }(this);
}

QCoro::Task<void> FastBuySellTableState::openInvoice() {
    QPointer<FastBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    std::shared_ptr<EditorOpenGate> gate = m_opening;
    const bool isEdit = m_in.isEdit;
    const QString tag = controllerTag;
    // The task first: GCC 12 mishandles temporaries inside a co_await.
    QCoro::Task<bool> filling = fillEditorController(ctrl, m_in.data, isEdit, m_in.mode, false, tag);
    const bool filled = co_await std::move(filling);
    // The editor went meanwhile: its closing waits for this end.
    if (!self) {
        gate->finish();
        co_return;
    }
    if (!filled) {
        setEnabled(false);
        m_open = true;
        emit opened();
        gate->finish();
        co_return;
    }
    m_body->follow(m_host, [this] { refreshFigures(); }, [this] { refreshTotals(); });
    build();
    m_open = true;
    emit opened();
    gate->finish();
}

QCoro::Task<void> FastBuySellTableState::whenOpen() {
    if (m_open) co_return;
    co_await qCoro(this, &FastBuySellTableState::opened);
}

InvoiceController* FastBuySellTableState::controller() const { return _ctrl.data(); }
bool FastBuySellTableState::_isSell() const { return FastInvoices::isSell(m_in.mode); }
bool FastBuySellTableState::_isBuy() const { return FastInvoices::isBuy(m_in.mode); }
bool FastBuySellTableState::_isPre() const { return FastInvoices::isPre(m_in.mode); }
QColor FastBuySellTableState::accent() const { return QColor::fromRgba(Database::modeFactorColor(m_in.mode)); }

void FastBuySellTableState::markDirty() {
    if (_ctrl) _ctrl->markDirty();
}

FastBuySellTableState::~FastBuySellTableState() {
    m_body->leavePage();
    // Still opening: the closing waits for the opening, with the number it
    // reserved meanwhile.
    closeEditorController(
        {.ctrl = _ctrl, .controllerTag = controllerTag, .mode = m_in.mode, .isEdit = m_in.isEdit, .opening = m_opening});
}

// --- Saving ------------------------------------------------------------------

bool FastBuySellTableState::_guardMoneyUnit() const { return _ctrl && !_ctrl->hasMixedRowMoneyUnits(); }

QCoro::Task<bool> FastBuySellTableState::_save() {
    return EditorSaveGate::saveOneAtATime(
        this, &m_saveGate, [this] { return saveOnce(); }, [this](bool stored) { emit saveAnswered(stored); });
}

QCoro::Task<bool> FastBuySellTableState::saveOnce() {
    QPointer<FastBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    const QString mode = m_in.mode;
    const FastInvoices::SaveOutcome outcome = co_await FastInvoices::save(ctrl, m_in.data, mode);
    using Status = FastInvoices::SaveOutcome::Status;
    if (!self) co_return outcome.stored();
    switch (outcome.status) {
    case Status::unknownMode:
        GlassToast::showGlassToast(QStringLiteral("Unknown mode: ") + mode,
                                   {.caption = QStringLiteral("Error"), .context = this, .kind = GlassToastKind::error});
        break;
    case Status::mixedUnits:
        if (ctrl)
            GlassToast::showGlassToast(mixedMoneyUnitMessage(*ctrl), {.caption = mixedMoneyUnitCaption(),
                                                                      .context = this,
                                                                      .duration = std::chrono::seconds(6),
                                                                      .kind = GlassToastKind::error});
        break;
    case Status::refused:
        if (!outcome.reason.isEmpty())
            GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("فاکتور ذخیره نشد"),
                                                        .context = this,
                                                        .kind = GlassToastKind::error});
        break;
    case Status::stored: break;
    }
    if (outcome.movedFrom && ctrl && isVisible()) showNumberMovedToast(this, ctrl->number, *outcome.movedFrom);
    refreshHeader();
    co_return outcome.stored();
}

// --- Leaving -----------------------------------------------------------------

QCoro::Task<void> FastBuySellTableState::_handleBack() {
    return leaveEditor(this, _ctrl,
                       {.accent = accent(),
                        .question = leaveQuestion(),
                        .yesTint = accent(),
                        .save = [this] { return _save(); },
                        .leave = [this](AccInvoiceHost::Leave why) {
                            if (m_host) m_host->requestLeave(why);
                        }});
}

void FastBuySellTableState::_exportPdf() {
    if (m_host) m_host->exportPdf();
}

// --- Page --------------------------------------------------------------------

void FastBuySellTableState::build() {
    // The two faces: the wide table, and the narrow layout below 600 pixels.
    QVBoxLayout* faces = EditorParts::buildWideFace(
        this, &m_wide, [this] { return _buildAppBar(); },
        [this](QVBoxLayout* column) {
            column->addWidget(_buildInvoiceHeader());
            column->addWidget(buildBusinessStrip());
            column->addWidget(buildCounterpartyCard());
            column->addWidget(buildColumnHeader());
            column->addSpacing(4);
            column->addWidget(_buildItemsTable());
            column->addWidget(buildDescriptionRow());
            column->addWidget(_buildTotalsSection());
            column->addSpacing(48);
            column->addStretch(1);
        });
    QPushButton* help =
        EditorParts::addHelpButton(this, [this] { FastBuySellTable::showShortcutsHelp(this, m_in.mode); });
    m_narrow = new FactorPhoneLayout(*this, this);
    faces->addWidget(m_narrow->phoneView());
    EditorParts::redrawOncePerBatch(_ctrl, this, &m_phoneShown, &m_phoneRedrawQueued, [this] { phoneRedraw(); });
    applyPhoneLayout();
    help->raise();
    refreshFigures();
    // The counterparty field asks for the focus once the page is shown.
    QTimer::singleShot(0, this, [this] {
        if (m_name) m_name->setFocus(Qt::OtherFocusReason);
    });
}

void FastBuySellTableState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyPhoneLayout();
    EditorParts::placeHelpButton(this);
    m_body->fitTotals();
}

QString FastBuySellTableState::phoneTitle() const { return FastInvoices::docTitle(m_in.mode); }
QString FastBuySellTableState::phonePersonRole() const { return FastInvoices::personRole(m_in.mode); }
char32_t FastBuySellTableState::phoneIcon() const { return _isPre() ? char32_t(0xF238) : char32_t(0xEB9B); }

QWidget* FastBuySellTableState::_buildAppBar() {
    QHBoxLayout* row = nullptr;
    QWidget* bar = m_body->appBar(44, row);
    bar->setObjectName(QStringLiteral("appBar"));
    // Leading side (right): the conversion of a pre-invoice.
    auto* leading = new QWidget;
    leading->setFixedWidth(180);
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    if (_isPre() && mayConvert()) {
        m_convert = new QPushButton(QStringLiteral("تبدیل به فاکتور رسمی"));
        m_convert->setObjectName(QStringLiteral("convert"));
        m_convert->setFocusPolicy(Qt::NoFocus);
        m_convert->setToolTip(_isSell() ? QStringLiteral("یک فاکتور فروش جدید با همین شخص، کالاها و تخفیف ساخته می‌شود")
                                        : QStringLiteral("یک فاکتور خرید جدید با همین شخص، کالاها و تخفیف ساخته می‌شود"));
        m_convert->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-size:12px;border-radius:8px;"
                                                "padding:4px 8px;}")
                                     .arg(accent().name()));
        connect(m_convert, &QPushButton::clicked, this, [this] { _convertToOfficialFactor(); });
        leadingRow->addWidget(m_convert);
    }
    row->addWidget(leading);
    row->addStretch(1);
    auto* title = new QLabel(FastInvoices::docTitle(m_in.mode));
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(accent().name()));
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(m_body->makeSaveButton([this] { _save(); }));
    row->addWidget(m_body->pdfButton([this] { _exportPdf(); }));
    return bar;
}

// --- Header ------------------------------------------------------------------

qint64 FastBuySellTableState::moment() const { return m_body->moment(); }
void FastBuySellTableState::setMoment(qint64 millis) { m_body->setMoment(millis); }
QString FastBuySellTableState::dateText() const { return m_body->dateText(); }
QString FastBuySellTableState::timeText() const { return m_body->timeText(); }
void FastBuySellTableState::_setInvoiceDate(const QString& value) { m_body->setInvoiceDate(value); }
void FastBuySellTableState::_setInvoiceTime(int hour, int minute, int second) {
    m_body->setInvoiceTime(hour, minute, second);
}
QCoro::Task<void> FastBuySellTableState::_pickTime() { return m_body->pickTime(); }
JalaliDateField* FastBuySellTableState::dateField() const { return m_body->dateField(); }
QLineEdit* FastBuySellTableState::referenceField() const { return m_body->referenceField(); }
QLabel* FastBuySellTableState::logo() const { return m_body->logo(); }

QWidget* FastBuySellTableState::_buildInvoiceHeader() {
    EditorBody::Header parts;
    parts.title = FastInvoices::docShortTitle(m_in.mode);
    parts.titleName = QStringLiteral("shortTitle");
    parts.withReference = _isBuy();
    parts.dateName = QStringLiteral("invoice-date");
    return m_body->header(std::move(parts));
}

void FastBuySellTableState::refreshHeader() { m_body->refreshHeader(); }

QWidget* FastBuySellTableState::buildBusinessStrip() {
    return EditorParts::buildBusinessLine(QStringLiteral("businessStrip"), _factorStyle(13, 400));
}

// --- Counterparty ------------------------------------------------------------

std::optional<Json> FastBuySellTableState::_linkedBuyer() const {
    if (!_isPre() || !_ctrl) return std::nullopt;
    return PersonsService::personByTag(_ctrl->buyerTag);
}

void FastBuySellTableState::phoneOnPersonTyped(const QString& value) {
    if (m_host) m_host->titleChanged(value);
}

QWidget* FastBuySellTableState::_buyerNameField() {
    if (_isPre())
        return m_body->personField(FastInvoices::buyerLabel(m_in.mode), !m_in.isEdit,
                                   [this](const Json& person) { _onBuyerSelected(person); });
    // Free text: stored as typed, no person linked.
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* label = new QLabel(FastInvoices::buyerLabel(m_in.mode));
    label->setFont(_factorStyle(16, 700));
    line->addWidget(label);
    m_name = new QLineEdit(_ctrl->buyerNameText);
    m_name->setObjectName(QStringLiteral("buyerName"));
    m_name->setFrame(false);
    m_name->setAlignment(Qt::AlignRight);
    m_name->setFont(_factorStyle(16, 700));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& value) {
        _ctrl->buyerNameText = value;
        markDirty();
        if (m_host) m_host->titleChanged(value);
    });
    line->addWidget(m_name, 1);
    return holder;
}

QWidget* FastBuySellTableState::buildCounterpartyCard() {
    return m_body->counterpartyRow(_buyerNameField(), QStringLiteral("counterparty"), _linkedBuyer());
}

PersonSearchField* FastBuySellTableState::personField() const { return m_body->person(); }
QLineEdit* FastBuySellTableState::phoneField() const { return m_body->phoneField(); }
QLineEdit* FastBuySellTableState::addressField() const { return m_body->addressField(); }
QWidget* FastBuySellTableState::phoneChips() const { return m_body->phoneChips(); }
QWidget* FastBuySellTableState::addressChips() const { return m_body->addressChips(); }

void FastBuySellTableState::_onBuyerSelected(const Json& person) {
    if (!_ctrl) return;
    _ctrl->buyerTag = text(person, "Tag");
    const QString name = (text(person, "Name") + QLatin1Char(' ') + text(person, "Family")).trimmed();
    // A pick made elsewhere (the narrow sheet) shows in the wide field too,
    // with its name, so a later focus change alters nothing.
    if (PersonSearchField* field = m_body->person()) {
        field->showLinked(_ctrl->buyerTag, name);
        _ctrl->buyerNameText = name;
    }
    if (m_host) m_host->titleChanged(name);
    // The person's own details replace whatever was typed.
    m_body->showContactsOf(person, !_ctrl->buyerTag.isEmpty());
    _ctrl->markDirty();
    emit redrawn();
}

// --- Rows table --------------------------------------------------------------

const QStringList& FastBuySellTableState::columnKeys() { return EditorParts::columnKeys(); }

int FastBuySellTableState::_flexForColumn(const QString& key) {
    if (key == QLatin1String("Product")) return 14;
    if (key == QLatin1String("Quantity") || key == QLatin1String("Unit")) return 3;
    if (key == QLatin1String("Index")) return 2;
    return 5;
}

QWidget* FastBuySellTableState::buildColumnHeader() {
    return EditorParts::buildColumnHeader(accent(), [](const QString& key) { return _flexForColumn(key); });
}

QWidget* FastBuySellTableState::_buildItemsTable() {
    QWidget* table = m_body->itemsTable();
    m_body->addButton()->setAccessibleName(QStringLiteral("AddItem"));
    return table;
}

void FastBuySellTableState::_addItem() { m_body->addItem(); }

int FastBuySellTableState::rowCount() const { return m_body->rowCount(); }

FastEditorRow* FastBuySellTableState::rowView(int index) const {
    return static_cast<FastEditorRow*>(m_body->row(index));
}

QPushButton* FastBuySellTableState::addButton() const { return m_body->addButton(); }

int FastBuySellTableState::indexOfRow(const QString& rowTag) const { return m_body->indexOfRow(rowTag); }

void FastBuySellTableState::scheduleRebuildRows() { m_body->scheduleRebuildRows(); }

void FastBuySellTableState::rebuildRows() { m_body->rebuildRows(); }

void FastBuySellTableState::rowsRebuilt() { refreshFigures(); }

EditorRow* FastBuySellTableState::newRow() { return new FastEditorRow; }

int FastBuySellTableState::columnFlex(const QString& key) const { return _flexForColumn(key); }

void FastBuySellTableState::rowBuilt(EditorRow* shown) {
    auto* view = static_cast<FastEditorRow*>(shown);
    view->watchCells();
    // A held press only, with either button (a second menu on a plain right
    // click would stack on it).
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(view, &FastEditorRow::longPressed, this, [this, view](const QPoint& at) { _showContextMenu(at, view->index); });
}

void FastBuySellTableState::focusNewRow(EditorRow* shown) {
    auto* row = static_cast<FastEditorRow*>(shown);
    if (row->goods) row->goods->setFocus(Qt::TabFocusReason);
    else if (auto* cell = qobject_cast<ProductSearchCell*>(row->product)) cell->field()->setFocus(Qt::TabFocusReason);
}

QWidget* FastBuySellTableState::productCell(int index, EditorRow* view) {
    return _buildProductCell(index, static_cast<FastEditorRow*>(view));
}

QWidget* FastBuySellTableState::_buildProductCell(int index, FastEditorRow* view) {
    InvoiceItem* row = &_ctrl->items[std::size_t(index)];
    const QString rowTag = row->tag;
    if (_isPre()) {
        auto* search = new ProductSearchCell(
            row, m_in.mode,
            [this, rowTag] {
                const int i = indexOfRow(rowTag);
                if (i < 0) return;
                _ctrl->recalculate(i);
                markDirty();
                // The unit choices follow the product; the rest of the row
                // keeps its widgets and the focus.
                FastEditorRow* view = rowView(i);
                if (!view || !view->unit) return;
                QWidget* fresh = m_body->unitCell(i);
                delete view->layout()->replaceWidget(view->unit, fresh);
                view->unit->deleteLater();
                view->unit = fresh;
                view->watchCells();
            },
            [this] { markDirty(); });
        view->product = search;
        return search;
    }
    auto* goods = new QPlainTextEdit(row->product);
    goods->setObjectName(QStringLiteral("goods"));
    goods->setFrameShape(QFrame::NoFrame);
    goods->setTabChangesFocus(true);
    goods->setLayoutDirection(Qt::RightToLeft);
    goods->setFont(_factorStyle(14, 500));
    goods->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int lineHeight = goods->fontMetrics().lineSpacing();
    auto fit = [goods, lineHeight] {
        const int lines = std::clamp(int(goods->document()->size().height()), 1, 3);
        goods->setFixedHeight(lines * lineHeight + 10);
    };
    fit();
    connect(goods, &QPlainTextEdit::textChanged, this, [this, goods, rowTag, fit] {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        // Stored exactly as typed, not trimmed.
        _ctrl->items[std::size_t(i)].product = goods->toPlainText();
        _ctrl->items[std::size_t(i)].productText = goods->toPlainText();
        markDirty();
        fit();
    });
    view->goods = goods;
    return goods;
}

QString FastBuySellTableState::quantityText(double quantity) const { return FastInvoices::quantityText(quantity); }

std::vector<std::pair<QString, QString>> FastBuySellTableState::unitOptions(int index) const {
    std::vector<std::pair<QString, QString>> options;
    if (!_isPre()) {
        for (const QString& unit : FastInvoices::fixedUnits())
            options.emplace_back(unit, unit);
        return options;
    }
    const QString productTag =
        _ctrl && index >= 0 && index < int(_ctrl->items.size()) ? _ctrl->items[std::size_t(index)].productTag : QString();
    return EditorBody::productUnits(productTag);
}

QString FastBuySellTableState::unitOf(const std::optional<QString>& chosen, const UnitCell::UnitOptions& options) const {
    if (chosen && !chosen->isEmpty()) return *chosen;
    return options.empty() ? QStringLiteral("PCS") : options.front().first;
}

QWidget* FastBuySellTableState::phoneQuantityCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return m_body->quantityCell(i, view); });
}
QWidget* FastBuySellTableState::phonePriceCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return m_body->priceCell(i, view); });
}
QWidget* FastBuySellTableState::phoneDiscountCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return m_body->discountCell(i, view); });
}
QWidget* FastBuySellTableState::phoneProductCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return productCell(i, view); });
}
QWidget* FastBuySellTableState::phoneUnitCell(int index) { return m_body->narrowUnitCell(index); }

void FastBuySellTableState::phoneRemoveItem(int index) {
    if (!_ctrl || index < 0 || index >= int(_ctrl->items.size())) return;
    _ctrl->removeItem(index);
    rebuildRows();
}

QMenu* FastBuySellTableState::_showContextMenu(const QPoint& globalPos, int index) {
    // The row's tag, so a menu left open while rows move removes its own row.
    const QString rowTag = _ctrl && index >= 0 && index < int(_ctrl->items.size()) ? _ctrl->items[std::size_t(index)].tag : QString();
    QPointer<FastBuySellTableState> self(this);
    return EditorParts::popRowMenu(this, globalPos, [self, rowTag] {
        if (!self) return;
        if (const int i = self->indexOfRow(rowTag); i >= 0) self->phoneRemoveItem(i);
    });
}

QFont FastBuySellTableState::_factorStyle(qreal pixelSize, int weight) {
    // The variable face's axes and stylistic set are beyond Qt 6.4: the
    // bundled static weights stand in.
    return EditorBody::factorStyle(pixelSize, weight);
}

void FastBuySellTableState::refreshFigures() {
    if (!_ctrl) return;
    m_body->refreshRows();
    refreshTotals();
    emit redrawn();
}

// --- Description and totals --------------------------------------------------

QWidget* FastBuySellTableState::buildDescriptionRow() { return m_body->descriptionRow(); }

int FastBuySellTableState::_totalsFlex() const { return m_body->totalsFlex(); }
SaveActionButton* FastBuySellTableState::saveButton() const { return m_body->saveButton(); }
QWidget* FastBuySellTableState::totalsPart() const { return m_body->totalsPart(); }
QGridLayout* FastBuySellTableState::totalsGrid() const { return m_body->totalsGrid(); }
QPushButton* FastBuySellTableState::voucherButton() const { return m_body->voucherButton(); }

QWidget* FastBuySellTableState::_buildTotalsSection() {
    EditorBody::Totals parts;
    parts.voucherCaption = QStringLiteral("+ ") +
                           (_isSell() ? QStringLiteral("نحوه دریافت") : QStringLiteral("نحوه پرداخت")) +
                           (_isPre() ? QString() : QStringLiteral(" (Ctrl+T)"));
    if (_isPre()) parts.noVouchers = QStringLiteral("پیش‌فاکتور مبلغی دریافت یا پرداخت نمی‌کند");
    parts.moneyUnitChanged = [this] { refreshFigures(); };
    parts.showVoucher = [this](std::optional<int> editIndex) { _showVoucherDialog(editIndex); };
    parts.control = [this](InvoiceTotalsTable::Control control) {
        if (control == InvoiceTotalsTable::Control::discount) _showLastTimeDiscountDialog();
        if (control == InvoiceTotalsTable::Control::vat) _editVat();
    };
    return m_body->totals(std::move(parts));
}

void FastBuySellTableState::refreshTotals() {
    if (!_ctrl) return;
    m_body->refreshTotals(FastInvoices::totalsLines(*_ctrl, m_in.mode));
}

QCoro::Task<void> FastBuySellTableState::_showVoucherDialog(std::optional<int> editIndex) {
    QPointer<FastBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl || _isPre()) co_return;
    std::optional<ReceiptEntry> entry;
    if (editIndex && *editIndex >= 0 && *editIndex < int(ctrl->vouchers.size())) entry = ctrl->vouchers[std::size_t(*editIndex)];
    else editIndex.reset();
    const QString today = JalaliDates::formatJalali(
        Jalali::fromGregorian(QDateTime::fromMSecsSinceEpoch(Clock::current().nowMillis()).date()));
    const std::optional<FactorVoucherAnswer> answer =
        co_await showFactorVoucherDialog(this, accent(), today, entry, ctrl->factorMoneyUnit, _isSell(), false);
    if (!self || !ctrl || !answer || !isVisible()) co_return;
    if (answer->deleted) {
        if (editIndex) ctrl->removeVoucher(*editIndex);
    } else {
        // The record alone keeps the voucher: no receipt, account or cheque.
        ReceiptEntry made;
        made.voucherType = answer->voucherType;
        made.fromBank = answer->fromBank;
        made.bank = answer->bank;
        made.id = answer->id;
        made.date = answer->date;
        made.price = answer->price;
        if (editIndex) ctrl->updateVoucher(*editIndex, made);
        else ctrl->addVoucher(made);
    }
    refreshTotals();
}

QCoro::Task<void> FastBuySellTableState::_showLastTimeDiscountDialog() {
    return m_body->editDiscount([this] { refreshFigures(); });
}

QCoro::Task<void> FastBuySellTableState::_editVat() {
    return m_body->editVat([this] { refreshFigures(); });
}

// --- Conversion --------------------------------------------------------------

QString FastBuySellTableState::_officialMode() const { return FastInvoices::officialMode(m_in.mode); }

bool FastBuySellTableState::mayConvert() const {
    return _isPre() && UserService::can(FastInvoices::conversionRight(m_in.mode));
}

std::optional<FastInvoicePhoneMembers::Action> FastBuySellTableState::phoneConvertAction() const {
    if (!mayConvert()) return std::nullopt;
    QPointer<FastBuySellTableState> self(const_cast<FastBuySellTableState*>(this));
    return Action{Glyphs::currencyExchange, QStringLiteral("تبدیل به فاکتور رسمی"), [self] {
                      if (self) self->_convertToOfficialFactor();
                  }};
}

QCoro::Task<void> FastBuySellTableState::_convertToOfficialFactor() {
    QPointer<FastBuySellTableState> self(this);
    const bool pushed = co_await convertOnce();
    if (self) emit self->conversionSettled(pushed);
}

QCoro::Task<bool> FastBuySellTableState::convertOnce() {
    QPointer<FastBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl || !_isPre()) co_return false;
    // The accounting invoice is the user's to make: refused without the right.
    if (!mayConvert()) {
        GlassToast::showGlassToast(QStringLiteral("اجازه ساخت این فاکتور را ندارید."),
                                   {.context = this, .kind = GlassToastKind::error});
        co_return false;
    }
    const QStringList problems = FastInvoices::conversionProblems(*ctrl, m_in.mode);
    if (!problems.isEmpty()) {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("conversionProblems"));
        auto* column = new QVBoxLayout(body);
        for (const QString& problem : problems) {
            auto* line = new QLabel(QStringLiteral("• ") + problem);
            line->setObjectName(QStringLiteral("problem"));
            line->setLayoutDirection(Qt::RightToLeft);
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->setStyleSheet(QStringLiteral("font-size:12px;"));
            column->addWidget(line);
        }
        auto* close = new QPushButton(QStringLiteral("بستن"));
        close->setObjectName(QStringLiteral("problemsClose"));
        connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
        AppDialogShellOptions options;
        options.actions = {close};
        co_await AppDialog::showAppDialog(this, QColor(0xE5, 0x39, 0x35), Glyphs::error, QStringLiteral("تبدیل ممکن نیست"),
                                          body, options);
        co_return false;
    }
    if (!isVisible()) co_return false;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("conversionConfirm"));
    auto* column = new QVBoxLayout(body);
    auto* what = new QLabel(QStringLiteral("یک ") + (_isSell() ? QStringLiteral("فاکتور فروش") : QStringLiteral("فاکتور خرید")) +
                            QStringLiteral(" جدید با شخص، کالاها و تخفیف این پیش‌فاکتور باز می‌شود."));
    what->setWordWrap(true);
    what->setAlignment(Qt::AlignCenter);
    column->addWidget(what);
    auto* note = new QLabel(QStringLiteral("ⓘ فاکتور رسمی موجودی انبار و حساب شخص را تغییر میدهد، بنابراین پس از بررسی باید "
                                           "خودتان آن را ذخیره کنید. این پیش‌فاکتور دست‌نخورده باقی می‌ماند."));
    note->setWordWrap(true);
    note->setLayoutDirection(Qt::RightToLeft);
    note->setStyleSheet(QStringLiteral("background:rgba(255,193,7,40);border-radius:8px;padding:8px;color:#E65100;"));
    column->addWidget(note);
    auto* cancel = new QPushButton(QStringLiteral("انصراف"));
    cancel->setObjectName(QStringLiteral("convertCancel"));
    auto* go = new QPushButton(QStringLiteral("ادامه"));
    go->setObjectName(QStringLiteral("convertGo"));
    go->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:6px 14px;}").arg(accent().name()));
    connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel, false); });
    connect(go, &QPushButton::clicked, go, [go] { AppDialog::close(go, true); });
    AppDialogShellOptions options;
    options.actions = {cancel, go};
    options.maxWidth = 420;
    const std::optional<bool> answer = co_await AppDialog::showAppDialog<bool>(
        this, accent(), Glyphs::currencyExchange, QStringLiteral("تبدیل به فاکتور رسمی"), body, options);
    if (!self || !ctrl || !answer || !*answer || !isVisible()) co_return false;
    if (ctrl->dirty()) {
        const bool stored = co_await _save();
        if (!self || !ctrl || !stored) co_return false;
    }
    // After the save: the seed carries the saved values.
    const Json seed = FastInvoices::conversionSeed(*ctrl, *m_in.data, m_in.mode);
    Navigator* nav = PageKit::navigatorOf(this);
    if (!nav) co_return false;
    nav->push(new _BuySellFactorsListState(AccBuySellFactorsList{.mode = _officialMode(), .seed = seed}));
    co_return true;
}

// --- Keys --------------------------------------------------------------------

bool FastBuySellTableState::eventFilter(QObject* watched, QEvent* event) {
    // Digits typed while the plus or minus holds the focus are a quantity.
    if (event->type() == QEvent::KeyPress)
        if (auto* button = qobject_cast<QPushButton*>(watched);
            button && button->parentWidget() &&
            (button->objectName() == QLatin1String("plus") || button->objectName() == QLatin1String("minus")) &&
            EditorParts::typeIntoQuantity(static_cast<QKeyEvent*>(event),
                                          button->parentWidget()->findChild<QLineEdit*>(
                                              QStringLiteral("quantity"), Qt::FindDirectChildrenOnly)))
            return true;
    // A tap on a quantity selects it whole, ready to be typed over.
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* field = qobject_cast<QLineEdit*>(watched); field && field->objectName() == QLatin1String("quantity")) {
            QPointer<QLineEdit> target = field;
            QTimer::singleShot(0, field, [target] {
                if (target) target->selectAll();
            });
        }
    return QWidget::eventFilter(watched, event);
}

bool FastBuySellTableState::event(QEvent* event) {
    // Its own keys before the page's shortcuts: keyPressEvent answers them.
    return EditorParts::claimEditorCommand(event) || QWidget::event(event);
}

bool FastBuySellTableState::focusNextPrevChild(bool next) {
    return RtlTraversalPolicy::move(this, QApplication::focusWidget(), next) || QWidget::focusNextPrevChild(next);
}

void FastBuySellTableState::keyPressEvent(QKeyEvent* event) {
    // A pre-invoice takes no vouchers: Ctrl+T does nothing there.
    const EditorParts::EditorCommands commands{.addRow = [this] { _addItem(); },
                                               .voucher =
                                                   [this] {
                                                       if (!_isPre()) _showVoucherDialog();
                                                   },
                                               .save =
                                                   [this] {
                                                       if (_ctrl && _ctrl->dirty()) _save();
                                                   },
                                               .exportPdf = [this] { _exportPdf(); },
                                               .leave = [this] { _handleBack(); }};
    if (!EditorParts::answerEditorCommand(event, commands)) QWidget::keyPressEvent(event);
}
