#include "production/ui/ProductionList.h"

#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "core/ProductHelpers.h"
#include "storage/Jalali.h"
#include "core/Units.h"
#include "production/ProductionReversal.h"
#include "production/ui/NewProduction.h"
#include "widgets/AppDialog.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/SearchTitleBar.h"
#include "widgets/SortMenuButton.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

constexpr char32_t kPlFactory = 0xEBBC; // factory
constexpr char32_t kPlRecipe = 0xE873;  // description
constexpr char32_t kPlParts = 0xE8EF;   // view_list
constexpr char32_t kPlExpense = 0xEF63; // payments
constexpr char32_t kPlProduct = 0xE8F6; // a box
constexpr char32_t kPlUndo = 0xE166;    // undo
constexpr char32_t kPlSearch = 0xE8B6;  // search
constexpr char32_t kPlClose = 0xE5CD;   // close
constexpr char32_t kPlHelp = 0xE887;    // help
constexpr char32_t kPlAdd = 0xE145;     // add
constexpr char32_t kPlMonth = 0xE935;   // calendar_today
constexpr char32_t kPlCost = 0xE227;    // attach_money
constexpr char32_t kPlMore = 0xE5CF;    // expand_more
constexpr char32_t kPlLess = 0xE5CE;    // expand_less
constexpr char32_t kPlList = 0xE8EF;    // view_list
constexpr char32_t kPlGrid = 0xE9B0;    // grid_view

bool plDark() { return AppTheme::current().isDark(); }
QColor plMuted() { return AppTheme::current().onSurfaceVariant(); }
QColor plRed() { return LedgerTones::of().outflow(); }
QColor plNewFill() { return QColor::fromRgba(0xFF455A64); }

JsonHold plRuns() { return Database::productionCTRL().view(QStringLiteral("ProductionsList")); }

