#include "production/ui/CostMethodList.h"

#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Translations.h"
#include "platform/Clock.h"
#include "production/CostMethodModel.h"
#include "production/ui/CostMethod.h"
#include "widgets/AppDialog.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/SearchTitleBar.h"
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
#include <cmath>

namespace {

constexpr char32_t kCmlMethodIcon = 0xEA5F; // calculate
constexpr char32_t kCmlItemsIcon = 0xE896;  // list
constexpr char32_t kCmlProductionIcon = 0xEBBC; // factory
constexpr char32_t kCmlNewIcon = 0xE145;    // add
constexpr char32_t kCmlEditIcon = 0xE3C9;   // edit
constexpr char32_t kCmlCopyIcon = 0xE14D;   // content_copy
constexpr char32_t kCmlDeleteIcon = 0xE872; // delete
constexpr char32_t kCmlSearchIcon = 0xE8B6; // search
constexpr char32_t kCmlHelpIcon = 0xE887;   // help
constexpr char32_t kCmlCloseIcon = 0xE5CD;  // close
constexpr char32_t kCmlSearchOff = 0xEA76;  // search_off
constexpr char32_t kCmlListIcon = 0xE8EF;   // view_list
constexpr char32_t kCmlGridIcon = 0xE9B0;   // grid_view
constexpr char32_t kCmlRulerIcon = 0xE41C;  // straighten
constexpr char32_t kCmlPercentIcon = 0xEB58; // percent
constexpr QRgb kCmlNewFill = 0xFF455A64;

bool cmlDark() { return AppTheme::current().isDark(); }
QColor cmlPick(QRgb dark, QRgb light) { return QColor::fromRgba(cmlDark() ? dark : light); }
QColor cmlCostTone() { return LedgerTones::of().cost(); }
QColor cmlProductionTone() { return LedgerTones::of().production(); }
QColor cmlEditTone() { return LedgerTones::of().purchases(); }
QColor cmlMuted() { return AppTheme::current().onSurfaceVariant(); }
LedgerTones cmlTones() { return LedgerTones::of(); }

QString cmlShown(const QString& ascii) { return AmountText::localizeFigure(ascii); }
QString cmlCurrencyName(const QString& code) { return CostMethod::currencyName(code); }

JsonHold cmlList(const char* key) {
    static const JsonHold none(std::make_shared<const Json>(Json::array()));
    JsonHold list = Database::productionCTRL().view(QString::fromLatin1(key));
    return list.is_array() ? list : none;
}

// A milliseconds value stored as a number or as a text of digits; 0 otherwise.
qint64 cmlMillis(const Json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    QString text;
    if (value.is_string())
        text = QString::fromStdString(value.get<std::string>());
    else if (value.is_number())
        text = QString::fromStdString(value.dump());
    bool ok = false;
    const qint64 millis = text.trimmed().toLongLong(&ok);
    return ok ? millis : 0;
}

} // namespace

// ---- card ----

CostMethodCard::CostMethodCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
}

void CostMethodCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
    QFrame::mouseReleaseEvent(event);
}

// ---- grid ----

CostMethodGrid::CostMethodGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("costMethodGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CostMethodGrid::addCard(QWidget* card) {
    card->setParent(this);
    m_cards.append(card);
    updateGeometry();
}

int CostMethodGrid::columnsFor(int width) {
    const int w = std::min(width, kMaxWidth);
    return std::clamp((w + kGap) / kPitch, 1, 4);
}

int CostMethodGrid::cardWidthFor(int width) {
    const int w = std::min(width, kMaxWidth);
    const int n = columnsFor(w);
    return (w - kGap * (n - 1)) / n;
}

