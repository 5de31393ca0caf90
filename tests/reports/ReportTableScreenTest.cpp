// The report table screen over a small row type of its own: search, sort,
// column widths, the narrow cards, the counts and the print action, driven
// through the page's widgets offscreen.
#include "core/AmountText.h"
#include "reports/ui/ReportTableScreen.h"
#include "support/TypeText.h"
#include "widgets/AppFonts.h"
#include "widgets/Navigator.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

struct RtsRow {
    QString name;
    double amount = 0;
    QString group;
};

using RtsScreen = ReportTableScreen<RtsRow>;

struct RtsCalls {
    int built = 0;
    std::vector<QString> tapped;
    std::vector<std::vector<QString>> exported;
};

std::vector<ReportColumn<RtsRow>> rtsColumns(RtsCalls* calls, qreal nameWidth = 190) {
    std::vector<ReportColumn<RtsRow>> columns;
    columns.push_back({QStringLiteral("نام"), nameWidth, [](const RtsRow& r) -> ReportSortKey { return r.name; },
                       [calls](const RtsRow& r) {
                           ++calls->built;
                           return reportText(r.name, {.bold = true});
                       },
                       ReportAlign::start, ReportCardRole::title});
    columns.push_back({QStringLiteral("مبلغ"), 130, [](const RtsRow& r) -> ReportSortKey { return r.amount; },
                       [calls](const RtsRow& r) {
                           ++calls->built;
                           return reportNumber(Qt::darkGreen, r.amount, {.figure = true});
                       },
                       ReportAlign::centre, ReportCardRole::primary});
    columns.push_back({QStringLiteral("گروه"), 110, [](const RtsRow& r) -> ReportSortKey { return r.group; },
                       [calls](const RtsRow& r) {
                           ++calls->built;
                           return reportBadge(r.group, Qt::darkBlue);
                       },
                       ReportAlign::centre, ReportCardRole::badge});
    return columns;
}

RtsScreen::Config rtsConfig(std::vector<RtsRow> rows, RtsCalls* calls) {
    RtsScreen::Config c;
    c.title = QStringLiteral("گزارش آزمایشی");
    c.icon = 0xF233;
    c.accent = QColor::fromRgba(0xFFCA7558);
    c.rows = std::move(rows);
    c.columns = rtsColumns(calls);
    c.searchText = [](const RtsRow& r) { return r.name + QLatin1Char(' ') + r.group; };
    c.onRowTap = [calls](const RtsRow& r) { calls->tapped.push_back(r.name); };
    c.onExport = [calls](std::vector<RtsRow> rows) -> QCoro::Task<void> {
        std::vector<QString> names;
        for (const RtsRow& r : rows) names.push_back(r.name);
        calls->exported.push_back(names);
        co_return;
    };
    return c;
}

// Names with digits of each script, equal amounts to show the stable order.
std::vector<RtsRow> rtsSampleRows() {
    return {{QStringLiteral("کالای 12"), 500, QStringLiteral("عمده")},
            {QStringLiteral("الف ۳۴"), 200, QStringLiteral("خرده")},
            {QStringLiteral("ب ٥٦"), 500, QStringLiteral("عمده")},
            {QStringLiteral("Pen"), 100, QStringLiteral("")},
            {QStringLiteral("پ"), 500, QStringLiteral("خرده")}};
}

std::vector<QString> rtsNames(const std::vector<RtsRow>& rows) {
    std::vector<QString> names;
    for (const RtsRow& r : rows) names.push_back(r.name);
    return names;
}

QString rtsShown(int n) {
    return AmountText::localizeDigits(QString::number(n));
}

