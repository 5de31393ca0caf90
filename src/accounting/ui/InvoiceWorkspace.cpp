// The tabs, questions, app bar and narrow members both invoice workspaces share.
#include "accounting/ui/InvoiceWorkspace.h"

#include "accounting/TabMotion.h"
#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/AccInvoiceList.h"
#include "accounting/ui/WorkspaceParts.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "narrow/FactorListPhoneLayout.h"
#include "narrow/PhoneLayout.h"
#include "widgets/AppTheme.h"
#include "widgets/Glyphs.h"
#include "widgets/PageKit.h"
#include "widgets/PageSlider.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Accounting;

// Passes one editor's requests on with the tab they came from.
class InvoiceWorkspace::TabHost final : public AccInvoiceHost {
  public:
    TabHost(InvoiceWorkspace* page, Tab* tab) : m_page(page), m_tab(tab) {}
    // The tab closed; its editor, going later, asks nothing more.
    void detach() { m_tab = nullptr; }
    void requestLeave(Leave why) override {
        if (!m_tab) return;
        // Nothing is left of it to keep: its tab closes and the list shows.
        if (why == Leave::removed)
            m_page->removeTab(m_page->positionOf(m_tab));
        else
            m_page->onLeaveRequested(m_tab, why == Leave::discarded);
    }
    void unsavedChanged(bool dirty) override {
        if (!m_tab || m_tab->hasUnsaved == dirty) return;
        m_tab->hasUnsaved = dirty;
        m_page->redraw();
    }
    void titleChanged(const QString& name) override {
        if (m_tab) m_page->onTitleChanged(m_tab, name);
    }
    void exportPdf() override {
        if (m_tab) m_page->onExportPdf(m_tab);
    }

  private:
    InvoiceWorkspace* m_page;
    Tab* m_tab;
};

namespace {

InvoiceExportFlow*& exportFlow() {
    static InvoiceExportFlow* flow = nullptr;
    return flow;
}

bool anyUnsaved(const std::vector<std::unique_ptr<InvoiceWorkspace::Tab>>& tabs) {
    return std::any_of(tabs.begin(), tabs.end(), [](const auto& tab) { return tab->hasUnsaved; });
}

} // namespace

InvoiceExportFlow* InvoiceExportFlow::installed() {
    return exportFlow();
}

void InvoiceWorkspace::setExportFlow(InvoiceExportFlow* flow) {
    exportFlow() = flow;
}

// --- Building ----------------------------------------------------------------

InvoiceWorkspace::InvoiceWorkspace(QString mode, Look look, QWidget* parent)
    : QWidget(parent), m_mode(std::move(mode)), m_look(std::move(look)) {}

InvoiceWorkspace::~InvoiceWorkspace() {
    discardEditors();
    // The narrow widgets read this page's members.
    m_phone.reset();
    delete m_phoneBar.data();
}

QVBoxLayout* InvoiceWorkspace::buildColumn(QWidget* host) {
    m_column = host;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The window may shrink past the wide list to reach the narrow layout.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("factorsAppBar"));
    m_barLayout = new QHBoxLayout(bar);
    m_barLayout->setContentsMargins(8, 4, 8, 4);
    m_wideBar = bar;
    column->addWidget(bar);
    m_pages = new PageSlider;
    column->addWidget(m_pages, 1);
    return column;
}

void InvoiceWorkspace::setRefusedPage(QWidget* page) {
    m_pages->addWidget(page);
    m_placeholder = new QWidget;
    m_pages->addWidget(m_placeholder);
}

void InvoiceWorkspace::setListPage(QWidget* page, AccInvoiceList* invoices) {
    m_listPage = page;
    m_invoices = invoices;
    m_pages->addWidget(page);
    m_placeholder = new QWidget;
    m_placeholder->setObjectName(QStringLiteral("newPlaceholder"));
    m_pages->addWidget(m_placeholder);
    connect(invoices, &AccInvoiceList::openRequested, this, [this](const QString& recordTag) {
        if (const std::optional<Json> record = findInvoice(m_mode, recordTag)) _openEditTab(*record);
    });
    m_phone = std::make_unique<FactorListPhoneLayout>(*this, this);
    connect(invoices, &AccInvoiceList::shownChanged, this, [this] {
        if (m_narrow) m_phone->redraw();
    });
    // The bar's tones and the chips' borders follow the theme.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { redraw(); });
}