int CostMethodGrid::place(int width, bool apply) const {
    const int n = columnsFor(width);
    const int w = cardWidthFor(width);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (int first = 0; first < m_cards.size(); first += n) {
        int tallest = 0;
        for (int i = first; i < std::min<int>(first + n, int(m_cards.size())); ++i) {
            QWidget* card = m_cards[i];
            const int h = card->hasHeightForWidth() ? card->heightForWidth(w) : card->sizeHint().height();
            tallest = std::max(tallest, std::max(h, card->minimumSizeHint().height()));
        }
        if (apply)
            for (int i = first; i < std::min<int>(first + n, int(m_cards.size())); ++i) {
                const int col = i - first;
                const int x = rtl ? width - (col + 1) * w - col * kGap : col * (w + kGap);
                m_cards[i]->setGeometry(x, y, w, tallest);
                m_cards[i]->show();
            }
        y += tallest + kGap;
    }
    return m_cards.isEmpty() ? 0 : y - kGap;
}

int CostMethodGrid::heightForWidth(int width) const { return place(width, false); }

QSize CostMethodGrid::sizeHint() const { return {kPitch, heightForWidth(kPitch)}; }

void CostMethodGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

// ---- figures ----

QColor CostMethodList::kCostAccent() { return cmlPick(0xFFB0BEC5, 0xFF455A64); }

std::vector<Json> CostMethodList::_enabledItems(const Json& method) {
    std::vector<Json> items;
    const Json& list = JsonFields::field(method, "Items");
    if (!list.is_array()) return items;
    for (const Json& item : list)
        if (JsonFields::field(item, "Enable") == true && !JsonFields::anyTextOf(item, "Name").trimmed().isEmpty())
            items.push_back(item);
    return items;
}

CurrencyTotals CostMethodList::_rawTotals(const Json& method) {
    // The model's sum, over the items this page counts.
    Json items = Json::array();
    for (Json item : _enabledItems(method)) {
        const Json& currency = JsonFields::field(item, "Currency");
        item["Currency"] = currency.is_string() ? currency : Json(JsonFields::anyTextOf(item, "Currency").toStdString());
        items.push_back(std::move(item));
    }
    return CostMethodModel::totalsPerCurrency(items);
}

CostMethodList::Summary CostMethodList::_summary(const Json& method) {
    Summary summary;
    summary.adjustPercent = Database::quantityDec(JsonFields::field(method, "AdjustPercent")).toDouble();
    summary.adjusted = CostMethodModel::adjustedTotals(_rawTotals(method), summary.adjustPercent);
    const Json& finalCurrency = JsonFields::field(method, "FinalCurrency");
    if (finalCurrency.is_string()) summary.finalCurrency = QString::fromStdString(finalCurrency.get<std::string>());
    if (summary.finalCurrency) {
        // The books' rates, as the editor and a run take them.
        QStringList codes;
        for (const auto& [code, amount] : summary.adjusted) codes << code;
        const CostMethodModel::FinalTotal total = CostMethodModel::finalTotal(
            summary.adjusted, *summary.finalCurrency, CostMethodModel::bookRates(*summary.finalCurrency, codes));
        summary.finalTotal = total.amount;
        summary.complete = total.complete;
    }
    return summary;
}

std::optional<CostMethodList::Headline> CostMethodList::_headline(const Json& method) {
    const Summary summary = _summary(method);
    if (summary.finalCurrency && summary.complete) return Headline{*summary.finalCurrency, summary.finalTotal};
    if (summary.adjusted.size() == 1) return Headline{summary.adjusted[0].first, summary.adjusted[0].second};
    return std::nullopt;
}

int CostMethodList::_runsUsing(const Json& method, JsonView runs) {
    const QString tag = JsonFields::anyTextOf(method, "Tag");
    if (!runs.is_array() || tag.isEmpty()) return 0;
    int count = 0;
    for (JsonView run : runs)
        if (JsonFields::anyTextOf(run, "CostMethodTag") == tag) ++count;
    return count;
}

QString CostMethodList::_componentLabel(const Json& item) {
    const QString name = JsonFields::anyTextOf(item, "Name").trimmed();
    const Decimal quantity = Database::quantityDec(JsonFields::field(item, "Quantity"));
    if (!(quantity > Decimal())) return name;
    QString label = name + QStringLiteral(" × ") + cmlShown(AmountText::formatNumber(quantity.toDouble()));
    const QString unit = JsonFields::anyTextOf(item, "Unit").trimmed();
    if (!unit.isEmpty()) label += QLatin1Char(' ') + unit;
    return label;
}

