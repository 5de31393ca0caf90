// The frame both invoice editors share: opening and closing the controller,
// leaving, the one-at-a-time save, the two faces, the keys and the members
// that hand the shared body through.
#include "accounting/ui/InvoiceEditorPage.h"

#include "accounting/ui/EditorClosing.h"
#include "accounting/ui/EditorFaces.h"
#include "accounting/ui/RtlTraversalPolicy.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "invoice/InvoiceController.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/EditorSaveGate.h"
#include "narrow/FactorPhoneLayout.h"
#include "widgets/GlassToast.h"
#include "widgets/StaleRecordDialog.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

// --- Opening and closing -----------------------------------------------------

InvoiceEditorPage::InvoiceEditorPage(EditorInputs inputs, AccInvoiceHost* host, EditorBody::Look look,
                                     QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)), m_host(host), m_look(look) {
    setLayoutDirection(Qt::RightToLeft);
    _ctrl = takeEditorController(*m_in.data, m_in.mode, controllerTag);
    m_body = std::make_unique<EditorBody>(this, _ctrl, m_in.data, m_in.mode, accent(), look,
                                          static_cast<EditorRowKinds&>(*this));
    m_opening = std::make_shared<EditorOpenGate>();
}

InvoiceEditorPage::~InvoiceEditorPage() = default;

QCoro::Task<void> InvoiceEditorPage::openInvoice() {
    QPointer<InvoiceEditorPage> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    std::shared_ptr<EditorOpenGate> gate = m_opening;
    const QString tag = controllerTag;
    // The task first: GCC 12 mishandles temporaries inside a co_await.
    QCoro::Task<bool> filling =
        fillEditorController(ctrl, m_in.data, m_in.isEdit, m_in.mode, accounting(), tag);
    const bool isFilled = co_await std::move(filling);
    // The editor went meanwhile: its closing waits for this end.
    if (!self) {
        gate->finish();
        co_return;
    }
    if (!isFilled) {
        notFilled();
        gate->finish();
        co_return;
    }
    filled();
    m_body->follow(
        m_host, [this] { refreshFigures(); }, [this] { refreshTotals(); });
    build();
    m_open = true;
    pageOpened();
    emit opened();
    gate->finish();
}

QCoro::Task<void> InvoiceEditorPage::whenOpen() {
    std::shared_ptr<EditorOpenGate> gate = m_opening;
    if (!gate->done) co_await qCoro(gate.get(), &EditorOpenGate::finished);
}

void InvoiceEditorPage::closeEditor() {
    m_body->leavePage();
    // Still opening: the closing waits for the opening, with the number it
    // reserved meanwhile.
    closeEditorController({.ctrl = _ctrl,
                           .controllerTag = controllerTag,
                           .mode = m_in.mode,
                           .isEdit = m_in.isEdit,
                           .opening = m_opening,
                           .reconcilesStock = accounting()});
}

InvoiceController* InvoiceEditorPage::controller() const {
    return _ctrl.data();
}
InvoiceController* InvoiceEditorPage::phoneCtrl() const {
    return _ctrl.data();
}

QColor InvoiceEditorPage::accent() const {
    return QColor::fromRgba(Database::modeFactorColor(m_in.mode));
}

void InvoiceEditorPage::markDirty() {
    if (_ctrl) _ctrl->markDirty();
}

// --- Saving and leaving --------------------------------------------------------

QCoro::Task<bool> InvoiceEditorPage::_save() {
    return EditorSaveGate::saveOneAtATime(
        this, &m_saveGate, [this] { return saveOnce(); }, [this](bool stored) { emit saveAnswered(stored); });
}

QCoro::Task<bool> InvoiceEditorPage::settleStale(std::optional<Json> live) {
    QPointer<InvoiceEditorPage> self(this);
    QCoro::Task<OpenedRecord::Step> settling =
        m_opened.settle(live, InvoiceController::savedFieldNames(), StaleRecordDialog::asker(this, accent()));
    const OpenedRecord::Step step = co_await std::move(settling);
    if (!self || !_ctrl) co_return false;
    switch (step) {
    case OpenedRecord::Step::write:
    case OpenedRecord::Step::writeAsNew: co_return true;
    case OpenedRecord::Step::takeTheirs:
        // The editor stays where it is and shows the other computer's invoice.
        if (live) {
            QCoro::Task<void> showing = showStoredVersion(std::move(*live));
            co_await std::move(showing);
        }
        break;
    case OpenedRecord::Step::drop: {
        // Removed there and given up here: nothing is left to show, and the
        // stock the edits moved leaves with the invoice. Marked clean, the
        // closing would not put it back.
        QCoro::Task<bool> puttingBack = putStockBack(std::nullopt);
        const bool putBack = co_await std::move(puttingBack);
        if (!putBack || !self || !_ctrl) co_return false;
        _ctrl->markClean();
        if (m_host) m_host->requestLeave(AccInvoiceHost::Leave::removed);
        break;
    }
    case OpenedRecord::Step::cancel: break;
    }
    co_return false;
}

