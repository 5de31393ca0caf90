// The production list through its real widgets over books in a temporary
// folder: search and sort leave the stored list as it was, the summary's
// currencies keep their stored order, the month's count on a month's first
// day, the grid's columns, expansion by run tag, and a reversal whose button
// stays disabled from the question until the reversal has ended.
#include "production/ui/ProductionList.h"

#include "home/LayoutAudit.h"

#include "accounts/AccountConfig.h"
#include "container/Completion.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "production/ProductionReversal.h"
#include "production/ProductionRunner.h"
#include "storage/BooksStore.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerTones.h"
#include "widgets/GlassToast.h"
#include "widgets/LedgerStat.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

const QString kPlPhone = QStringLiteral("+989121234567");

Json plRun(const char* tag, const char* product, const char* method, const char* date, qint64 createdAt, Json multiplier,
           Json total, Json currency = "IRT") {
    Json run = Json::object({{"Tag", tag}, {"ID", 1}, {"CostMethodTag", "PRO_M"}, {"CostMethodName", method},
                             {"OutputProductTag", "OUT"}, {"OutputProductName", product}});
    if (!multiplier.is_null()) run["Multiplier"] = multiplier;
    run["Components"] = Json::array({Json::object({{"Name", "پارچه"}, {"ProductTag", "FAB"}, {"Needed", 3.0},
                                                   {"Unit", "متر"}, {"Price", 1000.0}, {"LineCost", 3000.0}})});
    run["Expences"] = Json::array();
    if (!total.is_null()) run["TotalCost"] = total;
    run["UnitCost"] = 10.0;
    if (!currency.is_null()) run["CostCurrency"] = currency;
    run["Date"] = date;
    run["CreatedAt"] = createdAt;
    return run;
}

} // namespace

// Books, a still clock and a window with a page stack.
class PlScreens {
  public:
    explicit PlScreens(const QDateTime& now = QDateTime(QDate(2026, 3, 1), QTime(10, 0))) : clock(now) {
        Folders::install(&m_folders);
        BooksRun::registerControllers();
        await(Database::databaseInit(kPlPhone));
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(1000, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator;
        column->addWidget(nav);
        nav->push(new QWidget);
        window->show();
    }
    ~PlScreens() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        for (AppDialogWindow* dialog : dialogs()) delete dialog;
        AccountConfig::outflowPrompt() = nullptr;
        window.reset();
        BooksRun::forget();
        Database::hooks() = {};
        Folders::install(nullptr);
        AppTheme::setDarkMode(false);
    }
    static QList<AppDialogWindow*> dialogs() {
        QList<AppDialogWindow*> open;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
        return open;
    }
    static void setRuns(const Json& runs) {
        QVERIFY(await(Database::productionCTRL().write(QStringLiteral("ProductionsList"), runs)).isStored());
    }
    static const Json& runs() { return Database::productionCTRL().get(QStringLiteral("ProductionsList")); }