QString CostMethodList::_formatDate(const Json& method) {
    const Json* value = &JsonFields::field(method, "EditDate");
    if (value->is_null()) value = &JsonFields::field(method, "CreateDate");
    if (value->is_null()) return QString();
    return JalaliDates::formatJalali(JalaliDates::localDayOf(cmlMillis(*value)));
}

bool CostMethodList::matches(const Json& method, const QString& query) {
    const QString wanted = AmountText::searchKey(query.trimmed());
    if (wanted.isEmpty()) return true;
    QStringList names{JsonFields::anyTextOf(method, "Name")};
    for (const Json& item : _enabledItems(method)) names << JsonFields::anyTextOf(item, "Name");
    return AmountText::searchKey(names.join(QLatin1Char(' '))).contains(wanted);
}

// ---- page ----

CostMethodList::CostMethodList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CostMethodList"));
    m_bar = new SearchTitleBar(this, {.icon = kCmlMethodIcon,
                                      .title = QStringLiteral("الگوی محاسبه"),
                                      .placeholder = QStringLiteral("جستجو در نام یا اقلام..."),
                                      .searchGlyph = kCmlSearchIcon,
                                      .closeGlyph = kCmlCloseIcon,
                                      .tone = [] { return kCostAccent(); },
                                      .tint = 30,
                                      .trailing = [this](QHBoxLayout* line) { addBarButtons(line); },
                                      .onSearch =
                                          [this](const QString& text) {
                                              m_searchText = text;
                                              rebuild();
                                          }});
    m_body = m_bar->mount([this] { _new(); });

    connect(&Database::productionCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("MasterList") || key == QLatin1String("ProductionsList")) rebuild();
    });
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("costMethodView")) rebuild();
    });
    // Colours are taken when the page is drawn.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        m_bar->redraw();
        rebuild();
    });
    m_bar->redraw();
    rebuild();
}

bool CostMethodList::showsGrid() const { return Database::mainCTRL().costMethodView() == QLatin1String("grid"); }

bool CostMethodList::searchOpen() const { return m_bar->searchOpen(); }

QLineEdit* CostMethodList::searchField() const { return m_bar->field(); }

void CostMethodList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool phone = LedgerUi::isPhoneWidth(width());
    if (phone != m_phone) {
        m_phone = phone;
        m_bar->redraw();
        rebuild();
    }
}

void CostMethodList::addBarButtons(QHBoxLayout* line) {
    QAbstractButton* help = ButtonBuilders::iconButton(kCmlHelpIcon, QStringLiteral("راهنما"), [] { return kCostAccent(); });
    help->setObjectName(QStringLiteral("help"));
    connect(help, &QAbstractButton::clicked, this, [this] { _showHelp(); });
    line->addWidget(help);
    if (!m_phone) {
        QPushButton* add = ButtonBuilders::filledShortcutButton(QStringLiteral("محاسبه جدید"), QStringLiteral("N"),
                                                                QColor::fromRgba(kCmlNewFill));
        add->setObjectName(QStringLiteral("cost-method-new"));
        add->layout()->activate();
        connect(add, &QPushButton::clicked, this, [this] { _new(); });
        line->addWidget(add);
    }
}

std::vector<Json> CostMethodList::shown() const {
    std::vector<Json> list;
    for (JsonView method : cmlList("MasterList"))
        if (method.is_object()) {
            Json record = method.toJson();
            if (matches(record, m_searchText)) list.push_back(std::move(record));
        }
    return list;
}

void CostMethodList::setSearch(const QString& text) {
    if (text == m_searchText) return;
    m_searchText = text;
    rebuild();
}

void CostMethodList::openSearch() { m_bar->openSearch(); }

void CostMethodList::closeSearch() { m_bar->closeSearch(); }

