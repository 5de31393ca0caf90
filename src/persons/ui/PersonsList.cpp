#include "persons/ui/PersonsList.h"

#include "widgets/SortMenuButton.h"

#include "core/AmountText.h"
#include "core/SortKeys.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "core/Units.h"
#include "persons/PersonGroups.h"
#include "persons/PersonRecord.h"
#include "persons/PersonsService.h"
#include "persons/ui/Newperson.h"
#include "persons/ui/PersonCard.h"
#include "persons/ui/PersonGroupsUi.h"
#include "persons/ui/PersonsUiParts.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"
#include "reports/PersonBalances.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"
#include "widgets/ViewerAllowed.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using JsonFields::textOf;
using namespace PersonsUi;

namespace {

QString joined(JsonView person, const char* key) {
    QStringList items;
    const JsonView found = person[key];
    if (found.is_array())
        for (const JsonView item : found) items << JsonFields::asText(item);
    return items.join(QLatin1Char(' '));
}

long long integerOf(JsonView person, const char* key) {
    const JsonView found = person[key];
    if (!found.is_number()) return 0;
    return static_cast<long long>(found.get<std::int64_t>());
}

// Cards placed in rows of equal width, by the grid rule.
class CardGrid final : public QWidget {
  public:
    CardGrid(QList<QWidget*> cards, int gap, int target, int maxColumns, int cardHeight)
        : m_cards(std::move(cards)), m_gap(gap), m_target(target), m_max(maxColumns), m_height(cardHeight) {
        for (QWidget* card : m_cards) card->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    int columnsFor(int width) const {
        return std::clamp((width + m_gap) / (m_target + m_gap), 1, m_max);
    }
    // As wide as the most columns: the centred page column then takes all
    // the width it may have.
    QSize sizeHint() const override { return {m_max * (m_target + m_gap), heightFor(width())}; }
    QSize minimumSizeHint() const override { return {m_target / 2, 0}; }
    int heightFor(int width) const {
        const int n = columnsFor(std::max(width, 1));
        const int rows = (int(m_cards.size()) + n - 1) / n;
        return rows == 0 ? 0 : rows * m_height + (rows - 1) * m_gap;
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const int n = columnsFor(width());
        const double cardWidth = double(width() - (n - 1) * m_gap) / n;
        for (int i = 0; i < m_cards.size(); ++i) {
            const int row = i / n, col = i % n;
            const int x = int(col * (cardWidth + m_gap));
            // Right to left: the first card stands at the right.
            const int left = layoutDirection() == Qt::RightToLeft ? width() - x - int(cardWidth) : x;
            m_cards[i]->setGeometry(left, row * (m_height + m_gap), int(cardWidth), m_height);
            m_cards[i]->show();
        }
        const int wanted = heightFor(width());
        if (height() != wanted) setFixedHeight(wanted);
    }

  private:
    QList<QWidget*> m_cards;
    int m_gap, m_target, m_max, m_height;
};

} // namespace

PersonsList::PersonsList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PersonsList"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("appBar"));
    m_bar->setAutoFillBackground(true);
    m_barRow = new QHBoxLayout(m_bar);
    m_barRow->setContentsMargins(12, 8, 12, 8);
    page->addWidget(m_bar);
    const PageKit::Column column = PageKit::centredColumn(1280);
    m_scroll = column.scroll;
    m_column = column.column;
    m_body = column.layout;
    page->addWidget(m_scroll, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onNew = [this] { _openPersonForm(); }}, true));
    QPushButton* fab = ButtonBuilders::filledButton(QStringLiteral("شخص جدید"), QColor::fromRgba(kFilled));
    fab->setObjectName(QStringLiteral("fab"));
    fab->setParent(this);
    connect(fab, &QPushButton::clicked, this, [this] { _openPersonForm(); });
    m_fab = fab;

    connect(&Database::personCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QStringLiteral("PersonsList")) m_balancesStale = true;
        redraw();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { redraw(); });
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QStringLiteral("personsCardSize")) redraw();
    });
    redraw();
}

PersonsList::~PersonsList() = default;

int PersonsList::columnsFor(int width, bool compact, bool phone) {
    const int gap = compact ? 10 : 14;
    const int target = compact ? (phone ? 150 : 215) : 290;
    return std::clamp((width + gap) / (target + gap), 1, compact ? 7 : 5);
}

