#include "fastinvoices/ui/FastBuySellTable.h"

#include "accounting/InvoiceTotalsTable.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccBuySellTable.h"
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

QLabel* plainLabel(const QString& value) {
    auto* label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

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
    controllerTag = data.contains("Tag") && !data["Tag"].is_null() ? text(data, "Tag")
                                                                     : Database::generateTag(tagPrefixForMode(m_in.mode));
    auto& created = ControllerRegistry::putTagged(controllerTag, std::make_unique<InvoiceController>());
    _ctrl = ControllerRegistry::findTagged<InvoiceController>(controllerTag);
    if (!_ctrl) _ctrl = &created;
    _ctrl->controllerTag = controllerTag;
    m_opening = std::make_shared<EditorOpenGate>();
    [](QPointer<FastBuySellTableState> self) -> QCoro::Task<void> { co_await self->openInvoice(); }(this);
}

QCoro::Task<void> FastBuySellTableState::openInvoice() {
    QPointer<FastBuySellTableState> self(this);
    QPointer<InvoiceController> ctrl = _ctrl;
    std::shared_ptr<EditorOpenGate> gate = m_opening;
    std::shared_ptr<Json> data = m_in.data;
    const bool isEdit = m_in.isEdit;
    const QString mode = m_in.mode;
    const QString tag = controllerTag;
    bool failed = false;
    try {
        co_await ctrl->initFromData(*data, isEdit, mode, false);
    } catch (const std::exception& error) {
        failed = true;
        Database::logError(QStringLiteral("Opening invoice ") + tag + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    // The editor went meanwhile: its closing waits for this end.
    if (!self) {
        gate->finish();
        co_return;
    }
    if (failed || !ctrl) {
        setEnabled(false);
        m_open = true;
        emit opened();
        gate->finish();
        co_return;
    }
    connect(ctrl, &InvoiceController::dirtyChanged, this, [this](bool dirty) {
        if (m_saveButton) m_saveButton->setDirty(dirty);
        if (m_host) m_host->unsavedChanged(dirty);
    });
    connect(ctrl, &InvoiceController::itemsChanged, this, [this] { refreshFigures(); });
    connect(ctrl, &QObject::destroyed, this, [this] {
        std::vector<FastEditorRow*> old;
        old.swap(m_rows);
        for (FastEditorRow* row : old)
            delete row;
        setEnabled(false);
    });
    connect(ctrl, &InvoiceController::vouchersChanged, this, [this] { refreshTotals(); });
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
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    std::vector<FastEditorRow*>().swap(m_rows);
    // Still opening: the closing waits for the opening, with the number it
    // reserved meanwhile.
    EditorClosing closing;
    closing.ctrl = _ctrl;
    closing.controllerTag = controllerTag;
    closing.mode = m_in.mode;
    closing.isEdit = m_in.isEdit;
    closing.opening = m_opening;
    closeEditorController(std::move(closing));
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
    QPointer<FastBuySellTableState> self(this);
    if (!_ctrl || !_ctrl->dirty()) {
        if (m_host) m_host->requestLeave(AccInvoiceHost::Leave::clean);
        co_return;
    }
    // The task first: GCC 12 mishandles temporaries inside a co_await.
    QCoro::Task<std::optional<QString>> asking =
        EditorParts::askSaveBeforeLeaving(this, accent(), leaveQuestion(), accent());
    const std::optional<QString> answer = co_await std::move(asking);
    if (!self || !answer) co_return;
    if (*answer == QLatin1String("no")) {
        if (m_host) m_host->requestLeave(AccInvoiceHost::Leave::discarded);
        co_return;
    }
    const bool stored = co_await _save();
    if (!self || !stored) co_return;
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(100);
    co_await pause;
    if (self && m_host) m_host->requestLeave(AccInvoiceHost::Leave::saved);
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
    if (m_totalsRow && m_totalsPart && m_paymentsPart) {
        const int flex = _totalsFlex();
        m_totalsRow->setStretchFactor(m_totalsPart, flex);
        m_totalsRow->setStretchFactor(m_paymentsPart, 12 - flex);
    }
}

QString FastBuySellTableState::phoneTitle() const { return FastInvoices::docTitle(m_in.mode); }
QString FastBuySellTableState::phonePersonRole() const { return FastInvoices::personRole(m_in.mode); }
char32_t FastBuySellTableState::phoneIcon() const { return _isPre() ? char32_t(0xF238) : char32_t(0xEB9B); }

QWidget* FastBuySellTableState::_buildAppBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(44);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    QColor tint = accent();
    tint.setAlpha(40);
    palette.setColor(QPalette::Window, tint);
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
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
    m_saveButton = new SaveActionButton(_ctrl && _ctrl->dirty(), [this] { _save(); });
    m_saveButton->setObjectName(QStringLiteral("save"));
    row->addWidget(m_saveButton);
    auto* pdf = new QPushButton(QStringLiteral("خروجی PDF"));
    pdf->setObjectName(QStringLiteral("pdf"));
    pdf->setToolTip(AppShortcuts::shortcutTooltip(QStringLiteral("خروجی PDF")));
    pdf->setFocusPolicy(Qt::NoFocus);
    pdf->setStyleSheet(QStringLiteral("QPushButton{color:#1E88E5;border:none;}"));
    connect(pdf, &QPushButton::clicked, this, [this] { _exportPdf(); });
    row->addWidget(pdf);
    return bar;
}

// --- Header ------------------------------------------------------------------

qint64 FastBuySellTableState::moment() const {
    const Json& data = *m_in.data;
    if (data.contains("CreateDate") && data["CreateDate"].is_number()) return data["CreateDate"].get<qint64>();
    return Clock::current().nowMillis();
}

void FastBuySellTableState::setMoment(qint64 millis) {
    (*m_in.data)["CreateDate"] = millis;
    markDirty();
    refreshHeader();
}

QString FastBuySellTableState::dateText() const {
    return JalaliDates::formatJalali(Jalali::fromGregorian(QDateTime::fromMSecsSinceEpoch(moment()).date()));
}

QString FastBuySellTableState::timeText() const {
    return QDateTime::fromMSecsSinceEpoch(moment()).time().toString(QStringLiteral("HH:mm:ss"));
}

void FastBuySellTableState::_setInvoiceDate(const QString& value) {
    const std::optional<JalaliDate> date = JalaliDates::parseJalali(value);
    if (!date) return;
    const QTime before = QDateTime::fromMSecsSinceEpoch(moment()).time();
    const QDateTime after(Jalali::toGregorian(*date), QTime(before.hour(), before.minute(), before.second(), 0));
    if (after.toMSecsSinceEpoch() == moment()) return;
    setMoment(after.toMSecsSinceEpoch());
}

void FastBuySellTableState::_setInvoiceTime(int hour, int minute, int second) {
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(moment());
    setMoment(QDateTime(before.date(), QTime(hour, minute, second, 0)).toMSecsSinceEpoch());
}

QCoro::Task<void> FastBuySellTableState::_pickTime() {
    QPointer<FastBuySellTableState> self(this);
    QCoro::Task<std::optional<QVariant>> shown =
        EditorParts::showTimePicker(this, accent(), [self](int hour, int minute, int second) {
            if (self) self->_setInvoiceTime(hour, minute, second);
        });
    co_await std::move(shown);
}

QWidget* FastBuySellTableState::_buildInvoiceHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("invoiceHeader"));
    auto* row = new QHBoxLayout(header);
    // Right block: the logo at the edge, the short title 40 to its left.
    auto* titleSide = new QWidget;
    auto* titleLine = new QHBoxLayout(titleSide);
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("logo"));
    titleLine->addWidget(m_logo, 0, Qt::AlignTop);
    titleLine->addSpacing(40);
    auto* title = new QLabel(FastInvoices::docShortTitle(m_in.mode));
    title->setObjectName(QStringLiteral("shortTitle"));
    title->setFont(_factorStyle(14, 700));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(accent().name()));
    titleLine->addWidget(title, 0, Qt::AlignTop);
    titleLine->addStretch(1);
    row->addWidget(titleSide, 3);
    // Middle block: the business's title and description.
    const Json& job = Database::mainCTRL().jobSpec();
    auto* business = new QWidget;
    auto* businessLines = new QVBoxLayout(business);
    auto* businessTitle = plainLabel(text(job, "Title"));
    businessTitle->setFont(_factorStyle(16, 700));
    auto* businessText = plainLabel(text(job, "Description"));
    businessText->setFont(_factorStyle(13, 300));
    businessLines->addWidget(businessTitle);
    businessLines->addWidget(businessText);
    row->addWidget(business, 2);
    // Left block: number (and reference), date, time.
    auto* left = new QWidget;
    auto* lines = new QVBoxLayout(left);
    lines->setSpacing(4);
    auto* numberLine = new QHBoxLayout;
    numberLine->addWidget(new QLabel(QStringLiteral("شماره فاکتور: ")));
    m_number = new QLabel;
    m_number->setObjectName(QStringLiteral("number"));
    m_number->setStyleSheet(QStringLiteral("font-weight:bold;"));
    numberLine->addWidget(m_number);
    if (_isBuy()) {
        numberLine->addWidget(new QLabel(QStringLiteral("مرجع : ")));
        m_reference = new QLineEdit(_ctrl->referenceIdText);
        m_reference->setObjectName(QStringLiteral("reference"));
        m_reference->setFixedWidth(70);
        m_reference->setAlignment(Qt::AlignCenter);
        connect(m_reference, &QLineEdit::textEdited, this, [this](const QString& value) {
            _ctrl->referenceIdText = value;
            markDirty();
        });
        numberLine->addWidget(m_reference);
    }
    numberLine->addStretch(1);
    lines->addLayout(numberLine);
    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(new QLabel(QStringLiteral("تاریخ: ")));
    JalaliDateField::Options dateOptions;
    dateOptions.value = dateText();
    dateOptions.accent = accent();
    dateOptions.onChanged = [this](const QString& value) { _setInvoiceDate(value); };
    m_dateField = new JalaliDateField(dateOptions);
    m_dateField->setObjectName(QStringLiteral("invoice-date"));
    m_dateField->setMaximumWidth(190);
    dateLine->addWidget(m_dateField);
    dateLine->addStretch(1);
    lines->addLayout(dateLine);
    auto* timeLine = new QHBoxLayout;
    m_time = new QLabel;
    m_time->setObjectName(QStringLiteral("time"));
    m_time->setFont(_factorStyle(12, 300));
    timeLine->addWidget(m_time);
    const QColor tone = accent();
    auto* clock = new GlyphButton(Glyphs::schedule, 20, [tone] { return tone; });
    clock->setObjectName(QStringLiteral("pickTime"));
    connect(clock, &QAbstractButton::clicked, this, [this] { _pickTime(); });
    timeLine->addWidget(clock);
    timeLine->addStretch(1);
    lines->addLayout(timeLine);
    row->addWidget(left, 3);
    refreshHeader();
    return header;
}