void CostMethodList::rebuild() {
    PageKit::clearLayout(m_body);
    const JsonHold all = cmlList("MasterList");
    const JsonHold runs = cmlList("ProductionsList");
    bool any = false;
    for (JsonView m : all) any = any || m.is_object();
    if (!any) {
        QPushButton* how = ButtonBuilders::textButton(QStringLiteral("چطور کار می‌کند؟"), kCostAccent());
        how->setObjectName(QStringLiteral("howItWorks"));
        connect(how, &QPushButton::clicked, this, [this] { _showHelp(); });
        auto* empty = new EmptyStateCard(
            kCmlMethodIcon, QStringLiteral("هنوز محاسبه‌ای نساخته‌اید"),
            QStringLiteral("الگوی محاسبه، دستور ساخت یک محصول است: اقلام، مقدارشان و قیمتشان. نتیجه‌اش بهای "
                           "تمام‌شده هر واحد است — همان عددی که مشخص می‌کند فروش با چه قیمتی سود دارد."),
            QStringLiteral("ساخت اولین محاسبه"), kCmlNewIcon, [this] { _new(); }, QColor::fromRgba(kCmlNewFill), how);
        empty->setObjectName(QStringLiteral("emptyState"));
        m_body->addWidget(empty);
        return;
    }
    PageKit::Column column = AccountsUi::fullColumn(1200);
    column.scroll->setObjectName(QStringLiteral("costMethodBody"));
    column.layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(stats(all, runs), 1);
    head->addWidget(viewSwitch(), 0, Qt::AlignBottom);
    column.layout->addLayout(head);

    const std::vector<Json> list = shown();
    if (list.empty()) {
        column.layout->addSpacing(24);
        column.layout->addWidget(new IconBox(kCmlSearchOff, cmlMuted(), {.box = 48, .glyphSize = 44}), 0,
                                 Qt::AlignHCenter);
        TextBlock* none = TextBuilders::mutedText(QStringLiteral("نتیجه‌ای یافت نشد"), 15, 1);
        none->setObjectName(QStringLiteral("noResults"));
        none->setHorizontalAlignment(Qt::AlignHCenter);
        column.layout->addWidget(none);
    } else if (showsGrid()) {
        auto* grid = new CostMethodGrid;
        for (const Json& method : list) grid->addCard(card(method, runs, true));
        column.layout->addWidget(grid);
    } else {
        for (const Json& method : list) column.layout->addWidget(card(method, runs, false));
    }
    column.layout->addStretch(1);
    if (m_phone) {
        column.layout->addSpacing(8);
        QPushButton* floating = ButtonBuilders::filledButton(QStringLiteral("محاسبه جدید"), QColor::fromRgba(kCmlNewFill));
        floating->setObjectName(QStringLiteral("cost-method-new"));
        connect(floating, &QPushButton::clicked, this, [this] { _new(); });
        column.layout->addWidget(floating, 0, Qt::AlignLeading);
    }
    m_body->addWidget(column.scroll);
}

QWidget* CostMethodList::stats(JsonView methods, JsonView runs) {
    int count = 0, items = 0, used = 0;
    for (JsonView view : methods) {
        if (!view.is_object()) continue;
        const Json method = view.toJson();
        ++count;
        items += int(_enabledItems(method).size());
        if (_runsUsing(method, runs) > 0) ++used;
    }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("stats"));
    auto* wrap = new WrapLayout(box, 10, 10);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(new LedgerStat(QStringLiteral("تعداد الگو"), AmountText::formatNumber(count), QStringLiteral("الگو"),
                                   kCmlMethodIcon, kCostAccent()));
    wrap->addWidget(new LedgerStat(QStringLiteral("مجموع اقلام"), AmountText::formatNumber(items), QStringLiteral("قلم"),
                                   kCmlItemsIcon, cmlCostTone()));
    wrap->addWidget(new LedgerStat(QStringLiteral("به‌کاررفته در تولید"), AmountText::formatNumber(used),
                                   QStringLiteral("الگو"), kCmlProductionIcon, cmlProductionTone()));
    return box;
}