QString plText(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (!value.is_string()) return QString();
    const std::string_view text = value.text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Decimal plNumber(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (!value.is_number()) return Decimal();
    return Database::quantityDec(value.toJson());
}

double plSortValue(JsonView record, const QString& key) {
    const char* field = key == QLatin1String("cost")       ? "TotalCost"
                        : key == QLatin1String("quantity") ? "Multiplier"
                                                           : "CreatedAt";
    const JsonView value = record[field];
    return value.is_number() ? value.get<double>() : 0.0;
}

QString plCurrencyOf(JsonView record) {
    const QString code = plText(record, "CostCurrency");
    return code.isEmpty() ? QStringLiteral("IRT") : code;
}

// Figures in Persian digits.
QString plShown(const QString& text) { return AmountText::localizeDigits(text); }
QString plWhole(const Decimal& value) { return plShown(AmountText::formatWhole(value)); }
QString plCount(const Decimal& value) { return plShown(AmountText::formatNumber(value.toDouble())); }

TextBlock* plBlock(const QString& text, qreal size, int weight, const char* name = nullptr, int lines = 1) {
    TextBlock* block = TextBuilders::text(text, size, weight, lines);
    if (name) block->setObjectName(QString::fromLatin1(name));
    return block;
}

TextBlock* plMutedBlock(const QString& text, qreal size, const char* name = nullptr, int lines = 1) {
    TextBlock* block = TextBuilders::mutedText(text, size, lines);
    if (name) block->setObjectName(QString::fromLatin1(name));
    return block;
}

// Cards side by side: as many columns as the width holds, all as wide.
class PlGrid final : public QWidget {
  public:
    void add(QWidget* card) {
        card->setParent(this);
        m_cards.append(card);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {ProductionList::kMaxWidth, place(width() > 0 ? width() : 700, false)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(width(), true);
    }

  private:
    int place(int width, bool apply) const {
        const int columns = ProductionList::gridColumns(width);
        const int cardWidth = ProductionList::gridCardWidth(width);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int y = 0;
        for (int first = 0; first < m_cards.size(); first += columns) {
            int height = 0;
            for (int i = first; i < std::min<int>(first + columns, m_cards.size()); ++i) {
                const int h = m_cards[i]->hasHeightForWidth() ? m_cards[i]->heightForWidth(cardWidth)
                                                              : m_cards[i]->sizeHint().height();
                height = std::max(height, h);
            }
            if (apply)
                for (int i = first; i < std::min<int>(first + columns, m_cards.size()); ++i) {
                    const int column = i - first;
                    const int x = rtl ? width - (column + 1) * cardWidth - column * ProductionList::kGap
                                      : column * (cardWidth + ProductionList::kGap);
                    m_cards[i]->setGeometry(x, y, cardWidth, height);
                }
            y += height + ProductionList::kGap;
        }
        return m_cards.isEmpty() ? 0 : y - ProductionList::kGap;
    }

    QList<QWidget*> m_cards;
};

// A line of the detail: title, middle text, amount.
QWidget* plDetailLine(const QString& title, const QString& middle, const QString& amount, const QColor& amountColour,
                      int index) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("detailLine"));
    line->setAttribute(Qt::WA_StyledBackground);
    const QString shade =
        index % 2 == 1 ? ElementStyle::hexWithAlpha(AppTheme::current().text(), 10) : QStringLiteral("transparent");
    line->setStyleSheet(QStringLiteral("#detailLine { background: %1; border-top: 1px solid %2; }")
                            .arg(shade, LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    row->addWidget(plBlock(title, 13, QFont::Bold, "title"), 4);
    row->addWidget(plMutedBlock(middle, 12, "middle"), 3);
    TextBlock* figure = plBlock(amount, 13, QFont::Bold, "amount");
    figure->setColor(amountColour);
    row->addWidget(figure, 2);
    return line;
}

QWidget* plDetail(JsonView components, JsonView expences, const QString& currency) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("detail"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    TextBlock* partsHead = plBlock(QStringLiteral("اجزای مصرفی"), 13, QFont::Bold, "componentsHeading");
    partsHead->setColor(ProductionList::costTone());
    column->addWidget(partsHead);
    if (!components.is_array() || components.empty()) {
        column->addWidget(plMutedBlock(QStringLiteral("جزئی ثبت نشده"), 12, "noComponents"));
    } else {
        int i = 0;
        for (const JsonView part : components) {
            QString middle = QStringLiteral("مصرف ") + plCount(plNumber(part, "Needed"));
            const QString unit = plText(part, "Unit");
            if (!unit.isEmpty()) middle += QLatin1Char(' ') + unit;
            column->addWidget(plDetailLine(plText(part, "Name"), middle, plWhole(plNumber(part, "LineCost")),
                                           AppTheme::current().text(), i++));
        }
    }
    if (expences.is_array() && !expences.empty()) {
        TextBlock* head = plBlock(QStringLiteral("هزینه‌های تولید"), 13, QFont::Bold, "expencesHeading");
        head->setColor(LedgerTones::of().outflow());
        column->addSpacing(8);
        column->addWidget(head);
        int i = 0;
        for (const JsonView expence : expences)
            column->addWidget(plDetailLine(plText(expence, "CategoryName") + QStringLiteral(" — ") +
                                               plText(expence, "ItemName"),
                                           QStringLiteral("از ") + plText(expence, "SourceName"),
                                           plWhole(plNumber(expence, "Amount")), plRed(), i++));
    }
    column->addSpacing(8);
    column->addWidget(plMutedBlock(QStringLiteral("اعداد به ") + currency +
                                       QStringLiteral(" است. این تولید در تاریخ ثبتش موجودی و حساب‌ها را تغییر داده؛ برای "
                                                      "بازگرداندن، «برگشت تولید» را بزنید."),
                                   11, "detailNote", 0));
    return box;
}

} // namespace

// ---- card ----

ProductionRunCard::ProductionRunCard(const Json& run, bool compact, bool expanded, bool reversing,
                                     std::function<void()> onToggle, std::function<void()> onReverse, QWidget* parent)
    : QFrame(parent), m_onToggle(std::move(onToggle)) {
    const JsonView view(run);
    const QString tag = plText(view, "Tag");
    const QColor tone = ProductionList::cardTone();
    setObjectName(QStringLiteral("production-run-") + tag);
    setProperty("runTag", tag);
    setProperty("expanded", expanded);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                      .arg(objectName(), ElementStyle::hexWithAlpha(tone, 16), ElementStyle::hexWithAlpha(tone, 70)));
    const QString currency = Database::moneyUnitName(plCurrencyOf(view));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconBox(kPlFactory, tone, {.box = 36, .glyphSize = 20, .tintAlpha = 40, .radius = 10}),
                      0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    TextBlock* count = plBlock(plCount(plNumber(view, "Multiplier")) + QStringLiteral(" ×"), compact ? 14 : 16,
                               QFont::Bold, "count");
    count->setColor(tone);
    titleLine->addWidget(count);
    titleLine->addWidget(plBlock(plText(view, "OutputProductName"), compact ? 14 : 16, QFont::Bold, "product"), 1);
    names->addLayout(titleLine);
    auto* subLine = new QHBoxLayout;
    subLine->setSpacing(8);
    const QString method = plText(view, "CostMethodName");
    if (!method.isEmpty()) {
        auto* badge = new LedgerBadge(method, kPlRecipe, ProductionList::accent(), plDark());
        badge->setObjectName(QStringLiteral("method"));
        subLine->addWidget(badge);
    }
    subLine->addWidget(plMutedBlock(plShown(plText(view, "Date")), 12, "date"));
    subLine->addStretch(1);
    names->addLayout(subLine);
    header->addLayout(names, 1);
    m_reverse = ButtonBuilders::iconButton(kPlUndo, QStringLiteral("برگشت تولید"), [] { return LedgerTones::of().outflow(); });
    m_reverse->setObjectName(QStringLiteral("reverse"));
    m_reverse->setEnabled(!reversing);
    connect(m_reverse, &QAbstractButton::clicked, this, [onReverse] { onReverse(); });
    header->addWidget(m_reverse, 0, Qt::AlignTop);
    column->addLayout(header);

    // Figures.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    const auto figure = [&](const QString& label, const Decimal& value, bool strong, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        box->addWidget(plMutedBlock(label, 11));
        TextBlock* amount = plBlock(plWhole(value), strong ? (compact ? 17 : 20) : (compact ? 14 : 16), QFont::Bold, name);
        if (strong) amount->setColor(ProductionList::costTone());
        box->addWidget(amount);
        box->addWidget(plMutedBlock(currency, 11));
        figures->addLayout(box, 1);
    };
    figure(QStringLiteral("بهای هر واحد"), plNumber(view, "UnitCost"), false, "unitCost");
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    figures->addWidget(divider);
    figure(QStringLiteral("جمع بهای تولید"), plNumber(view, "TotalCost"), true, "totalCost");
    column->addLayout(figures);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    const JsonView components = view["Components"];
    const JsonView expences = view["Expences"];
    const std::size_t parts = components.is_array() ? components.size() : 0;
    const std::size_t costs = expences.is_array() ? expences.size() : 0;
    QString counts = plShown(AmountText::formatNumber(static_cast<long long>(parts))) + QStringLiteral(" جزء مصرفی");
    if (costs > 0)
        counts += QStringLiteral("، ") + plShown(AmountText::formatNumber(static_cast<long long>(costs))) +
                  QStringLiteral(" هزینه");
    footer->addWidget(plMutedBlock(counts, 12, "counts"), 1);
    TextBlock* more = plBlock(expanded ? QStringLiteral("بستن") : QStringLiteral("جزئیات"), 12, QFont::DemiBold, "toggle");
    more->setColor(tone);
    footer->addWidget(more);
    footer->addWidget(new IconBox(expanded ? kPlLess : kPlMore, tone, {.box = 18, .glyphSize = 18}));
    column->addLayout(footer);

    if (expanded) {
        m_detail = plDetail(components, expences, currency);
        column->addWidget(m_detail);
    }
}

