// The profit and loss page on real widgets, offscreen, over books opened in a
// temporary documents folder, and its statement blocks without a window.
#include "StatementBlocks.h"

#include "container/VeskSecureStorage.h"
#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "rates/ExchangeRates.h"
#include "reports/ui/FinancialSummaryPage.h"
#include "reports/ui/ProfitLossPage.h"
#include "reports/ui/ReportPdfBlocks.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/Gallery.h"
#include "support/TestPhone.h"
#include "support/TextFits.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerStat.h"
#include "widgets/Navigator.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace profitlosstest {

// Today is the 15th of Mordad 1404: the page opens on the 1st to the 15th.
const JalaliDate kPlToday{1404, 5, 15};

qint64 plMoment(int day) {
    return QDateTime(Jalali::toGregorian({1404, 5, day}), QTime(12, 0)).toMSecsSinceEpoch();
}

Json plSale(double value, int day = 10) {
    return Json::object(
        {{"FinalValue", value}, {"TaxValue", 0}, {"FactorMoneyUnit", "IRT"}, {"CreateDate", plMoment(day)}});
}

Json plExpense(double amount, const char* category, const char* date = "1404/05/03") {
    return Json::object(
        {{"Amount", amount}, {"Currency", "IRT"}, {"Date", date}, {"CategoryName", category}});
}

// A good with 100 in stock at 10 each, of which `sold` went for `revenue` on the 10th.
Json plGood(const QString& name, double sold, double revenue) {
    const Json price =
        Json::object({{"Name", "خرید"}, {"Amount", 10}, {"Currency", "IRT"}, {"IsDefault", true}});
    const Json sale = Json::object({{"mode", "AccSell"},
                                    {"quantity", sold},
                                    {"finalPrice", revenue},
                                    {"currency", "IRT"},
                                    {"updatedAt", plMoment(10)}});
    return Json::object({{"Name", name.toStdString()},
                         {"BaseStock", 100},
                         {"PurchasePrices", Json::array({price})},
                         {"Exchange", Json::array({sale})}});
}

void plPut(DataController& controller, const char* key, Json value) {
    const WriteOutcome outcome = await(controller.write(QString::fromLatin1(key), std::move(value)));
    QVERIFY(outcome.isStored());
}

QStringList plTexts(const QWidget* root, const QString& name = {}) {
    QStringList out;
    for (const TextBlock* block : root->findChildren<TextBlock*>(name))
        if (block->isVisibleTo(root)) out << block->text();
    return out;
}

QWidget* plRow(const QWidget* page, const QString& label) {
    for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("statementRow")))
        if (row->isVisibleTo(page) && row->findChild<TextBlock*>(QStringLiteral("rowLabel"))->text() == label)
            return row;
    return nullptr;
}

// Lets the page draw and the controls it replaced go.
void plSettle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList plBlocks(const ProfitLossPage* page) {
    return StatementBlocks::describe(ReportPdfBlocks::profitLossPdfBlocks(*page->report()));
}

} // namespace profitlosstest

using namespace profitlosstest;

class ProfitLossPageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheMonthSoFar();
    void aLossIsNegativeEverywhere();
    void theMarginNeedsSales();
    void withoutProductsThereIsNoProductCard();
    void twelveProductsShowEightUntilAskedForAll();
    void aCategoryOfZeroKeepsItsLine();
    void aProductWithoutRevenueHasNoMargin();
    void theDocumentsBlocks();
    void recomputesOnlyOnItsTriggers();
    void theExportKeepsTheReportOfItsStart();
    void nothingIsCut_data();
    void nothingIsCut();
    void screens();

  private:
    ProfitLossPage* open() {
        auto* page = new ProfitLossPage;
        nav_->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    AppDialogWindow* openDialog() const {
        for (AppDialogWindow* d : window_->findChildren<AppDialogWindow*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    void click(const QString& name) {
        QTRY_VERIFY2(openDialog() && openDialog()->findChild<QPushButton*>(name), qPrintable(name));
        QTest::mouseClick(openDialog()->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    void sellTwelve() {
        Json goods = Json::array();
        for (int i = 1; i <= 12; ++i)
            goods.push_back(plGood(QStringLiteral("کالا %1").arg(i), 1, 100.0 * i));
        plPut(Database::productCTRL(), "ProductsList", goods);
    }

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
};

void ProfitLossPageTest::initTestCase() {
    AppFonts::load();
}

void ProfitLossPageTest::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    folders_ = std::make_unique<FixedFolders>(tmp_->path());
    Folders::install(folders_.get());
    clock_ = std::make_unique<FakeClock>(QDateTime(Jalali::toGregorian(kPlToday), QTime(12, 0)));
    Database::registerDataControllers();
    ControllerRegistry::make<ExchangeRateController>();
    await(Database::databaseInit(kPhone));
    window_ = new QWidget;
    window_->setLayoutDirection(Qt::RightToLeft);
    nav_ = new Navigator;
    auto* frame = new QVBoxLayout(window_);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    frame->addWidget(new EscapeToBack(nav_));
    nav_->push(new QWidget);
    window_->resize(1100, 900);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void ProfitLossPageTest::cleanup() {
    delete window_;
    window_ = nullptr;
    AppTheme::setDarkMode(false);
    Database::resetForTests();
    StorageService::resetForTests();
    ControllerRegistry::clear();
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
    Folders::install(nullptr);
    clock_.reset();
    folders_.reset();
    tmp_.reset();
}

void ProfitLossPageTest::opensOnTheMonthSoFar() {
    ProfitLossPage* page = open();
    QCOMPARE(page->from(), (JalaliDate{1404, 5, 1}));
    QCOMPARE(page->to(), kPlToday);
    QCOMPARE(ProfitLossPage::exportSubtitle(page->from(), page->to()),
             QStringLiteral("از 1404/05/01 تا 1404/05/15"));
    auto* hero = page->findChild<ReportHero*>(QStringLiteral("headline"));
    QCOMPARE(hero->noteText()->text(), QStringLiteral("۱۴۰۴/۰۵/۰۱ تا ۱۴۰۴/۰۵/۱۵"));
    QCOMPARE(page->recomputeCount(), 1);
    // Empty books: a result of 0 is a profit.
    QVERIFY(plTexts(hero).contains(QStringLiteral("سود خالص")));
    QCOMPARE(hero->amount()->colour(), FinancialSummaryPage::kPositive());
}

void ProfitLossPageTest::aLossIsNegativeEverywhere() {
    plPut(Database::expenceCTRL(), "ExpencesList", Json::array({plExpense(5000, "اجاره")}));
    ProfitLossPage* page = open();
    const QColor negative = FinancialSummaryPage::kNegative();
    auto* hero = page->findChild<ReportHero*>(QStringLiteral("headline"));
    QVERIFY(plTexts(hero).contains(QStringLiteral("زیان خالص")));
    QCOMPARE(hero->amount()->value(), -5000.0);
    QCOMPARE(hero->amount()->colour(), negative);
    QCOMPARE(hero->findChild<IconBox*>()->glyph(), Glyphs::arrowDownward);
    QWidget* result = page->findChild<QWidget*>(QStringLiteral("netResultRow"));
    QCOMPARE(result->findChild<TextBlock*>(QStringLiteral("rowLabel"))->text(), QStringLiteral("زیان خالص"));
    QCOMPARE(result->findChild<SignedAmount*>()->colour(), negative);
    QCOMPARE(result->findChild<SignedAmount*>()->sign(), SignedAmount::Sign::minus);
    QCOMPARE(page->findChild<LedgerStat*>(QStringLiteral("statCosts"))->sign(), -1);
    QCOMPARE(page->findChild<LedgerStat*>(QStringLiteral("statCosts"))->value(), QStringLiteral("۵,۰۰۰"));
    QCOMPARE(page->findChild<LedgerStat*>(QStringLiteral("statCogs"))->sign(), 0);

    const QStringList blocks = plBlocks(page);
    QCOMPARE(blocks.first(), QStringLiteral("headline: زیان خالص = -5,000 تومان [negative]"));
    QVERIFY(blocks.contains(QStringLiteral("line: زیان خالص = -5,000 [negative] +emphasis")));
}

void ProfitLossPageTest::theMarginNeedsSales() {
    ProfitLossPage* page = open();
    QVERIFY(!page->findChild<LedgerPill*>(QStringLiteral("marginPill")));
    QVERIFY(!plBlocks(page).first().contains(QStringLiteral("حاشیه")));

    plPut(Database::sellCTRL(), "AccSellFactorsList", Json::array({plSale(8000)}));
    plPut(Database::expenceCTRL(), "ExpencesList", Json::array({plExpense(1000, "اجاره")}));
    QTRY_COMPARE(page->report()->netProfit(), 7000.0);
    QVERIFY(page->findChild<LedgerPill*>(QStringLiteral("marginPill")));
    QCOMPARE(plBlocks(page).first(),
             QStringLiteral("headline: سود خالص = 7,000 تومان [positive] (حاشیه سود خالص: \u200E۸۷٫۵٪)"));
}

void ProfitLossPageTest::withoutProductsThereIsNoProductCard() {
    plPut(Database::sellCTRL(), "AccSellFactorsList", Json::array({plSale(8000)}));
    ProfitLossPage* page = open();
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("productCard")));
    QVERIFY(StatementBlocks::starting(plBlocks(page), QStringLiteral("title: سود ناخالص به تفکیک کالا"))
                .isEmpty());
    QVERIFY(StatementBlocks::starting(plBlocks(page), QStringLiteral("table:")).isEmpty());
}

void ProfitLossPageTest::twelveProductsShowEightUntilAskedForAll() {
    sellTwelve();
    ProfitLossPage* page = open();
    QWidget* card = page->findChild<QWidget*>(QStringLiteral("productCard"));
    QVERIFY(card);
    QCOMPARE(card->findChildren<QWidget*>(QStringLiteral("productRow")).size(), 8);
    // Largest profit first: 1,200 less its cost of 10.
    QCOMPARE(plTexts(card, QStringLiteral("productName")).value(0), QStringLiteral("کالا 12"));
    QVERIFY(
        plTexts(card).contains(QStringLiteral("۱۲ کالای فروش‌رفته در این بازه")));
    auto* button = page->findChild<QPushButton*>(QStringLiteral("showAll"));
    QCOMPARE(button->text(), QStringLiteral("نمایش همه (۱۲)"));

    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(page->showAll());
    QCOMPARE(button->text(), QStringLiteral("نمایش کمتر"));
    plSettle();
    QCOMPARE(card->findChildren<QWidget*>(QStringLiteral("productRow")).size(), 12);
    QCOMPARE(QApplication::focusWidget(), button);

    const QStringList blocks = plBlocks(page);
    QCOMPARE(StatementBlocks::starting(blocks, QStringLiteral("row: ")).size(), 12);
    QVERIFY(blocks.contains(QStringLiteral("title: سود ناخالص به تفکیک کالا | 12 کالا")));
    QVERIFY(blocks.contains(
        QStringLiteral("row: 1 [normal] | کالا 12 [normal b] | 1 [normal n] | 1,200 [normal n] | "
                       "10 [normal n] | 1,190 [positive b n] | \u200E۹۹٪ [normal n]")));
    // The screen and the document round each margin alike.
    const QStringList shownMargins = plTexts(card, QStringLiteral("productMargin"));
    const QStringList printedRows = StatementBlocks::starting(blocks, QStringLiteral("row: "));
    QCOMPARE(shownMargins.size(), printedRows.size());
    for (qsizetype i = 0; i < printedRows.size(); ++i)
        QCOMPARE(printedRows[i].section(QStringLiteral(" | "), -1).section(u' ', 0, 0), shownMargins[i]);

    // A new period keeps the card open.
    QTest::mouseClick(page->rangeBar()->presetButton(QStringLiteral("year")), Qt::LeftButton);
    QCOMPARE(page->recomputeCount(), 2);
    plSettle();
    QVERIFY(page->showAll());
    QCOMPARE(page->findChild<QWidget*>(QStringLiteral("productCard"))
                 ->findChildren<QWidget*>(QStringLiteral("productRow"))
                 .size(),
             12);
}

void ProfitLossPageTest::aCategoryOfZeroKeepsItsLine() {
    plPut(Database::expenceCTRL(), "ExpencesList",
          Json::array({plExpense(0, "حمل"), plExpense(300, "اجاره")}));
    ProfitLossPage* page = open();
    QWidget* row = plRow(page, QStringLiteral("حمل"));
    QVERIFY(row);
    QCOMPARE(row->findChild<SignedAmount*>()->value(), 0.0);
    QVERIFY(plRow(page, QStringLiteral("جمع هزینه‌های عملیاتی")));
    QVERIFY(!plRow(page, QStringLiteral("خرید خدمات و کالای بدون انبار")));
    QVERIFY(plBlocks(page).contains(QStringLiteral("line: حمل = 0 [normal] +indent")));
}

void ProfitLossPageTest::aProductWithoutRevenueHasNoMargin() {
    plPut(Database::productCTRL(), "ProductsList",
          Json::array({plGood(QStringLiteral("هدیه"), 2, 0), plGood(QStringLiteral("پیچ"), 4, 80)}));
    ProfitLossPage* page = open();
    QCOMPARE(plTexts(page, QStringLiteral("productMargin")),
             (QStringList{QStringLiteral("\u200E۵۰٪"), QStringLiteral("—")}));
    const QStringList rows = StatementBlocks::starting(plBlocks(page), QStringLiteral("row: "));
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[1].endsWith(QStringLiteral("| -20 [negative b n] | — [normal n]")), qPrintable(rows[1]));
    // Each product has its bar, the loss as well.
    const auto bars = page->findChildren<QWidget*>(QStringLiteral("shareBar"));
    QCOMPARE(bars.size(), 2);
}

// Every kind of block, in order, with its texts and tones.
void ProfitLossPageTest::theDocumentsBlocks() {
    ProfitLossReport::Figures f;
    f.grossSales = 12000;
    f.salesReturns = 2000;
    f.cogs = 4000;
    f.expensesByCategory = {{QStringLiteral("اجاره"), 1500}, {QStringLiteral("حمل"), 0}};
    f.untrackedPurchases = 500;
    f.productProfits = {ProductProfit(QStringLiteral("پیچ"), 2.5, 6000, 2500),
                        ProductProfit(QStringLiteral("هدیه"), 1, 0, 1500)};
    f.notes = {QStringLiteral("یادداشت یک")};
    const ProfitLossReport report(f, CurrencyConverter());
    const QStringList expected{
        QStringLiteral("headline: سود خالص = 4,000 تومان [positive] (حاشیه سود خالص: \u200E۴۰٫۰٪)"),
        QStringLiteral("stats: فروش خالص = 10,000 [normal]; بهای تمام‌شده فروش = -4,000 [negative]; سود "
                       "ناخالص = 6,000 "
                       "[positive]; هزینه‌های عملیاتی = -2,000 [negative]"),
        QStringLiteral("title: صورت سود و زیان | فروش، منهای بهای تمام‌شده، منهای "
                       "هزینه‌ها"),
        QStringLiteral("line: فروش ناخالص = 12,000 [normal]"),
        QStringLiteral("line: برگشت از فروش = -2,000 [normal]"),
        QStringLiteral("rule"),
        QStringLiteral("line: فروش خالص = 10,000 [normal] +emphasis"),
        QStringLiteral("line: بهای تمام‌شده کالای فروش‌رفته = -4,000 [normal]"),
        QStringLiteral("rule"),
        QStringLiteral("line: سود ناخالص = 6,000 [positive] +emphasis"),
        QStringLiteral("line: اجاره = -1,500 [normal] +indent"),
        QStringLiteral("line: حمل = 0 [normal] +indent"),
        QStringLiteral("line: خرید خدمات و کالای بدون انبار = -500 [normal] +indent"),
        QStringLiteral("line: جمع هزینه‌های عملیاتی = -2,000 [normal] +emphasis"),
        QStringLiteral("rule"),
        QStringLiteral("line: سود خالص = 4,000 [positive] +emphasis"),
        QStringLiteral("title: سود ناخالص به تفکیک کالا | 2 کالا"),
        QStringLiteral("table: ردیف|کالا|تعداد|فروش|بهای تمام‌شده|سود|حاشیه "
                       "(0.8,4,1.4,2.4,2.4,2.4,1.4)"),
        QStringLiteral(
            "row: 1 [normal] | پیچ [normal b] | 2.5 [normal n] | 6,000 [normal n] | 2,500 [normal n] | 3,500 "
            "[positive b n] | \u200E۵۸٪ [normal n]"),
        QStringLiteral(
            "row: 2 [normal] | هدیه [normal b] | 1 [normal n] | 0 [normal n] | 1,500 [normal n] | -1,500 "
            "[negative b n] | — [normal n]"),
        QStringLiteral("title: روش محاسبه"),
        QStringLiteral("note: • بهای تمام‌شده به روش «میانگین موزون متحرک» محاسبه "
                       "می‌شود."),
        QStringLiteral("note: • یادداشت یک"),
    };
    QCOMPARE(StatementBlocks::describe(ReportPdfBlocks::profitLossPdfBlocks(report)), expected);

    // A gross loss, nothing left to cost, no expenses at all.
    ProfitLossReport::Figures g;
    g.grossSales = 100;
    g.cogs = 300;
    const QStringList loss = StatementBlocks::describe(
        ReportPdfBlocks::profitLossPdfBlocks(ProfitLossReport(g, CurrencyConverter())));
    QCOMPARE(
        loss.value(1),
        QStringLiteral("stats: فروش خالص = 100 [normal]; بهای تمام‌شده فروش = -300 [negative]; "
                       "سود "
                       "ناخالص = -200 [negative]; هزینه‌های عملیاتی = 0 [negative]"));
    QVERIFY(loss.contains(QStringLiteral("line: سود ناخالص = -200 [negative] +emphasis")));
    QVERIFY(StatementBlocks::starting(loss, QStringLiteral("line: جمع هزینه‌های عملیاتی"))
                .isEmpty());
    QVERIFY(StatementBlocks::starting(loss, QStringLiteral("line: خرید خدمات")).isEmpty());
}

void ProfitLossPageTest::recomputesOnlyOnItsTriggers() {
    sellTwelve();
    ProfitLossPage* page = open();
    page->repaint();
    window_->resize(420, 900);
    QTRY_VERIFY(!page->findChild<QWidget*>(QStringLiteral("twoColumns")));
    window_->resize(1100, 900);
    QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("twoColumns")));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("showAll")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(page->recomputeCount(), 1);

    QTest::mouseClick(page->rangeBar()->presetButton(QStringLiteral("lastMonth")), Qt::LeftButton);
    QCOMPARE(page->recomputeCount(), 2);
    QCOMPARE(page->from(), (JalaliDate{1404, 4, 1}));
    plSettle();
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("productCard"))); // nothing sold last month

    plPut(Database::expenceCTRL(), "ExpencesList", Json::array({plExpense(70, "اجاره", "1404/04/20")}));
    QTRY_COMPARE(page->recomputeCount(), 3);
    QCOMPARE(page->report()->totalCosts(), 70.0);
    // Persons are not in the statement.
    plPut(Database::personCTRL(), "PersonsList",
          Json::array({Json::object({{"Tag", "P1"}, {"Name", "علی"}})}));
    QCoreApplication::processEvents();
    QCOMPARE(page->recomputeCount(), 3);
    QVERIFY(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("EUR"), 70000)).isStored());
    QTRY_COMPARE(page->recomputeCount(), 4);
}