QWidget* CostMethodList::viewSwitch() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("viewSwitch"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const bool grid = showsGrid();
    const QColor accent = kCostAccent();
    for (const auto& [value, tip, glyph] :
         {std::tuple{QStringLiteral("list"), QStringLiteral("نمایش فهرستی"), kCmlListIcon},
          std::tuple{QStringLiteral("grid"), QStringLiteral("نمایش شبکه‌ای"), kCmlGridIcon}}) {
        auto* segment = new QToolButton;
        segment->setObjectName(QStringLiteral("view-") + value);
        segment->setToolTip(tip);
        segment->setCheckable(true);
        segment->setChecked((value == QLatin1String("grid")) == grid);
        segment->setCursor(Qt::PointingHandCursor);
        QFont font(AppFonts::icons());
        font.setPixelSize(20);
        segment->setFont(font);
        segment->setText(QString::fromUcs4(&glyph, 1));
        segment->setFixedSize(40, 34);
        segment->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; background: transparent; color: %2; }"
                                              "QToolButton:checked { background: %3; color: %4; }")
                                   .arg(ElementStyle::hexWithAlpha(accent, 120), cmlMuted().name(QColor::HexArgb),
                                        ElementStyle::hexWithAlpha(accent, 60), accent.name(QColor::HexArgb)));
        const QString chosen = value;
        connect(segment, &QToolButton::clicked, this, [chosen] {
            // A refused view change is dropped quietly; the screen follows the setting.
            Database::mainCTRL().setCostMethodView(chosen);
        });
        line->addWidget(segment);
    }
    return box;
}

QWidget* CostMethodList::card(const Json& method, JsonView runs, bool compact) {
    const QColor accent = kCostAccent();
    const Json copy = method;
    const QString tag = JsonFields::anyTextOf(method, "Tag");
    auto* frame = new CostMethodCard([this, copy] { _open(copy); });
    frame->setObjectName(QStringLiteral("cost-method-") + tag);
    frame->setProperty("compact", compact);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                             .arg(frame->objectName(), ElementStyle::hexWithAlpha(accent, 14),
                                  ElementStyle::hexWithAlpha(accent, 70)));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    const std::vector<Json> items = _enabledItems(method);
    const int runCount = _runsUsing(method, runs);

    // Header: icon, name, badges and date.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconBox(kCmlMethodIcon, accent, {.box = compact ? 34.0 : 40.0, .glyphSize = 20, .tintAlpha = 40,
                                                           .radius = 10}),
                      0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    TextBlock* name = TextBuilders::text(JsonFields::anyTextOf(method, "Name"), compact ? 14 : 16, QFont::Bold, 1);
    name->setObjectName(QStringLiteral("name"));
    names->addWidget(name);
    auto* badges = new QWidget;
    auto* badgeLine = new WrapLayout(badges, 6, 4);
    badgeLine->setContentsMargins(0, 0, 0, 0);
    auto* itemBadge = new LedgerBadge(cmlShown(AmountText::formatNumber(int(items.size()))) + QStringLiteral(" قلم"),
                                      kCmlItemsIcon, accent);
    itemBadge->setObjectName(QStringLiteral("itemsBadge"));
    badgeLine->addWidget(itemBadge);
    if (runCount > 0) {
        auto* runBadge = new LedgerBadge(cmlShown(AmountText::formatNumber(runCount)) + QStringLiteral(" تولید"),
                                         kCmlProductionIcon, cmlProductionTone());
        runBadge->setObjectName(QStringLiteral("runsBadge"));
        badgeLine->addWidget(runBadge);
    }
    // A row whose product was deleted: the run refuses the recipe, and its
    // figure is short of that row.
    const Json& rows = JsonFields::field(method, "Items");
    const JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
    const QStringList gone = CostMethodModel::goneNames(rows, CostMethodModel::goneRows(products, rows));
    if (!gone.isEmpty()) {
        auto* goneBadge = new LedgerBadge(QStringLiteral("کالای حذف‌شده"), Glyphs::warning, cmlTones().outflow());
        goneBadge->setObjectName(QStringLiteral("goneBadge"));
        goneBadge->setToolTip(CostMethodModel::goneTotalText(gone));
        badgeLine->addWidget(goneBadge);
    }
    const QString date = _formatDate(method);
    if (!date.isEmpty()) {
        TextBlock* dateText = TextBuilders::mutedText(cmlShown(date), 11, 1);
        dateText->setObjectName(QStringLiteral("date"));
        badgeLine->addWidget(dateText);
    }
    names->addWidget(badges);
    header->addLayout(names, 1);
    column->addLayout(header);

    // Figures and the adjustment pill.
    const Summary summary = _summary(method);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(10);
    if (const std::optional<Headline> headline = _headline(method))
        figures->addWidget(figure(*headline, compact), 1);
    else
        figures->addWidget(multiCurrency(summary), 1);
    figures->addWidget(adjustPill(summary.adjustPercent), 0, Qt::AlignBottom);
    column->addLayout(figures);

    column->addWidget(components(items, compact ? 4 : 8));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    actions->addWidget(action(kCmlEditIcon, QStringLiteral("ویرایش"), cmlEditTone(), "edit", [this, copy] { _open(copy); }));
    actions->addWidget(
        action(kCmlCopyIcon, QStringLiteral("رونوشت"), accent, "duplicate", [this, copy] { _duplicate(copy); }));
    actions->addWidget(action(kCmlDeleteIcon, QStringLiteral("حذف"), cmlTones().outflow(), "delete",
                              [this, copy] { _delete(copy); }));
    column->addLayout(actions);
    if (compact) column->addStretch(1);
    return frame;
}