void FastBuySellTableState::refreshHeader() {
    if (m_number) m_number->setText(AmountText::localizeDigits(QString::number(_ctrl ? _ctrl->number : 0)));
    if (m_time) m_time->setText(QStringLiteral("ساعت: ") + AmountText::localizeDigits(timeText()));
    if (m_dateField && m_dateField->value() != dateText()) m_dateField->setValue(dateText());
    // The logo file may come or go between redraws.
    if (m_logo) InvoiceLogo::showBusinessLogo(m_logo, 60);
}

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
    if (_isPre()) {
        PersonSearchField::Options options;
        options.text = _ctrl->buyerNameText;
        options.mode = m_in.mode;
        options.autofocus = !m_in.isEdit;
        options.initialTag = _ctrl->buyerTag;
        options.label = FastInvoices::buyerLabel(m_in.mode);
        options.onSelected = [this](const Json& person) { _onBuyerSelected(person); };
        options.onTextChanged = [this](const QString& value) {
            if (!_ctrl || _ctrl->buyerNameText == value) return;
            _ctrl->buyerNameText = value;
            markDirty();
        };
        m_personField = new PersonSearchField(options);
        m_personField->setObjectName(QStringLiteral("person"));
        return m_personField;
    }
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
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("counterparty"));
    auto* row = new QHBoxLayout(card);
    row->setSpacing(16);
    row->addWidget(_buyerNameField(), 1);
    auto contact = [this](QLineEdit*& field, QWidget*& chips, QString InvoiceController::*value, const QStringList& keys,
                          const QString& label, const char* name) {
        auto* column = new QWidget;
        auto* lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* caption = new QLabel(label);
        caption->setFont(_factorStyle(14, 600));
        line->addWidget(caption);
        field = new QLineEdit(_ctrl->*value);
        field->setObjectName(QString::fromLatin1(name));
        field->setFrame(false);
        field->setAlignment(Qt::AlignRight);
        field->setFont(_factorStyle(14, 600));
        connect(field, &QLineEdit::textChanged, this, [this, value](const QString& now) {
            if (!_ctrl || _ctrl->*value == now) return;
            _ctrl->*value = now;
            markDirty();
        });
        line->addWidget(field, 1);
        lines->addLayout(line);
        chips = new ContactChoiceChips(field, SearchableInvoiceFields::personContactOptions(_linkedBuyer(), keys), accent(),
                                       [this] { markDirty(); });
        chips->setObjectName(QString::fromLatin1(name) + QStringLiteral("Chips"));
        lines->addWidget(chips);
        return column;
    };
    row->addWidget(contact(m_phone, m_phoneChips, &InvoiceController::buyerPhoneText,
                           {QStringLiteral("Mobiles"), QStringLiteral("Phones")}, QStringLiteral("تلفن:"), "phone"),
                   1);
    row->addWidget(contact(m_address, m_addressChips, &InvoiceController::buyerAddressText, {QStringLiteral("Addresses")},
                           QStringLiteral("آدرس:"), "address"),
                   1);
    return card;
}

