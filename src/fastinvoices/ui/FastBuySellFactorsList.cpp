// The fast and pre-invoice workspace: its list, editors, labels and deletion.
#include "fastinvoices/ui/FastBuySellFactorsList.h"

#include "accounting/InvoiceDeletion.h"
#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/AccInvoiceList.h"
#include "accounting/ui/WorkspaceParts.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Tags.h"
#include "fastinvoices/FastFactorDeletion.h"
#include "fastinvoices/FastFactorModes.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "fastinvoices/ui/FastInvoiceList.h"
#include "platform/Clock.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/PageShortcuts.h"
#include "widgets/ThemeRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace FastInvoices;

namespace {

using WorkspaceParts::answerButton;
using WorkspaceParts::answerText;
using WorkspaceParts::dialogText;
using WorkspaceParts::filledAnswer;

QLabel* glyphLabel(char32_t glyph, int pixels, const QColor& colour) {
    auto* label = new QLabel(ElementStyle::glyph(glyph));
    label->setFont(ElementStyle::iconFont(pixels));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

} // namespace

// --- Per mode ----------------------------------------------------------------

QString _FastBuySellFactorsListState::_pageTitle() const {
    return fastFactorMode(mode()).pageTitle;
}
QString _FastBuySellFactorsListState::_listTabTitle() const {
    return fastFactorMode(mode()).listTabTitle;
}
QString _FastBuySellFactorsListState::newTabTitle() const {
    return fastFactorMode(mode()).newTabTitle;
}
QString _FastBuySellFactorsListState::phoneListName() const {
    return fastFactorMode(mode()).phoneListName;
}
bool _FastBuySellFactorsListState::_isSell() const {
    return isSell(mode());
}
bool _FastBuySellFactorsListState::_isBuy() const {
    return isBuy(mode());
}
bool _FastBuySellFactorsListState::_isPre() const {
    return isPre(mode());
}

QString _FastBuySellFactorsListState::newTag() const {
    return Database::generateTag(fastFactorMode(mode()).tagPrefix, 4);
}

// --- Building ------------------------------------------------------------------

_FastBuySellFactorsListState::_FastBuySellFactorsListState(FastBuySellFactorsList inputs, QWidget* parent)
    : InvoiceWorkspace(
          inputs.mode,
          {.backInAccent = true, .fillCloseSave = true, .stripScrollName = QStringLiteral("tabScroll")},
          parent) {
    setLayoutDirection(Qt::RightToLeft);
    auto* content = new QWidget;
    buildColumn(content);
    m_list = new FastInvoiceList(mode());
    setListPage(m_list, m_list->list());
    connect(m_list->list(), &Accounting::AccInvoiceList::deleteRequested, this,
            [this](const QString& recordTag, int position) {
                if (const std::optional<Json> record = Accounting::findInvoice(mode(), recordTag))
                    _confirmDeleteFactor(*record, position);
            });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onNew = [this] { _openNewFactorTab(); }}, true));
    // The window may shrink past the wide list to reach the narrow layout.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    buildAppBar();
}

_FastBuySellFactorsListState::~_FastBuySellFactorsListState() {
    discardEditors();
}

// --- Editors -------------------------------------------------------------------

QWidget* _FastBuySellFactorsListState::createEditor(const Tab& tab, AccInvoiceHost* host) {
    FastBuySellTable in;
    in.isEdit = !tab.isNew;
    in.data = tab.data;
    in.mode = mode();
    return new FastBuySellTableState(std::move(in), host);
}

FastBuySellTableState* _FastBuySellFactorsListState::editorAt(int position) const {
    return static_cast<FastBuySellTableState*>(editorOf(position));
}

QCoro::Task<bool> _FastBuySellFactorsListState::saveEditor(QWidget* editor) {
    return static_cast<FastBuySellTableState*>(editor)->_save();
}

const InvoiceController* _FastBuySellFactorsListState::controllerOf(QWidget* editor) const {
    return static_cast<FastBuySellTableState*>(editor)->controller();
}

void _FastBuySellFactorsListState::releaseEditor(QWidget* editor) {
    auto* fast = static_cast<FastBuySellTableState*>(editor);
    if (fast->isOpen())
        fast->deleteLater();
    else
        connect(fast, &FastBuySellTableState::opened, fast, &QObject::deleteLater);
}

// --- List ----------------------------------------------------------------------

std::vector<JsonView> _FastBuySellFactorsListState::_filteredSortedList() const {
    const Accounting::InvoiceListQuery& query = m_list->list()->query();
    const JsonView records = query.records();
    std::vector<JsonView> shown;
    for (std::size_t i : query.filteredSortedList(Clock::current().nowMillis()))
        shown.push_back(records[i]);
    return shown;
}

