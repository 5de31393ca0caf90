#include "accounting/ui/AccBuySellFactorsList.h"

#include "accounting/AccountStatus.h"
#include "accounting/AccountingModes.h"
#include "accounting/InvoiceDeletion.h"
#include "accounting/TabMotion.h"
#include "accounting/ui/AccBuySellTable.h"
#include "accounting/ui/AccInvoiceDeleteDialog.h"
#include "accounting/ui/AccInvoiceList.h"
#include "accounting/ui/WorkspaceParts.h"
#include "auth/UserService.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Tags.h"
#include "narrow/FactorListPhoneLayout.h"
#include "narrow/PhoneLayout.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageSlider.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Accounting;

struct _BuySellFactorsListState::FactorTab {
    QString title;
    std::shared_ptr<Json> data;
    bool isNew = false;
    bool hasUnsaved = false;
    std::optional<Json> seed;
    std::unique_ptr<TabHost> host;
    QPointer<AccBuySellTableState> editor;
};

// Passes one editor's requests on with the tab they came from.
class _BuySellFactorsListState::TabHost final : public AccInvoiceHost {
  public:
    TabHost(_BuySellFactorsListState* page, FactorTab* tab) : m_page(page), m_tab(tab) {}
    // The tab closed; its editor, going later, asks nothing more.
    void detach() { m_tab = nullptr; }
    void requestLeave(Leave why) override {
        if (m_tab) m_page->onLeaveRequested(m_tab, why);
    }
    void unsavedChanged(bool dirty) override {
        if (!m_tab || m_tab->hasUnsaved == dirty) return;
        m_tab->hasUnsaved = dirty;
        m_page->redraw();
    }
    void titleChanged(const QString& name) override {
        if (!m_tab) return;
        if (name.trimmed().isEmpty()) {
            m_tab->title = newFactorTitle(m_page->mode());
        } else {
            const QString number = JsonFields::anyTextOf(*m_tab->data, "ID");
            m_tab->title = (number.isEmpty() ? QString() : QStringLiteral("#") + number) + QStringLiteral("  ") + name;
        }
        m_page->redraw();
    }
    void exportPdf() override {
        if (m_tab) m_page->onExportPdf(m_tab);
    }

  private:
    _BuySellFactorsListState* m_page;
    FactorTab* m_tab;
};

namespace {

// When the program installed no document flow (a page shown alone): says
// so and writes nothing.
class NoExportFlow final : public InvoiceExportFlow {
  public:
    void exportInvoice(QWidget* context, const InvoiceExport&) override {
        GlassToast::showGlassToast(QStringLiteral("ساخت PDF در این صفحه در دسترس نیست."), {.context = context});
    }
};

NoExportFlow& noExportFlow() {
    static NoExportFlow none;
    return none;
}

InvoiceExportFlow*& exportFlow() {
    static InvoiceExportFlow* flow = &noExportFlow();
    return flow;
}

} // namespace

void _BuySellFactorsListState::setExportFlow(InvoiceExportFlow* flow) {
    exportFlow() = flow ? flow : &noExportFlow();
}

QString _BuySellFactorsListState::permissionKey(const QString& mode) {
    if (mode == QLatin1String("AccSell")) return QStringLiteral("sell.factor");
    if (mode == QLatin1String("AccSellReturn")) return QStringLiteral("sell.return");
    if (mode == QLatin1String("AccBuy")) return QStringLiteral("buy.factor");
    if (mode == QLatin1String("AccBuyReturn")) return QStringLiteral("buy.return");
    return {};
}

QString _BuySellFactorsListState::listTitle(const QString& mode) { return AccountingModes::docTitle(mode); }

QString _BuySellFactorsListState::newFactorTitle(const QString& mode) {
    const bool isReturn = mode.endsWith(QLatin1String("Return"));
    return isReturn ? listTitle(mode) + QStringLiteral(" جدید")
                    : QStringLiteral("فاکتور ") + listTitle(mode) + QStringLiteral(" جدید");
}

