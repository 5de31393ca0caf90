// The accounting invoice workspace: its list, editors, labels and deletion.
#include "accounting/ui/AccBuySellFactorsList.h"

#include "accounting/AccountStatus.h"
#include "accounting/AccountingModes.h"
#include "accounting/InvoiceDeletion.h"
#include "accounting/ui/AccBuySellTable.h"
#include "accounting/ui/AccInvoiceDeleteDialog.h"
#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/AccInvoiceList.h"
#include "accounting/ui/WorkspaceParts.h"
#include "auth/UserService.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Tags.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/GlassToast.h"
#include "widgets/PageSlider.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace Accounting;

QString _BuySellFactorsListState::permissionKey(const QString& mode) {
    if (mode == QLatin1String("AccSell")) return QStringLiteral("sell.factor");
    if (mode == QLatin1String("AccSellReturn")) return QStringLiteral("sell.return");
    if (mode == QLatin1String("AccBuy")) return QStringLiteral("buy.factor");
    if (mode == QLatin1String("AccBuyReturn")) return QStringLiteral("buy.return");
    return {};
}

QString _BuySellFactorsListState::listTitle(const QString& mode) {
    return AccountingModes::docTitle(mode);
}

QString _BuySellFactorsListState::newFactorTitle(const QString& mode) {
    const bool isReturn = mode.endsWith(QLatin1String("Return"));
    return isReturn ? listTitle(mode) + QStringLiteral(" جدید")
                    : QStringLiteral("فاکتور ") + listTitle(mode) + QStringLiteral(" جدید");
}

_BuySellFactorsListState::_BuySellFactorsListState(AccBuySellFactorsList inputs, QWidget* parent)
    : InvoiceWorkspace(inputs.mode, {.stripScrollName = QStringLiteral("tabStripScroll")}, parent),
      m_in(std::move(inputs)) {
    buildColumn(this);
    if (!allowed()) {
        auto* refused = new QLabel(QStringLiteral("دسترسی به این بخش را ندارید."));
        refused->setObjectName(QStringLiteral("noAccess"));
        refused->setAlignment(Qt::AlignCenter);
        setRefusedPage(refused);
        buildAppBar();
        return;
    }
    auto* list = new AccInvoiceList(m_in.mode);
    setListPage(list, list);
    connect(list, &AccInvoiceList::deleteRequested, this,
            [this](const QString& invoiceTag, int) { deleteFactor(invoiceTag); });
    buildAppBar();
    // After the first frame: the seeded tab first, then the saved invoice.
    QTimer::singleShot(0, this, [this] {
        if (m_in.seed) _openNewFactorTab(m_in.seed);
        if (!m_in.tag.isEmpty())
            if (const std::optional<Json> invoice = findInvoice(m_in.mode, m_in.tag)) _openEditTab(*invoice);
    });
}

_BuySellFactorsListState::~_BuySellFactorsListState() {
    discardEditors();
}

bool _BuySellFactorsListState::allowed() const {
    const QString key = permissionKey(m_in.mode);
    return !key.isEmpty() && UserService::can(key);
}

QString _BuySellFactorsListState::newTag() const {
    return Database::generateTag(tagPrefixForMode(m_in.mode), 4);
}

// --- Editors -------------------------------------------------------------------

QWidget* _BuySellFactorsListState::createEditor(const Tab& tab, AccInvoiceHost* host) {
    AccBuySellTable in;
    in.isEdit = !tab.isNew;
    in.data = tab.data;
    in.mode = m_in.mode;
    in.seed = tab.seed;
    return new AccBuySellTableState(std::move(in), host);
}

AccBuySellTableState* _BuySellFactorsListState::editorAt(int position) const {
    return static_cast<AccBuySellTableState*>(editorOf(position));
}

QCoro::Task<bool> _BuySellFactorsListState::saveEditor(QWidget* editor) {
    return static_cast<AccBuySellTableState*>(editor)->_save();
}

const InvoiceController* _BuySellFactorsListState::controllerOf(QWidget* editor) const {
    return static_cast<AccBuySellTableState*>(editor)->controller();
}