    // Products, a bank and one method, and one real run of it with an expense.
    static QString seedRealRun() {
        const Json price = Json::array({Json::object({{"Name", "خرید"}, {"Amount", 0.0}, {"Currency", "IRT"}, {"IsDefault", true}})});
        const auto product = [](const char* tag, const char* name, double base) {
            return Json::object({{"Tag", tag}, {"Name", name}, {"Type", "product"}, {"Unit", "PCS"}, {"BaseStock", base},
                                 {"Stock", base}, {"Exchange", Json::array()}});
        };
        Json output = product("OUT", "میز", 0);
        output["PurchasePrices"] = price;
        if (!await(Database::productCTRL().write(QStringLiteral("ProductsList"), Json::array({product("FAB", "پارچه", 100), output})))
                 .isStored())
            return QString();
        await(AccountConfig::banks().persist(Json::array({Json::object(
            {{"Tag", "B1"}, {"ID", 1}, {"Name", "ملت"}, {"Currency", "IRT"}, {"OpeningBalance", 1000000.0}, {"Movements", Json::array()}})})));
        const Json row = Json::object({{"Tag", "ROW_FAB"}, {"Name", "پارچه"}, {"Enable", true}, {"Quantity", 3},
                                       {"Price", 1000.0}, {"Currency", "IRT"}, {"Ref", 1.0}, {"ProductTag", "FAB"}});
        await(Database::productionCTRL().write(
            QStringLiteral("MasterList"),
            Json::array({Json::object({{"Name", "میز"}, {"Tag", "PRO_M"}, {"Items", Json::array({row})},
                                       {"FinalCurrency", nullptr}, {"FinalRates", Json::object()}, {"AdjustPercent", 0.0}})})));
        ProductionRunner runner;
        runner.costMethodTag = QStringLiteral("PRO_M");
        runner.outputProductTag = QStringLiteral("OUT");
        runner.multiplierText = QStringLiteral("2");
        runner.date = QStringLiteral("1404/12/10");
        runner.pendingExpences.push_back(Json::object({{"CategoryTag", "GRP_1"}, {"CategoryName", "سربار"}, {"ItemTag", "IT_1"},
                                                       {"ItemName", "برق"}, {"Amount", 500.0}, {"Currency", "IRT"},
                                                       {"SourceTag", "B1"}, {"SourceName", "ملت"}, {"SourceKind", "bank"}}));
        const ProduceResult result = await(runner._produce());
        return result.succeeded() ? result.runTag : QString();
    }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;

  private:
    QTemporaryDir m_tmp;
    FixedFolders m_folders{m_tmp.path()};
};

class ProductionListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void cleanup() { screens.reset(); }

    void anEmptyListShowsOnlyTheEmptyState();
    void searchAndSortLeaveTheStoredListAsItWas_data();
    void searchAndSortLeaveTheStoredListAsItWas();
    void summaryCurrenciesKeepTheirStoredOrder();
    void theMonthsCountOnAMonthsFirstDay();
    void theSummaryTakesTheWholeWidthOnAPhone();
    void theCostFigureReadsOnAPhone_data();
    void theCostFigureReadsOnAPhone();
    void theGridFitsItsColumns_data();
    void theGridFitsItsColumns();
    void expansionFollowsTheRunAcrossSearchAndViews();
    void aThemeSwitchRedrawsTheRuns();
    void aCancelledConfirmationChangesNothing();
    void theReverseButtonStaysDisabledUntilTheReversalEnds();
    void picturesForTheDocs();

  private:
    std::unique_ptr<PlScreens> screens;

    ProductionList* open() {
        auto* page = new ProductionList;
        screens->nav->push(page);
        settle();
        return page;
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static QStringList shownTags(const ProductionList* page) {
        settle();
        QStringList tags;
        for (const ProductionRunCard* card : page->cards()) tags << card->property("runTag").toString();
        return tags;
    }
    static QStringList stats(const ProductionList* page) {
        settle();
        QStringList out;
        const QWidget* summary = page->findChild<QWidget*>(QStringLiteral("summary"));
        if (!summary) return out;
        for (const LedgerStat* stat : summary->findChildren<LedgerStat*>())
            out << stat->label() + QLatin1Char('|') + stat->value() + QLatin1Char('|') + stat->unit();
        return out;
    }
    static ProductionRunCard* card(const ProductionList* page, const QString& tag) {
        for (ProductionRunCard* shown : page->cards())
            if (shown->property("runTag").toString() == tag) return shown;
        return nullptr;
    }
    static void pressInDialog(const char* button) {
        const QList<AppDialogWindow*> open = PlScreens::dialogs();
        QVERIFY(!open.isEmpty());
        auto* press = open.back()->findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY(press);
        press->click();
        settle();
    }
    static Json fourRuns() {
        return Json::array({plRun("R1", "میز ناهار", "الگوی یک", "1403/07/15", 100, 2.0, 500.0),
                            plRun("R2", "Table", "الگوی دو", "۱۴۰۳/۰۶/۰۱", 300, 5.0, 500.0),
                            plRun("R3", "صندلی", "الگوی یک", "1402/01/01", 200, 2.0, nullptr),
                            plRun("R4", "کمد", "الگوی سه", "1403/07/20", 300, nullptr, 900.0)});
    }
};