void ProfitLossPageTest::theExportKeepsTheReportOfItsStart() {
    plPut(Database::sellCTRL(), "AccSellFactorsList", Json::array({plSale(1234567)}));
    ProfitLossPage* page = open();
    QTest::keyClick(window_, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(openDialog());
    plPut(Database::sellCTRL(), "AccSellFactorsList", Json::array({plSale(1234567), plSale(7654321)}));
    QTRY_COMPARE(page->report()->netSales(), 8888888.0);

    click(QStringLiteral("action-save"));
    const QString path =
        Folders::current().documents() + QStringLiteral("/Accounting/Reports/سود_و_زیان_1404-05-15.pdf");
    QTRY_VERIFY(QFile::exists(path));
    click(QStringLiteral("close"));
    QTRY_VERIFY(!openDialog());
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(-1));
    const QString got = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(got.contains(QStringLiteral("1,234,567")), qPrintable(got));
    QVERIFY(!got.contains(QStringLiteral("8,888,888")));
    QVERIFY(got.contains(QStringLiteral("1404/05/01")));
}

void ProfitLossPageTest::nothingIsCut_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("twoColumns");
    QTest::newRow("phone") << 420 << false << false;
    QTest::newRow("narrow dark") << 599 << true << false;
    QTest::newRow("wide") << 1000 << false << true;
    QTest::newRow("wider dark") << 1400 << true << true;
}