_BuySellFactorsListState::_BuySellFactorsListState(AccBuySellFactorsList inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("factorsAppBar"));
    m_barLayout = new QHBoxLayout(bar);
    m_wideBar = bar;
    // The window may shrink past the wide list to reach the narrow layout.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    m_barLayout->setContentsMargins(8, 4, 8, 4);
    outer->addWidget(bar);
    m_pages = new PageSlider;
    outer->addWidget(m_pages, 1);
    if (!allowed()) {
        auto* refused = new QLabel(QStringLiteral("دسترسی به این بخش را ندارید."));
        refused->setObjectName(QStringLiteral("noAccess"));
        refused->setAlignment(Qt::AlignCenter);
        m_pages->addWidget(refused);
        m_placeholder = new QWidget;
        m_pages->addWidget(m_placeholder);
        buildAppBar();
        return;
    }
    m_list = new AccInvoiceList(m_in.mode);
    m_pages->addWidget(m_list);
    m_placeholder = new QWidget;
    m_placeholder->setObjectName(QStringLiteral("newPlaceholder"));
    m_pages->addWidget(m_placeholder);
    connect(m_list, &AccInvoiceList::openRequested, this, [this](const QString& invoiceTag) {
        if (const std::optional<Json> invoice = findInvoice(m_in.mode, invoiceTag)) _openEditTab(*invoice);
    });
    connect(m_list, &AccInvoiceList::deleteRequested, this,
            [this](const QString& invoiceTag, int) { deleteFactor(invoiceTag); });
    m_phone = std::make_unique<FactorListPhoneLayout>(*this, this);
    connect(m_list, &AccInvoiceList::shownChanged, this, [this] {
        if (m_narrow) m_phone->redraw();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        if (m_narrow) redrawPhone();
    });
    buildAppBar();
    // The list chip's border follows the theme.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { redraw(); });
    // After the first frame: the seeded tab first, then the saved invoice.
    QTimer::singleShot(0, this, [this] {
        if (m_in.seed) _openNewFactorTab(m_in.seed);
        if (!m_in.tag.isEmpty())
            if (const std::optional<Json> invoice = findInvoice(m_in.mode, m_in.tag)) _openEditTab(*invoice);
    });
}

_BuySellFactorsListState::~_BuySellFactorsListState() {
    // The editors go first: their hosts live in the tabs.
    for (auto& tab : m_tabs)
        discardEditor(*tab);
    // The narrow widgets read this page's members.
    m_phone.reset();
    delete m_phoneBar.data();
}

bool _BuySellFactorsListState::allowed() const {
    const QString key = permissionKey(m_in.mode);
    return !key.isEmpty() && UserService::can(key);
}

QColor _BuySellFactorsListState::accent() const { return WorkspaceParts::tones(m_in.mode).accent(); }

QString _BuySellFactorsListState::tabTitle(int position) const { return m_tabs.at(std::size_t(position))->title; }
bool _BuySellFactorsListState::tabUnsaved(int position) const {
    return m_tabs.at(std::size_t(position))->hasUnsaved;
}
bool _BuySellFactorsListState::tabIsNew(int position) const { return m_tabs.at(std::size_t(position))->isNew; }
QString _BuySellFactorsListState::tabTag(int position) const {
    return JsonFields::anyTextOf(*m_tabs.at(std::size_t(position))->data, "Tag");
}
AccBuySellTableState* _BuySellFactorsListState::editorAt(int position) const {
    return m_tabs.at(std::size_t(position))->editor;
}

int _BuySellFactorsListState::positionOf(const FactorTab* tab) const {
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].get() == tab) return int(i);
    return -1;
}

int _BuySellFactorsListState::positionOfTag(const QString& invoiceTag) const {
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (JsonFields::anyTextOf(*m_tabs[i]->data, "Tag") == invoiceTag) return int(i);
    return -1;
}

// --- Opening ---------------------------------------------------------------

void _BuySellFactorsListState::_openEditTab(JsonView invoice) {
    if (!allowed()) return;
    const int open = positionOfTag(JsonFields::anyTextOf(invoice, "Tag"));
    if (open >= 0) {
        _animateToTab(open + 1);
        return;
    }
    auto tab = std::make_unique<FactorTab>();
    tab->title = QStringLiteral("#") + JsonFields::anyTextOf(invoice, "ID") + QStringLiteral("  ") +
                 JsonFields::anyTextOf(invoice, "BuyerName");
    // A copy of its own, so nothing in the stored list changes before a save.
    tab->data = std::make_shared<Json>(Json::parse(invoice.dump()));
    addTab(std::move(tab));
}

void _BuySellFactorsListState::_openNewFactorTab(std::optional<Json> seed) {
    if (!allowed()) return;
    auto tab = std::make_unique<FactorTab>();
    tab->title = newFactorTitle(m_in.mode);
    tab->data = std::make_shared<Json>(
        Json::object({{"Tag", Database::generateTag(tagPrefixForMode(m_in.mode), 4).toStdString()}}));
    tab->isNew = true;
    tab->seed = std::move(seed);
    addTab(std::move(tab));
}