void _BuySellFactorsListState::addToExport(InvoiceExport& request, const Tab& tab) const {
    // The balances of the editor's current, possibly unsaved, state.
    if (!request.controller) return;
    request.includeAccountStatus = Accounting::printsAccountStatus(*request.controller);
    const Accounting::Balances balances = Accounting::editorBalances(*request.controller, *tab.data);
    request.balanceBefore = balances.before;
    request.balanceAfter = balances.after;
}

void _BuySellFactorsListState::keyPressEvent(QKeyEvent* event) {
    // Reaches here only when no focused editor took it (there it adds a row).
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_N && (mods == Qt::ControlModifier || mods == Qt::MetaModifier)) {
        if (!event->isAutoRepeat()) _openNewFactorTab();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- Deleting --------------------------------------------------------------

QCoro::Task<void> _BuySellFactorsListState::deleteFactor(QString invoiceTag) {
    QPointer<_BuySellFactorsListState> self(this);
    if (!allowed()) co_return;
    const std::optional<Json> invoice = findInvoice(m_in.mode, invoiceTag);
    if (!invoice) co_return;
    const int open = positionOfRecord(invoiceTag);
    const bool openWithChanges = open >= 0 && tabUnsaved(open);
    const std::optional<bool> decision =
        co_await _showDeleteFactorDialog(this, m_in.mode, *invoice, openWithChanges);
    if (!self) co_return;
    if (!decision || !allowed()) {
        Q_EMIT deleteSettled();
        co_return;
    }
    const Vouchers::Result result = co_await _executeFactorDelete(*decision, m_in.mode, invoiceTag);
    if (!self) co_return;
    if (!result.ok) {
        GlassToast::showGlassToast(result.message, {.context = this, .kind = GlassToastKind::error});
        Q_EMIT deleteSettled();
        co_return;
    }
    // The deleted invoice's tab closes unsaved, so it is not stored again.
    if (const int at = positionOfRecord(invoiceTag); at >= 0) removeTab(at);
    if (m_invoices) m_invoices->refresh();
    Q_EMIT deleteSettled();
}

void _BuySellFactorsListState::phoneDeleteFactor(JsonView record) {
    // deleteFactor finds the invoice by its tag, and does nothing when it is gone.
    deleteFactor(JsonFields::anyTextOf(record, "Tag"));
}

// --- Labels --------------------------------------------------------------------

void _BuySellFactorsListState::fillEmptyBar(QHBoxLayout* bar) {
    const bool isReturn = m_in.mode.endsWith(QLatin1String("Return"));
    auto* title = new QLabel((isReturn ? QStringLiteral("لیست ") : QStringLiteral("لیست فاکتورهای ")) +
                             listTitle(m_in.mode));
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(accent().name()));
    bar->addWidget(title, 1);
    QPushButton* add = AppDialogShell::filledButton(QStringLiteral("فاکتور جدید"), accent());
    add->setObjectName(QStringLiteral("newFactor"));
    add->setEnabled(allowed());
    connect(add, &QPushButton::clicked, this, [this] { _openNewFactorTab(); });
    bar->addWidget(add);
}

QPushButton* _BuySellFactorsListState::newTabButton(bool current) {
    // Filled while the new invoice's tab is the one shown.
    return current ? AppDialogShell::filledButton(QStringLiteral("جدید"), accent())
                   : AppDialogShell::textButton(QStringLiteral("جدید"), accent());
}

void _BuySellFactorsListState::dressChip(WorkspaceParts::TabChip& chip, const Tab* tab) const {
    if (tab) return;
    chip.title = QStringLiteral("لیست ") + listTitle(m_in.mode);
    chip.currentBorder = AppTheme::current().text();
}

QString _BuySellFactorsListState::phoneListName() const {
    return QStringLiteral("فاکتورهای ") + listTitle(m_in.mode);
}

bool _BuySellFactorsListState::phoneListReceiveSide() const {
    return m_invoices && m_invoices->query().isReceiveSide();
}

#include "moc_AccBuySellFactorsList.cpp"