QWidget* CostMethodList::figure(const Headline& headline, bool compact) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("figure"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(TextBuilders::mutedText(QStringLiteral("بهای تمام‌شده"), 11, 1));
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    TextBlock* amount = TextBuilders::text(cmlShown(AmountText::formatWhole(headline.amount)), compact ? 20 : 24,
                                           QFont::Bold, 1);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setTextFont(AccountsUi::figureFont(compact ? 20 : 24));
    amount->setColor(cmlCostTone());
    // A minus stands before the digits.
    amount->setLayoutDirection(Qt::LeftToRight);
    amount->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    line->addWidget(amount);
    TextBlock* unit = TextBuilders::mutedText(cmlCurrencyName(headline.currency), 12, 1);
    unit->setObjectName(QStringLiteral("currency"));
    line->addWidget(unit, 1, Qt::AlignBottom);
    column->addLayout(line);
    return box;
}

QWidget* CostMethodList::multiCurrency(const Summary& summary) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("multiCurrency"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(TextBuilders::mutedText(QStringLiteral("بهای تمام‌شده"), 11, 1));
    if (summary.adjusted.empty()) {
        TextBlock* none = TextBuilders::text(QStringLiteral("—"), 16, QFont::Bold, 1);
        none->setObjectName(QStringLiteral("line"));
        none->setColor(cmlCostTone());
        column->addWidget(none);
    }
    for (const auto& [code, amount] : summary.adjusted) {
        TextBlock* line = TextBuilders::text(
            cmlShown(AmountText::formatNumber(amount)) + QLatin1Char(' ') + cmlCurrencyName(code), 15, QFont::Bold, 1);
        line->setObjectName(QStringLiteral("line"));
        line->setColor(cmlCostTone());
        column->addWidget(line);
    }
    if (summary.finalCurrency && !summary.complete) {
        TextBlock* warning = TextBuilders::text(QStringLiteral("نرخ تبدیل کامل نیست"), 12, QFont::DemiBold, 1);
        warning->setObjectName(QStringLiteral("incomplete"));
        warning->setColor(cmlTones().warning());
        column->addWidget(warning);
    }
    return box;
}