QColor InvoiceWorkspace::accent() const {
    return WorkspaceParts::tones(m_mode).accent();
}

// --- Tabs --------------------------------------------------------------------

QStringList InvoiceWorkspace::unsavedItems() const {
    QStringList items;
    for (const auto& tab : m_tabs) {
        if (!tab->hasUnsaved) continue;
        // The kind first: a tab's title alone is a number and a name.
        const QString kind = tab->isNew ? newTabTitle() : QStringLiteral("فاکتور");
        const QString title = tab->title.simplified();
        items.append(title.isEmpty() || title == kind ? kind : kind + QLatin1Char(' ') + title);
    }
    return items;
}

QCoro::Task<bool> InvoiceWorkspace::saveUnsaved() {
    QPointer<InvoiceWorkspace> self(this);
    std::vector<Tab*> dirty;
    for (auto& tab : m_tabs)
        if (tab->hasUnsaved) dirty.push_back(tab.get());
    Tab* firstRefused = nullptr;
    for (Tab* tab : dirty) {
        if (positionOf(tab) < 0 || !tab->editor) continue;
        QPointer<QWidget> editor = tab->editor;
        bool stored = false;
        if (allowed()) stored = co_await saveEditor(editor);
        if (!self) co_return false;
        if (!stored && !firstRefused) firstRefused = tab;
    }
    // Every tab is tried; the page shows the first one refused.
    if (!firstRefused) co_return true;
    if (const int at = positionOf(firstRefused); at >= 0) _animateToTab(at + 1);
    co_return false;
}

QString InvoiceWorkspace::tabTitle(int position) const {
    return m_tabs.at(std::size_t(position))->title;
}
bool InvoiceWorkspace::tabUnsaved(int position) const {
    return m_tabs.at(std::size_t(position))->hasUnsaved;
}
bool InvoiceWorkspace::tabIsNew(int position) const {
    return m_tabs.at(std::size_t(position))->isNew;
}
const Json& InvoiceWorkspace::tabData(int position) const {
    return *m_tabs.at(std::size_t(position))->data;
}
QString InvoiceWorkspace::tabTag(int position) const {
    return JsonFields::anyTextOf(tabData(position), "Tag");
}
QWidget* InvoiceWorkspace::editorOf(int position) const {
    return m_tabs.at(std::size_t(position))->editor;
}

int InvoiceWorkspace::positionOf(const Tab* tab) const {
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].get() == tab) return int(i);
    return -1;
}

int InvoiceWorkspace::positionOfRecord(const QString& recordTag) const {
    // A new invoice's tab keeps its tab tag in data; the record it saves
    // carries the tag its controller was given.
    std::vector<TabMotion::OpenTabTags> tags;
    tags.reserve(m_tabs.size());
    for (const auto& tab : m_tabs) {
        const InvoiceController* controller = tab->editor ? controllerOf(tab->editor) : nullptr;
        tags.push_back({JsonFields::anyTextOf(*tab->data, "Tag"), controller ? controller->tag : QString()});
    }
    return TabMotion::tabOfRecord(tags, recordTag);
}

void InvoiceWorkspace::_openEditTab(JsonView record) {
    if (!allowed()) return;
    const int open = positionOfRecord(JsonFields::anyTextOf(record, "Tag"));
    if (open >= 0) {
        _animateToTab(open + 1);
        return;
    }
    auto tab = std::make_unique<Tab>();
    tab->title = QStringLiteral("#") + JsonFields::anyTextOf(record, "ID") + QStringLiteral("  ") +
                 JsonFields::anyTextOf(record, "BuyerName");
    // A copy of its own, so nothing in the stored list changes before a save.
    tab->data = std::make_shared<Json>(Json::parse(record.dump()));
    addTab(std::move(tab));
}

void InvoiceWorkspace::_openNewFactorTab(std::optional<Json> seed) {
    if (!allowed()) return;
    auto tab = std::make_unique<Tab>();
    tab->title = newTabTitle();
    tab->data = std::make_shared<Json>(Json::object({{"Tag", newTag().toStdString()}}));
    tab->isNew = true;
    tab->seed = std::move(seed);
    addTab(std::move(tab));
}

void InvoiceWorkspace::addTab(std::unique_ptr<Tab> tab) {
    Tab* raw = tab.get();
    raw->host = std::make_unique<TabHost>(this, raw);
    raw->editor = createEditor(*raw, raw->host.get());
    m_tabs.push_back(std::move(tab));
    m_pages->insertWidget(int(m_tabs.size()), raw->editor);
    jumpToTab(int(m_tabs.size()));
}