bool PersonsList::compactCards() const {
    return Database::mainCTRL().personsCardSize() == QStringLiteral("compact");
}

double PersonsList::balanceOf(const QString& tag) const {
    auto found = m_balances.find(tag.toStdString());
    return found == m_balances.end() ? 0 : found->second;
}

void PersonsList::gatherBalances() {
    if (!m_balancesStale) return;
    m_balancesStale = false;
    ++m_gatherings;
    CurrencyConverter converter = ExchangeRates::reportConverter();
    m_code = converter.target();
    if (!m_index) m_index = std::make_unique<PersonBalanceIndex>();
    m_balances.clear();
    const JsonHold persons = Database::personCTRL().view("PersonsList");
    if (!persons.is_array()) return;
    for (const JsonView person : persons) {
        if (!person.is_object()) continue;
        m_balances[textOf(person, "Tag").toStdString()] = m_index->balance(person, converter);
    }
}

QList<Json> PersonsList::_filteredPersons() const {
    QList<Json> shown;
    const JsonHold persons = Database::personCTRL().view("PersonsList");
    if (!persons.is_array()) return shown;
    const QString query = AmountText::searchKey(m_search.trimmed());
    for (const JsonView person : persons) {
        if (!person.is_object()) continue;
        if (m_group != QLatin1String(PersonGroups::allKey) && textOf(person, "GroupTag") != m_group) continue;
        if (!query.isEmpty() && !AmountText::searchKey(PersonRecord::fullName(person)).contains(query) &&
            !AmountText::searchKey(joined(person, "Mobiles")).contains(query) &&
            !AmountText::searchKey(joined(person, "Phones")).contains(query))
            continue;
        shown << person.toJson();
    }
    // Each key made once per person, not at every comparison.
    if (m_sort == QStringLiteral("id")) {
        SortKeys::stableSortBy(shown, [](const Json& p) { return PersonRecord::idOf(p); });
    } else if (m_sort == QStringLiteral("recent")) {
        SortKeys::stableSortBy(
            shown,
            [](const Json& p) {
                const long long updated = integerOf(p, "UpdatedAt");
                return updated ? updated : integerOf(p, "CreatedAt");
            },
            std::greater<>());
    } else {
        SortKeys::stableSortBy(shown, [](const Json& p) { return PersonRecord::fullName(p).toLower(); });
    }
    return shown;
}

void PersonsList::redraw() {
    gatherBalances();
    drawBar();
    PageKit::clearLayout(m_body);
    m_cards = nullptr;
    const bool phone = width() < 600;
    m_body->setContentsMargins(phone ? 8 : 16, phone ? 12 : 16, phone ? 8 : 16, phone ? 96 : 32);
    m_fab->setVisible(phone && !m_selecting);
    const JsonHold persons = Database::personCTRL().view("PersonsList");
    if (!persons.is_array() || persons.empty()) {
        auto* empty = new EmptyStateCard(
            Glyphs::group, QStringLiteral("هنوز شخصی ثبت نشده"),
            QStringLiteral("مشتری‌ها، تأمین‌کننده‌ها و هر کسی که با او حساب دارید را اینجا ثبت کنید تا فاکتورها، "
                           "دریافت‌ها و پرداخت‌ها به نامشان ثبت شود."),
            QStringLiteral("افزودن شخص"), Glyphs::personAdd, [this] { _openPersonForm(); }, QColor::fromRgba(kFilled));
        empty->setObjectName(QStringLiteral("emptyState"));
        m_body->addWidget(empty);
        m_body->addStretch(1);
        return;
    }
    m_body->addWidget(summary());
    m_body->addWidget(groupControls());
    drawCards();
    m_body->addStretch(1);
}