void ProductionRunCard::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool onDetail = m_detail && at.y() >= m_detail->geometry().top();
    if (event->button() == Qt::LeftButton && rect().contains(at) && !onDetail && m_onToggle) m_onToggle();
    QFrame::mouseReleaseEvent(event);
}

// ---- page ----

QColor ProductionList::accent() { return QColor::fromRgba(plDark() ? 0xFFB0BEC5 : 0xFF455A64); }
QColor ProductionList::costTone() { return LedgerTones::of().cost(); }
QColor ProductionList::cardTone() { return LedgerTones::of().production(); }

std::vector<std::size_t> ProductionList::_filtered(JsonView runs, const QString& query, const QString& sortKey) {
    std::vector<std::size_t> places;
    if (!runs.is_array()) return places;
    const QString wanted = AmountText::searchKey(query.trimmed());
    std::size_t i = 0;
    for (const JsonView run : runs) {
        const std::size_t place = i++;
        if (!run.is_object()) continue;
        if (!wanted.isEmpty()) {
            const QString text = plText(run, "OutputProductName") + QLatin1Char(' ') + plText(run, "CostMethodName") +
                                 QLatin1Char(' ') + plText(run, "Date");
            if (!AmountText::searchKey(text).contains(wanted)) continue;
        }
        places.push_back(place);
    }
    std::vector<double> keys(i, 0.0);
    for (const std::size_t place : places) keys[place] = plSortValue(runs[place], sortKey);
    std::stable_sort(places.begin(), places.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
    return places;
}

ProductionList::Summary ProductionList::_summary(JsonView runs, const JalaliDate& today) {
    Summary summary;
    if (!runs.is_array()) return summary;
    const QString month = QString::number(today.year) + QLatin1Char('/') +
                          QStringLiteral("%1").arg(today.month, 2, 10, QLatin1Char('0')) + QLatin1Char('/');
    for (const JsonView run : runs) {
        if (!run.is_object()) continue;
        ++summary.count;
        if (AmountText::normalizeNumbers(plText(run, "Date")).trimmed().startsWith(month)) ++summary.thisMonth;
        const QString code = plCurrencyOf(run);
        auto it = std::find_if(summary.totals.begin(), summary.totals.end(),
                               [&code](const auto& entry) { return entry.first == code; });
        if (it == summary.totals.end()) it = summary.totals.insert(summary.totals.end(), {code, Decimal()});
        it->second = it->second + plNumber(run, "TotalCost");
    }
    return summary;
}

int ProductionList::gridColumns(int width) {
    const int w = std::min(width, kMaxWidth);
    return std::clamp((w + kGap) / 352, 1, 4);
}

int ProductionList::gridCardWidth(int width) {
    const int w = std::min(width, kMaxWidth);
    const int columns = gridColumns(w);
    return (w - kGap * (columns - 1)) / columns;
}

ProductionList::ProductionList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductionList"));
    m_reverser = [](QString tag) { return reverseProductionRun(std::move(tag)); };
    m_bar = new SearchTitleBar(this, {.icon = kPlFactory,
                                      .title = QStringLiteral("تولید کالا"),
                                      .placeholder = QStringLiteral("جستجو در محصول، الگو یا تاریخ..."),
                                      .searchGlyph = kPlSearch,
                                      .closeGlyph = kPlClose,
                                      .tone = [] { return accent(); },
                                      .tint = 30,
                                      .trailing = [this](QHBoxLayout* line) { addBarButtons(line); },
                                      .onSearch =
                                          [this](const QString& text) {
                                              m_searchText = text;
                                              rebuild();
                                          }});
    m_body = m_bar->mount([this] { openNew(); });

    connect(&Database::productionCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("ProductionsList")) rebuild();
    });
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("productionView")) rebuild();
    });
    // Colours are taken when the page is drawn.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        m_bar->redraw();
        rebuild();
    });
    m_bar->redraw();
    rebuild();
}