void InvoiceWorkspace::releaseEditor(QWidget* editor) {
    editor->deleteLater();
}

void InvoiceWorkspace::discardEditor(Tab& tab) {
    if (!tab.host) return; // discarded already
    tab.host->detach();
    QPointer<QWidget> editor = tab.editor;
    if (!editor) return;
    // The host goes with the editor, which may be inside its own call: it
    // goes from the event loop.
    connect(editor, &QObject::destroyed, [host = tab.host.release()] { delete host; });
    editor->hide();
    editor->setParent(nullptr);
    releaseEditor(editor);
}

void InvoiceWorkspace::discardEditors() {
    // The editors go first: their hosts live in the tabs.
    for (auto& tab : m_tabs)
        discardEditor(*tab);
}

// --- Moving between tabs -------------------------------------------------------

void InvoiceWorkspace::_animateToTab(int index) {
    const TabMotion::Move move = TabMotion::moveTo(m_pages->position(), index, int(m_tabs.size()));
    m_index = move.target;
    redraw();
    if (move.jumpTo >= 0) m_pages->jumpTo(move.jumpTo);
    m_pages->slideTo(m_index, move.durationMs);
    arriveOnPlaceholder();
}

void InvoiceWorkspace::jumpToTab(int index) {
    m_index = std::clamp(index, 0, int(m_tabs.size()) + 1);
    m_pages->jumpTo(m_index);
    redraw();
    arriveOnPlaceholder();
}

void InvoiceWorkspace::arriveOnPlaceholder() {
    // Arriving on the placeholder turns it into a new invoice's tab.
    if (m_index == int(m_tabs.size()) + 1 && allowed())
        QTimer::singleShot(0, this, [this] {
            if (m_index == int(m_tabs.size()) + 1) _openNewFactorTab();
        });
}

// --- Closing a tab -------------------------------------------------------------

int InvoiceWorkspace::indexAfterClose(int current, int position, int count) {
    int next = 0;
    if (count <= 1)
        next = 0;
    else if (current == position + 1)
        next = position < count - 1 ? position + 1 : position;
    else
        next = current > position + 1 ? current - 1 : current;
    return std::clamp(next, 0, std::max(0, count - 1));
}

void InvoiceWorkspace::removeTab(int position) {
    if (position < 0 || position >= int(m_tabs.size())) return;
    const int next = indexAfterClose(m_index, position, int(m_tabs.size()));
    std::unique_ptr<Tab> tab = std::move(m_tabs[std::size_t(position)]);
    m_tabs.erase(m_tabs.begin() + position);
    if (tab->editor) m_pages->removeWidget(tab->editor);
    discardEditor(*tab);
    jumpToTab(next);
}

QCoro::Task<void> InvoiceWorkspace::_closeTab(int position) {
    QPointer<InvoiceWorkspace> self(this);
    if (position < 0 || position >= int(m_tabs.size())) co_return;
    Tab* tab = m_tabs[std::size_t(position)].get();
    if (!tab->hasUnsaved) {
        removeTab(position);
        Q_EMIT closeSettled();
        co_return;
    }
    QCoro::Task<QString> ask = WorkspaceParts::askBeforeClosingTab(this, accent(), m_look.fillCloseSave);
    const QString answer = co_await std::move(ask);
    if (!self) co_return;
    if (answer == QLatin1String("discard")) {
        removeTab(positionOf(tab));
    } else if (answer == QLatin1String("save") && positionOf(tab) >= 0) {
        bool stored = true; // an editor not built has nothing to save
        if (QPointer<QWidget> editor = tab->editor) stored = allowed() && co_await saveEditor(editor);
        if (!self) co_return;
        // A refused save keeps the tab and its edits, and shows it.
        if (const int now = positionOf(tab); now >= 0) {
            if (stored)
                removeTab(now);
            else
                _animateToTab(now + 1);
        }
    }
    Q_EMIT closeSettled();
}

// --- Leaving the page ----------------------------------------------------------

void InvoiceWorkspace::onLeaveRequested(Tab* tab, bool discarded) {
    // The user already chose to drop this editor's edits: the question is
    // about the other tabs.
    if (discarded) tab->hasUnsaved = false;
    _handleListBack();
}