void PersonsList::drawCards() {
    const QList<Json> shown = _filteredPersons();
    if (shown.isEmpty()) {
        auto* none = new QWidget;
        none->setObjectName(QStringLiteral("noMatch"));
        auto* column = new QVBoxLayout(none);
        TextBlock* title = TextBuilders::text(QStringLiteral("نتیجه‌ای یافت نشد"), 15, QFont::Bold, 1);
        title->setHorizontalAlignment(Qt::AlignHCenter);
        TextBlock* hint = TextBuilders::mutedText(QStringLiteral("گروه یا جستجو را تغییر دهید"), 12.5, 1);
        hint->setHorizontalAlignment(Qt::AlignHCenter);
        column->addSpacing(24);
        column->addWidget(title);
        column->addWidget(hint);
        m_body->addWidget(none);
        m_cards = none;
        return;
    }
    const bool compact = compactCards();
    const bool phone = width() < 600;
    const _PersonCard::Size size = compact ? (phone ? _PersonCard::Size::tiny : _PersonCard::Size::compact)
                                           : _PersonCard::Size::normal;
    QList<QWidget*> cards;
    for (const Json& person : shown) {
        const QString tag = textOf(person, "Tag");
        const double balance = balanceOf(tag);
        _PersonCard::Callbacks callbacks;
        callbacks.tap = [this, person, tag, balance] {
            if (m_selecting) return _toggleSelect(tag);
            showPersonDetailDialog(this, person, [this, person] { _openPersonForm(person); }, m_code, balance);
        };
        callbacks.longPress = [this, tag] {
            m_selecting = true;
            _toggleSelect(tag);
        };
        callbacks.edit = [this, person] { _openPersonForm(person); };
        callbacks.remove = [this, person] { _deletePerson(person); };
        cards << new _PersonCard(person, balance, m_code, size, m_selection.contains(tag), m_selecting, callbacks);
    }
    // The cards stand as tall as their lines need, at least their size's
    // usual height: the smallest cards' lines need more than it gives.
    int cardHeight = _PersonCard::heightOf(size);
    for (QWidget* card : cards) cardHeight = std::max(cardHeight, card->layout()->minimumSize().height());
    for (QWidget* card : cards) card->setFixedHeight(cardHeight);
    const int gap = compact ? 10 : 14;
    auto* grid = new CardGrid(cards, gap, compact ? (phone ? 150 : 215) : 290, compact ? 7 : 5, cardHeight);
    grid->setObjectName(QStringLiteral("cards"));
    m_body->addWidget(grid);
    m_cards = grid;
    m_columns = columnsFor(m_column->width() - m_body->contentsMargins().left() - m_body->contentsMargins().right(),
                           compact, phone);
}

QWidget* PersonsList::summary() {
    std::vector<double> debts, credits;
    for (const auto& [tag, balance] : m_balances) {
        if (DecimalMath::isSettledAmount(m_code, balance)) continue;
        if (balance > 0) debts.push_back(balance);
        if (balance < 0) credits.push_back(-balance);
    }
    const QString unit = m_code == QStringLiteral("IRT") ? QStringLiteral("تومان") : Database::moneyUnitName(m_code);
    auto whole = [](const std::vector<double>& values) {
        return AmountText::formatWhole(DecimalMath::decSum(values));
    };
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("summary"));
    auto* wrap = new WrapLayout(box, 10, 10);
    auto* people = new LedgerStat(QStringLiteral("اشخاص"), AmountText::formatNumber(static_cast<long long>(m_balances.size())),
                                  QString(), Glyphs::group, _personsTone());
    people->setObjectName(QStringLiteral("statPersons"));
    auto* debtors = new LedgerStat(
        QStringLiteral("بدهکاران (") + AmountText::formatNumber(static_cast<long long>(debts.size())) +
            QStringLiteral(") نفر"),
        whole(debts), unit, Glyphs::arrowUpward, PersonsUi::personsTones().outflow());
    debtors->setObjectName(QStringLiteral("statDebtors"));
    auto* creditors = new LedgerStat(
        QStringLiteral("بستانکاران (") + AmountText::formatNumber(static_cast<long long>(credits.size())) +
            QStringLiteral(") نفر"),
        whole(credits), unit, Glyphs::arrowDownward, PersonsUi::personsTones().inflow());
    creditors->setObjectName(QStringLiteral("statCreditors"));
    // What each figure says, readable by assistive tools and tests.
    for (auto [stat, label, value] :
         {std::tuple{people, QStringLiteral("اشخاص"),
                     AmountText::formatNumber(static_cast<long long>(m_balances.size()))},
          std::tuple{debtors, AmountText::formatNumber(static_cast<long long>(debts.size())), whole(debts)},
          std::tuple{creditors, AmountText::formatNumber(static_cast<long long>(credits.size())),
                     whole(credits)}}) {
        stat->setAccessibleName(label);
        stat->setAccessibleDescription(value);
    }
    wrap->addWidget(people);
    wrap->addWidget(debtors);
    wrap->addWidget(creditors);
    return box;
}