bool ProductionList::showsGrid() const { return Database::mainCTRL().productionView() == QLatin1String("grid"); }

bool ProductionList::searchOpen() const { return m_bar->searchOpen(); }

QLineEdit* ProductionList::searchField() const { return m_bar->field(); }

QList<ProductionRunCard*> ProductionList::cards() const {
    QList<ProductionRunCard*> found;
    for (ProductionRunCard* card : findChildren<ProductionRunCard*>())
        if (!card->property("leaving").toBool()) found.append(card);
    std::sort(found.begin(), found.end(), [](const ProductionRunCard* a, const ProductionRunCard* b) {
        return a->property("order").toInt() < b->property("order").toInt();
    });
    return found;
}

void ProductionList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool narrow = LedgerUi::isPhoneWidth(window());
    if (narrow != m_narrow) {
        m_narrow = narrow;
        m_bar->redraw();
        rebuild();
    }
}

void ProductionList::addBarButtons(QHBoxLayout* line) {
    const QColor tone = accent();
    auto* sort = new _SortMenuButton(m_sort,
                                     {_SortMenuButton::_sortItem(QStringLiteral("recent"), QStringLiteral("جدیدترین")),
                                      _SortMenuButton::_sortItem(QStringLiteral("cost"), QStringLiteral("بهای تولید")),
                                      _SortMenuButton::_sortItem(QStringLiteral("quantity"), QStringLiteral("تعداد"))},
                                     tone, [this](QString key) { setSortKey(key); });
    sort->setToolTip(QStringLiteral("مرتب‌سازی"));
    line->addWidget(sort);
    QAbstractButton* help = ButtonBuilders::iconButton(kPlHelp, QStringLiteral("راهنما"), [] { return accent(); });
    help->setObjectName(QStringLiteral("help"));
    connect(help, &QAbstractButton::clicked, this, [this] { showHelp(); });
    line->addWidget(help);
    if (!m_narrow) {
        QPushButton* add = ButtonBuilders::filledShortcutButton(QStringLiteral("تولید جدید"), QStringLiteral("N"), plNewFill());
        add->setObjectName(QStringLiteral("production-new"));
        add->layout()->activate();
        connect(add, &QPushButton::clicked, this, [this] { openNew(); });
        line->addWidget(add);
    }
}