void FastBuySellTableState::_onBuyerSelected(const Json& person) {
    if (!_ctrl) return;
    _ctrl->buyerTag = text(person, "Tag");
    const QString name = (text(person, "Name") + QLatin1Char(' ') + text(person, "Family")).trimmed();
    // A pick made elsewhere (the narrow sheet) shows in the wide field too,
    // with its name, so a later focus change alters nothing.
    if (m_personField) {
        m_personField->showLinked(_ctrl->buyerTag, name);
        _ctrl->buyerNameText = name;
    }
    if (m_host) m_host->titleChanged(name);
    const QStringList phones =
        SearchableInvoiceFields::personContactOptions(person, {QStringLiteral("Mobiles"), QStringLiteral("Phones")});
    const QStringList addresses = SearchableInvoiceFields::personContactOptions(person, {QStringLiteral("Addresses")});
    // The person's own details replace whatever was typed.
    _ctrl->buyerPhoneText = phones.value(0);
    _ctrl->buyerAddressText = addresses.value(0);
    if (m_phone) m_phone->setText(phones.value(0));
    if (m_address) m_address->setText(addresses.value(0));
    const bool linked = !_ctrl->buyerTag.isEmpty();
    if (auto* chips = qobject_cast<ContactChoiceChips*>(m_phoneChips)) chips->setOptions(linked ? phones : QStringList());
    if (auto* chips = qobject_cast<ContactChoiceChips*>(m_addressChips))
        chips->setOptions(linked ? addresses : QStringList());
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
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("itemsTable"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    m_addButton = new QPushButton(QStringLiteral("افزودن کالا  (Ctrl+N)"));
    m_addButton->setObjectName(QStringLiteral("addItem"));
    m_addButton->setAccessibleName(QStringLiteral("AddItem"));
    m_addButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:6px 12px;}"
                                              "QPushButton:focus{border:2px solid #FFB300;}")
                                   .arg(accent().name()));
    connect(m_addButton, &QPushButton::clicked, this, [this] { _addItem(); });
    strip->addWidget(m_addButton);
    strip->addStretch(1);
    column->addLayout(strip);
    rebuildRows();
    return table;
}

