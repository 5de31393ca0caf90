#include "expenses/ui/ExpencesList.h"

#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceRecords.h"
#include "expenses/ExpenceSaving.h"
#include "expenses/ExpencesQuery.h"
#include "expenses/ui/ExpenceCategoryManager.h"
#include "expenses/ui/ExpenceReport.h"
#include "expenses/ui/ExpencesUi.h"
#include "expenses/ui/NewExpence.h"
#include "widgets/AppDialog.h"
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
#include "widgets/PageKit.h"
#include "widgets/SearchTitleBar.h"
#include "widgets/SortMenuButton.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QActionGroup>
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Whether the stored list holds any record (an entry that is an object).
bool expencesListHasRecord(JsonView list) {
    if (list.is_array())
        for (const JsonView record : list)
            if (record.is_object()) return true;
    return false;
}

QColor originColour(const QString& label) {
    const LedgerTones tones = LedgerTones::of();
    return label == QLatin1String("تولید") ? tones.production() : tones.purchases();
}

} // namespace

// ---- sort menu ----

// ---- card ----

ExpenceCard::ExpenceCard(const Json& record, bool narrow, std::function<void()> onTap, std::function<void()> onDelete,
                         QWidget* parent)
    : QFrame(parent), m_onTap(std::move(onTap)) {
    const QColor tone = ExpencesUi::tone();
    setObjectName(QStringLiteral("expence-row-") + JsonFields::anyTextOf(record, "Tag"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                      .arg(objectName(), ElementStyle::hexWithAlpha(tone, 14), ElementStyle::hexWithAlpha(tone, 60)));
    const std::optional<QString> origin = ExpenceRecords::originLabel(record);
    const char32_t icon = !origin ? ExpencesUi::kExpense
                          : *origin == QLatin1String("تولید") ? ExpencesUi::kFactory
                                                             : ExpencesUi::kPayroll;
    const QString item = JsonFields::anyTextOf(record, "ItemName");
    TextBlock* title = TextBuilders::text(item.isEmpty() ? QStringLiteral("(بدون نوع)") : item, 15, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));

    auto* badges = new QWidget;
    auto* badgeLine = new QHBoxLayout(badges);
    badgeLine->setContentsMargins(0, 0, 0, 0);
    badgeLine->setSpacing(6);
    const QString category = JsonFields::anyTextOf(record, "CategoryName");
    auto* categoryBadge = new LedgerBadge(category.isEmpty() ? QStringLiteral("بدون دسته") : category,
                                          ExpencesUi::kCategory, category.isEmpty() ? ExpencesUi::muted() : tone);
    categoryBadge->setObjectName(QStringLiteral("categoryBadge"));
    badgeLine->addWidget(categoryBadge);
    if (origin) {
        auto* originBadge = new LedgerBadge(*origin, icon, originColour(*origin));
        originBadge->setObjectName(QStringLiteral("originBadge"));
        badgeLine->addWidget(originBadge);
    }
    badgeLine->addStretch(1);

    const QString code = JsonFields::anyTextOf(record, "Currency", QStringLiteral("IRT"));
    const double amount = JsonFields::numberOf(record, "Amount", 0);
    TextBlock* figure = TextBuilders::text(AccountConfig::balanceFigure(-amount), 17, QFont::Bold, 1);
    figure->setObjectName(QStringLiteral("amount"));
    figure->setTextFont(AccountsUi::figureFont(17));
    figure->setColor(ExpencesUi::outflow());
    // The sign stands before the digits.
    figure->setLayoutDirection(Qt::LeftToRight);
    TextBlock* unit = TextBuilders::mutedText(ExpencesUi::unitName(code), 11, 1);
    unit->setObjectName(QStringLiteral("unit"));

    auto* details = new QVBoxLayout;
    details->setSpacing(2);
    const auto detail = [&](char32_t glyphCode, const QString& text, const char* name) {
        if (text.isEmpty()) return;
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(new IconBox(glyphCode, ExpencesUi::muted(), {.box = 16, .glyphSize = 14}));
        TextBlock* words = TextBuilders::mutedText(text, 12, 1);
        words->setObjectName(QString::fromLatin1(name));
        line->addWidget(words, 1);
        details->addLayout(line);
    };
    detail(ExpencesUi::kDate, JsonFields::anyTextOf(record, "Date"), "date");
    const QString source = JsonFields::anyTextOf(record, "SourceName");
    detail(JsonFields::anyTextOf(record, "SourceKind") == QLatin1String("cash") ? ExpencesUi::kCash : ExpencesUi::kBank,
           source.isEmpty() ? QString() : QStringLiteral("از ") + source, "source");
    detail(ExpencesUi::kNote, JsonFields::anyTextOf(record, "Note"), "note");

    auto* iconBox = new IconBox(icon, tone, {.box = 40, .glyphSize = 22, .tintAlpha = 40, .radius = 12});
    if (narrow) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        auto* first = new QHBoxLayout;
        first->addWidget(iconBox);
        first->addWidget(title, 1);
        first->addWidget(figure);
        column->addLayout(first);
        auto* second = new QHBoxLayout;
        second->addWidget(badges, 1);
        second->addWidget(unit);
        column->addLayout(second);
        column->addLayout(details);
        return;
    }
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    line->addWidget(iconBox);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(title);
    names->addWidget(badges);
    line->addLayout(names, 2);
    line->addLayout(details, 2);
    auto* amountBlock = new QVBoxLayout;
    amountBlock->setSpacing(0);
    amountBlock->addWidget(TextBuilders::mutedText(QStringLiteral("مبلغ"), 11, 1));
    amountBlock->addWidget(figure);
    amountBlock->addWidget(unit);
    line->addLayout(amountBlock);
    QAbstractButton* remove =
        ButtonBuilders::iconButton(ExpencesUi::kDelete, QStringLiteral("حذف هزینه"), [] { return ExpencesUi::outflow(); });
    remove->setObjectName(QStringLiteral("delete"));
    connect(remove, &QAbstractButton::clicked, this, [onDelete] { onDelete(); });
    line->addWidget(remove);
}

void ExpenceCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
    QFrame::mouseReleaseEvent(event);
}

// ---- page ----

QColor ExpencesList::expencesTone() { return ExpencesUi::tone(); }

std::optional<QString> ExpencesList::_originLabel(const Json& record) { return ExpenceRecords::originLabel(record); }

QCoro::Task<bool> ExpencesList::deleteExpenceRecord(QWidget* context, Json record) {
    QPointer<QWidget> where(context);
    ExpenceSaving::Confirm ask = [where](QString question) -> QCoro::Task<bool> {
        ConfirmDialogOptions options;
        options.danger = true;
        QCoro::Task<bool> asking = AppDialog::showConfirmDialog(where, ExpencesUi::tone(), ExpencesUi::kDelete,
                                                                QStringLiteral("حذف هزینه"), question,
                                                                QStringLiteral("حذف"), options);
        const bool yes = co_await std::move(asking);
        co_return yes;
    };
    QCoro::Task<ExpenceSaving::Deletion> deleting =
        ExpenceSaving::deleteExpenceRecord(std::move(record), std::move(ask));
    const ExpenceSaving::Deletion deletion = co_await std::move(deleting);
    if (deletion.status == ExpenceSaving::Deletion::Status::notStored)
        GlassToast::showGlassToast(deletion.reason, {.caption = QStringLiteral("حذف نشد"), .context = where,
                                                     .kind = GlassToastKind::error});
    co_return bool(deletion);
}

ExpencesList::ExpencesList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExpencesList"));
    m_bar = new SearchTitleBar(this, {.icon = ExpencesUi::kExpense,
                                      .title = QStringLiteral("هزینه‌ها"),
                                      .placeholder = QStringLiteral("جستجو در نوع، دسته، منبع، یادداشت یا تاریخ..."),
                                      .searchGlyph = ExpencesUi::kSearch,
                                      .closeGlyph = ExpencesUi::kClose,
                                      .tone = [] { return ExpencesUi::tone(); },
                                      .tint = 35,
                                      .trailing = [this](QHBoxLayout* line) { addBarButtons(line); },
                                      .onSearch =
                                          [this](const QString& text) {
                                              m_searchText = text;
                                              rebuild();
                                          }});
    m_body = m_bar->mount([this] { _openForm(); });

    connect(&Database::expenceCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String(ExpenceRecords::kListKey) || key == QLatin1String(ExpenceRecords::kGroupsKey))
            rebuild();
    });
    m_bar->redraw();
    rebuild();
}

void ExpencesList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool narrow = LedgerUi::isPhoneWidth(width());
    if (narrow != m_narrow) {
        m_narrow = narrow;
        m_bar->redraw();
        rebuild();
    }
}