QWidget* PersonsList::groupControls() {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new _GroupChipsBar(
                       m_group, [this](QString key) { selectGroup(key); },
                       [this](int from, int to) { _reorderGroupChips(from, to); }),
                   1);
    QPushButton* manager = ButtonBuilders::outlinedButton(QStringLiteral("مدیریت گروه‌ها"), _personsTone());
    manager->setObjectName(QStringLiteral("groupManagerButton"));
    connect(manager, &QPushButton::clicked, this, [this] { openGroupManager(); });
    row->addWidget(manager);
    const bool compact = compactCards();
    for (const auto& [value, glyph, tip] : {std::tuple{QStringLiteral("normal"), Glyphs::viewList, QStringLiteral("کارت عادی")},
                                            std::tuple{QStringLiteral("compact"), Glyphs::dashboard, QStringLiteral("کارت فشرده")}}) {
        const bool marked = (value == QStringLiteral("compact")) == compact;
        QAbstractButton* button = ButtonBuilders::iconButton(
            glyph, tip, [marked] { return marked ? _personsTone() : QColor(0x9E, 0x9E, 0x9E); });
        button->setObjectName(QStringLiteral("size-") + value);
        connect(button, &QAbstractButton::clicked, this, [value = value] {
            Database::mainCTRL().setPersonsCardSize(value);
        });
        row->addWidget(button);
    }
    return box;
}