void FastBuySellTableState::_addItem() {
    if (!_ctrl) return;
    _ctrl->addItem();
    rebuildRows();
    const int last = rowCount() - 1;
    QTimer::singleShot(0, this, [this, last] {
        FastEditorRow* row = rowView(last);
        if (!row) return;
        if (row->goods) row->goods->setFocus(Qt::TabFocusReason);
        else if (auto* cell = qobject_cast<ProductSearchCell*>(row->product)) cell->field()->setFocus(Qt::TabFocusReason);
    });
}

FastEditorRow* FastBuySellTableState::rowView(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[std::size_t(index)] : nullptr;
}

int FastBuySellTableState::indexOfRow(const QString& rowTag) const {
    if (!_ctrl) return -1;
    for (int i = 0; i < int(_ctrl->items.size()); ++i)
        if (_ctrl->items[std::size_t(i)].tag == rowTag) return i;
    return -1;
}

void FastBuySellTableState::scheduleRebuildRows() {
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    // Never while a cell's own callback is running.
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued) rebuildRows();
    });
}

void FastBuySellTableState::rebuildRows() {
    if (!m_rowsLayout || !_ctrl) return;
    m_rebuildQueued = false;
    std::vector<FastEditorRow*> old;
    old.swap(m_rows);
    for (FastEditorRow* row : old)
        DiscountCell::forgetRowsUnder(row);
    if (QWidget* focused = QApplication::focusWidget())
        for (FastEditorRow* row : old)
            if (row->isAncestorOf(focused)) {
                focused->clearFocus();
                break;
            }
    for (FastEditorRow* row : old)
        delete row;
    for (int i = 0; i < int(_ctrl->items.size()); ++i) {
        FastEditorRow* row = buildRow(i);
        m_rowsLayout->addWidget(row);
        row->show();
        m_rows.push_back(row);
    }
    refreshFigures();
}