void rtsSettle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class ReportTableScreenTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void cleanup() {
        m_window.reset();
        m_calls = {};
    }

    void searchMatchesDigitsOfEveryScript_data();
    void searchMatchesDigitsOfEveryScript();
    void nothingToShowLeavesTheEmptyState();
    void headerTapsSortStablyBothWays();
    void theNarrowSortBarChoosesAndFlips();
    void dragsClampWidthsFromTheFirstDragOnly();
    void aNewConfigurationKeepsWhatTheUserSet();
    void positionsCountTheVisibleOrder();
    void printGetsExactlyTheVisibleRowsInOrder();
    void onlyTheRowsInViewAreBuilt();
    void cardsPlaceColumnsByRole();
    void crossingTheNarrowWidthKeepsTheState();
    void tappingARowOpensThatRow();
    void theSearchIsNotMarkedForTheViewer();

  private:
    RtsScreen* open(std::vector<RtsRow> rows, QSize size = {1000, 700}) {
        return open(rtsConfig(std::move(rows), &m_calls), size);
    }
    RtsScreen* open(RtsScreen::Config config, QSize size = {1000, 700}) {
        m_window = std::make_unique<QWidget>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        auto* nav = new Navigator;
        auto* frame = new QVBoxLayout(m_window.get());
        frame->setSizeConstraint(QLayout::SetNoConstraint);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(nav);
        nav->push(new QWidget);
        auto* screen = new RtsScreen(std::move(config));
        nav->push(screen);
        m_window->resize(size);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get())) qWarning("the window was not shown");
        rtsSettle();
        return screen;
    }
    static void clickHeader(RtsScreen* screen, int column) {
        const QRect label = screen->headerLabelRect(column);
        QTest::mouseClick(screen->header(), Qt::LeftButton, {}, label.center());
    }

    std::unique_ptr<QWidget> m_window;
    RtsCalls m_calls;
};

void ReportTableScreenTest::searchMatchesDigitsOfEveryScript_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"Pen", "الف ۳۴", "ب ٥٦", "پ", "کالای 12"};
    QTest::newRow("Persian digits find ASCII") << QStringLiteral("۱۲") << QStringList{"کالای 12"};
    QTest::newRow("ASCII digits find Persian") << QStringLiteral("34") << QStringList{"الف ۳۴"};
    QTest::newRow("Persian digits find Arabic") << QStringLiteral("۵۶") << QStringList{"ب ٥٦"};
    QTest::newRow("letter case") << QStringLiteral("pEN") << QStringList{"Pen"};
    QTest::newRow("only spaces") << QStringLiteral("   ") << all;
    QTest::newRow("a leading space") << QStringLiteral(" عمده") << QStringList{"ب ٥٦", "کالای 12"};
    QTest::newRow("a group's name") << QStringLiteral("خرده") << QStringList{"الف ۳۴", "پ"};
    QTest::newRow("nothing") << QStringLiteral("۹۹۹") << QStringList{};
}

void ReportTableScreenTest::searchMatchesDigitsOfEveryScript() {
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    RtsScreen* screen = open(rtsSampleRows());
    typeText(screen->searchField(), query);
    QCOMPARE(screen->query(), query);
    const std::vector<QString> shown = rtsNames(screen->visible());
    QCOMPARE(QStringList(shown.begin(), shown.end()), names);
    QCOMPARE(screen->barCount(), rtsShown(int(names.size())) + QStringLiteral(" مورد"));
}

void ReportTableScreenTest::nothingToShowLeavesTheEmptyState() {
    // No rows at all, wide: no header, the count says 0.
    RtsScreen* screen = open(std::vector<RtsRow>());
    QVERIFY(screen->emptyState()->isVisible());
    QVERIFY(!screen->header()->isVisible());
    QCOMPARE(screen->barCount(), QStringLiteral("۰ مورد"));

    // A search that matches none, narrow: no sort bar and no count.
    screen = open(rtsSampleRows(), {420, 800});
    QVERIFY(screen->sortBar()->isVisible());
    typeText(screen->searchField(), QStringLiteral("zzz"));
    QVERIFY(screen->emptyState()->isVisible());
    QVERIFY(!screen->sortBar()->isVisible());
    QVERIFY(screen->sortBarCount().isEmpty());
    QVERIFY(screen->barCount().isEmpty());
}

