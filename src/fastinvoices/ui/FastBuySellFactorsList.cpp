#include "fastinvoices/ui/FastBuySellFactorsList.h"

#include "accounting/InvoiceDeletion.h"
#include "accounting/TabMotion.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/AccInvoiceList.h"
#include "accounting/ui/WorkspaceParts.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Tags.h"
#include "fastinvoices/FastFactorDeletion.h"
#include "fastinvoices/FastFactorModes.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "fastinvoices/ui/FastInvoiceList.h"
#include "invoice/InvoiceController.h"
#include "narrow/FactorListPhoneLayout.h"
#include "narrow/PhoneLayout.h"
#include "platform/Clock.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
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

using namespace FastInvoices;

struct _FastBuySellFactorsListState::_FactorTab {
    QString title;
    std::shared_ptr<Json> data;
    bool isNew = false;
    bool hasUnsaved = false;
    std::unique_ptr<TabHost> host;
    QPointer<FastBuySellTableState> editor; // the tab's editor key
};

// Passes one editor's requests on with the tab they came from.
class _FastBuySellFactorsListState::TabHost final : public AccInvoiceHost {
  public:
    TabHost(_FastBuySellFactorsListState* page, _FactorTab* tab) : m_page(page), m_tab(tab) {}
    // The tab closed; its editor, going later, asks nothing more.
    void detach() { m_tab = nullptr; }
    void requestLeave(Leave why) override {
        if (m_tab) m_page->onLeaveRequested(m_tab, why == Leave::discarded);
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
    _FastBuySellFactorsListState* m_page;
    _FactorTab* m_tab;
};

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
    return fastFactorMode(m_in.mode).pageTitle;
}
QString _FastBuySellFactorsListState::_listTabTitle() const {
    return fastFactorMode(m_in.mode).listTabTitle;
}
QString _FastBuySellFactorsListState::_newTabTitle() const {
    return fastFactorMode(m_in.mode).newTabTitle;
}
QString _FastBuySellFactorsListState::phoneListName() const {
    return fastFactorMode(m_in.mode).phoneListName;
}
bool _FastBuySellFactorsListState::_isSell() const {
    return isSell(m_in.mode);
}
bool _FastBuySellFactorsListState::_isBuy() const {
    return isBuy(m_in.mode);
}
bool _FastBuySellFactorsListState::_isPre() const {
    return isPre(m_in.mode);
}
QColor _FastBuySellFactorsListState::accent() const {
    return WorkspaceParts::tones(m_in.mode).accent();
}

// --- Building ------------------------------------------------------------------

_FastBuySellFactorsListState::_FastBuySellFactorsListState(FastBuySellFactorsList inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("factorsAppBar"));
    m_barLayout = new QHBoxLayout(bar);
    m_barLayout->setContentsMargins(8, 4, 8, 4);
    m_wideBar = bar;
    column->addWidget(bar);
    m_pageView = new PageSlider;
    column->addWidget(m_pageView, 1);
    m_list = new FastInvoiceList(m_in.mode);
    m_pageView->addWidget(m_list);
    m_placeholder = new QWidget;
    m_placeholder->setObjectName(QStringLiteral("newPlaceholder"));
    m_pageView->addWidget(m_placeholder);

    Accounting::AccInvoiceList* list = m_list->list();
    connect(list, &Accounting::AccInvoiceList::openRequested, this, [this](const QString& recordTag) {
        if (const std::optional<Json> record = Accounting::findInvoice(m_in.mode, recordTag))
            _openEditTab(*record);
    });
    connect(list, &Accounting::AccInvoiceList::deleteRequested, this,
            [this](const QString& recordTag, int position) {
                if (const std::optional<Json> record = Accounting::findInvoice(m_in.mode, recordTag))
                    _confirmDeleteFactor(*record, position);
            });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onNew = [this] { _openNewFactorTab(); }}, true));
    // The window may shrink past the wide list to reach the narrow layout.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    m_phone = std::make_unique<FactorListPhoneLayout>(*this, this);
    connect(list, &Accounting::AccInvoiceList::shownChanged, this, [this] {
        if (m_narrow) m_phone->redraw();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        // The bar's tones follow the theme.
        buildAppBar();
        if (m_narrow) redrawPhone();
    });
    buildAppBar();
}

_FastBuySellFactorsListState::~_FastBuySellFactorsListState() {
    // The editors go first: their hosts live in the tabs.
    for (auto& tab : _tabs)
        discardEditor(*tab);
    // The narrow widgets read this page's members.
    m_phone.reset();
    delete m_phoneBar.data();
}