void ProductionListTest::anEmptyListShowsOnlyTheEmptyState() {
    screens = std::make_unique<PlScreens>();
    ProductionList* page = open();
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("emptyState")));
    QVERIFY(stats(page).isEmpty());
    page->setSearch(QStringLiteral("x"));
    settle();
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("emptyState")));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("view-grid")));
}

void ProductionListTest::searchAndSortLeaveTheStoredListAsItWas_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("tags");
    // Equal keys keep their stored order: R2 before R4 (both 300), R1 before R2 (both 500).
    QTest::newRow("recent") << QString() << "recent" << QStringList{"R2", "R4", "R3", "R1"};
    QTest::newRow("cost, a missing total counts 0") << QString() << "cost" << QStringList{"R4", "R1", "R2", "R3"};
    QTest::newRow("quantity") << QString() << "quantity" << QStringList{"R2", "R1", "R3", "R4"};
    QTest::newRow("Persian digits find ASCII dates") << QStringLiteral("۱۴۰۳/۰۷") << "recent" << QStringList{"R4", "R1"};
    QTest::newRow("ASCII digits find Persian dates") << QStringLiteral("1403/06") << "recent" << QStringList{"R2"};
    QTest::newRow("upper case with spaces around") << QStringLiteral("  TABLE ") << "recent" << QStringList{"R2"};
    QTest::newRow("across the joined fields") << QStringLiteral("ناهار الگوی") << "recent" << QStringList{"R1"};
    QTest::newRow("no match") << QStringLiteral("هیچ") << "recent" << QStringList{};
}

void ProductionListTest::searchAndSortLeaveTheStoredListAsItWas() {
    QFETCH(QString, query);
    QFETCH(QString, sort);
    QFETCH(QStringList, tags);
    screens = std::make_unique<PlScreens>();
    const Json stored = fourRuns();
    PlScreens::setRuns(stored);
    ProductionList* page = open();
    page->setSortKey(sort);
    page->openSearch();
    page->searchField()->setFocus();
    typeText(page->searchField(), query);
    QCOMPARE(shownTags(page), tags);
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("noResults")) != nullptr, tags.isEmpty());
    // The summary counts every run whatever the search.
    QCOMPARE(stats(page).first(), QStringLiteral("تعداد تولید|4|نوبت"));
    QVERIFY(PlScreens::runs() == stored);
    const Json* books = Database::productionCTRL().store()->read(QStringLiteral("ProductionsList"));
    QVERIFY(books && *books == stored);
}

void ProductionListTest::summaryCurrenciesKeepTheirStoredOrder() {
    screens = std::make_unique<PlScreens>();
    PlScreens::setRuns(Json::array({plRun("R1", "الف", "", "1404/01/01", 100, 1.0, 12.5, "USD"),
                                    plRun("R2", "ب", "", "1404/01/02", 300, 1.0, 12.4, nullptr),
                                    plRun("R3", "ج", "", "1404/01/03", 200, 1.0, 0.1, "IRT"),
                                    plRun("R4", "د", "", "1404/01/04", 250, 1.0, 0.2, "USD")}));
    ProductionList* page = open();
    // Newest first on the page, the dollar still first in the summary;
    // exact sums, rounded once: 12.5 + 0.2 gives 13, 12.4 + 0.1 gives 13.
    QCOMPARE(shownTags(page), (QStringList{"R2", "R4", "R3", "R1"}));
    const QStringList figures = stats(page);
    QCOMPARE(figures.mid(2), (QStringList{"جمع بهای تولید|13|دلار آمریکا", "جمع بهای تولید|13|تومان ایران"}));
}

void ProductionListTest::theMonthsCountOnAMonthsFirstDay() {
    // 1403/07/01 is 22 September 2024.
    screens = std::make_unique<PlScreens>(QDateTime(QDate(2024, 9, 22), QTime(0, 5)));
    PlScreens::setRuns(Json::array({plRun("R1", "الف", "", "1403/07/01", 1, 1.0, 1.0),
                                    plRun("R2", "ب", "", "1403/06/31", 2, 1.0, 1.0),
                                    plRun("R3", "ج", "", "۱۴۰۳/۰۷/۰۱", 3, 1.0, 1.0),
                                    plRun("R4", "د", "", "1402/07/01", 4, 1.0, 1.0)}));
    ProductionList* page = open();
    QCOMPARE(stats(page).mid(0, 2), (QStringList{"تعداد تولید|4|نوبت", "تولید این ماه|2|نوبت"}));
}