void ReportTableScreenTest::headerTapsSortStablyBothWays() {
    RtsScreen* screen = open(rtsSampleRows());
    // Opens on the first column, ascending.
    QCOMPARE(screen->sortColumn(), 0);
    QVERIFY(screen->ascending());
    QCOMPARE(rtsNames(screen->visible()), (std::vector<QString>{"Pen", "الف ۳۴", "ب ٥٦", "پ", "کالای 12"}));

    // Equal amounts keep the configuration's order, ascending and descending.
    clickHeader(screen, 1);
    QCOMPARE(screen->sortColumn(), 1);
    QVERIFY(screen->ascending());
    QCOMPARE(rtsNames(screen->visible()), (std::vector<QString>{"Pen", "الف ۳۴", "کالای 12", "ب ٥٦", "پ"}));
    clickHeader(screen, 1);
    QVERIFY(!screen->ascending());
    QCOMPARE(rtsNames(screen->visible()), (std::vector<QString>{"کالای 12", "ب ٥٦", "پ", "الف ۳۴", "Pen"}));
    clickHeader(screen, 1);
    QVERIFY(screen->ascending());

    // Another column always starts ascending.
    clickHeader(screen, 1);
    QVERIFY(!screen->ascending());
    clickHeader(screen, 2);
    QCOMPARE(screen->sortColumn(), 2);
    QVERIFY(screen->ascending());
    QCOMPARE(rtsNames(screen->visible()).front(), QStringLiteral("Pen"));

    // Enough rows for a sort that is not stable to show it: within each
    // amount the rows keep the configuration's order, both ways.
    std::vector<RtsRow> many;
    for (int i = 0; i < 300; ++i) many.push_back({QString::number(1000 + i), double((i * 7) % 3), QString()});
    screen = open(std::move(many));
    for (const bool ascending : {true, false}) {
        clickHeader(screen, 1);
        QCOMPARE(screen->ascending(), ascending);
        const std::vector<RtsRow> shown = screen->visible();
        for (std::size_t i = 1; i < shown.size(); ++i) {
            const RtsRow& a = shown[i - 1];
            const RtsRow& b = shown[i];
            QVERIFY(ascending ? a.amount <= b.amount : a.amount >= b.amount);
            if (a.amount == b.amount) QVERIFY2(a.name < b.name, qPrintable(a.name + " " + b.name));
        }
    }
}

void ReportTableScreenTest::theNarrowSortBarChoosesAndFlips() {
    RtsScreen* screen = open(rtsSampleRows(), {420, 800});
    QVERIFY(screen->narrow());
    QVERIFY(screen->cards()->isVisible());
    QVERIFY(!screen->table()->isVisible());
    QCOMPARE(screen->sortMenuLabel(), QStringLiteral("نام"));
    QCOMPARE(screen->sortBarCount(), QStringLiteral("۵ مورد"));

    auto* direction = screen->findChild<QAbstractButton*>(QStringLiteral("report-sort-direction"));
    QVERIFY(direction);
    QCOMPARE(direction->toolTip(), QStringLiteral("صعودی"));
    QTest::mouseClick(direction, Qt::LeftButton);
    QVERIFY(!screen->ascending());
    QCOMPARE(direction->toolTip(), QStringLiteral("نزولی"));
    QCOMPARE(rtsNames(screen->visible()).front(), QStringLiteral("کالای 12"));

    // The menu lists every column, the current one checked; choosing it
    // again while descending sorts ascending.
    auto* menuButton = screen->findChild<QToolButton*>(QStringLiteral("report-sort-menu"));
    QVERIFY(menuButton && menuButton->menu());
    const QList<QAction*> actions = menuButton->menu()->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0]->text(), QStringLiteral("نام"));
    QVERIFY(actions[0]->isChecked());
    QVERIFY(!actions[1]->isChecked());
    actions[0]->trigger();
    QVERIFY(screen->ascending());
    QCOMPARE(screen->sortColumn(), 0);

    menuButton->menu()->actions()[1]->trigger();
    QCOMPARE(screen->sortColumn(), 1);
    QCOMPARE(screen->sortMenuLabel(), QStringLiteral("مبلغ"));
    QVERIFY(menuButton->menu()->actions()[1]->isChecked());
}