QWidget* CostMethodList::adjustPill(double percent) {
    const LedgerTones tones = cmlTones();
    QString caption = QStringLiteral("درصد کلی");
    QString value = QStringLiteral("بدون تعدیل");
    QColor colour = cmlMuted();
    if (percent > 0) {
        caption = QStringLiteral("افزوده کلی");
        value = AmountText::percentShown(QStringLiteral("+") + AmountText::formatNumber(percent));
        colour = tones.inflow();
    } else if (percent < 0) {
        caption = QStringLiteral("کاهش کلی");
        value = AmountText::percentShown(AmountText::formatNumber(percent));
        colour = tones.outflow();
    }
    auto* pill = new QFrame;
    pill->setObjectName(QStringLiteral("adjustPill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(QStringLiteral("#adjustPill { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(ElementStyle::hexWithAlpha(colour, 30), ElementStyle::hexWithAlpha(colour, 90)));
    auto* column = new QVBoxLayout(pill);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(0);
    TextBlock* captionText = TextBuilders::text(caption, 11, QFont::Normal, 1);
    captionText->setObjectName(QStringLiteral("caption"));
    captionText->setColor(colour);
    captionText->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(captionText);
    TextBlock* valueText = TextBuilders::text(value, 14, QFont::Bold, 1);
    valueText->setObjectName(QStringLiteral("value"));
    valueText->setColor(colour);
    valueText->setHorizontalAlignment(Qt::AlignHCenter);
    if (percent != 0) valueText->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(valueText);
    return pill;
}

QWidget* CostMethodList::components(const std::vector<Json>& items, int limit) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("components"));
    auto* wrap = new WrapLayout(box, 6, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (items.empty()) {
        TextBlock* none = TextBuilders::text(QStringLiteral("هنوز قلمی به این محاسبه اضافه نشده"), 12, QFont::Normal, 1);
        none->setObjectName(QStringLiteral("noItems"));
        none->setColor(cmlTones().warning());
        wrap->addWidget(none);
        return box;
    }
    const QColor accent = kCostAccent();
    for (int i = 0; i < std::min<int>(limit, int(items.size())); ++i) {
        TextBlock* chip = TextBuilders::text(_componentLabel(items[std::size_t(i)]), 12, QFont::Normal, 1);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setContentsMargins(10, 3, 10, 3);
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(ElementStyle::hexWithAlpha(accent, 26)));
        wrap->addWidget(chip);
    }
    if (int(items.size()) > limit) {
        TextBlock* more = TextBuilders::mutedText(
            QStringLiteral("و ") + cmlShown(AmountText::formatNumber(int(items.size()) - limit)) + QStringLiteral(" قلم دیگر"),
            12, 1);
        more->setObjectName(QStringLiteral("more"));
        wrap->addWidget(more);
    }
    return box;
}

QWidget* CostMethodList::action(char32_t icon, const QString& tooltip, const QColor& colour, const char* name,
                                std::function<void()> run) {
    QAbstractButton* button = ButtonBuilders::iconButton(icon, tooltip, [colour] { return colour; });
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QAbstractButton::clicked, this, [run = std::move(run)] { run(); });
    return button;
}

void CostMethodList::_new() { PageKit::openPage(this, new CostMethod(false, Json::object())); }

void CostMethodList::_open(const Json& method) { PageKit::openPage(this, new CostMethod(true, method)); }

void CostMethodList::showWriteFailure(const WriteOutcome& outcome, const QString& caption) {
    GlassToast::showGlassToast(outcome.reason.isEmpty() ? QStringLiteral("این تغییر ذخیره نشد.") : outcome.reason,
                               {.caption = caption, .context = this, .kind = GlassToastKind::error});
}

QCoro::Task<void> CostMethodList::_duplicate(Json method) {
    QPointer<CostMethodList> self(this);
    const qint64 now = Clock::current().nowMillis();
    Json copy = Json::object();
    for (const auto& [key, value] : method.items()) copy[key] = value;
    copy["Tag"] = Database::generateTag(TagPrefix::production).toStdString();
    copy["Name"] = (JsonFields::anyTextOf(method, "Name") + QStringLiteral(" (رونوشت)")).toStdString();
    copy["CreateDate"] = now;
    copy["EditDate"] = now;
    const Json& items = JsonFields::field(method, "Items");
    copy["Items"] = items.is_array() ? items : Json::array();
    const WriteOutcome outcome = co_await Database::productionCTRL().putRecord(QStringLiteral("MasterList"), std::move(copy));
    if (!self) co_return;
    if (!outcome.isDone()) showWriteFailure(outcome, QStringLiteral("رونوشت ذخیره نشد"));
    Q_EMIT writeSettled();
}