void ExpencesList::addBarButtons(QHBoxLayout* line) {
    const QColor tone = ExpencesUi::tone();
    line->addWidget(new _SortMenuButton(m_sort,
                                        {_SortMenuButton::_sortItem(QStringLiteral("date"), QStringLiteral("تاریخ")),
                                         _SortMenuButton::_sortItem(QStringLiteral("amount"), QStringLiteral("مبلغ")),
                                         _SortMenuButton::_sortItem(QStringLiteral("category"), QStringLiteral("دسته"))},
                                        tone, [this](QString key) { setSortKey(key); }));
    if (!m_narrow) {
        QPushButton* add = ButtonBuilders::filledShortcutButton(QStringLiteral("هزینه جدید"), QStringLiteral("N"),
                                                                ExpencesUi::actionFill());
        add->setObjectName(QStringLiteral("expence-new"));
        add->layout()->activate();
        connect(add, &QPushButton::clicked, this, [this] { _openForm(); });
        line->addWidget(add);
    }
}

std::vector<Json> ExpencesList::shown() const {
    return ExpencesQuery::filtered(Database::expenceCTRL().view(ExpenceRecords::kListKey), m_filter, m_searchText,
                                   m_sort);
}

void ExpencesList::setFilter(const QString& filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    rebuild();
}

void ExpencesList::setSortKey(const QString& key) {
    if (key == m_sort) return;
    m_sort = key;
    m_bar->redraw();
    rebuild();
}

void ExpencesList::setSearch(const QString& text) {
    if (text == m_searchText) return;
    m_searchText = text;
    rebuild();
}

void ExpencesList::openSearch() { m_bar->openSearch(); }

void ExpencesList::closeSearch() { m_bar->closeSearch(); }

bool ExpencesList::searchOpen() const { return m_bar->searchOpen(); }

QLineEdit* ExpencesList::searchField() const { return m_bar->field(); }

void ExpencesList::rebuild() {
    PageKit::clearLayout(m_body);
    const QColor tone = ExpencesUi::tone();
    const JsonHold all = Database::expenceCTRL().view(ExpenceRecords::kListKey);
    if (!expencesListHasRecord(all)) {
        QPushButton* manage = ButtonBuilders::textButton(QStringLiteral("مدیریت دسته‌ها"), tone);
        manage->setObjectName(QStringLiteral("manageCategories"));
        connect(manage, &QPushButton::clicked, this,
                [this] { PageKit::openPage(this, new ExpenceCategoryManager); });
        auto* empty = new EmptyStateCard(
            ExpencesUi::kExpense, QStringLiteral("هنوز هزینه‌ای ثبت نشده"),
            QStringLiteral("خرج‌های جاری کسب‌وکار — کرایه، حمل، قبض‌ها، دستمزد — را اینجا ثبت کنید. مبلغ هر هزینه از "
                           "بانک یا صندوقی که انتخاب می‌کنید کم می‌شود."),
            QStringLiteral("ثبت هزینه"), ExpencesUi::kAdd, [this] { _openForm(); }, ExpencesUi::actionFill(), manage);
        empty->setObjectName(QStringLiteral("emptyState"));
        m_body->addWidget(empty);
        return;
    }
    const std::vector<Json> list = shown();
    PageKit::Column column = AccountsUi::fullColumn(1200);
    column.scroll->setObjectName(QStringLiteral("expencesBody"));
    column.layout->setSpacing(12);
    column.layout->addWidget(summary(list));

    QPushButton* report = ButtonBuilders::outlinedButton(QStringLiteral("گزارش"), tone);
    report->setObjectName(QStringLiteral("report"));
    connect(report, &QPushButton::clicked, this, [this] { openReport(); });
    QPushButton* manage = ButtonBuilders::outlinedButton(QStringLiteral("مدیریت دسته‌ها"), tone);
    manage->setObjectName(QStringLiteral("manageCategories"));
    connect(manage, &QPushButton::clicked, this, [this] { _openCategories(); });
    if (m_narrow) {
        column.layout->addWidget(pills(all));
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(report, 1);
        buttons->addWidget(manage, 1);
        column.layout->addLayout(buttons);
    } else {
        auto* row = new QHBoxLayout;
        row->addWidget(pills(all), 1);
        row->addWidget(report);
        row->addWidget(manage);
        column.layout->addLayout(row);
    }

    if (list.empty()) {
        TextBlock* none = TextBuilders::text(QStringLiteral("نتیجه‌ای یافت نشد"), 15, QFont::Bold, 1);
        none->setObjectName(QStringLiteral("noResults"));
        column.layout->addWidget(none, 0, Qt::AlignHCenter);
        column.layout->addWidget(TextBuilders::mutedText(QStringLiteral("دسته یا جستجو را تغییر دهید"), 12, 1), 0,
                                 Qt::AlignHCenter);
    }
    for (const Json& record : list) {
        const Json copy = record;
        column.layout->addWidget(new ExpenceCard(
            record, m_narrow, [this, copy] { _openForm(copy); }, [this, copy] { _delete(copy); }));
    }
    column.layout->addStretch(1);
    if (m_narrow) {
        QPushButton* floating = ButtonBuilders::filledButton(QStringLiteral("هزینه جدید"), ExpencesUi::actionFill());
        floating->setObjectName(QStringLiteral("expence-new"));
        connect(floating, &QPushButton::clicked, this, [this] { _openForm(); });
        column.layout->addWidget(floating, 0, Qt::AlignLeading);
    }
    m_body->addWidget(column.scroll);
}