QCoro::Task<void> _FastBuySellFactorsListState::_confirmDeleteFactor(Json record, int position) {
    QPointer<_FastBuySellFactorsListState> self(this);
    if (position < 0) co_return;
    const QString recordTag = JsonFields::anyTextOf(record, "Tag");
    const QColor danger = LedgerTones::of().danger();
    auto* remove = filledAnswer(QStringLiteral("حذف"), "deleteConfirm", QStringLiteral("delete"), danger);
    AppDialogShellOptions options;
    options.actions = {answerButton(QStringLiteral("انصراف"), "deleteCancel", QStringLiteral("cancel")),
                       remove};
    const QString answer = answerText(co_await AppDialog::showAppDialog<QString>(
        this, danger, Glyphs::deleteIcon, QStringLiteral("حذف فاکتور"),
        dialogText(QStringLiteral("فاکتور شماره ") + JsonFields::anyTextOf(record, "ID") +
                   QStringLiteral(" - ") + JsonFields::anyTextOf(record, "BuyerName") +
                   QStringLiteral(" حذف شود؟")),
        options));
    if (!self) co_return;
    if (answer != QLatin1String("delete")) {
        Q_EMIT deleteSettled();
        co_return;
    }
    const std::optional<WriteOutcome> outcome = co_await deleteFastFactor(mode(), recordTag);
    if (!self) co_return;
    if (outcome && outcome->status == WriteOutcome::Status::refused) {
        GlassToast::showGlassToast(outcome->reason, {.context = this, .kind = GlassToastKind::error});
        Q_EMIT deleteSettled();
        co_return;
    }
    if (outcome && !outcome->isDone() && !outcome->reason.isEmpty())
        GlassToast::showGlassToast(outcome->reason, {.context = this});
    // Its open tab closes without the save question: saving it would write
    // the deleted invoice back.
    if (const int open = positionOfRecord(recordTag); open >= 0) removeTab(open);
    m_list->list()->refresh();
    Q_EMIT deleteSettled();
}

void _FastBuySellFactorsListState::phoneDeleteFactor(JsonView record) {
    const QString recordTag = JsonFields::anyTextOf(record, "Tag");
    const JsonHold list = Accounting::invoicesOf(mode());
    if (!list.is_array()) return;
    int position = 0;
    for (const JsonView entry : list) {
        if (JsonFields::anyTextOf(entry, "Tag") == recordTag) {
            _confirmDeleteFactor(entry.toJson(), position);
            return;
        }
        ++position;
    }
}

// --- Labels --------------------------------------------------------------------

std::vector<Accounting::SortField> _FastBuySellFactorsListState::narrowSortFields() const {
    return FastInvoices::narrowSortFields(mode());
}

QString _FastBuySellFactorsListState::narrowSortLabel(Accounting::SortField field) const {
    return FastInvoices::narrowSortLabel(field, mode());
}

QWidget* _FastBuySellFactorsListState::phoneListNote() {
    const QString text = noVoucherNote(mode());
    if (text.isEmpty()) return nullptr;
    auto* note = new QLabel(text);
    note->setTextFormat(Qt::PlainText);
    note->setObjectName(QStringLiteral("phoneListNote"));
    note->setWordWrap(true);
    note->setStyleSheet(WorkspaceParts::noteStyle(note->objectName()) +
                        QStringLiteral(" #%1 { padding: 6px 10px; }").arg(note->objectName()));
    return note;
}

void _FastBuySellFactorsListState::fillEmptyBar(QHBoxLayout* bar) {
    bar->addStretch(1);
    bar->addWidget(glyphLabel(_isPre() ? Glyphs::description : Glyphs::checklist, 20, accent()));
    auto* title = new QLabel(_pageTitle());
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(accent().name()));
    bar->addWidget(title);
    bar->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("+ فاکتور جدید   Ctrl+N"));
    add->setObjectName(QStringLiteral("newFactor"));
    add->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 6px; padding: 4px 10px;")
                           .arg(Database::fillUnder(accent()).name()));
    connect(add, &QPushButton::clicked, this, [this] { _openNewFactorTab(); });
    bar->addWidget(add);
}

QPushButton* _FastBuySellFactorsListState::newTabButton(bool current) {
    auto* add = new QPushButton(QStringLiteral("+ جدید"));
    if (current) add->setStyleSheet(QStringLiteral("color: %1;").arg(accent().name()));
    return add;
}

void _FastBuySellFactorsListState::dressChip(WorkspaceParts::TabChip& chip, const Tab* tab) const {
    if (!tab) {
        chip.leading = glyphLabel(Glyphs::checklist, 16, palette().color(QPalette::WindowText));
        chip.title = _listTabTitle();
    } else {
        chip.leading = glyphLabel(tab->isNew ? Glyphs::add : Glyphs::edit, 16, chip.tone);
    }
}

#include "moc_FastBuySellFactorsList.cpp"