QCoro::Task<void> CostMethodList::_delete(Json method) {
    QPointer<CostMethodList> self(this);
    const QString name = JsonFields::anyTextOf(method, "Name");
    const QString message =
        QStringLiteral("محاسبه «") + name + QStringLiteral("» به‌همراه ") + QString::number(_enabledItems(method).size()) +
        QStringLiteral(" قلم آن حذف می‌شود.\n\nتولیدهایی که قبلاً با این محاسبه ثبت شده‌اند دست‌نخورده می‌مانند؛ فقط "
                       "دیگر نمی‌توانید از این محاسبه تولید جدید بزنید.");
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(this, kCostAccent(), kCmlDeleteIcon,
                                                            QStringLiteral("حذف محاسبه"), message,
                                                            QStringLiteral("حذف کن"), options);
    const bool confirmed = co_await std::move(asking);
    if (!self) co_return;
    if (!confirmed) {
        Q_EMIT writeSettled();
        co_return;
    }
    const QString tag = JsonFields::anyTextOf(method, "Tag");
    const std::optional<WriteOutcome> removed =
        co_await Database::productionCTRL().removeRecord(QStringLiteral("MasterList"), tag);
    const WriteOutcome outcome = removed.value_or(WriteOutcome::stored());
    if (!self) co_return;
    if (!outcome.isDone()) showWriteFailure(outcome, QStringLiteral("حذف نشد"));
    Q_EMIT writeSettled();
}

QCoro::Task<void> CostMethodList::_showHelp() {
    const QList<HelpStep> steps = {
        {0xE89C, QStringLiteral("یک محاسبه بسازید"),
         QStringLiteral("روی «محاسبه جدید» بزنید و نامی بگذارید که بعداً بشناسیدش؛ مثلاً نام همان محصول.")},
        {kCmlItemsIcon, QStringLiteral("اقلام را اضافه کنید"),
         QStringLiteral("هر قلم می‌تواند از کالاهای ثبت‌شده انتخاب شود یا دستی نوشته شود. مقدار و قیمت هر قلم را وارد "
                        "کنید؛ جمع هر سطر خودکار حساب می‌شود.")},
        {kCmlRulerIcon, QStringLiteral("واحدهای ابعادی"),
         QStringLiteral("برای اقلامی مثل پارچه یا ورق، با انتخاب واحد متر/سانتی‌متر فیلدهای طول و عرض ظاهر می‌شوند و "
                        "مساحت در محاسبه لحاظ می‌شود.")},
        {kCmlPercentIcon, QStringLiteral("درصد کلی و تبدیل ارز"),
         QStringLiteral("اگر هزینه‌ای فراتر از اقلام دارید (پرت، اجرت، سود) آن را به‌صورت درصد کلی اضافه کنید. اقلام با "
                        "ارزهای مختلف را هم می‌توانید به یک واحد تبدیل کنید.")},
        {kCmlProductionIcon, QStringLiteral("استفاده در تولید"),
         QStringLiteral("در بخش «تولید کالا» یکی از همین محاسبه‌ها را انتخاب می‌کنید؛ مواد از انبار کم و محصول به انبار "
                        "اضافه می‌شود، با همین بهای تمام‌شده.")},
    };
    co_await AppDialog::showHelpDialog(
        this, kCostAccent(), QStringLiteral("الگوی محاسبه"),
        QStringLiteral("اینجا «دستور ساخت» کالاهایتان را می‌سازید: چه اقلامی، به چه مقدار، با چه قیمتی وارد یک محصول "
                       "می‌شوند. نتیجه، بهای تمام‌شده یک واحد است — عددی که بدون آن نمی‌دانید فروش با چه قیمتی سود دارد."),
        steps,
        QStringLiteral("محاسبه‌ها فقط یک الگو هستند و به‌تنهایی روی انبار یا حساب‌ها اثری ندارند. اثر واقعی وقتی ثبت "
                       "می‌شود که از روی آن‌ها «تولید» بزنید."));
}

#include "moc_CostMethodList.cpp"