void ProfitLossPageTest::nothingIsCut() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(bool, twoColumns);
    AppTheme::setDarkMode(dark);
    plPut(Database::productCTRL(), "ProductsList",
          Json::array({plGood(QStringLiteral("پیچ"), 12, 98765432), plGood(QStringLiteral("مهره"), 3, 0)}));
    plPut(Database::sellCTRL(), "AccSellFactorsList", Json::array({plSale(98765432)}));
    plPut(Database::expenceCTRL(), "ExpencesList",
          Json::array({plExpense(1234567, "هزینه‌های حمل و نقل درون‌شهری")}));
    window_->resize(width, 900);
    ProfitLossPage* page = open();
    QTRY_COMPARE(page->width(), width);
    QTRY_COMPARE(bool(page->findChild<QWidget*>(QStringLiteral("twoColumns"))), twoColumns);
    QCoreApplication::processEvents();
    // Product names are cut with an ellipsis by design; nothing else is.
    const QStringList names{QStringLiteral("پیچ"), QStringLiteral("مهره")};
    const QStringList cut =
        TextFits::cutTexts(page, [&names](const QString& text) { return names.contains(text); });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// Pictures of the page for review, in both themes, wide and narrow.
void ProfitLossPageTest::screens() {
    Json goods = Json::array();
    for (int i = 1; i <= 10; ++i)
        goods.push_back(plGood(QStringLiteral("کالای نمونه %1").arg(i), i, i % 4 ? 1500.0 * i : 5.0 * i));
    plPut(Database::productCTRL(), "ProductsList", goods);
    plPut(Database::sellCTRL(), "AccSellFactorsList", Json::array({plSale(9876000)}));
    plPut(Database::expenceCTRL(), "ExpencesList",
          Json::array({plExpense(1200000, "اجاره"), plExpense(350000, "حمل"), plExpense(0, "تبلیغات")}));
    for (bool dark : {false, true})
        for (int width : {420, 1280}) {
            AppTheme::setDarkMode(dark);
            window_->resize(width, 1500);
            ProfitLossPage* page = open();
            QTRY_COMPARE(page->width(), width);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("profit-loss-%1-%2.png")
                                     .arg(width < 600 ? QStringLiteral("narrow") : QStringLiteral("wide"),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            QVERIFY(window_->grab().save(Gallery::folder() + QLatin1Char('/') + name));
            nav_->pop();
            QCoreApplication::processEvents();
        }
}

QTEST_MAIN(ProfitLossPageTest)
#include "ProfitLossPageTest.moc"