QCoro::Task<bool> InvoiceEditorPage::putStockBack(std::optional<Json> stored) {
    QPointer<InvoiceEditorPage> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    if (!ctrl) co_return false;
    if (!accounting()) co_return true;
    // The edits' own writes land first, or one would come after the put-back.
    while (ctrl && ctrl->pendingStockWrites() > 0)
        co_await qCoro(ctrl.data(), &InvoiceController::stockWriteDone);
    if (!self || !ctrl) co_return false;
    co_await InvoiceController::reconcileFactorExchanges(std::move(stored), ctrl->tag, m_in.mode);
    co_return !self.isNull() && !ctrl.isNull();
}

QCoro::Task<void> InvoiceEditorPage::showStoredVersion(Json live) {
    QPointer<InvoiceEditorPage> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    const QString mode = m_in.mode;
    if (!ctrl) co_return;
    QCoro::Task<bool> puttingBack = putStockBack(live);
    const bool putBack = co_await std::move(puttingBack);
    if (!putBack || !self || !ctrl) co_return;
    // The tab's copy of the record becomes theirs too.
    *m_in.data = std::move(live);
    co_await ctrl->initFromData(*m_in.data, true, mode, accounting());
    if (!self || !ctrl) co_return;
    m_opened.remember(*m_in.data);
    refilled();
    ctrl->markClean();
    if (m_host) m_host->titleChanged(ctrl->buyerNameText);
    if (m_phoneShown)
        m_narrow->redraw();
    else
        refreshWide();
}

QCoro::Task<void> InvoiceEditorPage::_handleBack() {
    // The accounting editor's yes keeps the dialog's own colour.
    return leaveEditor(this, _ctrl,
                       {.accent = accent(),
                        .question = leaveQuestion(),
                        .yesTint = accounting() ? std::nullopt : std::optional<QColor>(accent()),
                        .save = [this] { return _save(); },
                        .leave =
                            [this](AccInvoiceHost::Leave why) {
                                if (m_host) m_host->requestLeave(why);
                            }});
}

void InvoiceEditorPage::_exportPdf() {
    if (m_host) m_host->exportPdf();
}

// --- Page ----------------------------------------------------------------------

void InvoiceEditorPage::build() {
    // The two faces: the wide table, and the narrow layout below 600 pixels.
    QVBoxLayout* faces = EditorParts::buildWideFace(
        this, &m_wide, [this] { return buildAppBar(); }, [this](QVBoxLayout* column) { fillColumn(column); });
    QPushButton* help = EditorParts::addHelpButton(this, [this] { showShortcutsHelp(); });
    m_narrow = new FactorPhoneLayout(*this, this);
    faces->addWidget(m_narrow->phoneView());
    EditorParts::redrawOncePerBatch(_ctrl, this, &m_phoneShown, &m_phoneRedrawQueued,
                                    [this] { phoneRedraw(); });
    applyPhoneLayout();
    help->raise();
    facesBuilt();
    refreshFigures();
}

void InvoiceEditorPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyPhoneLayout();
    EditorParts::placeHelpButton(this);
    m_body->fitTotals();
}

QWidget* InvoiceEditorPage::buildColumnHeader() {
    return EditorParts::buildColumnHeader(accent(), [this](const QString& key) { return columnFlex(key); });
}

void InvoiceEditorPage::fillColumn(QVBoxLayout* column) {
    column->addWidget(_buildInvoiceHeader());
    column->addWidget(EditorParts::buildBusinessLine(
        accounting() ? QStringLiteral("businessCard") : QStringLiteral("businessStrip"), _factorStyle(13, 400)));
    column->addWidget(buildCounterparty());
    column->addWidget(buildColumnHeader());
    column->addSpacing(4);
    column->addWidget(_buildItemsTable());
    column->addWidget(m_body->descriptionRow());
    column->addWidget(_buildTotalsSection());
    if (QWidget* below = buildBelowTotals()) column->addWidget(below);
    column->addSpacing(48);
    column->addStretch(1);
}

QFont InvoiceEditorPage::_factorStyle(qreal pixelSize, int weight) {
    return EditorBody::factorStyle(pixelSize, weight);
}