QCoro::Task<void> InvoiceWorkspace::_handleListBack() {
    QPointer<InvoiceWorkspace> self(this);
    if (m_leaving) co_return;
    std::vector<Tab*> dirty;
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
        QCoro::Task<bool> saving = saveUnsaved();
        leave = co_await std::move(saving);
        if (!self) co_return;
    }
    m_leaving = false;
    if (leave) closePage();
    Q_EMIT leaveSettled();
}

void InvoiceWorkspace::closePage() {
    WorkspaceParts::popPage(this, m_closing);
}

void InvoiceWorkspace::closeEvent(QCloseEvent* event) {
    // Escape and every other way out take the same check; the page pops
    // itself once the user agrees.
    if (WorkspaceParts::holdClose(event, m_closing, anyUnsaved(m_tabs))) _handleListBack();
}

// --- Titles and PDF ------------------------------------------------------------

void InvoiceWorkspace::onTitleChanged(Tab* tab, const QString& name) {
    if (name.trimmed().isEmpty()) {
        tab->title = newTabTitle();
    } else {
        const QString number = JsonFields::anyTextOf(*tab->data, "ID");
        tab->title =
            (number.isEmpty() ? QString() : QStringLiteral("#") + number) + QStringLiteral("  ") + name;
    }
    redraw();
}

void InvoiceWorkspace::addToExport(InvoiceExport&, const Tab&) const {}

void InvoiceWorkspace::onExportPdf(Tab* tab) {
    InvoiceExport request;
    request.mode = m_mode;
    request.invoice = *tab->data;
    request.controller = tab->editor ? controllerOf(tab->editor) : nullptr;
    addToExport(request, *tab);
    // The editor is the page that asked: once it closes, nothing more is shown.
    QWidget* asking = tab->editor ? tab->editor.data() : this;
    if (InvoiceExportFlow* flow = InvoiceExportFlow::installed()) flow->exportInvoice(asking, request);
}

// --- Drawing -------------------------------------------------------------------

void InvoiceWorkspace::redraw() {
    buildAppBar();
    redrawPhone();
    Q_EMIT redrawn();
}