FastEditorRow* FastBuySellTableState::buildRow(int index) {
    auto* view = new FastEditorRow;
    view->index = index;
    view->setObjectName(QStringLiteral("row%1").arg(index));
    auto* line = new QHBoxLayout(view);
    line->setContentsMargins(0, 4, 0, 0);
    for (const QString& key : columnKeys())
        line->addWidget(_buildCell(key, index, view), _flexForColumn(key));
    view->watchCells();
    // A held press only, with either button (a second menu on a plain right
    // click would stack on it).
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(view, &FastEditorRow::longPressed, this, [this, view](const QPoint& at) { _showContextMenu(at, view->index); });
    for (QLabel* figure : {view->total, view->finalPrice})
        figure->setFont(_factorStyle(14, 500));
    return view;
}

QWidget* FastBuySellTableState::_buildCell(const QString& key, int index, FastEditorRow* view) {
    if (key == QLatin1String("Index")) {
        view->number = plainLabel(AmountText::localizeDigits(QString::number(index + 1)));
        view->number->setStyleSheet(QStringLiteral("color:%1;").arg(accent().name()));
        return view->number;
    }
    if (key == QLatin1String("Product")) return _buildProductCell(index, view);
    if (key == QLatin1String("Quantity")) return _buildQuantityCell(index, view);
    if (key == QLatin1String("Unit")) return view->unit = _buildUnitCell(index);
    if (key == QLatin1String("Price")) return _buildPriceCell(index, view);
    if (key == QLatin1String("Discount")) return _buildDiscountCell(index, view);
    auto* label = plainLabel(QString());
    if (key == QLatin1String("Total Price")) view->total = label;
    else view->finalPrice = label;
    return label;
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
                QWidget* fresh = _buildUnitCell(i);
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

QWidget* FastBuySellTableState::_buildQuantityCell(int index, FastEditorRow* view) {
    const QString rowTag = _ctrl->items[std::size_t(index)].tag;
    auto* cell = new QWidget;
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    view->plus = new QPushButton(QStringLiteral("+"));
    view->plus->setObjectName(QStringLiteral("plus"));
    view->minus = new QPushButton(QStringLiteral("−"));
    view->minus->setObjectName(QStringLiteral("minus"));
    for (QPushButton* button : {view->plus, view->minus}) {
        button->installEventFilter(this);
        button->setFixedWidth(22);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("color:%1;").arg(accent().name()));
    }
    view->quantity = new QLineEdit(_ctrl->items[std::size_t(index)].quantityText);
    view->quantity->setObjectName(QStringLiteral("quantity"));
    view->quantity->setPlaceholderText(QStringLiteral("۰"));
    view->quantity->setAlignment(Qt::AlignCenter);
    view->quantity->setFont(_factorStyle(14, 500));
    view->quantity->setValidator(priceInputFormatters());
    QLineEdit* field = view->quantity;
    connect(field, &QLineEdit::textEdited, this, [this, rowTag](const QString& typed) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& item = _ctrl->items[std::size_t(i)];
        item.quantityText = typed;
        item.quantity = AmountText::parseAmount(typed);
        _ctrl->recalculate(i);
    });
    connect(field, &QLineEdit::returnPressed, this, [this, field] { RtlTraversalPolicy::move(this, field, true); });
    field->installEventFilter(this);
    auto step = [this, field, rowTag](int by) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& item = _ctrl->items[std::size_t(i)];
        if (by < 0 && item.quantity <= 0) return;
        item.quantity = FastInvoices::steppedQuantity(item.quantity, by);
        item.quantityText = FastInvoices::quantityText(item.quantity);
        field->setText(item.quantityText);
        _ctrl->recalculate(i);
    };
    connect(view->plus, &QPushButton::clicked, this, [step] { step(1); });
    connect(view->minus, &QPushButton::clicked, this, [step] { step(-1); });
    // Right to left: plus at the right, minus at the left.
    line->addWidget(view->plus);
    line->addWidget(field, 1);
    line->addWidget(view->minus);
    return cell;
}

std::vector<std::pair<QString, QString>> FastBuySellTableState::unitOptions(int index) const {
    std::vector<std::pair<QString, QString>> options;
    if (!_isPre()) {
        for (const QString& unit : FastInvoices::fixedUnits())
            options.emplace_back(unit, unit);
        return options;
    }
    const QString productTag =
        _ctrl && index >= 0 && index < int(_ctrl->items.size()) ? _ctrl->items[std::size_t(index)].productTag : QString();
    const std::optional<Json> product = Database::productByTag(productTag);
    const Json& units = Database::theUnits();
    for (const QString& code : Database::productUnitOptions(product.value_or(Json::object()))) {
        const auto found = units.find(code.toStdString());
        const QString name = found != units.end() ? text(*found, "NamePr") : QString();
        options.emplace_back(code, name.isEmpty() ? code : name);
    }
    return options;
}