void InvoiceEditorPage::refreshFigures() {
    if (!_ctrl) return;
    m_body->refreshRows();
    refreshTotals();
    emit redrawn();
}

// --- Header and counterparty -----------------------------------------------------

qint64 InvoiceEditorPage::moment() const {
    return m_body->moment();
}
void InvoiceEditorPage::setMoment(qint64 millis) {
    m_body->setMoment(millis);
}
QString InvoiceEditorPage::dateText() const {
    return m_body->dateText();
}
QString InvoiceEditorPage::timeText() const {
    return m_body->timeText();
}
void InvoiceEditorPage::_setInvoiceDate(const QString& value) {
    m_body->setInvoiceDate(value);
}
void InvoiceEditorPage::_setInvoiceTime(int hour, int minute, int second) {
    m_body->setInvoiceTime(hour, minute, second);
}
QCoro::Task<void> InvoiceEditorPage::_pickTime() {
    return m_body->pickTime();
}
JalaliDateField* InvoiceEditorPage::dateField() const {
    return m_body->dateField();
}
QLineEdit* InvoiceEditorPage::referenceField() const {
    return m_body->referenceField();
}
void InvoiceEditorPage::refreshHeader() {
    m_body->refreshHeader();
}
PersonSearchField* InvoiceEditorPage::personField() const {
    return m_body->person();
}
QLineEdit* InvoiceEditorPage::phoneField() const {
    return m_body->phoneField();
}
QLineEdit* InvoiceEditorPage::addressField() const {
    return m_body->addressField();
}

// --- Rows ------------------------------------------------------------------------

const QStringList& InvoiceEditorPage::columnKeys() {
    return EditorParts::columnKeys();
}
void InvoiceEditorPage::_addItem() {
    m_body->addItem();
}
int InvoiceEditorPage::rowCount() const {
    return m_body->rowCount();
}
QPushButton* InvoiceEditorPage::addButton() const {
    return m_body->addButton();
}
int InvoiceEditorPage::indexOfRow(const QString& rowTag) const {
    return m_body->indexOfRow(rowTag);
}
void InvoiceEditorPage::scheduleRebuildRows() {
    m_body->scheduleRebuildRows();
}
void InvoiceEditorPage::rebuildRows() {
    m_body->rebuildRows();
}

QMenu* InvoiceEditorPage::_showContextMenu(const QPoint& globalPos, int index) {
    const QString rowTag = _ctrl && index >= 0 && index < int(_ctrl->items.size())
                               ? _ctrl->items[std::size_t(index)].tag
                               : QString();
    QPointer<InvoiceEditorPage> self(this);
    return EditorParts::popRowMenu(this, globalPos, [self, rowTag] {
        if (!self) return;
        if (const int i = self->indexOfRow(rowTag); i >= 0) self->phoneRemoveItem(i);
    });
}

// --- Totals ------------------------------------------------------------------------

int InvoiceEditorPage::_totalsFlex() const {
    return m_body->totalsFlex();
}
SaveActionButton* InvoiceEditorPage::saveButton() const {
    return m_body->saveButton();
}
QWidget* InvoiceEditorPage::totalsPart() const {
    return m_body->totalsPart();
}
QPushButton* InvoiceEditorPage::voucherButton() const {
    return m_body->voucherButton();
}

QWidget* InvoiceEditorPage::buildTotals(EditorBody::Totals parts) {
    parts.moneyUnitChanged = [this] { refreshFigures(); };
    parts.showVoucher = [this](std::optional<int> editIndex) { _showVoucherDialog(editIndex); };
    parts.control = [this, more = std::move(parts.control)](InvoiceTotalsTable::Control control) {
        if (control == InvoiceTotalsTable::Control::discount) _showLastTimeDiscountDialog();
        if (control == InvoiceTotalsTable::Control::vat) _editVat();
        if (more) more(control);
    };
    return m_body->totals(std::move(parts));
}

void InvoiceEditorPage::toastUnknownMode() {
    GlassToast::showGlassToast(QStringLiteral("Unknown mode: ") + m_in.mode,
                               {.caption = QStringLiteral("Error"), .context = this, .kind = GlassToastKind::error});
}

void InvoiceEditorPage::toastMixedUnits(const InvoiceController& ctrl) {
    GlassToast::showGlassToast(mixedMoneyUnitMessage(ctrl), {.caption = mixedMoneyUnitCaption(),
                                                             .context = this,
                                                             .duration = std::chrono::seconds(6),
                                                             .kind = GlassToastKind::error});
}