void ProductionList::setSearch(const QString& text) {
    if (text == m_searchText) return;
    m_searchText = text;
    rebuild();
}

void ProductionList::setSortKey(const QString& key) {
    if (key == m_sort) return;
    m_sort = key;
    m_bar->redraw();
    rebuild();
}

void ProductionList::openSearch() { m_bar->openSearch(); }

void ProductionList::closeSearch() { m_bar->closeSearch(); }

void ProductionList::toggle(const QString& runTag) {
    if (m_expanded.contains(runTag))
        m_expanded.remove(runTag);
    else
        m_expanded.insert(runTag);
    rebuild();
}

void ProductionList::setView(const QString& view) {
    // A refused view setting is dropped without a word.
    QCoro::Task<WriteOutcome> writing = Database::mainCTRL().setProductionView(view);
    Q_UNUSED(writing);
}

void ProductionList::openNew() {
    if (Navigator* nav = PageKit::navigatorOf(this); nav && nav->top() != this) return;
    PageKit::openPage(this, new NewProduction);
}

void ProductionList::rebuild() {
    for (ProductionRunCard* card : findChildren<ProductionRunCard*>()) card->setProperty("leaving", true);
    PageKit::clearLayout(m_body);
    const JsonHold all = plRuns();
    const Summary figures = _summary(all, Jalali::today());
    if (figures.count == 0) {
        QPushButton* how = ButtonBuilders::textButton(QStringLiteral("چطور کار می‌کند؟"), accent());
        how->setObjectName(QStringLiteral("how"));
        connect(how, &QPushButton::clicked, this, [this] { showHelp(); });
        auto* empty = new EmptyStateCard(
            kPlFactory, QStringLiteral("هنوز تولیدی ثبت نشده"),
            QStringLiteral("با ثبت یک تولید، مواد از انبار کم می‌شوند، محصول ساخته‌شده به انبار اضافه می‌شود و بهای "
                           "تمام‌شده‌اش محاسبه و ثبت می‌گردد."),
            QStringLiteral("ثبت اولین تولید"), kPlAdd, [this] { openNew(); }, plNewFill(), how);
        empty->setObjectName(QStringLiteral("emptyState"));
        m_body->addWidget(empty);
    } else {
        PageKit::Column column = AccountsUi::fullColumn(kMaxWidth);
        column.scroll->setObjectName(QStringLiteral("productionsBody"));
        column.layout->setSpacing(kGap);
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        // On a phone the view switch takes a line of its own: beside it the
        // statistic cards would share what is left and shrink their figures
        // to a few pixels.
        if (m_narrow) top->addStretch(1);
        else top->addWidget(summary(all), 1);
        const bool grid = showsGrid();
        for (const auto& [value, tip, glyph] :
             {std::tuple{QStringLiteral("list"), QStringLiteral("نمایش فهرستی"), kPlList},
              std::tuple{QStringLiteral("grid"), QStringLiteral("نمایش شبکه‌ای"), kPlGrid}}) {
            auto* segment = new QToolButton;
            segment->setObjectName(QStringLiteral("view-") + value);
            segment->setToolTip(tip);
            segment->setCheckable(true);
            segment->setChecked((value == QLatin1String("grid")) == grid);
            segment->setFont(QFont(AppFonts::icons()));
            segment->setText(QString::fromUcs4(&glyph, 1));
            const QString chosen = value;
            connect(segment, &QToolButton::clicked, this, [this, chosen] { setView(chosen); });
            top->addWidget(segment, 0, Qt::AlignTop);
        }
        column.layout->addLayout(top);
        if (m_narrow) column.layout->addWidget(summary(all));
        const std::vector<std::size_t> shown = _filtered(all, m_searchText, m_sort);
        if (shown.empty()) {
            auto* none = new QHBoxLayout;
            none->addStretch(1);
            none->addWidget(new IconBox(kPlSearch, plMuted(), {.box = 22, .glyphSize = 20}));
            none->addWidget(plBlock(QStringLiteral("نتیجه‌ای یافت نشد"), 15, QFont::Bold, "noResults"));
            none->addStretch(1);
            column.layout->addLayout(none);
        }
        PlGrid* gridBox = grid && !shown.empty() ? new PlGrid : nullptr;
        int order = 0;
        for (const std::size_t place : shown) {
            const Json run = all[place].toJson(); // the card keeps its own record
            const QString tag = plText(JsonView(run), "Tag");
            auto* card = new ProductionRunCard(
                run, grid, m_expanded.contains(tag), m_reversing.contains(tag), [this, tag] { toggle(tag); },
                [this, run] { _delete(run); });
            card->setProperty("order", order++);
            if (gridBox)
                gridBox->add(card);
            else
                column.layout->addWidget(card);
        }
        if (gridBox) {
            gridBox->setObjectName(QStringLiteral("grid"));
            column.layout->addWidget(gridBox);
        }
        column.layout->addStretch(1);
        m_body->addWidget(column.scroll);
    }
    if (m_narrow) {
        QPushButton* floating = ButtonBuilders::filledButton(QStringLiteral("تولید جدید"), plNewFill());
        floating->setObjectName(QStringLiteral("production-new"));
        connect(floating, &QPushButton::clicked, this, [this] { openNew(); });
        m_body->addWidget(floating, 0, Qt::AlignLeading);
    }
}