void PersonsList::drawBar() {
    PageKit::clearLayout(m_barRow);
    m_searchField = nullptr;
    QColor tint = _personsTone();
    tint.setAlpha(35);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, tint);
    m_bar->setPalette(palette);
    if (m_selecting) {
        QAbstractButton* close = ButtonBuilders::iconButton(Glyphs::close, QStringLiteral("لغو انتخاب"),
                                                            [] { return _personsTone(); });
        close->setObjectName(QStringLiteral("exitSelection"));
        connect(close, &QAbstractButton::clicked, this, [this] { _exitSelection(); });
        m_barRow->addWidget(close);
        TextBlock* title = TextBuilders::themedText(QString::number(m_selection.size()) + QStringLiteral(" نفر انتخاب شد"),
                                                    16, QFont::Bold, &_personsTone);
        title->setObjectName(QStringLiteral("title"));
        m_barRow->addWidget(title, 1);
        QPushButton* move = ButtonBuilders::textButton(QStringLiteral("تغییر گروه"), _personsTone());
        move->setObjectName(QStringLiteral("moveSelected"));
        connect(move, &QPushButton::clicked, this, [this] { _showMoveGroupDialog(); });
        QPushButton* remove = ButtonBuilders::textButton(QStringLiteral("حذف انتخاب‌شده‌ها"), PersonsUi::personsTones().outflow());
        remove->setObjectName(QStringLiteral("deleteSelected"));
        connect(remove, &QPushButton::clicked, this, [this] { _deleteSelected(); });
        QList<Json> shown = _filteredPersons();
        const bool all = !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [this](const Json& p) {
            return m_selection.contains(textOf(p, "Tag"));
        });
        QAbstractButton* toggle = ButtonBuilders::iconButton(all ? Glyphs::close : Glyphs::checklist,
                                                             all ? QStringLiteral("لغو همه") : QStringLiteral("انتخاب همه"),
                                                             [] { return _personsTone(); });
        toggle->setObjectName(QStringLiteral("selectAll"));
        connect(toggle, &QAbstractButton::clicked, this, [this, all] {
            if (all)
                _exitSelection();
            else
                selectAllShown();
        });
        m_barRow->addWidget(move);
        m_barRow->addWidget(remove);
        m_barRow->addWidget(toggle);
        return;
    }
    auto* back = new AppBackButton(std::nullopt, [this] {
        if (Navigator* navigator = PageKit::navigatorOf(this); navigator && navigator->top() == this) navigator->pop();
    });
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("بازگشت"));
    back->setFocusPolicy(Qt::NoFocus);
    m_barRow->addWidget(back);
    if (m_searching) {
        m_searchField = new QLineEdit(m_search);
        m_searchField->setObjectName(QStringLiteral("search"));
        // Stays editable in the read-only viewer.
        viewerAllowed(m_searchField);
        m_searchField->setPlaceholderText(QStringLiteral("جستجو در نام یا شماره تماس..."));
        m_searchField->setFrame(false);
        connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_search = text;
            // Only the cards follow the query: summary, chips and balances stay.
            QLayoutItem* stretch = m_body->count() ? m_body->itemAt(m_body->count() - 1) : nullptr;
            if (m_cards) {
                m_body->removeWidget(m_cards);
                m_cards->hide();
                m_cards->deleteLater();
                m_cards = nullptr;
            }
            if (stretch && stretch->spacerItem()) delete m_body->takeAt(m_body->count() - 1);
            if (!Database::personCTRL().view("PersonsList").empty()) drawCards();
            m_body->addStretch(1);
        });
        m_barRow->addWidget(m_searchField, 1);
        QAbstractButton* close =
            ButtonBuilders::iconButton(Glyphs::close, QStringLiteral("بستن جستجو"), [] { return _personsTone(); });
        close->setObjectName(QStringLiteral("closeSearch"));
        connect(close, &QAbstractButton::clicked, this, [this] { leaveSearch(); });
        m_barRow->addWidget(close);
        m_searchField->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_barRow->addStretch(1);
    TextBlock* title = TextBuilders::themedText(QStringLiteral("اشخاص"), 18, QFont::Bold, &_personsTone);
    title->setObjectName(QStringLiteral("title"));
    m_barRow->addWidget(title);
    m_barRow->addStretch(1);
    QAbstractButton* search =
        ButtonBuilders::iconButton(Glyphs::search, QStringLiteral("جستجو"), [] { return _personsTone(); });
    search->setObjectName(QStringLiteral("searchButton"));
    connect(search, &QAbstractButton::clicked, this, [this] { enterSearch(); });
    m_barRow->addWidget(search);
    // Name, number or most recent.
    auto* sort = new _SortMenuButton(m_sort,
                                     {_SortMenuButton::_sortItem(QStringLiteral("name"), QStringLiteral("نام")),
                                      _SortMenuButton::_sortItem(QStringLiteral("id"), QStringLiteral("شناسه")),
                                      _SortMenuButton::_sortItem(QStringLiteral("recent"), QStringLiteral("جدیدترین"))},
                                     _personsTone(), [this](QString key) { setSortKey(key); });
    m_barRow->addWidget(sort);
    if (width() >= 600 || width() == 0) {
        QPushButton* add = ButtonBuilders::filledShortcutButton(QStringLiteral("شخص جدید"), QStringLiteral("N"),
                                                                QColor::fromRgba(kFilled));
        add->setObjectName(QStringLiteral("newPerson"));
        connect(add, &QPushButton::clicked, this, [this] { _openPersonForm(); });
        m_barRow->addWidget(add);
    }
}

void PersonsList::selectGroup(const QString& key) {
    m_group = key;
    redraw();
}

void PersonsList::setSortKey(const QString& key) {
    m_sort = key;
    redraw();
}

void PersonsList::enterSearch() {
    m_searching = true;
    redraw();
}

void PersonsList::leaveSearch() {
    m_searching = false;
    m_search.clear();
    redraw();
}

void PersonsList::_toggleSelect(const QString& tag) {
    if (m_selection.remove(tag)) {
        if (m_selection.isEmpty()) m_selecting = false;
    } else {
        m_selection.insert(tag);
    }
    redraw();
}

void PersonsList::_exitSelection() {
    m_selection.clear();
    m_selecting = false;
    redraw();
}

void PersonsList::selectAllShown() {
    for (const Json& person : _filteredPersons()) m_selection.insert(textOf(person, "Tag"));
    redraw();
}

void PersonsList::showSnack(const QString& text) {
    GlassToast::showGlassToast(text.isEmpty() ? QStringLiteral("حذف شد") : text,
                               {.caption = text.isEmpty() ? QString() : QStringLiteral("حذف شد"),
                                .context = this,
                                .icon = Glyphs::deleteIcon,
                                .kind = GlassToastKind::success});
}

QCoro::Task<void> PersonsList::_openPersonForm(std::optional<Json> editData) {
    PageKit::openPage(this, new Newperson(std::move(editData)));
    co_return;
}