QCoro::Task<void> InvoiceEditorPage::_showLastTimeDiscountDialog() {
    return m_body->editDiscount([this] { refreshFigures(); });
}

QCoro::Task<void> InvoiceEditorPage::_editVat() {
    return m_body->editVat([this] { refreshFigures(); });
}

// --- Narrow layouts ----------------------------------------------------------------

QDateTime InvoiceEditorPage::phoneDate() const {
    return QDateTime::fromMSecsSinceEpoch(moment());
}

void InvoiceEditorPage::phoneRedraw() {
    if (!m_narrow || !m_phoneShown) return;
    m_narrow->redraw();
}

namespace {

// Runs a dialog of the page, then redraws the narrow face it was opened from.
void thenRedraw(QPointer<InvoiceEditorPage> page, QCoro::Task<void> (InvoiceEditorPage::*dialog)()) {
    [](QPointer<InvoiceEditorPage> self,
       QCoro::Task<void> (InvoiceEditorPage::*dialog)()) -> QCoro::Task<void> {
        co_await (self->*dialog)();
        if (self) self->phoneRedraw();
    }(page, dialog);
}

} // namespace

void InvoiceEditorPage::phoneEditVat() {
    thenRedraw(this, &InvoiceEditorPage::_editVat);
}
void InvoiceEditorPage::phoneShowDiscountDialog() {
    thenRedraw(this, &InvoiceEditorPage::_showLastTimeDiscountDialog);
}
void InvoiceEditorPage::phonePickTime() {
    thenRedraw(this, &InvoiceEditorPage::_pickTime);
}

QWidget* InvoiceEditorPage::phoneQuantityCell(int index) {
    return m_body->narrowCell(index,
                              [this](int i, EditorRow* view) { return m_body->quantityCell(i, view); });
}
QWidget* InvoiceEditorPage::phoneUnitCell(int index) {
    return m_body->narrowUnitCell(index);
}
QWidget* InvoiceEditorPage::phonePriceCell(int index) {
    return m_body->narrowCell(index, [this](int i, EditorRow* view) { return m_body->priceCell(i, view); });
}
QWidget* InvoiceEditorPage::phoneDiscountCell(int index) {
    return m_body->narrowCell(index,
                              [this](int i, EditorRow* view) { return m_body->discountCell(i, view); });
}

void InvoiceEditorPage::applyPhoneLayout() {
    if (!m_narrow || !m_wide) return;
    if (!EditorFaces::showFaceForWidth(this, *m_narrow, *m_wide, &m_phoneShown)) return;
    // The face that comes back shows what the other one changed.
    if (m_phoneShown)
        m_narrow->redraw();
    else
        refreshWide();
}

void InvoiceEditorPage::refreshWide() {
    if (!_ctrl) return;
    refreshHeader();
    m_body->refreshWide();
    refreshOwnFields();
    scheduleRebuildRows();
    refreshFigures();
    refreshTotals();
}

// --- Keys ----------------------------------------------------------------------------

bool InvoiceEditorPage::event(QEvent* event) {
    // Its own keys before the page's shortcuts: keyPressEvent answers them.
    return EditorParts::claimEditorCommand(event) || QWidget::event(event);
}

bool InvoiceEditorPage::focusNextPrevChild(bool next) {
    return RtlTraversalPolicy::move(this, QApplication::focusWidget(), next) ||
           QWidget::focusNextPrevChild(next);
}

bool InvoiceEditorPage::moveByArrow(QWidget* from, const QKeyEvent* key) {
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (key->key()) {
    case Qt::Key_Right:
    case Qt::Key_Left:
        return RtlTraversalPolicy::move(this, from, key->key() == Qt::Key_Right);
    case Qt::Key_Up:
    case Qt::Key_Down:
        return RtlTraversalPolicy::moveVertically(this, from, key->key() == Qt::Key_Down);
    default:
        return false;
    }
}

void InvoiceEditorPage::keyPressEvent(QKeyEvent* event) {
    const EditorParts::EditorCommands commands{.addRow = [this] { _addItem(); },
                                               .voucher = [this] { _showVoucherDialog(); },
                                               .save =
                                                   [this] {
                                                       if (_ctrl && _ctrl->dirty()) _save();
                                                   },
                                               .exportPdf = [this] { _exportPdf(); },
                                               .leave = [this] { _handleBack(); }};
    if (EditorParts::answerEditorCommand(event, commands)) return;
    // The fast editor leaves the arrows to its cells.
    if (accounting() && moveByArrow(QApplication::focusWidget(), event)) return;
    QWidget::keyPressEvent(event);
}

#include "moc_InvoiceEditorPage.cpp"