QWidget* ProductionList::summary(JsonView runs) {
    const Summary figures = _summary(runs, Jalali::today());
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("summary"));
    auto* wrap = new WrapLayout(box);
    wrap->addWidget(new LedgerStat(QStringLiteral("تعداد تولید"), AmountText::formatNumber(static_cast<long long>(figures.count)),
                                   QStringLiteral("نوبت"), kPlFactory, accent()));
    wrap->addWidget(new LedgerStat(QStringLiteral("تولید این ماه"),
                                   AmountText::formatNumber(static_cast<long long>(figures.thisMonth)), QStringLiteral("نوبت"),
                                   kPlMonth, cardTone()));
    for (const auto& [code, total] : figures.totals) {
        auto* stat = new LedgerStat(QStringLiteral("جمع بهای تولید"), AmountText::formatWhole(total),
                                    Database::moneyUnitName(code), kPlCost, costTone());
        stat->setProperty("currency", code);
        wrap->addWidget(stat);
    }
    return box;
}

void ProductionList::setReverseEnabled(const QString& runTag, bool enabled) {
    for (ProductionRunCard* card : findChildren<ProductionRunCard*>())
        if (card->property("runTag").toString() == runTag && card->reverseButton())
            card->reverseButton()->setEnabled(enabled);
}