void ProductionListTest::theSummaryTakesTheWholeWidthOnAPhone() {
    screens = std::make_unique<PlScreens>();
    PlScreens::setRuns(fourRuns());
    for (const int width : {1000, 420}) {
        screens->window->resize(width, 800);
        ProductionList* page = open();
        const QWidget* summary = page->findChild<QWidget*>(QStringLiteral("summary"));
        QVERIFY(summary);
        const QWidget* runCard = page->cards().first();
        const QWidget* toggle = page->findChild<QWidget*>(QStringLiteral("view-grid"));
        const QRect summaryArea(summary->mapTo(page, QPoint()), summary->size());
        const QRect toggleArea(toggle->mapTo(page, QPoint()), toggle->size());
        if (width == 420) {
            // As wide as the runs' cards: the view switch stands on a line of
            // its own, so the cost card keeps its share and its figure a size
            // that reads.
            QCOMPARE(summary->width(), runCard->width());
            QVERIFY(toggleArea.bottom() < summaryArea.top());
            for (const LedgerStat* stat : summary->findChildren<LedgerStat*>())
                QVERIFY2(stat->width() >= LedgerStat::sharedWidth(stat->share(), runCard->width()) - 1,
                         qPrintable(stat->label()));
        } else {
            // Beside the switch on a wide window.
            QVERIFY(toggleArea.top() < summaryArea.bottom() && summaryArea.top() < toggleArea.bottom());
        }
        screens->nav->pop();
        settle();
    }
}

void ProductionListTest::theCostFigureReadsOnAPhone_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("second"); // the second run's cost
    QTest::addColumn<QString>("figure");
    QTest::newRow("light") << false << 180'000.0 << "480,000";
    QTest::newRow("dark") << true << 180'000.0 << "480,000";
    // Too long for a third of the width: the card takes a run of its own.
    QTest::newRow("a long figure") << false << 98'765'132'100.0 << "98,765,432,100";
}

// Runs costing 480,000 تومان ایران at 420 px: the cost card's number and unit
// are drawn no smaller than a card's figure may shrink to, the unit whole.
void ProductionListTest::theCostFigureReadsOnAPhone() {
    QFETCH(bool, dark);
    QFETCH(double, second);
    QFETCH(QString, figure);
    screens = std::make_unique<PlScreens>();
    PlScreens::setRuns(Json::array({plRun("R1", "میز ناهار", "الگوی یک", "1403/07/15", 100, 2.0, 300'000.0),
                                    plRun("R2", "صندلی", "الگوی دو", "1403/07/20", 200, 1.0, second)}));
    AppTheme::setDarkMode(dark);
    const auto lightAgain = qScopeGuard([] { AppTheme::setDarkMode(false); });
    screens->window->resize(420, 800);
    ProductionList* page = open();
    LedgerStat* cost = nullptr;
    for (LedgerStat* stat : page->findChildren<LedgerStat*>())
        if (stat->label() == QStringLiteral("جمع بهای تولید")) cost = stat;
    QVERIFY(cost);
    QCOMPARE(cost->value(), figure);
    // Within the page's column, as wide as the runs' cards at most.
    QVERIFY2(cost->width() <= page->cards().first()->width(), qPrintable(QString::number(cost->width())));
    QCOMPARE(cost->unit(), QStringLiteral("تومان ایران"));
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    const QRectF card(cost->mapTo(cost->window(), QPoint()), cost->size());
    QStringList drawn;
    for (const LayoutAuditing::DrawnText& item : LayoutAuditing::drawnTextsOf(cost->window()).value(cost)) {
        if (item.text != cost->value() && item.text != cost->unit()) continue;
        // The size as drawn: the font's, times the painter's scale.
        const QFontMetricsF metrics(item.font);
        const qreal size = item.font.pointSizeF() * dpi / 72 * item.box.height() / (metrics.ascent() + metrics.descent());
        drawn << item.text + QStringLiteral(" at ") + QString::number(size, 'f', 1);
        QVERIFY2(size >= LedgerStat::kFigureFloor - 0.05, qPrintable(drawn.join(QStringLiteral(", "))));
        QVERIFY2(card.contains(item.box), qPrintable(item.text));
    }
    QCOMPARE(drawn.size(), 2);
}

void ProductionListTest::theGridFitsItsColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cardWidth");
    QTest::newRow("700") << 700 << 2 << 344;
    QTest::newRow("340") << 340 << 1 << 340;
    QTest::newRow("1200") << 1200 << 3 << 392;
    QTest::newRow("wider than the page's column") << 1500 << 3 << 392;
}