void _BuySellFactorsListState::addTab(std::unique_ptr<FactorTab> tab) {
    FactorTab* raw = tab.get();
    raw->host = std::make_unique<TabHost>(this, raw);
    AccBuySellTable in;
    in.isEdit = !raw->isNew;
    in.data = raw->data;
    in.mode = m_in.mode;
    in.seed = raw->seed;
    raw->editor = new AccBuySellTableState(std::move(in), raw->host.get());
    m_tabs.push_back(std::move(tab));
    m_pages->insertWidget(int(m_tabs.size()), raw->editor);
    jumpToTab(int(m_tabs.size()));
}

void _BuySellFactorsListState::discardEditor(FactorTab& tab) {
    tab.host->detach();
    QPointer<AccBuySellTableState> editor = tab.editor;
    if (!editor) return;
    // The host goes with the editor, which may be inside its own call: it
    // goes from the event loop (an editor still opening may go too).
    connect(editor, &QObject::destroyed, [host = tab.host.release()] { delete host; });
    editor->hide();
    editor->setParent(nullptr);
    editor->deleteLater();
}

// --- Moving between tabs ---------------------------------------------------

void _BuySellFactorsListState::_animateToTab(int index) {
    const TabMotion::Move move = TabMotion::moveTo(m_pages->position(), index, int(m_tabs.size()));
    m_index = move.target;
    redraw();
    if (move.jumpTo >= 0) m_pages->jumpTo(move.jumpTo);
    m_pages->slideTo(m_index, move.durationMs);
    arriveOnPlaceholder();
}

void _BuySellFactorsListState::jumpToTab(int index) {
    m_index = std::clamp(index, 0, int(m_tabs.size()) + 1);
    m_pages->jumpTo(m_index);
    redraw();
    arriveOnPlaceholder();
}

void _BuySellFactorsListState::arriveOnPlaceholder() {
    // Arriving on the placeholder turns it into a new invoice's tab.
    if (m_index == int(m_tabs.size()) + 1 && allowed())
        QTimer::singleShot(0, this, [this] {
            if (m_index == int(m_tabs.size()) + 1) _openNewFactorTab();
        });
}

// --- Closing a tab ---------------------------------------------------------

int _BuySellFactorsListState::indexAfterClose(int current, int position, int count) {
    int next = 0;
    if (count <= 1)
        next = 0;
    else if (current == position + 1)
        next = position < count - 1 ? position + 1 : position;
    else
        next = current > position + 1 ? current - 1 : current;
    return std::clamp(next, 0, std::max(0, count - 1));
}

void _BuySellFactorsListState::doClose(int position) {
    if (position < 0 || position >= int(m_tabs.size())) return;
    const int next = indexAfterClose(m_index, position, int(m_tabs.size()));
    std::unique_ptr<FactorTab> tab = std::move(m_tabs[std::size_t(position)]);
    m_tabs.erase(m_tabs.begin() + position);
    m_pages->removeWidget(tab->editor);
    discardEditor(*tab);
    jumpToTab(next);
}

QCoro::Task<void> _BuySellFactorsListState::_closeTab(int position) {
    QPointer<_BuySellFactorsListState> self(this);
    if (position < 0 || position >= int(m_tabs.size())) co_return;
    FactorTab* tab = m_tabs[std::size_t(position)].get();
    if (!tab->hasUnsaved) {
        doClose(position);
        Q_EMIT closeSettled();
        co_return;
    }
    QCoro::Task<QString> ask = WorkspaceParts::askBeforeClosingTab(this, accent(), false);
    const QString answer = co_await std::move(ask);
    if (!self) co_return;
    if (answer == QLatin1String("discard")) {
        doClose(positionOf(tab));
    } else if (answer == QLatin1String("save")) {
        bool stored = true;
        if (tab->editor) {
            if (!allowed()) {
                stored = false;
            } else {
                QPointer<AccBuySellTableState> editor = tab->editor;
                stored = co_await editor->_save();
            }
        }
        if (!self) co_return;
        const int now = positionOf(tab);
        // A refused save keeps the tab, and shows it.
        if (now >= 0) {
            if (stored)
                doClose(now);
            else
                _animateToTab(now + 1);
        }
    }
    Q_EMIT closeSettled();
}