QCoro::Task<void> PersonsList::_deletePerson(Json person) {
    const QPointer<PersonsList> self(this);
    const QString full = PersonRecord::fullName(person);
    const QStringList tags(textOf(person, "Tag"));
    QCoro::Task<bool> asking = AppDialog::askBeforeDelete(this, _personsTone(), deleteQuestion(tags, full));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    QCoro::Task<WriteOutcome> writing = PersonsService::deletePerson(textOf(person, "Tag"));
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    self->redraw();
    if (!outcome.isDone()) {
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("حذف نشد"),
                                                    .context = self,
                                                    .kind = GlassToastKind::warning});
        co_return;
    }
    self->showSnack(QStringLiteral("«") + full + QStringLiteral("» حذف شد"));
}

QCoro::Task<void> PersonsList::_deleteSelected() {
    const int count = int(m_selection.size());
    if (count == 0) co_return;
    const QPointer<PersonsList> self(this);
    const QStringList tags(m_selection.begin(), m_selection.end());
    QCoro::Task<bool> asking = AppDialog::askBeforeDelete(this, _personsTone(), deleteQuestion(tags, {}, true));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    QCoro::Task<std::vector<PersonsService::PersonDeleted>> deleting =
        PersonsService::deletePersons(QStringList(self->m_selection.begin(), self->m_selection.end()));
    const std::vector<PersonsService::PersonDeleted> answers = co_await std::move(deleting);
    if (!self) co_return;
    const auto notTaken =
        std::find_if(answers.begin(), answers.end(),
                     [](const PersonsService::PersonDeleted& one) { return !one.outcome.isDone(); });
    if (notTaken != answers.end()) {
        const WriteOutcome& outcome = notTaken->outcome;
        // The selection stays for another try.
        self->redraw();
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("حذف نشد"),
                                                    .context = self,
                                                    .kind = GlassToastKind::warning});
        co_return;
    }
    self->_exitSelection();
    self->showSnack(QString::number(count) + QStringLiteral(" نفر حذف شد"));
}

QCoro::Task<void> PersonsList::_reorderGroupChips(int from, int to) {
    const QPointer<PersonsList> self(this);
    QCoro::Task<std::optional<WriteOutcome>> moving = PersonGroups::reorderChips(from, to);
    const std::optional<WriteOutcome> outcome = co_await std::move(moving);
    if (!self || !outcome || outcome->isDone()) co_return;
    self->redraw();
    GlassToast::showGlassToast(outcome->reason, {.caption = QStringLiteral("ترتیب گروه‌ها ذخیره نشد"),
                                                 .context = self,
                                                 .kind = GlassToastKind::error});
}

QCoro::Task<void> PersonsList::_showMoveGroupDialog() {
    const QPointer<PersonsList> self(this);
    QCoro::Task<std::optional<QString>> asking = askMoveGroup(this, int(m_selection.size()));
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!self || !chosen) co_return;
    QCoro::Task<WriteOutcome> moving = PersonGroups::moveToGroup(QStringList(self->m_selection.begin(), self->m_selection.end()), *chosen);
    const WriteOutcome outcome = co_await std::move(moving);
    if (!self) co_return;
    if (!outcome.isDone()) {
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("گروه تغییر نکرد"),
                                                    .context = self,
                                                    .kind = GlassToastKind::warning});
        co_return;
    }
    self->_exitSelection();
}

QCoro::Task<void> PersonsList::openGroupManager() {
    const QPointer<PersonsList> self(this);
    QCoro::Task<void> shown = showPersonGroupsDialog(this, [self](QString tag) {
        if (self && self->m_group == tag) self->selectGroup(QString::fromLatin1(PersonGroups::allKey));
    });
    co_await std::move(shown);
}

void PersonsList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_fab->adjustSize();
    m_fab->move(16, height() - m_fab->height() - 16);
    const bool phone = width() < 600;
    if (m_fab->isVisible() != (phone && !m_selecting)) redraw();
    else if (m_cards) m_columns = columnsFor(m_column->width() - 32, compactCards(), phone);
}

void PersonsList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Back from the form or another page: documents may have changed.
    m_balancesStale = true;
    redraw();
}

#include "moc_PersonsList.cpp"