void ReportTableScreenTest::dragsClampWidthsFromTheFirstDragOnly() {
    RtsScreen::Config wide = rtsConfig(rtsSampleRows(), &m_calls);
    wide.columns = rtsColumns(&m_calls, 700);
    // Wide enough for the table: a table wider than its room fits it instead.
    RtsScreen* screen = open(std::move(wide), {1100, 700});
    // A starting width beyond the limits stands until the first drag.
    QCOMPARE(screen->columnWidths()[0], 700.0);
    QCOMPARE(screen->table()->columnWidth(1), 700);
    QCOMPARE(screen->tableWidth(), 700.0 + 130 + 110 + 56);

    // Right to left the handle is the column's left edge: dragging it far to
    // the right narrows the column to 60, far to the left widens it to 600.
    QWidget* header = screen->header();
    const QPoint grip = screen->headerHandleRect(1).center();
    QTest::mousePress(header, Qt::LeftButton, {}, grip);
    QTest::mouseMove(header, grip + QPoint(200, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, grip + QPoint(200, 0));
    QCOMPARE(screen->columnWidths()[1], 60.0);
    QCOMPARE(screen->table()->columnWidth(2), 60);

    const QPoint grip2 = screen->headerHandleRect(1).center();
    QTest::mousePress(header, Qt::LeftButton, {}, grip2);
    QTest::mouseMove(header, grip2 - QPoint(300, 0));
    QTest::mouseMove(header, grip2 - QPoint(800, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, grip2 - QPoint(800, 0));
    QCOMPARE(screen->columnWidths()[1], 600.0);
    // The drag sorted nothing.
    QCOMPARE(screen->sortColumn(), 0);

    // The first drag of the wide column clamps it.
    screen->resizeColumn(0, 1);
    QCOMPARE(screen->columnWidths()[0], 600.0);
}

void ReportTableScreenTest::aNewConfigurationKeepsWhatTheUserSet() {
    RtsScreen* screen = open(rtsSampleRows());
    typeText(screen->searchField(), QStringLiteral("ا"));
    screen->onHeaderTap(1);
    screen->onHeaderTap(1);
    screen->resizeColumn(0, -40);
    QCOMPARE(screen->columnWidths()[0], 230.0);

    // New rows, as many columns: everything stays.
    std::vector<RtsRow> more = rtsSampleRows();
    more.push_back({QStringLiteral("الماس"), 900, QString()});
    screen->setConfig(rtsConfig(more, &m_calls));
    QCOMPARE(screen->columnWidths()[0], 230.0);
    QCOMPARE(screen->query(), QStringLiteral("ا"));
    QCOMPARE(screen->sortColumn(), 1);
    QVERIFY(!screen->ascending());
    QCOMPARE(rtsNames(screen->visible()).front(), QStringLiteral("الماس"));
    QCOMPARE(screen->searchField()->text(), QStringLiteral("ا"));

    // Fewer columns: the widths are the new columns' own; search and sort stay.
    RtsScreen::Config two = rtsConfig(more, &m_calls);
    two.columns.pop_back();
    two.columns[0].width = 150;
    screen->setConfig(std::move(two));
    QCOMPARE(screen->columnWidths(), (QList<qreal>{150, 130}));
    QCOMPARE(screen->sortColumn(), 1);
    QCOMPARE(screen->query(), QStringLiteral("ا"));
}

void ReportTableScreenTest::positionsCountTheVisibleOrder() {
    RtsScreen* screen = open(rtsSampleRows());
    typeText(screen->searchField(), QStringLiteral("ا"));
    screen->onHeaderTap(1);
    screen->onHeaderTap(1);
    const std::vector<RtsRow> shown = screen->visible();
    QCOMPARE(screen->table()->model()->rowCount(), int(shown.size()));
    for (int p = 0; p < int(shown.size()); ++p) {
        QCOMPARE(screen->shownText(p, 0), rtsShown(p + 1));
        // Cells show their digits in Persian.
        QCOMPARE(screen->table()->model()->index(p, 1).data().toString(),
                 AmountText::localizeDigits(shown[std::size_t(p)].name));
    }
    // An amount shows grouped, in Persian digits.
    QCOMPARE(screen->shownText(0, 2), QStringLiteral("۵۰۰"));
}

void ReportTableScreenTest::printGetsExactlyTheVisibleRowsInOrder() {
    RtsScreen* screen = open(rtsSampleRows());
    typeText(screen->searchField(), QStringLiteral("ا"));
    screen->onHeaderTap(1);
    const std::vector<QString> shown = rtsNames(screen->visible());
    QCOMPARE(shown, (std::vector<QString>{"الف ۳۴", "کالای 12"}));

    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    QCOMPARE(m_calls.exported.size(), std::size_t(1));
    QCOMPARE(m_calls.exported.back(), shown);

    // Ctrl+P prints the same, wherever the focus is on the page.
    screen->searchField()->setFocus();
    QTest::keyClick(screen->searchField(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_calls.exported.size(), std::size_t(2));
    QCOMPARE(m_calls.exported.back(), shown);

    // Nothing shown: the action gets an empty list (the report says so).
    typeText(screen->searchField(), QStringLiteral("zzz"));
    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    QCOMPARE(m_calls.exported.back(), std::vector<QString>());
}

void ReportTableScreenTest::onlyTheRowsInViewAreBuilt() {
    RtsScreen* few = open(rtsSampleRows());
    const qsizetype widgetsForFew = few->findChildren<QWidget*>().size();

    std::vector<RtsRow> many;
    for (int i = 0; i < 20000; ++i) many.push_back({QStringLiteral("ردیف %1").arg(i), double(i % 97), QString()});
    m_calls.built = 0;
    RtsScreen* screen = open(std::move(many));
    screen->repaint();
    QCOMPARE(screen->table()->model()->rowCount(), 20000);
    // A model and a view: as many widgets as for five rows, and cells built
    // only for the rows on screen.
    QCOMPARE(screen->findChildren<QWidget*>().size(), widgetsForFew);
    QVERIFY2(m_calls.built < 3000, qPrintable(QString::number(m_calls.built)));

    // A keystroke works through every row, and still builds only what shows.
    m_calls.built = 0;
    typeText(screen->searchField(), QStringLiteral("۱"));
    screen->repaint();
    QVERIFY(screen->visible().size() > 1000);
    QVERIFY2(m_calls.built < 3000, qPrintable(QString::number(m_calls.built)));
}

void ReportTableScreenTest::cardsPlaceColumnsByRole() {
    using Role = ReportCardRole;
    const ReportCardPlan full =
        ReportCardPlan::of({Role::title, Role::badge, Role::title, Role::primary, Role::secondary, Role::secondary,
                            Role::primary, Role::badge, Role::secondary});
    // Only the first title reaches the heading; the others keep column order.
    QCOMPARE(full.title, std::optional<int>(0));
    QCOMPARE(full.badges, (std::vector<int>{1, 7}));
    QCOMPARE(full.primary, (std::vector<int>{3, 6}));
    QCOMPARE(full.secondary, (std::vector<int>{4, 5, 8}));
    QVERIFY(full.divider());

    // Without primary or secondary columns: no such block and no divider.
    const ReportCardPlan bare = ReportCardPlan::of({Role::title, Role::badge});
    QVERIFY(!bare.divider());
    QVERIFY(bare.primary.empty());
    const ReportCardPlan primaryOnly = ReportCardPlan::of({Role::title, Role::primary});
    QVERIFY(!primaryOnly.divider());
    QVERIFY(bare.height() < primaryOnly.height());
    QVERIFY(primaryOnly.height() < full.height());
    // Three secondary columns take two lines, four as well, five three.
    QCOMPARE(ReportCardPlan::of({Role::secondary, Role::secondary, Role::secondary}).height(),
             ReportCardPlan::of({Role::secondary, Role::secondary, Role::secondary, Role::secondary}).height());
    QVERIFY(ReportCardPlan::of({Role::title}).title.has_value());
    QVERIFY(!ReportCardPlan::of({Role::badge}).title.has_value());

    // The cards are as tall as the plan says.
    RtsScreen* screen = open(rtsSampleRows(), {420, 800});
    QCOMPARE(screen->cards()->visualRect(screen->cards()->model()->index(0, 0)).height(),
             screen->cardPlan().height());
}

void ReportTableScreenTest::crossingTheNarrowWidthKeepsTheState() {
    RtsScreen* screen = open(rtsSampleRows(), {1000, 700});
    QVERIFY(screen->table()->isVisible());
    QCOMPARE(screen->barCount(), QStringLiteral("۵ مورد"));
    typeText(screen->searchField(), QStringLiteral("ا"));
    screen->onHeaderTap(1);
    screen->resizeColumn(2, -20);

    m_window->resize(599, 800);
    rtsSettle();
    QVERIFY(screen->narrow());
    QVERIFY(screen->cards()->isVisible());
    QVERIFY(!screen->table()->isVisible());
    QCOMPARE(screen->sortMenuLabel(), QStringLiteral("مبلغ"));
    QCOMPARE(screen->sortBarCount(), QStringLiteral("۲ مورد"));
    QVERIFY(screen->barCount().isEmpty());
    QVERIFY(!screen->printButton()->isHidden());

    m_window->resize(600, 800);
    rtsSettle();
    QVERIFY(!screen->narrow());
    QVERIFY(screen->table()->isVisible());
    QCOMPARE(screen->query(), QStringLiteral("ا"));
    QCOMPARE(screen->sortColumn(), 1);
    QCOMPARE(screen->columnWidths()[2], 130.0);
    // The table is wider than the window: it scrolls sideways, header too.
    QVERIFY(screen->tableWidth() + 16 > 420);
    m_window->resize(420, 800);
    rtsSettle();
    QVERIFY(screen->narrow());
}

void ReportTableScreenTest::tappingARowOpensThatRow() {
    RtsScreen* screen = open(rtsSampleRows());
    screen->onHeaderTap(1);
    const QRect second = screen->table()->visualRect(screen->table()->model()->index(1, 1));
    QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(m_calls.tapped, (std::vector<QString>{"الف ۳۴"}));
    // Return opens the current row.
    screen->table()->setCurrentIndex(screen->table()->model()->index(3, 1));
    QTest::keyClick(screen->table(), Qt::Key_Return);
    QCOMPARE(m_calls.tapped.back(), QStringLiteral("ب ٥٦"));

    m_window->resize(420, 800);
    rtsSettle();
    const QRect third = screen->cards()->visualRect(screen->cards()->model()->index(2, 0));
    QTest::mouseClick(screen->cards()->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(m_calls.tapped.back(), QStringLiteral("کالای 12"));
}

void ReportTableScreenTest::theSearchIsNotMarkedForTheViewer() {
    RtsScreen* screen = open(rtsSampleRows());
    QCOMPARE(screen->searchField()->objectName(), QStringLiteral("report-search"));
    QVERIFY(!screen->searchField()->property("viewerAllowed").toBool());
}

QTEST_MAIN(ReportTableScreenTest)
#include "ReportTableScreenTest.moc"