// --- Tabs ----------------------------------------------------------------------

QString _FastBuySellFactorsListState::tabTitle(int position) const {
    return _tabs.at(std::size_t(position))->title;
}
bool _FastBuySellFactorsListState::tabUnsaved(int position) const {
    return _tabs.at(std::size_t(position))->hasUnsaved;
}
bool _FastBuySellFactorsListState::tabIsNew(int position) const {
    return _tabs.at(std::size_t(position))->isNew;
}
const Json& _FastBuySellFactorsListState::tabData(int position) const {
    return *_tabs.at(std::size_t(position))->data;
}
FastBuySellTableState* _FastBuySellFactorsListState::editorAt(int position) const {
    return _tabs.at(std::size_t(position))->editor;
}

int _FastBuySellFactorsListState::positionOf(const _FactorTab* tab) const {
    for (std::size_t i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].get() == tab) return int(i);
    return -1;
}

int _FastBuySellFactorsListState::positionOfRecord(const QString& recordTag) const {
    // A new invoice's tab keeps its tab tag in data; the record it saves
    // carries the tag its controller was given.
    std::vector<OpenTabTags> tags;
    tags.reserve(_tabs.size());
    for (const auto& tab : _tabs) {
        const InvoiceController* controller = tab->editor ? tab->editor->controller() : nullptr;
        tags.push_back({JsonFields::anyTextOf(*tab->data, "Tag"), controller ? controller->tag : QString()});
    }
    return tabOfRecord(tags, recordTag);
}

void _FastBuySellFactorsListState::_openNewFactorTab() {
    auto tab = std::make_unique<_FactorTab>();
    tab->title = _newTabTitle();
    tab->data = std::make_shared<Json>(
        Json::object({{"Tag", Database::generateTag(fastFactorMode(m_in.mode).tagPrefix, 4).toStdString()}}));
    tab->isNew = true;
    addTab(std::move(tab));
}

void _FastBuySellFactorsListState::_openEditTab(JsonView record) {
    const int open = positionOfRecord(JsonFields::anyTextOf(record, "Tag"));
    if (open >= 0) {
        _animateToTab(open + 1);
        return;
    }
    auto tab = std::make_unique<_FactorTab>();
    tab->title = QStringLiteral("#") + JsonFields::anyTextOf(record, "ID") + QStringLiteral("  ") +
                 JsonFields::anyTextOf(record, "BuyerName");
    // A copy of its own: nothing in the stored list changes before a save.
    tab->data = std::make_shared<Json>(Json::parse(record.dump()));
    addTab(std::move(tab));
}

void _FastBuySellFactorsListState::addTab(std::unique_ptr<_FactorTab> tab) {
    _FactorTab* raw = tab.get();
    raw->host = std::make_unique<TabHost>(this, raw);
    FastBuySellTable in;
    in.isEdit = !raw->isNew;
    in.data = raw->data;
    in.mode = m_in.mode;
    raw->editor = new FastBuySellTableState(std::move(in), raw->host.get());
    _tabs.push_back(std::move(tab));
    m_pageView->insertWidget(int(_tabs.size()), raw->editor);
    _rebuildTabController(int(_tabs.size()));
}

void _FastBuySellFactorsListState::discardEditor(_FactorTab& tab) {
    tab.host->detach();
    QPointer<FastBuySellTableState> editor = tab.editor;
    if (!editor) return;
    // The host goes with the editor, which may still be opening its invoice:
    // it goes once open, from the event loop.
    connect(editor, &QObject::destroyed, [host = tab.host.release()] { delete host; });
    editor->hide();
    editor->setParent(nullptr);
    if (editor->isOpen())
        editor->deleteLater();
    else
        connect(editor, &FastBuySellTableState::opened, editor, &QObject::deleteLater);
}

void _FastBuySellFactorsListState::_rebuildTabController(std::optional<int> jumpTo) {
    m_index = std::clamp(jumpTo.value_or(m_index), 0, int(_tabs.size()) + 1);
    m_pageView->jumpTo(m_index);
    redraw();
    arriveOnPlaceholder();
}

void _FastBuySellFactorsListState::_animateToTab(int index) {
    const TabMotion::Move move = TabMotion::moveTo(m_pageView->position(), index, int(_tabs.size()));
    m_index = move.target;
    redraw();
    if (move.jumpTo >= 0) m_pageView->jumpTo(move.jumpTo);
    m_pageView->slideTo(m_index, move.durationMs);
    arriveOnPlaceholder();
}