QWidget* FastBuySellTableState::_buildUnitCell(int index) {
    const InvoiceItem& row = _ctrl->items[std::size_t(index)];
    const QString rowTag = row.tag;
    const UnitCell::UnitOptions options = unitOptions(index);
    const QString fallback = options.empty() ? QStringLiteral("PCS") : options.front().first;
    return new UnitCell(row.unit, options, accent(), [this, rowTag, fallback](std::optional<QString> chosen) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        _ctrl->items[std::size_t(i)].unit = chosen && !chosen->isEmpty() ? *chosen : fallback;
        markDirty();
    });
}

QWidget* FastBuySellTableState::_buildPriceCell(int index, FastEditorRow* view) {
    const QString rowTag = _ctrl->items[std::size_t(index)].tag;
    auto* field = new QLineEdit(_ctrl->items[std::size_t(index)].priceText);
    field->setObjectName(QStringLiteral("price"));
    field->setValidator(priceInputFormatters());
    field->setPlaceholderText(QStringLiteral("قیمت"));
    field->setAlignment(Qt::AlignCenter);
    field->setFont(_factorStyle(14, 500));
    connect(field, &QLineEdit::textEdited, this, [this, rowTag](const QString& typed) {
        const int i = indexOfRow(rowTag);
        if (i < 0) return;
        InvoiceItem& item = _ctrl->items[std::size_t(i)];
        item.priceText = typed;
        item.price = AmountText::parseAmount(typed);
        _ctrl->recalculate(i);
    });
    view->price = field;
    return field;
}

QWidget* FastBuySellTableState::_buildDiscountCell(int index, FastEditorRow* view) {
    InvoiceItem& row = _ctrl->items[std::size_t(index)];
    const QString rowTag = row.tag;
    DiscountCell::Options options;
    options.accent = accent();
    options.onChanged = [this, rowTag] {
        if (const int i = indexOfRow(rowTag); i >= 0) _ctrl->recalculate(i);
    };
    // Tab out of the last row's percent goes to the add-row button.
    options.onTabOut = [this, rowTag] {
        if (_ctrl->items.empty() || _ctrl->items.back().tag != rowTag) return false;
        m_addButton->setFocus(Qt::TabFocusReason);
        return true;
    };
    auto* cell = new DiscountCell(&row, options);
    view->discount = cell;
    return cell;
}

// A narrow cell is built from the wide builder; the spare row view only holds
// the builder's pointers and goes with the cell.
#define FAST_PHONE_CELL(builder)                                                                                       \
    if (!_ctrl || index < 0 || index >= int(_ctrl->items.size())) return nullptr;                                     \
    auto* view = new FastEditorRow;                                                                                    \
    QWidget* cell = builder(index, view);                                                                              \
    view->setParent(cell);                                                                                             \
    view->hide();                                                                                                      \
    return cell;

QWidget* FastBuySellTableState::phoneQuantityCell(int index) { FAST_PHONE_CELL(_buildQuantityCell) }
QWidget* FastBuySellTableState::phonePriceCell(int index) { FAST_PHONE_CELL(_buildPriceCell) }
QWidget* FastBuySellTableState::phoneDiscountCell(int index) { FAST_PHONE_CELL(_buildDiscountCell) }
QWidget* FastBuySellTableState::phoneProductCell(int index) { FAST_PHONE_CELL(_buildProductCell) }
#undef FAST_PHONE_CELL
QWidget* FastBuySellTableState::phoneUnitCell(int index) {
    return !_ctrl || index < 0 || index >= int(_ctrl->items.size()) ? nullptr : _buildUnitCell(index);
}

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
    // bundled static weights stand in, as in the accounting editor.
    return AccBuySellTableState::_factorStyle(pixelSize, weight);
}

void FastBuySellTableState::refreshFigures() {
    if (!_ctrl) return;
    if (rowCount() != int(_ctrl->items.size())) {
        scheduleRebuildRows();
    } else {
        for (int i = 0; i < rowCount(); ++i) {
            FastEditorRow* view = m_rows[std::size_t(i)];
            const InvoiceItem& row = _ctrl->items[std::size_t(i)];
            view->total->setText(AmountText::formatShown(row.totalPrice));
            view->finalPrice->setText(AmountText::formatShown(row.finalPrice));
        }
    }
    refreshTotals();
    emit redrawn();
}

// --- Description and totals --------------------------------------------------

