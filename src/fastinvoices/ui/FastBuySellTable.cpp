// The fast invoice editor's frame: its shortcuts' help, the page with its
// app bar, header and counterparty, and its keys on the quantity. The frame
// both editors share is InvoiceEditorPage; its rows, totals, save and
// conversion are in the FastEditor files.
#include "fastinvoices/ui/FastBuySellTable.h"

#include "accounting/ui/EditorBody.h"
#include "accounting/ui/ShortcutHelpCells.h"
#include "core/JsonFields.h"
#include "fastinvoices/FastInvoices.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/EditorParts.h"
#include "invoice/ui/PersonSearchField.h"
#include "persons/PersonsService.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/SaveActionButton.h"
#include "widgets/ThemeRules.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

QString text(const Json& record, const char* key) { return JsonFields::anyTextOf(record, key); }

} // namespace

// --- Help --------------------------------------------------------------------

QCoro::Task<void> FastBuySellTable::showShortcutsHelp(QWidget* context, QString mode) {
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
    return showShortcutsHelpDialog(context, FastInvoices::shortcutRows(mode), card, Glyphs::key);
}

// --- Opening -----------------------------------------------------------------

FastBuySellTableState::FastBuySellTableState(FastBuySellTable inputs, AccInvoiceHost* host, QWidget* parent)
    : InvoiceEditorPage(std::move(inputs), host, EditorBody::Look::fast, parent) {
    if (m_in.isEdit) m_opened.remember(FastInvoices::storedRecordOf(m_in.mode, text(*m_in.data, "Tag")));
    [](QPointer<FastBuySellTableState> self) -> QCoro::Task<void> { co_await self->openInvoice(); }(this);
}

void FastBuySellTableState::notFilled() {
    setEnabled(false);
    m_open = true;
    emit opened();
}

bool FastBuySellTableState::_isSell() const { return FastInvoices::isSell(m_in.mode); }
bool FastBuySellTableState::_isBuy() const { return FastInvoices::isBuy(m_in.mode); }
bool FastBuySellTableState::_isPre() const { return FastInvoices::isPre(m_in.mode); }

FastBuySellTableState::~FastBuySellTableState() { closeEditor(); }

// --- Page --------------------------------------------------------------------

QCoro::Task<void> FastBuySellTableState::showShortcutsHelp() { return FastBuySellTable::showShortcutsHelp(this, m_in.mode); }

void FastBuySellTableState::facesBuilt() {
    // The counterparty field asks for the focus once the page is shown.
    QTimer::singleShot(0, this, [this] {
        if (m_name) m_name->setFocus(Qt::OtherFocusReason);
    });
}

QString FastBuySellTableState::phoneTitle() const { return FastInvoices::docTitle(m_in.mode); }
QString FastBuySellTableState::phonePersonRole() const { return FastInvoices::personRole(m_in.mode); }
char32_t FastBuySellTableState::phoneIcon() const { return _isPre() ? char32_t(0xF238) : char32_t(0xEB9B); }

QWidget* FastBuySellTableState::buildAppBar() {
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
                                     .arg(Database::fillUnder(accent()).name()));
        connect(m_convert, &QPushButton::clicked, this, [this] { _convertToOfficialFactor(); });
        leadingRow->addWidget(m_convert);
    }
    row->addWidget(leading);
    m_body->addTitle(row, FastInvoices::docTitle(m_in.mode));
    row->addWidget(m_body->makeSaveButton([this] { _save(); }));
    row->addWidget(m_body->pdfButton([this] { _exportPdf(); }));
    return bar;
}

// --- Header ------------------------------------------------------------------

QLabel* FastBuySellTableState::logo() const { return m_body->logo(); }

QWidget* FastBuySellTableState::_buildInvoiceHeader() {
    EditorBody::Header parts;
    parts.title = FastInvoices::docShortTitle(m_in.mode);
    parts.titleName = QStringLiteral("shortTitle");
    parts.withReference = _isBuy();
    parts.dateName = QStringLiteral("invoice-date");
    return m_body->header(std::move(parts));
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

QWidget* FastBuySellTableState::buildCounterparty() {
    return m_body->counterpartyRow(_buyerNameField(), QStringLiteral("counterparty"), _linkedBuyer());
}

QWidget* FastBuySellTableState::phoneChips() const { return m_body->phoneChips(); }
QWidget* FastBuySellTableState::addressChips() const { return m_body->addressChips(); }

void FastBuySellTableState::_onBuyerSelected(const Json& person) {
    if (!_ctrl) return;
    _ctrl->buyerTag = text(person, "Tag");
    const QString name = (text(person, "Name") + QLatin1Char(' ') + text(person, "Family")).trimmed();
    // A pick made elsewhere (the narrow sheet) shows in the wide field too,
    // with its name, so a later focus change alters nothing.
    _ctrl->buyerNameText = name;
    if (PersonSearchField* field = m_body->person()) field->showLinked(_ctrl->buyerTag, name);
    if (m_host) m_host->titleChanged(name);
    // The person's own details replace whatever was typed.
    m_body->showContactsOf(person, !_ctrl->buyerTag.isEmpty());
    _ctrl->markDirty();
    emit redrawn();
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

#include "moc_FastBuySellTable.cpp"