QWidget* ExpencesList::summary(const std::vector<Json>& list) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("summary"));
    auto* wrap = new WrapLayout(box);
    const QString label =
        QStringLiteral("جمع هزینه") + ExpencesQuery::summarySuffix(m_filter, ExpenceCatalogue::groups());
    if (list.empty()) {
        wrap->addWidget(new LedgerStat(label, QStringLiteral("۰"), QString(), ExpencesUi::kExpense, ExpencesUi::outflow()));
    } else {
        for (const auto& [code, total] : ExpencesQuery::totalsByCurrency(list)) {
            const QString figure = ExpencesQuery::summaryFigure(total);
            auto* stat = new LedgerStat(label, figure.startsWith(QLatin1Char('-')) ? figure.mid(1) : figure,
                                        ExpencesUi::unitName(code), ExpencesUi::kExpense, ExpencesUi::outflow(),
                                        figure == QLatin1String("0") || figure.startsWith(QLatin1Char('-')) ? 0 : -1);
            stat->setProperty("currency", code);
            wrap->addWidget(stat);
        }
    }
    wrap->addWidget(new LedgerStat(QStringLiteral("تعداد هزینه"), AmountText::formatNumber(static_cast<long long>(list.size())),
                                   QStringLiteral("مورد"), ExpencesUi::kItem, ExpencesUi::tone()));
    return box;
}

QWidget* ExpencesList::pills(JsonView all) {
    const QColor tone = ExpencesUi::tone();
    auto* strip = new QWidget;
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const Json& groups = ExpenceCatalogue::groups();
    for (const auto& [key, count] : ExpencesQuery::pillCounts(all, groups)) {
        const bool current = key == m_filter;
        QString name = QStringLiteral("همه");
        if (key != ExpencesQuery::kAll) name = JsonFields::anyTextOf(groups[key.toStdString()], "Name");
        auto* pill = new QPushButton(name + QStringLiteral("  ") + AmountText::formatNumber(static_cast<long long>(count)));
        pill->setObjectName(QStringLiteral("pill-") + key);
        pill->setProperty("count", count);
        pill->setCursor(Qt::PointingHandCursor);
        pill->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 15px;"
                                           " padding: 5px 12px; color: %4; font-weight: %5; }")
                                .arg(current ? ElementStyle::hexWithAlpha(tone, 40) : QStringLiteral("transparent"), current ? "2" : "1",
                                     ElementStyle::hexWithAlpha(tone, current ? 255 : 110),
                                     (current ? tone : AppTheme::current().text()).name(QColor::HexArgb),
                                     current ? "bold" : "normal"));
        const QString value = key;
        connect(pill, &QPushButton::clicked, this, [this, value] { setFilter(value); });
        line->addWidget(pill);
    }
    line->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pills"));
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(strip->sizeHint().height() + 12);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

void ExpencesList::_openForm(std::optional<Json> editData) {
    auto* form = new NewExpence(std::move(editData));
    // Redrawn once the form is gone.
    connect(form, &QObject::destroyed, this, [this] { rebuild(); });
    PageKit::openPage(this, form);
}

void ExpencesList::_openCategories() {
    auto* manager = new ExpenceCategoryManager;
    connect(manager, &QObject::destroyed, this, [this] {
        m_filter = ExpencesQuery::filterAfterCatalogue(m_filter, ExpenceCatalogue::groups());
        rebuild();
    });
    PageKit::openPage(this, manager);
}

void ExpencesList::openReport() { PageKit::openPage(this, new ExpenceReport); }

QCoro::Task<void> ExpencesList::_delete(Json record) {
    QPointer<ExpencesList> self(this);
    QCoro::Task<bool> deleting = deleteExpenceRecord(this, std::move(record));
    const bool deleted = co_await std::move(deleting);
    if (deleted && self) rebuild();
}

#include "moc_ExpencesList.cpp"