// --- Leaving the page ------------------------------------------------------

void _BuySellFactorsListState::onLeaveRequested(FactorTab* tab, AccInvoiceHost::Leave why) {
    // The user already chose to drop this editor's edits: the question is
    // about the other tabs.
    if (why == AccInvoiceHost::Leave::discarded) tab->hasUnsaved = false;
    _handleListBack();
}

QCoro::Task<void> _BuySellFactorsListState::_handleListBack() {
    QPointer<_BuySellFactorsListState> self(this);
    if (m_leaving) co_return;
    std::vector<FactorTab*> dirty;
    for (auto& tab : m_tabs)
        if (tab->hasUnsaved) dirty.push_back(tab.get());
    if (dirty.empty()) {
        closePage();
        Q_EMIT leaveSettled();
        co_return;
    }
    m_leaving = true;
    QCoro::Task<QString> ask = WorkspaceParts::askBeforeLeaving(this, accent());
    const QString answer = co_await std::move(ask);
    if (!self) co_return;
    bool leave = answer == QLatin1String("discard");
    if (answer == QLatin1String("save")) {
        leave = true;
        for (FactorTab* tab : dirty) {
            if (positionOf(tab) < 0 || !tab->editor) continue;
            QPointer<AccBuySellTableState> editor = tab->editor;
            const bool stored = allowed() && co_await editor->_save();
            if (!self) co_return;
            if (!stored) {
                // Stay on the refused tab.
                leave = false;
                if (const int at = positionOf(tab); at >= 0) _animateToTab(at + 1);
                break;
            }
        }
    }
    m_leaving = false;
    if (leave) closePage();
    Q_EMIT leaveSettled();
}