void ProductionListTest::theGridFitsItsColumns() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, cardWidth);
    QCOMPARE(ProductionList::gridColumns(width), columns);
    QCOMPARE(ProductionList::gridCardWidth(width), cardWidth);
}

void ProductionListTest::expansionFollowsTheRunAcrossSearchAndViews() {
    screens = std::make_unique<PlScreens>();
    PlScreens::setRuns(fourRuns());
    ProductionList* page = open();
    QVERIFY(!page->showsGrid());
    ProductionRunCard* r1 = card(page, QStringLiteral("R1"));
    QVERIFY(!r1->findChild<QWidget*>(QStringLiteral("detail")));
    QTest::mouseClick(r1, Qt::LeftButton, {}, QPoint(r1->width() / 2, 20));
    settle();
    QVERIFY(page->expanded().contains(QStringLiteral("R1")));
    r1 = card(page, QStringLiteral("R1"));
    QWidget* detail = r1->findChild<QWidget*>(QStringLiteral("detail"));
    QVERIFY(detail);
    QCOMPARE(detail->findChild<TextBlock*>(QStringLiteral("middle"))->text(), QStringLiteral("مصرف ۳ متر"));
    // No expenses: no expense heading.
    QVERIFY(!detail->findChild<TextBlock*>(QStringLiteral("expencesHeading")));
    page->setSortKey(QStringLiteral("cost"));
    page->setSearch(QStringLiteral("میز"));
    QVERIFY(card(page, QStringLiteral("R1"))->findChild<QWidget*>(QStringLiteral("detail")));
    // The view switch goes through the setting; anything but "grid" is the list.
    page->findChild<QAbstractButton*>(QStringLiteral("view-grid"))->click();
    QTRY_COMPARE(Database::mainCTRL().productionView(), QStringLiteral("grid"));
    settle();
    QVERIFY(page->showsGrid());
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("grid")));
    QVERIFY(card(page, QStringLiteral("R1"))->findChild<QWidget*>(QStringLiteral("detail")));
    await(Database::mainCTRL().setProductionView(QStringLiteral("Grid")));
    settle();
    QVERIFY(!page->showsGrid());
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("grid")));
}

// The runs' lines take their colours when drawn: a theme switch draws them
// again, an opened run still open.
void ProductionListTest::aThemeSwitchRedrawsTheRuns() {
    screens = std::make_unique<PlScreens>();
    PlScreens::setRuns(fourRuns());
    ProductionList* page = open();
    ProductionRunCard* r1 = card(page, QStringLiteral("R1"));
    QTest::mouseClick(r1, Qt::LeftButton, {}, QPoint(r1->width() / 2, 20));
    settle();
    for (const bool dark : {true, false}) {
        AppTheme::setDarkMode(dark);
        settle();
        const QString line = LedgerTones::line(AppTheme::current()).name(QColor::HexArgb);
        const ProductionRunCard* shown = card(page, QStringLiteral("R1"));
        QVERIFY(shown);
        const QList<QWidget*> lines = shown->findChildren<QWidget*>(QStringLiteral("detailLine"));
        QVERIFY(!lines.isEmpty());
        for (const QWidget* detailLine : lines)
            QVERIFY2(detailLine->styleSheet().contains(line), qPrintable(detailLine->styleSheet() + QStringLiteral(" lacks ") + line));
    }
}