void _FastBuySellFactorsListState::arriveOnPlaceholder() {
    // Arriving on the placeholder turns it into a new invoice's tab.
    if (m_index == int(_tabs.size()) + 1)
        QTimer::singleShot(0, this, [this] {
            if (m_index == int(_tabs.size()) + 1) _openNewFactorTab();
        });
}

void _FastBuySellFactorsListState::removeTab(int position) {
    if (position < 0 || position >= int(_tabs.size())) return;
    const int next = _BuySellFactorsListState::indexAfterClose(m_index, position, int(_tabs.size()));
    std::unique_ptr<_FactorTab> tab = std::move(_tabs[std::size_t(position)]);
    _tabs.erase(_tabs.begin() + position);
    if (tab->editor) m_pageView->removeWidget(tab->editor);
    discardEditor(*tab);
    _rebuildTabController(next);
}

QCoro::Task<void> _FastBuySellFactorsListState::_closeTab(int position) {
    QPointer<_FastBuySellFactorsListState> self(this);
    if (position < 0 || position >= int(_tabs.size())) co_return;
    _FactorTab* tab = _tabs[std::size_t(position)].get();
    if (!tab->hasUnsaved) {
        removeTab(position);
        Q_EMIT closeSettled();
        co_return;
    }
    QCoro::Task<QString> ask = WorkspaceParts::askBeforeClosingTab(this, accent(), true);
    const QString answer = co_await std::move(ask);
    if (!self) co_return;
    if (answer == QLatin1String("discard")) {
        removeTab(positionOf(tab));
    } else if (answer == QLatin1String("save") && positionOf(tab) >= 0) {
        bool stored = true; // an editor not built has nothing to save
        if (tab->editor) {
            QPointer<FastBuySellTableState> editor = tab->editor;
            stored = co_await editor->_save();
        }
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

// --- Leaving -------------------------------------------------------------------

void _FastBuySellFactorsListState::onLeaveRequested(_FactorTab* tab, bool discarded) {
    // The user already chose to drop this editor's edits: the question is
    // about the other tabs.
    if (discarded) tab->hasUnsaved = false;
    _handleListBack();
}

QCoro::Task<void> _FastBuySellFactorsListState::_handleListBack() {
    QPointer<_FastBuySellFactorsListState> self(this);
    if (m_leaving) co_return;
    std::vector<_FactorTab*> dirty;
    for (auto& tab : _tabs)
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
        _FactorTab* firstRefused = nullptr;
        for (_FactorTab* tab : dirty) {
            if (positionOf(tab) < 0 || !tab->editor) continue;
            QPointer<FastBuySellTableState> editor = tab->editor;
            const bool stored = co_await editor->_save();
            if (!self) co_return;
            if (!stored && !firstRefused) firstRefused = tab;
        }
        // Every tab is tried; the page stays on the first one refused.
        if (firstRefused) {
            leave = false;
            if (const int at = positionOf(firstRefused); at >= 0) _animateToTab(at + 1);
        }
    }
    m_leaving = false;
    if (leave) closePage();
    Q_EMIT leaveSettled();
}

void _FastBuySellFactorsListState::closePage() {
    WorkspaceParts::popPage(this, m_closing);
}

void _FastBuySellFactorsListState::closeEvent(QCloseEvent* event) {
    const bool dirty =
        std::any_of(_tabs.begin(), _tabs.end(), [](const auto& tab) { return tab->hasUnsaved; });
    // Escape and every other way out take the same check; the page pops
    // itself once the user agrees.
    if (WorkspaceParts::holdClose(event, m_closing, dirty)) _handleListBack();
}

// --- Titles --------------------------------------------------------------------

void _FastBuySellFactorsListState::onExportPdf(_FactorTab* tab) {
    // An invoice without an accounting document prints no account status.
    InvoiceExport request;
    request.mode = m_in.mode;
    request.invoice = *tab->data;
    request.controller = tab->editor ? tab->editor->controller() : nullptr;
    // The editor is the page that asked: once it closes, nothing more is shown.
    QWidget* asking = tab->editor ? static_cast<QWidget*>(tab->editor.data()) : this;
    InvoiceExportFlow::current().exportInvoice(asking, request);
}

void _FastBuySellFactorsListState::onTitleChanged(_FactorTab* tab, const QString& name) {
    if (name.trimmed().isEmpty()) {
        tab->title = _newTabTitle();
    } else {
        const QString number = JsonFields::anyTextOf(*tab->data, "ID");
        tab->title =
            (number.isEmpty() ? QString() : QStringLiteral("#") + number) + QStringLiteral("  ") + name;
    }
    redraw();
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
    const std::optional<WriteOutcome> outcome = co_await deleteFastFactor(m_in.mode, recordTag);
    if (!self) co_return;
    if (outcome && outcome->status == WriteOutcome::Status::refused) {
        GlassToast::showGlassToast(outcome->reason, {.context = this, .kind = GlassToastKind::error});
        Q_EMIT deleteSettled();
        co_return;
    }
    if (outcome && !outcome->isStored() && !outcome->reason.isEmpty())
        GlassToast::showGlassToast(outcome->reason, {.context = this});
    // Its open tab closes without the save question: saving it would write
    // the deleted invoice back.
    if (const int open = positionOfRecord(recordTag); open >= 0) removeTab(open);
    m_list->list()->refresh();
    Q_EMIT deleteSettled();
}

void _FastBuySellFactorsListState::phoneDeleteFactor(JsonView record) {
    const QString recordTag = JsonFields::anyTextOf(record, "Tag");
    const JsonHold list = Accounting::invoicesOf(m_in.mode);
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

// --- Narrow members --------------------------------------------------------------

std::vector<PhoneListTab> _FastBuySellFactorsListState::phoneTabs() const {
    std::vector<PhoneListTab> tabs;
    for (const auto& tab : _tabs) {
        const QString id = JsonFields::anyTextOf(*tab->data, "ID");
        tabs.push_back({tab->title, id.isEmpty() ? std::nullopt : std::optional<QString>(id), tab->isNew,
                        tab->hasUnsaved});
    }
    return tabs;
}

PhoneRecordList _FastBuySellFactorsListState::phoneFilteredList() const {
    // The list as shown: the same filter and order as _filteredSortedList.
    const Accounting::AccInvoiceList* list = m_list->list();
    return {list->query().sharedRecords(), list->shown()};
}

std::vector<PhoneChoice> _FastBuySellFactorsListState::phoneSortChoices() {
    QPointer<Accounting::AccInvoiceList> list = m_list->list();
    const Accounting::InvoiceListQuery& query = list->query();
    std::vector<PhoneChoice> choices;
    for (Accounting::SortField field : narrowSortFields(m_in.mode)) {
        PhoneChoice choice{narrowSortLabel(field, m_in.mode), field == query.sortField(), [list, field] {
                               if (list) list->onSortFieldTap(field);
                           }};
        if (choice.selected)
            choice.icon = query.sortDirection() == Accounting::SortDirection::asc ? Glyphs::arrowUpward
                                                                                  : Glyphs::arrowDownward;
        choices.push_back(std::move(choice));
    }
    return choices;
}

std::vector<PhoneChoice> _FastBuySellFactorsListState::phoneRangeChoices() {
    QPointer<Accounting::AccInvoiceList> list = m_list->list();
    std::vector<PhoneChoice> choices;
    using Accounting::DateFilter;
    for (DateFilter filter : {DateFilter::all, DateFilter::past24h, DateFilter::past3days,
                              DateFilter::pastWeek, DateFilter::pastMonth, DateFilter::pastYear})
        choices.push_back({narrowDateLabel(filter), filter == list->query().dateFilter(), [list, filter] {
                               if (list) list->setDateFilter(filter);
                           }});
    return choices;
}

QWidget* _FastBuySellFactorsListState::phoneListNote() {
    const QString text = noVoucherNote(m_in.mode);
    if (text.isEmpty()) return nullptr;
    auto* note = new QLabel(text);
    note->setTextFormat(Qt::PlainText);
    note->setObjectName(QStringLiteral("phoneListNote"));
    note->setWordWrap(true);
    note->setStyleSheet(WorkspaceParts::noteStyle(note->objectName()) +
                        QStringLiteral(" #%1 { padding: 6px 10px; }").arg(note->objectName()));
    return note;
}

QLineEdit* _FastBuySellFactorsListState::phoneSearchCtrl() const {
    return m_list->list()->searchField();
}
QString _FastBuySellFactorsListState::phoneSearchQuery() const {
    return m_list->list()->query().searchText();
}
bool _FastBuySellFactorsListState::phoneRangeIsAll() const {
    return m_list->list()->query().dateFilter() == Accounting::DateFilter::all;
}
bool _FastBuySellFactorsListState::phoneSortIsDefault() const {
    const Accounting::InvoiceListQuery& query = m_list->list()->query();
    return query.sortField() == Accounting::SortField::createDate &&
           query.sortDirection() == Accounting::SortDirection::desc;
}

// --- Drawing -------------------------------------------------------------------

void _FastBuySellFactorsListState::redraw() {
    buildAppBar();
    redrawPhone();
    Q_EMIT redrawn();
}

void _FastBuySellFactorsListState::buildAppBar() {
    PageKit::clearLayout(m_barLayout);
    WorkspaceParts::tintAppBar(m_wideBar, accent());
    const bool anyDirty =
        std::any_of(_tabs.begin(), _tabs.end(), [](const auto& tab) { return tab->hasUnsaved; });
    m_back = WorkspaceParts::buildListBack(anyDirty, accent(), [this] { _handleListBack(); });
    m_barLayout->addWidget(m_back);
    m_strip = nullptr;
    m_tabScroll = nullptr;
    if (_tabs.empty()) {
        m_barLayout->addStretch(1);
        m_barLayout->addWidget(glyphLabel(_isPre() ? Glyphs::description : Glyphs::checklist, 20, accent()));
        auto* title = new QLabel(_pageTitle());
        title->setObjectName(QStringLiteral("pageTitle"));
        title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(accent().name()));
        m_barLayout->addWidget(title);
        m_barLayout->addStretch(1);
        auto* add = new QPushButton(QStringLiteral("+ فاکتور جدید   Ctrl+N"));
        add->setObjectName(QStringLiteral("newFactor"));
        add->setStyleSheet(
            QStringLiteral("background: %1; color: white; border-radius: 6px; padding: 4px 10px;")
                .arg(accent().name()));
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
        WorkspaceParts::buildChipsRow(int(_tabs.size()), [this](int i) { return _buildTabChip(i); });
    auto* scroll = new WorkspaceParts::TabStripScroll;
    m_tabScroll = scroll;
    m_tabScroll->setObjectName(QStringLiteral("tabScroll"));
    m_tabScroll->setFrameShape(QFrame::NoFrame);
    m_tabScroll->setWidgetResizable(true);
    m_tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScroll->setFixedHeight(chips->sizeHint().height() + 4);
    m_tabScroll->setWidget(chips);
    scroll->takeWheelOf(chips);
    strip->addWidget(m_tabScroll, 1);
    auto* add = new QPushButton(QStringLiteral("+ جدید"));
    add->setObjectName(QStringLiteral("newTab"));
    if (m_index == int(_tabs.size()) + 1)
        add->setStyleSheet(QStringLiteral("color: %1;").arg(accent().name()));
    connect(add, &QPushButton::clicked, this, [this] { _openNewFactorTab(); });
    strip->addWidget(add);
    m_barLayout->addWidget(m_strip, 1);
}

QWidget* _FastBuySellFactorsListState::_buildTabChip(int index) {
    WorkspaceParts::TabChip chip;
    chip.index = index;
    chip.current = index == m_index;
    chip.tone = accent();
    chip.currentBorder = chip.tone;
    std::function<void()> onClose;
    if (index == 0) {
        chip.leading = glyphLabel(Glyphs::checklist, 16, palette().color(QPalette::WindowText));
        chip.title = _listTabTitle();
        chip.bold = true;
    } else {
        const _FactorTab& tab = *_tabs[std::size_t(index - 1)];
        chip.hasUnsaved = tab.hasUnsaved;
        chip.leading = glyphLabel(tab.isNew ? Glyphs::add : Glyphs::edit, 16, chip.tone);
        chip.title = fontMetrics().elidedText(tab.title, Qt::ElideRight, 120);
        chip.toolTip = tab.title;
        onClose = [this, raw = &tab] {
            if (const int at = positionOf(raw); at >= 0) _closeTab(at);
        };
    }
    return WorkspaceParts::buildTabChip(chip, onClose, [this, index] { _animateToTab(index); });
}

// --- The narrow layout -----------------------------------------------------------

QSize _FastBuySellFactorsListState::minimumSizeHint() const {
    // A phone's width: below 600 pixels the narrow layout takes over.
    return {_BuySellFactorsListState::kNarrowMinimumWidth, QWidget::minimumSizeHint().height()};
}

void _FastBuySellFactorsListState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void _FastBuySellFactorsListState::applyLayout() {
    const bool narrow = PhoneLayout::isPhoneLayout(PhoneLayout::widthOf(this));
    if (narrow == m_narrow) return;
    m_narrow = narrow;
    WorkspaceParts::swapListPage(m_pageView, m_list, m_phoneBody, narrow, m_index,
                                 [this] { return m_phone->buildPhoneListBody(); });
    m_wideBar->setVisible(!narrow);
    redrawPhone();
}

void _FastBuySellFactorsListState::redrawPhone() {
    WorkspaceParts::redrawNarrowBar(*m_phone, m_phoneBar, m_narrow, m_wideBar->parentWidget());
}