QWidget* FastBuySellTableState::buildDescriptionRow() {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    auto* toggle = new QPushButton;
    toggle->setObjectName(QStringLiteral("descriptionToggle"));
    auto paint = [this, toggle] {
        const bool on = _ctrl->description;
        toggle->setText(on ? QStringLiteral("✓ فعال") : QStringLiteral("✕ غیرفعال"));
        toggle->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:6px;padding:4px 10px;}")
                                  .arg(on ? QStringLiteral("#43A047") : QStringLiteral("#E53935")));
    };
    paint();
    connect(toggle, &QPushButton::clicked, this, [this, paint] {
        _ctrl->description = !_ctrl->description;
        markDirty();
        paint();
    });
    row->addWidget(toggle);
    row->addWidget(new QLabel(QStringLiteral(": توضیحات")));
    auto* field = new QPlainTextEdit(_ctrl->descriptionText);
    field->setObjectName(QStringLiteral("description"));
    field->setTabChangesFocus(true);
    field->setLayoutDirection(Qt::RightToLeft);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 12);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
        if (_ctrl->descriptionText == field->toPlainText()) return;
        _ctrl->descriptionText = field->toPlainText();
        markDirty();
    });
    row->addWidget(field, 1);
    return line;
}

int FastBuySellTableState::_totalsFlex() const {
    return InvoiceTotalsTable::totalsFlex(window() ? window()->width() : width());
}

QWidget* FastBuySellTableState::_buildTotalsSection() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("totals"));
    auto* row = new QHBoxLayout(card);
    m_totalsRow = row;
    // Right to left: the vouchers first (at the right), the totals at the left.
    m_paymentsPart = new QWidget;
    m_paymentsPart->setObjectName(QStringLiteral("paymentsPart"));
    auto* payments = new QVBoxLayout(m_paymentsPart);
    m_voucherButton = new QPushButton(QStringLiteral("+ ") +
                                      (_isSell() ? QStringLiteral("نحوه دریافت") : QStringLiteral("نحوه پرداخت")) +
                                      (_isPre() ? QString() : QStringLiteral(" (Ctrl+T)")));
    m_voucherButton->setObjectName(QStringLiteral("addVoucher"));
    // Disabled (on a pre-invoice) it must look so: its own colour would hide it.
    m_voucherButton->setStyleSheet(QStringLiteral("QPushButton{color:%1;} QPushButton:disabled{color:%2;}")
                                       .arg(accent().name(), AppTheme::current().outline().name()));
    if (_isPre()) {
        m_voucherButton->setEnabled(false);
        m_voucherButton->setToolTip(QStringLiteral("پیش‌فاکتور مبلغی دریافت یا پرداخت نمی‌کند"));
    } else {
        connect(m_voucherButton, &QPushButton::clicked, this, [this] { _showVoucherDialog(); });
    }
    payments->addWidget(m_voucherButton, 0, Qt::AlignRight);
    auto* lines = new QWidget;
    m_voucherLines = new QVBoxLayout(lines);
    m_voucherLines->setContentsMargins(0, 0, 0, 0);
    payments->addWidget(lines);
    payments->addStretch(1);
    row->addWidget(m_paymentsPart, 12 - _totalsFlex(), Qt::AlignTop);

    m_totalsPart = new QWidget;
    m_totalsPart->setObjectName(QStringLiteral("totalsPart"));
    auto* totals = new QVBoxLayout(m_totalsPart);
    auto* gridHolder = new QWidget;
    m_totalsGrid = new QGridLayout(gridHolder);
    m_totalsGrid->setSpacing(0);
    totals->addWidget(gridHolder);
    auto* wordsRow = new QHBoxLayout;
    m_moneyUnit = new FactorMoneyUnitButton(*_ctrl, accent(), [this] { refreshFigures(); });
    wordsRow->addWidget(m_moneyUnit);
    m_words = new QLabel;
    m_words->setObjectName(QStringLiteral("words"));
    m_words->setAlignment(Qt::AlignCenter);
    wordsRow->addWidget(m_words, 1);
    totals->addLayout(wordsRow);
    m_moneyWarning = new FactorMoneyUnitWarning(*_ctrl);
    totals->addWidget(m_moneyWarning);
    row->addWidget(m_totalsPart, _totalsFlex(), Qt::AlignTop);
    return card;
}