void ProductionListTest::aCancelledConfirmationChangesNothing() {
    screens = std::make_unique<PlScreens>();
    const QString tag = PlScreens::seedRealRun();
    QVERIFY(!tag.isEmpty());
    const Json runs = PlScreens::runs();
    const Json expences = Database::expenceCTRL().get(QStringLiteral("ExpencesList"));
    const Json products = Database::productCTRL().get(QStringLiteral("ProductsList"));
    ProductionList* page = open();
    QAbstractButton* reverse = card(page, tag)->reverseButton();
    reverse->click();
    QTRY_VERIFY(!PlScreens::dialogs().isEmpty());
    QVERIFY(!reverse->isEnabled());
    pressInDialog("cancel");
    QTRY_VERIFY(!page->reversing(tag));
    QVERIFY(card(page, tag)->reverseButton()->isEnabled());
    QVERIFY(PlScreens::runs() == runs);
    QVERIFY(Database::expenceCTRL().get(QStringLiteral("ExpencesList")) == expences);
    QVERIFY(Database::productCTRL().get(QStringLiteral("ProductsList")) == products);
}

void ProductionListTest::theReverseButtonStaysDisabledUntilTheReversalEnds() {
    screens = std::make_unique<PlScreens>();
    const QString tag = PlScreens::seedRealRun();
    QVERIFY(!tag.isEmpty());
    ProductionList* page = open();
    // The reversal's writes wait until the gate opens.
    auto gate = std::make_shared<Completion>();
    int reversals = 0;
    page->setReverser([gate, &reversals](QString runTag) -> QCoro::Task<WriteOutcome> {
        ++reversals;
        co_await Completion::wait(gate);
        WriteOutcome outcome = co_await reverseProductionRun(std::move(runTag));
        co_return outcome;
    });
    card(page, tag)->reverseButton()->click();
    QTRY_VERIFY(!PlScreens::dialogs().isEmpty());
    QVERIFY(!card(page, tag)->reverseButton()->isEnabled());
    pressInDialog("confirm");
    QTRY_COMPARE(reversals, 1);
    QTest::qWait(50);
    settle();
    QVERIFY(page->reversing(tag));
    QVERIFY(!card(page, tag)->reverseButton()->isEnabled());
    // A second press does nothing meanwhile.
    Json again = PlScreens::runs()[0];
    await(page->_delete(again));
    QCOMPARE(reversals, 1);
    QSignalSpy ended(page, &ProductionList::reversalEnded);
    gate->finish();
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!page->reversing(tag));
    QVERIFY(PlScreens::runs().empty());
    QVERIFY(Database::expenceCTRL().get(QStringLiteral("ExpencesList")).empty());
    QVERIFY(AccountConfig::findAccountByTag(QStringLiteral("B1"))->value("Movements", Json::array()).empty());
    settle();
    QVERIFY(page->cards().isEmpty());
    QCOMPARE(GlassToast::current(), nullptr);
}

void ProductionListTest::picturesForTheDocs() {
    screens = std::make_unique<PlScreens>();
    const QString tag = PlScreens::seedRealRun();
    QVERIFY(!tag.isEmpty());
    Json runs = PlScreens::runs();
    runs.push_back(plRun("R2", "صندلی چوبی", "صندلی", "1404/12/02", 5, 4.0, 1850000.0));
    runs.push_back(plRun("R3", "قفسه", "", "1404/11/20", 3, 1.5, 120.0, "USD"));
    PlScreens::setRuns(runs);
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
    QDir().mkpath(folders.first());
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    screens->window->resize(1000, 820);
    ProductionList* page = open();
    page->toggle(tag);
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        page->setSortKey(dark ? QStringLiteral("cost") : QStringLiteral("recent")); // redraws in the theme
        page->setSortKey(QStringLiteral("recent"));
        settle();
        const QImage image = screens->window->grab().toImage();
        for (const QString& folder : folders)
            QVERIFY(image.save(folder + QStringLiteral("/production-list-expanded") +
                               (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }
    AppTheme::setDarkMode(false);
}

QTEST_MAIN(ProductionListTest)
#include "ProductionListTest.moc"