void _BuySellFactorsListState::closePage() {
    WorkspaceParts::popPage(this, m_closing);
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

void _BuySellFactorsListState::closeEvent(QCloseEvent* event) {
    const bool dirty = std::any_of(m_tabs.begin(), m_tabs.end(), [](const auto& tab) { return tab->hasUnsaved; });
    // Asks first; the page pops itself once the user agrees.
    if (WorkspaceParts::holdClose(event, m_closing, dirty)) _handleListBack();
}

// --- Deleting --------------------------------------------------------------

QCoro::Task<void> _BuySellFactorsListState::deleteFactor(QString invoiceTag) {
    QPointer<_BuySellFactorsListState> self(this);
    if (!allowed()) co_return;
    const std::optional<Json> invoice = findInvoice(m_in.mode, invoiceTag);
    if (!invoice) co_return;
    const int open = positionOfTag(invoiceTag);
    const bool openWithChanges = open >= 0 && m_tabs[std::size_t(open)]->hasUnsaved;
    const std::optional<bool> decision = co_await _showDeleteFactorDialog(this, m_in.mode, *invoice, openWithChanges);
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
    if (const int at = positionOfTag(invoiceTag); at >= 0) doClose(at);
    if (m_list) m_list->refresh();
    Q_EMIT deleteSettled();
}

// --- PDF -------------------------------------------------------------------

void _BuySellFactorsListState::onExportPdf(FactorTab* tab) {
    InvoiceExport request;
    request.mode = m_in.mode;
    request.invoice = *tab->data;
    // The balances of the editor's current, possibly unsaved, state.
    if (const InvoiceController* ctrl = tab->editor ? tab->editor->controller() : nullptr) {
        request.controller = ctrl;
        request.includeAccountStatus = Accounting::printsAccountStatus(*ctrl);
        const Accounting::Balances balances = Accounting::editorBalances(*ctrl, *tab->data);
        request.balanceBefore = balances.before;
        request.balanceAfter = balances.after;
    }
    // The editor is the page that asked: once it closes, nothing more is shown.
    QWidget* asking = tab->editor ? static_cast<QWidget*>(tab->editor.data()) : this;
    InvoiceExportFlow::current().exportInvoice(asking, request);
}

InvoiceExportFlow& InvoiceExportFlow::current() { return *exportFlow(); }

// --- Drawing ---------------------------------------------------------------

void _BuySellFactorsListState::redraw() {
    buildAppBar();
    redrawPhone();
    Q_EMIT redrawn();
}

void _BuySellFactorsListState::buildAppBar() {
    PageKit::clearLayout(m_barLayout);
    WorkspaceParts::tintAppBar(m_wideBar, accent());
    const bool anyDirty =
        std::any_of(m_tabs.begin(), m_tabs.end(), [](const auto& tab) { return tab->hasUnsaved; });
    m_back = WorkspaceParts::buildListBack(anyDirty, QColor(), [this] { _handleListBack(); });
    m_barLayout->addWidget(m_back);
    m_strip = nullptr;
    m_stripScroll = nullptr;
    if (int(m_tabs.size()) > m_stripTabs) m_stripAtEnd = true;
    m_stripTabs = int(m_tabs.size());
    if (m_tabs.empty()) {
        const bool isReturn = m_in.mode.endsWith(QLatin1String("Return"));
        auto* title = new QLabel((isReturn ? QStringLiteral("لیست ") : QStringLiteral("لیست فاکتورهای ")) +
                                 listTitle(m_in.mode));
        title->setObjectName(QStringLiteral("pageTitle"));
        title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(accent().name()));
        m_barLayout->addWidget(title, 1);
        QPushButton* add = AppDialogShell::filledButton(QStringLiteral("فاکتور جدید"), accent());
        add->setObjectName(QStringLiteral("newFactor"));
        add->setEnabled(allowed());
        connect(add, &QPushButton::clicked, this, [this] { _openNewFactorTab(); });
        m_barLayout->addWidget(add);
        return;
    }
    m_strip = new QWidget;
    m_strip->setObjectName(QStringLiteral("tabStrip"));
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(_buildTabChip(0));
    QWidget* chips =
        WorkspaceParts::buildChipsRow(int(m_tabs.size()), [this](int i) { return _buildTabChip(i); });
    auto* scroll = new WorkspaceParts::TabStripScroll;
    scroll->setObjectName(QStringLiteral("tabStripScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(chips->sizeHint().height() + 4);
    scroll->setWidget(chips);
    scroll->takeWheelOf(chips);
    strip->addWidget(scroll, 1);
    m_stripScroll = scroll;
    // Filled while the new invoice's tab is the one shown.
    QPushButton* add = m_index == int(m_tabs.size()) + 1
                           ? AppDialogShell::filledButton(QStringLiteral("جدید"), accent())
                           : AppDialogShell::textButton(QStringLiteral("جدید"), accent());
    add->setObjectName(QStringLiteral("newTab"));
    connect(add, &QPushButton::clicked, this, [this] { _openNewFactorTab(); });
    strip->addWidget(add);
    m_barLayout->addWidget(m_strip, 1);
    // The strip keeps where the user scrolled it across redraws; it rests at
    // its far end, where the newest chips are, and goes there for a new tab.
    QScrollBar* bar = scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, scroll, bar](int, int maximum) {
        if (m_stripScroll == scroll) bar->setValue(m_stripAtEnd ? maximum : std::min(m_stripValue, maximum));
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, scroll, bar](int value) {
        if (m_stripScroll != scroll) return;
        m_stripValue = value;
        m_stripAtEnd = value >= bar->maximum();
    });
}

QWidget* _BuySellFactorsListState::_buildTabChip(int index) {
    WorkspaceParts::TabChip chip;
    chip.index = index;
    chip.current = index == m_index;
    chip.tone = accent();
    chip.currentBorder =
        index > 0 ? chip.tone : AppTheme::current().text();
    std::function<void()> onClose;
    if (index == 0) {
        chip.title = QStringLiteral("لیست ") + listTitle(m_in.mode);
        chip.bold = true;
    } else {
        const FactorTab& tab = *m_tabs[std::size_t(index - 1)];
        chip.hasUnsaved = tab.hasUnsaved;
        chip.title = fontMetrics().elidedText(tab.title, Qt::ElideRight, 120);
        chip.toolTip = tab.title;
        onClose = [this, raw = &tab] {
            if (const int at = positionOf(raw); at >= 0) _closeTab(at);
        };
    }
    return WorkspaceParts::buildTabChip(chip, onClose, [this, index] { _animateToTab(index); });
}

// --- The narrow layout -----------------------------------------------------

QSize _BuySellFactorsListState::minimumSizeHint() const {
    // A phone's width: below 600 pixels the narrow layout takes over.
    return {kNarrowMinimumWidth, QWidget::minimumSizeHint().height()};
}