void FastBuySellTableState::refreshTotals() {
    if (!m_totalsGrid || !_ctrl) return;
    while (QLayoutItem* item = m_totalsGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int line = 0;
    const QString border = QStringLiteral("font-weight:bold;border:1px solid #BDBDBD;padding:2px;");
    for (const InvoiceTotalsTable::Line& entry : FastInvoices::totalsLines(*_ctrl, m_in.mode)) {
        auto* amount = plainLabel(AmountText::localizeDigits(entry.amount));
        amount->setObjectName(QStringLiteral("amount%1").arg(line));
        amount->setStyleSheet(border);
        QWidget* label = nullptr;
        if (entry.control == InvoiceTotalsTable::Control::none) {
            auto* plain = plainLabel(entry.label);
            plain->setStyleSheet(border);
            label = plain;
        } else {
            auto* button = new QPushButton(entry.label + (entry.addIcon ? QStringLiteral(" +") : QString()));
            QColor tint = accent();
            tint.setAlpha(50);
            button->setStyleSheet(QStringLiteral("QPushButton{border:2px solid %1;background:%2;padding:2px;}")
                                      .arg(accent().name(), tint.name(QColor::HexArgb)));
            const InvoiceTotalsTable::Control control = entry.control;
            connect(button, &QPushButton::clicked, this, [this, control] {
                if (control == InvoiceTotalsTable::Control::discount) _showLastTimeDiscountDialog();
                if (control == InvoiceTotalsTable::Control::vat) _editVat();
            });
            label = button;
        }
        label->setObjectName(QStringLiteral("label%1").arg(line));
        // Right to left: the label at the right, the amount at its left.
        m_totalsGrid->addWidget(label, line, 0);
        m_totalsGrid->addWidget(amount, line, 1);
        ++line;
    }
    m_totalsGrid->setColumnStretch(1, 1);
    const InvoiceTotalsTable::Words words = InvoiceTotalsTable::remainingInWords(*_ctrl);
    QFont font = m_words->font();
    font.setStrikeOut(words.struck);
    m_words->setFont(font);
    m_words->setText(words.text);
    m_words->setStyleSheet(QStringLiteral("color:%1;").arg(accent().name()));
    m_moneyUnit->refresh();
    m_moneyWarning->refresh();
    if (m_voucherLines) {
        while (QLayoutItem* item = m_voucherLines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const QString unit = Database::factorMoneyUnitLabel(Json(_ctrl->factorMoneyUnit.toStdString()));
        for (int i = 0; i < int(_ctrl->vouchers.size()); ++i) {
            auto* holder = new QWidget;
            auto* voucherRow = new QHBoxLayout(holder);
            voucherRow->setContentsMargins(0, 0, 0, 0);
            auto* edit = new QPushButton(QStringLiteral("✎"));
            edit->setObjectName(QStringLiteral("voucherLine%1").arg(i));
            edit->setFlat(true);
            edit->setStyleSheet(QStringLiteral("color:%1;").arg(accent().name()));
            connect(edit, &QPushButton::clicked, this, [this, i] { _showVoucherDialog(i); });
            voucherRow->addWidget(edit);
            auto* label = new QLabel(AmountText::localizeDigits(_ctrl->vouchers[std::size_t(i)].toDisplayLine(i + 1, unit, m_in.mode)));
            label->setTextFormat(Qt::PlainText);
            label->setObjectName(QStringLiteral("voucherText%1").arg(i));
            voucherRow->addWidget(label, 1);
            m_voucherLines->addWidget(holder);
        }
    }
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
    QPointer<FastBuySellTableState> self(this);
    const bool changed = co_await showFactorDiscountDialog(this, *_ctrl, accent());
    if (self && changed) refreshFigures();
}

QCoro::Task<void> FastBuySellTableState::_editVat() {
    QPointer<FastBuySellTableState> self(this);
    const bool changed = co_await showFactorVatDialog(this, *_ctrl, accent());
    if (self && changed) refreshFigures();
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
    if (event->type() == QEvent::ShortcutOverride && EditorParts::isEditorCommand(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool FastBuySellTableState::focusNextPrevChild(bool next) {
    if (RtlTraversalPolicy::move(this, QApplication::focusWidget(), next)) return true;
    return QWidget::focusNextPrevChild(next);
}

void FastBuySellTableState::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool command = mods == Qt::ControlModifier || mods == Qt::MetaModifier;
    if (command) {
        switch (event->key()) {
        case Qt::Key_N: _addItem(); return;
        case Qt::Key_T:
            if (!_isPre()) _showVoucherDialog();
            return;
        case Qt::Key_S:
            if (_ctrl && _ctrl->dirty()) _save();
            return;
        case Qt::Key_P: _exportPdf(); return;
        case Qt::Key_W: _handleBack(); return;
        default: break;
        }
    }
    if (mods == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        _handleBack();
        return;
    }
    QWidget::keyPressEvent(event);
}