QCoro::Task<void> ProductionList::_delete(Json run) {
    const QString tag = plText(JsonView(run), "Tag");
    if (m_reversing.contains(tag)) co_return;
    QPointer<ProductionList> self(this);
    // Disabled from the question on, until the reversal has ended.
    m_reversing.insert(tag);
    setReverseEnabled(tag, false);
    const QString message =
        QStringLiteral("تولید «") + plText(JsonView(run), "OutputProductName") + QStringLiteral("» به تعداد ") +
        plCount(plNumber(JsonView(run), "Multiplier")) +
        QStringLiteral(" برگشت می‌خورد:\n\n• موجودی اجزای مصرفی به انبار بازمی‌گردد\n• موجودی محصول تولیدشده کم می‌شود\n"
                       "• هزینه‌های ثبت‌شده این تولید حذف و مبالغ به حساب‌ها برمی‌گردند\n\nبهای تمام‌شده‌ای که روی "
                       "محصول ثبت شده دست‌نخورده می‌ماند.");
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(this, accent(), kPlUndo, QStringLiteral("برگشت تولید"),
                                                            message, QStringLiteral("برگشت بزن"), options);
    const bool yes = co_await std::move(asking);
    if (!self) co_return;
    if (!yes) {
        m_reversing.remove(tag);
        setReverseEnabled(tag, true);
        Q_EMIT reversalEnded();
        co_return;
    }
    Reverser reverser = m_reverser;
    QCoro::Task<WriteOutcome> reversing = reverser(tag);
    const WriteOutcome outcome = co_await std::move(reversing);
    if (!self) co_return;
    m_reversing.remove(tag);
    setReverseEnabled(tag, true);
    if (!outcome.isDone())
        GlassToast::showGlassToast(outcome.reason.isEmpty() ? QStringLiteral("برگشت تولید ثبت نشد") : outcome.reason,
                                   {.caption = QStringLiteral("برگشت نخورد"), .context = this,
                                    .kind = GlassToastKind::error});
    Q_EMIT reversalEnded();
}

QCoro::Task<void> ProductionList::showHelp() {
    QList<HelpStep> steps = {
        {kPlRecipe, QStringLiteral("از یک محاسبه شروع می‌شود"),
         QStringLiteral("ابتدا در بخش «الگوی محاسبه» دستور ساخت را بسازید. تولید بدون آن ممکن نیست.")},
        {kPlParts, QStringLiteral("مواد کم می‌شوند"),
         QStringLiteral("هر جزئی که به یک کالای انبارشده وصل باشد، به اندازه مصرف از موجودی کسر می‌شود. خدمات و اقلام "
                        "بدون موجودی فقط در هزینه لحاظ می‌شوند.")},
        {kPlExpense, QStringLiteral("هزینه‌ها ثبت می‌شوند"),
         QStringLiteral("هزینه‌های جانبی تولید (اجرت، حمل، برق) به‌صورت هزینه واقعی ثبت و از حساب انتخابی کسر می‌شوند؛ "
                        "یعنی در سود و زیان هم دیده می‌شوند.")},
        {kPlProduct, QStringLiteral("محصول ساخته می‌شود"),
         QStringLiteral("به اندازه تعداد تولید به موجودی محصول اضافه می‌شود و بهای هر واحد روی آن ثبت می‌گردد.")},
        {kPlUndo, QStringLiteral("قابل برگشت است"),
         QStringLiteral("اگر اشتباه ثبت شد، «برگشت تولید» همه این اثرها را برمی‌گرداند: مواد، محصول و هزینه‌ها.")},
    };
    co_await AppDialog::showHelpDialog(
        this, accent(), QStringLiteral("تولید کالا"),
        QStringLiteral("تولید، جایی است که یک «الگوی محاسبه» به اتفاق واقعی تبدیل می‌شود: مواد از انبار کم می‌شوند، محصول "
                       "به انبار اضافه می‌شود، و بهای تمام‌شده‌اش از روی همان محاسبه ثبت می‌گردد."),
        steps,
        QStringLiteral("اگر موجودی یکی از اجزا کافی نباشد، تولید متوقف می‌شود — مگر آنکه در تنظیمات «اجازه موجودی منفی» "
                       "را روشن کرده باشید."));
}

#include "moc_ProductionList.cpp"