void _BuySellFactorsListState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void _BuySellFactorsListState::applyLayout() {
    // Without access there is no list to draw narrow.
    const bool narrow = m_list && PhoneLayout::isPhoneLayout(PhoneLayout::widthOf(this));
    if (narrow == m_narrow) return;
    m_narrow = narrow;
    WorkspaceParts::swapListPage(m_pages, m_list, m_phoneBody, narrow, m_index,
                                 [this] { return m_phone->buildPhoneListBody(); });
    m_wideBar->setVisible(!narrow);
    redrawPhone();
}

void _BuySellFactorsListState::redrawPhone() {
    WorkspaceParts::redrawNarrowBar(*m_phone, m_phoneBar, m_narrow, this);
}

std::vector<PhoneListTab> _BuySellFactorsListState::phoneTabs() const {
    std::vector<PhoneListTab> tabs;
    tabs.reserve(m_tabs.size());
    for (const auto& tab : m_tabs) {
        PhoneListTab entry;
        entry.title = tab->title;
        entry.isNew = tab->isNew;
        entry.hasUnsaved = tab->hasUnsaved;
        if (tab->data->is_object() && tab->data->contains("ID"))
            entry.id = JsonFields::anyTextOf(*tab->data, "ID");
        tabs.push_back(std::move(entry));
    }
    return tabs;
}

QString _BuySellFactorsListState::phoneListName() const {
    return QStringLiteral("فاکتورهای ") + listTitle(m_in.mode);
}

PhoneRecordList _BuySellFactorsListState::phoneFilteredList() const {
    if (!m_list) return {};
    return {m_list->query().sharedRecords(), m_list->shown()};
}

void _BuySellFactorsListState::phoneDeleteFactor(JsonView record) {
    // deleteFactor finds the invoice by its tag, and does nothing when it is gone.
    deleteFactor(JsonFields::anyTextOf(record, "Tag"));
}

std::vector<PhoneChoice> _BuySellFactorsListState::phoneSortChoices() {
    std::vector<PhoneChoice> choices;
    if (!m_list) return choices;
    const InvoiceListQuery& query = m_list->query();
    const SortField paid = query.isReceiveSide() ? SortField::sellReceiveValue : SortField::buyPayValue;
    for (const SortField field : {SortField::createDate, SortField::remainingValue, paid,
                                  SortField::finalValue, SortField::id, SortField::buyerName}) {
        PhoneChoice choice;
        choice.label = field == SortField::buyerName && !Database::isSellSideMode(m_in.mode)
                           ? QStringLiteral("فروشنده")
                           : AccInvoiceList::sortCaption(field);
        choice.selected = field == query.sortField();
        if (choice.selected)
            choice.icon =
                query.sortDirection() == SortDirection::asc ? Glyphs::arrowUpward : Glyphs::arrowDownward;
        choice.onTap = [list = QPointer<AccInvoiceList>(m_list), field] {
            if (list) list->onSortFieldTap(field);
        };
        choices.push_back(std::move(choice));
    }
    return choices;
}

std::vector<PhoneChoice> _BuySellFactorsListState::phoneRangeChoices() {
    std::vector<PhoneChoice> choices;
    if (!m_list) return choices;
    for (const DateFilter filter : {DateFilter::all, DateFilter::past24h, DateFilter::past3days,
                                    DateFilter::pastWeek, DateFilter::pastMonth, DateFilter::pastYear}) {
        PhoneChoice choice;
        // The narrow caption differs from the wide chip's only for the week.
        choice.label = filter == DateFilter::pastWeek ? QStringLiteral("هفته گذشته")
                                                      : AccInvoiceList::dateCaption(filter);
        choice.selected = filter == m_list->query().dateFilter();
        choice.onTap = [list = QPointer<AccInvoiceList>(m_list), filter] {
            if (list) list->setDateFilter(filter);
        };
        choices.push_back(std::move(choice));
    }
    return choices;
}

bool _BuySellFactorsListState::phoneListReceiveSide() const {
    return m_list && m_list->query().isReceiveSide();
}
QLineEdit* _BuySellFactorsListState::phoneSearchCtrl() const {
    return m_list ? m_list->searchField() : nullptr;
}
QString _BuySellFactorsListState::phoneSearchQuery() const {
    return m_list ? m_list->query().searchText() : QString();
}
bool _BuySellFactorsListState::phoneRangeIsAll() const {
    return !m_list || m_list->query().dateFilter() == DateFilter::all;
}
bool _BuySellFactorsListState::phoneSortIsDefault() const {
    return !m_list || (m_list->query().sortField() == SortField::createDate &&
                       m_list->query().sortDirection() == SortDirection::desc);
}