void InvoiceWorkspace::buildAppBar() {
    PageKit::clearLayout(m_barLayout);
    WorkspaceParts::tintAppBar(m_wideBar, accent());
    m_back = WorkspaceParts::buildListBack(anyUnsaved(m_tabs), m_look.backInAccent ? accent() : QColor(),
                                           [this] { _handleListBack(); });
    m_barLayout->addWidget(m_back);
    m_strip = nullptr;
    m_stripScroll = nullptr;
    if (int(m_tabs.size()) > m_stripTabs) m_stripAtEnd = true;
    m_stripTabs = int(m_tabs.size());
    if (m_tabs.empty()) {
        fillEmptyBar(m_barLayout);
        return;
    }
    m_strip = new QWidget;
    m_strip->setObjectName(QStringLiteral("tabStrip"));
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(buildTabChip(0));
    QWidget* chips =
        WorkspaceParts::buildChipsRow(int(m_tabs.size()), [this](int i) { return buildTabChip(i); });
    auto* scroll = new WorkspaceParts::TabStripScroll;
    scroll->setObjectName(m_look.stripScrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(chips->sizeHint().height() + 4);
    scroll->setWidget(chips);
    scroll->takeWheelOf(chips);
    strip->addWidget(scroll, 1);
    m_stripScroll = scroll;
    QPushButton* add = newTabButton(m_index == int(m_tabs.size()) + 1);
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

QWidget* InvoiceWorkspace::buildTabChip(int index) {
    WorkspaceParts::TabChip chip;
    chip.index = index;
    chip.current = index == m_index;
    chip.tone = accent();
    chip.currentBorder = chip.tone;
    std::function<void()> onClose;
    if (index == 0) {
        chip.bold = true;
        dressChip(chip, nullptr);
    } else {
        const Tab& tab = *m_tabs[std::size_t(index - 1)];
        chip.hasUnsaved = tab.hasUnsaved;
        chip.title = fontMetrics().elidedText(tab.title, Qt::ElideRight, 120);
        chip.toolTip = tab.title;
        dressChip(chip, &tab);
        onClose = [this, raw = &tab] {
            if (const int at = positionOf(raw); at >= 0) _closeTab(at);
        };
    }
    return WorkspaceParts::buildTabChip(chip, onClose, [this, index] { _animateToTab(index); });
}

// --- The narrow layout -----------------------------------------------------------

QSize InvoiceWorkspace::minimumSizeHint() const {
    // A phone's width: below 600 pixels the narrow layout takes over.
    return {kNarrowMinimumWidth, QWidget::minimumSizeHint().height()};
}

void InvoiceWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void InvoiceWorkspace::applyLayout() {
    // Without access there is no list to draw narrow.
    const bool narrow = m_invoices && PhoneLayout::isPhoneLayout(PhoneLayout::widthOf(this));
    if (narrow == m_narrow) return;
    m_narrow = narrow;
    WorkspaceParts::swapListPage(m_pages, m_listPage, m_phoneBody, narrow, m_index,
                                 [this] { return m_phone->buildPhoneListBody(); });
    m_wideBar->setVisible(!narrow);
    redrawPhone();
}

void InvoiceWorkspace::redrawPhone() {
    if (m_phone) WorkspaceParts::redrawNarrowBar(*m_phone, m_phoneBar, m_narrow, m_column);
}

std::vector<PhoneListTab> InvoiceWorkspace::phoneTabs() const {
    std::vector<PhoneListTab> tabs;
    tabs.reserve(m_tabs.size());
    for (const auto& tab : m_tabs) {
        const QString id = JsonFields::anyTextOf(*tab->data, "ID");
        tabs.push_back({tab->title, id.isEmpty() ? std::nullopt : std::optional<QString>(id), tab->isNew,
                        tab->hasUnsaved});
    }
    return tabs;
}

PhoneRecordList InvoiceWorkspace::phoneFilteredList() const {
    if (!m_invoices) return {};
    return {m_invoices->query().sharedRecords(), m_invoices->shown()};
}

std::vector<SortField> InvoiceWorkspace::narrowSortFields() const {
    const SortField paid =
        m_invoices->query().isReceiveSide() ? SortField::sellReceiveValue : SortField::buyPayValue;
    return {SortField::createDate, SortField::remainingValue, paid, SortField::finalValue,
            SortField::id,         SortField::buyerName};
}

QString InvoiceWorkspace::narrowSortLabel(SortField field) const {
    return AccInvoiceList::sortCaption(field, m_mode);
}

std::vector<PhoneChoice> InvoiceWorkspace::phoneSortChoices() {
    std::vector<PhoneChoice> choices;
    if (!m_invoices) return choices;
    const InvoiceListQuery& query = m_invoices->query();
    for (const SortField field : narrowSortFields()) {
        PhoneChoice choice;
        choice.label = narrowSortLabel(field);
        choice.selected = field == query.sortField();
        if (choice.selected)
            choice.icon =
                query.sortDirection() == SortDirection::asc ? Glyphs::arrowUpward : Glyphs::arrowDownward;
        choice.onTap = [list = QPointer<AccInvoiceList>(m_invoices), field] {
            if (list) list->onSortFieldTap(field);
        };
        choices.push_back(std::move(choice));
    }
    return choices;
}

std::vector<PhoneChoice> InvoiceWorkspace::phoneRangeChoices() {
    std::vector<PhoneChoice> choices;
    if (!m_invoices) return choices;
    for (const DateFilter filter : {DateFilter::all, DateFilter::past24h, DateFilter::past3days,
                                    DateFilter::pastWeek, DateFilter::pastMonth, DateFilter::pastYear}) {
        PhoneChoice choice;
        choice.label = narrowDateLabel(filter);
        choice.selected = filter == m_invoices->query().dateFilter();
        choice.onTap = [list = QPointer<AccInvoiceList>(m_invoices), filter] {
            if (list) list->setDateFilter(filter);
        };
        choices.push_back(std::move(choice));
    }
    return choices;
}

QLineEdit* InvoiceWorkspace::phoneSearchCtrl() const {
    return m_invoices ? m_invoices->searchField() : nullptr;
}
QString InvoiceWorkspace::phoneSearchQuery() const {
    return m_invoices ? m_invoices->query().searchText() : QString();
}
bool InvoiceWorkspace::phoneRangeIsAll() const {
    return !m_invoices || m_invoices->query().dateFilter() == DateFilter::all;
}
bool InvoiceWorkspace::phoneSortIsDefault() const {
    return !m_invoices || (m_invoices->query().sortField() == SortField::createDate &&
                           m_invoices->query().sortDirection() == SortDirection::desc);
}

#include "moc_InvoiceWorkspace.cpp"
