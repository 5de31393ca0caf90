// The overall financial report on real widgets, offscreen, over books opened
// in a temporary documents folder, and its statement blocks without a window.
#include "support/BidiOrder.h"
#include "StatementBlocks.h"

#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "rates/ExchangeRates.h"
#include "reports/ui/FinancialSummaryPage.h"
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
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using FinancialPositionService::CashFlowSummary;
using FinancialPositionService::FinancialPosition;
using Results = FinancialSummaryPage::Results;

namespace summarytest {

// Today is the 15th of Mordad 1404: the page opens on the 1st to the 15th.
const JalaliDate kToday{1404, 5, 15};

qint64 momentOn(int day) {
    return QDateTime(Jalali::toGregorian({1404, 5, day}), QTime(12, 0)).toMSecsSinceEpoch();
}

Json sale(double value, double tax = 0, int day = 10) {
    return Json::object({{"FinalValue", value},
                         {"TaxValue", tax},
                         {"FactorMoneyUnit", "IRT"},
                         {"CreateDate", momentOn(day)}});
}

Json movement(const char* type, double amount, const char* date) {
    return Json::object({{"Type", type}, {"Amount", amount}, {"Date", date}, {"RefTag", ""}});
}

Json bank(const char* tag, const char* name, double opening, Json moves = Json::array()) {
    return Json::object({{"Tag", tag},
                         {"Name", name},
                         {"Currency", "IRT"},
                         {"OpeningBalance", opening},
                         {"Movements", std::move(moves)}});
}

Json person(int index, double start) {
    return Json::object({{"Tag", "P" + std::to_string(index)},
                         {"Name", QStringLiteral("شخص %1").arg(index).toStdString()},
                         {"StartBalance", start}});
}

Json expense(double amount, const char* date, const char* category) {
    return Json::object(
        {{"Amount", amount}, {"Currency", "IRT"}, {"Date", date}, {"CategoryName", category}});
}

void put(DataController& controller, const char* key, Json value) {
    const WriteOutcome outcome = await(controller.write(QString::fromLatin1(key), std::move(value)));
    QVERIFY(outcome.isStored());
}

QList<ReportLine*> linesOf(const QWidget* root) {
    QList<ReportLine*> out;
    for (ReportLine* line : root->findChildren<ReportLine*>())
        if (line->isVisibleTo(root)) out << line;
    return out;
}

ReportLine* lineOf(const QWidget* root, const QString& label) {
    for (ReportLine* line : linesOf(root))
        if (line->labelText()->text() == label) return line;
    return nullptr;
}

QStringList labelsOf(const QWidget* root) {
    QStringList out;
    for (ReportLine* line : linesOf(root))
        out << line->labelText()->text();
    return out;
}

QStringList textsOf(const QWidget* root) {
    QStringList out;
    for (const TextBlock* block : root->findChildren<TextBlock*>())
        if (block->isVisibleTo(root)) out << block->text();
    return out;
}

LedgerStat* statOf(const QWidget* root, const char* name) {
    return root->findChild<LedgerStat*>(QString::fromLatin1(name));
}

} // namespace summarytest

using namespace summarytest;

class FinancialSummaryPageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheMonthSoFar();
    void withoutAccountsOrPersons();
    void vatLinesFollowTheBalance_data();
    void vatLinesFollowTheBalance();
    void aZeroProfitIsAProfitWithoutMargin();
    void aLossCarriesItsSignOnPageAndDocument();
    void theDifferenceWarnsOnlyWhenLarge_data();
    void theDifferenceWarnsOnlyWhenLarge();
    void equalInAndOutShowNoSign();
    void thirteenDebtors();
    void theDocumentsBlocks();
    void theDocumentsOtherBranches();
    void recomputesOnlyOnItsTriggers();
    void theExportKeepsTheFiguresOfItsStart();
    void aPageClosedUnderTheSheetWritesNothing();
    void nothingIsCut_data();
    void nothingIsCut();
    void screens();

  private:
    FinancialSummaryPage* open() {
        auto* page = new FinancialSummaryPage;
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
    QString reportPath() const {
        return Folders::current().documents() +
               QStringLiteral("/Accounting/Reports/گزارش_مالی_کل_1404-05-15.pdf");
    }

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
};

void FinancialSummaryPageTest::initTestCase() {
    AppFonts::load();
}

void FinancialSummaryPageTest::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    folders_ = std::make_unique<FixedFolders>(tmp_->path());
    Folders::install(folders_.get());
    clock_ = std::make_unique<FakeClock>(QDateTime(Jalali::toGregorian(kToday), QTime(12, 0)));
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

void FinancialSummaryPageTest::cleanup() {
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

void FinancialSummaryPageTest::opensOnTheMonthSoFar() {
    FinancialSummaryPage* page = open();
    QCOMPARE(page->from(), (JalaliDate{1404, 5, 1}));
    QCOMPARE(page->to(), kToday);
    QCOMPARE(page->rangeBar()->range(), (ReportRangeBar::Range{{1404, 5, 1}, kToday}));
    QCOMPARE(FinancialSummaryPage::exportSubtitle(page->from(), page->to()),
             QStringLiteral("وضعیت امروز • عملکرد و جریان نقد از 1404/05/01 تا 1404/05/15"));
    QCOMPARE(page->recomputeCount(), 1);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("report-pdf")));
}

// Empty books: the placeholders, cash of 0 and no list of persons anywhere.
void FinancialSummaryPageTest::withoutAccountsOrPersons() {
    FinancialSummaryPage* page = open();
    ReportLine* none = lineOf(page, QStringLiteral("حسابی تعریف نشده"));
    QVERIFY(none);
    QVERIFY(!none->amount());
    QCOMPARE(none->valueText()->text(), QStringLiteral("—"));
    QCOMPARE(lineOf(page, QStringLiteral("موجودی نقد و بانک"))->amount()->value(), 0.0);
    QCOMPARE(statOf(page, "statCash")->value(), QStringLiteral("۰"));
    QCOMPARE(statOf(page, "statCash")->sign(), 0);
    QCOMPARE(lineOf(page, QStringLiteral("ورودی نقدی ثبت نشده"))->valueText()->text(), QStringLiteral("—"));
    QCOMPARE(lineOf(page, QStringLiteral("خروجی نقدی ثبت نشده"))->valueText()->text(), QStringLiteral("—"));
    QCOMPARE(lineOf(page, QStringLiteral("مطالبات از اشخاص"))->detailText()->text(),
             QStringLiteral("۰ نفر بدهکار"));

    QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("partiesToggle")));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("partyLists")));
    const Results* results = page->results();
    const QStringList blocks = StatementBlocks::describe(ReportPdfBlocks::financialSummaryPdfBlocks(
        results->position, results->profitLoss, results->cashFlow));
    QVERIFY(blocks.contains(QStringLiteral("line: حسابی تعریف نشده = — [normal] +indent")));
    QVERIFY(StatementBlocks::starting(blocks, QStringLiteral("title: بدهکاران")).isEmpty());
    QVERIFY(StatementBlocks::starting(blocks, QStringLiteral("title: بستانکاران")).isEmpty());
    QVERIFY(StatementBlocks::starting(blocks, QStringLiteral("table:")).isEmpty());
}

void FinancialSummaryPageTest::vatLinesFollowTheBalance_data() {
    QTest::addColumn<double>("saleTax");
    QTest::addColumn<double>("purchaseTax");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("amount");
    QTest::newRow("none") << 0.0 << 0.0 << QString() << 0.0;
    QTest::newRow("a credit") << 100.0 << 400.0 << QStringLiteral("اعتبار مالیات ارزش افزوده") << 300.0;
    QTest::newRow("owed") << 250.0 << 50.0 << QStringLiteral("مالیات ارزش افزوده پرداختنی") << 200.0;
}

void FinancialSummaryPageTest::vatLinesFollowTheBalance() {
    QFETCH(double, saleTax);
    QFETCH(double, purchaseTax);
    QFETCH(QString, shown);
    QFETCH(double, amount);
    put(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale(1000 + saleTax, saleTax)}));
    Json purchase = sale(4000 + purchaseTax, purchaseTax);
    put(Database::buyCTRL(), "AccBuyFactorsList", Json::array({purchase}));
    FinancialSummaryPage* page = open();

    const QString credit = QStringLiteral("اعتبار مالیات ارزش افزوده");
    const QString owed = QStringLiteral("مالیات ارزش افزوده پرداختنی");
    for (const QString& label : {credit, owed}) {
        ReportLine* line = lineOf(page, label);
        QCOMPARE(bool(line), label == shown);
        if (line) QCOMPARE(line->amount()->value(), amount);
    }
    const Results* r = page->results();
    const QStringList blocks = StatementBlocks::describe(
        ReportPdfBlocks::financialSummaryPdfBlocks(r->position, r->profitLoss, r->cashFlow));
    QCOMPARE(StatementBlocks::starting(blocks, QStringLiteral("line: ") + credit).size(),
             shown == credit ? 1 : 0);
    QCOMPARE(StatementBlocks::starting(blocks, QStringLiteral("line: ") + owed).size(),
             shown == owed ? 1 : 0);
    if (!shown.isEmpty())
        QVERIFY(blocks.contains(QStringLiteral("line: ") + shown + QStringLiteral(" = ") +
                                QString::number(amount) + QStringLiteral(" [normal]")));
}

void FinancialSummaryPageTest::aZeroProfitIsAProfitWithoutMargin() {
    FinancialSummaryPage* page = open();
    QCOMPARE(page->results()->profitLoss.netProfit(), 0.0);
    QCOMPARE(statOf(page, "statProfit")->label(), QStringLiteral("سود دوره"));
    QCOMPARE(statOf(page, "statProfit")->colour(), FinancialSummaryPage::kPositive());
    ReportLine* result = page->findChild<ReportLine*>(QStringLiteral("netResult"));
    QCOMPARE(result->labelText()->text(), QStringLiteral("سود خالص دوره"));
    QCOMPARE(result->amount()->colour(), FinancialSummaryPage::kPositive());
    QVERIFY(!result->detailText()); // no sales, no margin
    QVERIFY(lineOf(page, QStringLiteral("سود دوره")));

    // With sales the margin is told with one decimal.
    put(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale(3000)}));
    put(Database::expenceCTRL(), "ExpencesList", Json::array({expense(2000, "1404/05/03", "اجاره")}));
    QTRY_COMPARE(page->results()->profitLoss.netProfit(), 1000.0);
    result = page->findChild<ReportLine*>(QStringLiteral("netResult"));
    QVERIFY(result->detailText());
    const QString margin = result->detailText()->text();
    QCOMPARE(margin, QStringLiteral("حاشیه سود \u200E۳۳٫۳٪"));
    // After the words the figure still reads as the profit and loss card
    // shows it: its digits, then the sign on their right.
    const QFont font = result->detailText()->font();
    QVERIFY(BidiOrder::drawnX(margin, int(margin.indexOf(u'٪')), font) >
            BidiOrder::drawnX(margin, int(margin.lastIndexOf(u'۳')), font));
    QVERIFY(BidiOrder::drawnX(margin, int(margin.indexOf(u'۳')), font) <
            BidiOrder::drawnX(margin, int(margin.indexOf(u'٫')), font));
}

void FinancialSummaryPageTest::aLossCarriesItsSignOnPageAndDocument() {
    put(Database::expenceCTRL(), "ExpencesList", Json::array({expense(2000, "1404/05/03", "اجاره")}));
    FinancialSummaryPage* page = open();
    LedgerStat* profit = statOf(page, "statProfit");
    QCOMPARE(profit->label(), QStringLiteral("زیان دوره"));
    QCOMPARE(profit->value(), QStringLiteral("۲,۰۰۰"));
    QCOMPARE(profit->sign(), -1);
    QCOMPARE(profit->colour(), FinancialSummaryPage::kNegative());
    ReportLine* result = page->findChild<ReportLine*>(QStringLiteral("netResult"));
    QCOMPARE(result->labelText()->text(), QStringLiteral("زیان خالص دوره"));
    QCOMPARE(result->amount()->value(), 2000.0);
    QVERIFY(lineOf(page, QStringLiteral("زیان دوره")));
    QCOMPARE(lineOf(page, QStringLiteral("زیان دوره"))->amount()->value(), -2000.0);

    const Results* r = page->results();
    const QStringList blocks = StatementBlocks::describe(
        ReportPdfBlocks::financialSummaryPdfBlocks(r->position, r->profitLoss, r->cashFlow));
    const QString stats = StatementBlocks::starting(blocks, QStringLiteral("stats:")).value(0);
    QVERIFY2(stats.contains(QStringLiteral("زیان دوره = -2,000 [negative]")), qPrintable(stats));
    QVERIFY(blocks.contains(QStringLiteral("line: زیان خالص دوره = -2,000 [negative] +emphasis")));
}

void FinancialSummaryPageTest::theDifferenceWarnsOnlyWhenLarge_data() {
    QTest::addColumn<double>("sales");
    QTest::addColumn<double>("received");
    QTest::addColumn<bool>("large");
    QTest::newRow("600,000 of 1,000,000") << 1000000.0 << 400000.0 << true;
    QTest::newRow("exactly half") << 1000000.0 << 500000.0 << false;
    QTest::newRow("no profit") << 0.0 << 300000.0 << false;
}

void FinancialSummaryPageTest::theDifferenceWarnsOnlyWhenLarge() {
    QFETCH(double, sales);
    QFETCH(double, received);
    QFETCH(bool, large);
    if (sales > 0) put(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale(sales)}));
    put(Database::bankCTRL(), "BanksList",
        Json::array({bank("BNK_1", "ملت", 0, Json::array({movement("receipt", received, "1404/05/10")}))}));
    FinancialSummaryPage* page = open();

    ReportLine* difference = page->findChild<ReportLine*>(QStringLiteral("difference"));
    QCOMPARE(difference->amount()->value(), sales - received);
    const QColor warning = LedgerTones::of().warning();
    QCOMPARE(difference->amount()->colour() == warning, large);
    const QString explanation = page->findChild<TextBlock*>(QStringLiteral("explanation"))->text();
    QCOMPARE(explanation.contains(QStringLiteral("اختلاف این دوره نسبت به سود بزرگ است")), large);
    QVERIFY(explanation.startsWith(QStringLiteral("این اختلاف طبیعی است.")));
    QCOMPARE(FinancialSummaryPage::isLargeDifference(sales, received), large);
}

void FinancialSummaryPageTest::equalInAndOutShowNoSign() {
    put(Database::bankCTRL(), "BanksList",
        Json::array({bank("BNK_1", "ملت", 1000,
                          Json::array({movement("receipt", 700, "1404/05/02"),
                                       movement("payment", -700, "1404/05/04")}))}));
    FinancialSummaryPage* page = open();
    LedgerStat* change = statOf(page, "statCashChange");
    QCOMPARE(change->value(), QStringLiteral("۰"));
    QCOMPARE(change->sign(), 0);
    QCOMPARE(change->colour(), LedgerTones::of().inflow());
    ReportLine* line = page->findChild<ReportLine*>(QStringLiteral("cashChange"));
    QCOMPARE(line->labelText()->text(), QStringLiteral("افزایش نقدینگی"));
    QCOMPARE(line->amount()->value(), 0.0);
    QCOMPARE(lineOf(page, QStringLiteral("ملت  (بانک)"))->amount()->value(), 1000.0);

    // A payment beyond the receipts: a decrease, with its minus mark.
    put(Database::bankCTRL(), "BanksList",
        Json::array({bank("BNK_1", "ملت", 1000, Json::array({movement("payment", -300, "1404/05/04")}))}));
    // Waited for by its figure: a change of the rates may recompute the page in between.
    const auto shownChange = [page] {
        const LedgerStat* stat = statOf(page, "statCashChange");
        return stat ? stat->value() : QString();
    };
    QTRY_COMPARE(shownChange(), QStringLiteral("۳۰۰"));
    change = statOf(page, "statCashChange");
    QCOMPARE(change->sign(), -1);
    QCOMPARE(change->colour(), LedgerTones::of().outflow());
    QCOMPARE(page->findChild<ReportLine*>(QStringLiteral("cashChange"))->labelText()->text(),
             QStringLiteral("کاهش نقدینگی"));
}

void FinancialSummaryPageTest::thirteenDebtors() {
    Json persons = Json::array();
    for (int i = 1; i <= 13; ++i)
        persons.push_back(person(i, 1000.0 * i));
    put(Database::personCTRL(), "PersonsList", persons);
    FinancialSummaryPage* page = open();

    auto* toggle = page->findChild<QPushButton*>(QStringLiteral("partiesToggle"));
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), QStringLiteral("فهرست بدهکاران و بستانکاران"));
    QWidget* lists = page->findChild<QWidget*>(QStringLiteral("partyLists"));
    QVERIFY(!lists->isVisibleTo(page));
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(page->showParties());
    QVERIFY(lists->isVisibleTo(page));
    QCOMPARE(toggle->text(), QStringLiteral("بستن فهرست اشخاص"));
    QCOMPARE(QApplication::focusWidget(), toggle); // nothing was rebuilt under it

    QWidget* debtors = lists->findChild<QWidget*>(QStringLiteral("debtors"));
    QCOMPARE(debtors->findChildren<QWidget*>(QStringLiteral("partyRow")).size(), 12);
    QCOMPARE(debtors->findChild<TextBlock*>(QStringLiteral("partyMore"))->text(),
             QStringLiteral("و ۱ نفر دیگر"));
    // Largest first; the amounts in Persian digits.
    QCOMPARE(debtors->findChildren<TextBlock*>(QStringLiteral("partyName")).value(0)->text(),
             QStringLiteral("شخص 13"));
    QCOMPARE(debtors->findChildren<TextBlock*>(QStringLiteral("partyAmount")).value(0)->text(),
             QStringLiteral("۱۳,۰۰۰"));
    QWidget* creditors = lists->findChild<QWidget*>(QStringLiteral("creditors"));
    QCOMPARE(creditors->findChildren<QWidget*>(QStringLiteral("partyRow")).size(), 0);
    QCOMPARE(creditors->findChild<TextBlock*>(QStringLiteral("partyNone"))->text(), QStringLiteral("—"));
    QCOMPARE(lineOf(page, QStringLiteral("مطالبات از اشخاص"))->detailText()->text(),
             QStringLiteral("۱۳ نفر بدهکار"));

    // The document lists all thirteen and their total.
    const Results* r = page->results();
    const QStringList blocks = StatementBlocks::describe(
        ReportPdfBlocks::financialSummaryPdfBlocks(r->position, r->profitLoss, r->cashFlow));
    QCOMPARE(StatementBlocks::starting(blocks, QStringLiteral("row: ")).size(), 13);
    QVERIFY(blocks.contains(QStringLiteral("row: 13 [normal] | شخص 1 [normal] | 1,000 [positive n]")));
    QVERIFY(blocks.contains(QStringLiteral("total:  [normal] | جمع [normal] | 91,000 [positive n]")));
    QVERIFY(StatementBlocks::starting(blocks, QStringLiteral("title: بستانکاران")).isEmpty());

    // Closing the lists hides them again; a redraw keeps the choice.
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(!page->showParties());
    QVERIFY(!lists->isVisibleTo(page));
}

// Every kind of block, in order, with its texts and tones.
void FinancialSummaryPageTest::theDocumentsBlocks() {
    FinancialPosition::Figures f;
    f.accounts = Json::array({Json::object({{"Name", "ملت"}, {"_kind", "bank"}, {"_balance", 1500000}}),
                              Json::object({{"Name", "صندوق اصلی"}, {"_kind", "cash"}, {"_balance", -200}})});
    f.receivables = 3000;
    f.payables = 1000;
    f.chequesReceivable = 500;
    f.chequesPayable = 0;
    f.inventory = 2000.4;
    f.vatBalance = -300;
    f.debtors = {{3000, QStringLiteral("علی")}};
    f.creditors = {{-1000, QStringLiteral("رضا")}};
    f.notes = {QStringLiteral("یادداشت یک"), QStringLiteral("یادداشت دو")};
    f.currency = QStringLiteral("IRT");
    const FinancialPosition position(f);
    ProfitLossReport::Figures p;
    p.grossSales = 10000;
    p.salesReturns = 1000;
    p.cogs = 4000;
    p.expensesByCategory = {{QStringLiteral("اجاره"), 2000}};
    p.untrackedPurchases = 500;
    p.notes = {QStringLiteral("یادداشت دو"), QStringLiteral("یادداشت سه")};
    const ProfitLossReport report(p, CurrencyConverter());
    const CashFlowSummary cash(1000000, 1499800, {{QStringLiteral("دریافت"), 600000}},
                               {{QStringLiteral("پرداخت"), 100200}});

    const QStringList expected{
        QStringLiteral(
            "headline: خالص دارایی (حقوق مالکانه) = 1,504,600 تومان [positive] (اگر امروز همه چیز تسویه "
            "می‌شد، این مبلغ برای کسب‌وکار می‌ماند.)"),
        QStringLiteral(
            "stats: جمع دارایی‌ها = 1,505,600 [positive]; جمع بدهی‌ها = 1,000 [negative]; نقد و بانک "
            "= "
            "1,499,800 [accent]; سود دوره = 2,500 [positive]; تغییر نقدینگی دوره = +499,800 [positive]"),
        QStringLiteral("title: وضعیت مالی — امروز | آنچه دارید و آنچه بدهکارید"),
        QStringLiteral("subhead: دارایی‌ها [positive]"),
        QStringLiteral("line: ملت  (بانک) = 1,500,000 [normal] +indent"),
        QStringLiteral("line: صندوق اصلی  (صندوق) = -200 [normal] +indent"),
        QStringLiteral("line: موجودی نقد و بانک = 1,499,800 [normal] +emphasis"),
        QStringLiteral("line: مطالبات از اشخاص = 3,000 [normal] (1 نفر بدهکار)"),
        QStringLiteral("line: چک‌های دریافتی وصول‌نشده = 500 [normal]"),
        QStringLiteral("line: ارزش موجودی انبار = 2,000 [normal] (برآوردی، به قیمت خرید)"),
        QStringLiteral("line: اعتبار مالیات ارزش افزوده = 300 [normal]"),
        QStringLiteral("rule"),
        QStringLiteral("line: جمع دارایی‌ها = 1,505,600 [positive] +emphasis"),
        QStringLiteral("subhead: بدهی‌ها [negative]"),
        QStringLiteral("line: بدهی به اشخاص = 1,000 [normal] (1 نفر بستانکار)"),
        QStringLiteral("line: چک‌های پرداختی وصول‌نشده = 0 [normal]"),
        QStringLiteral("rule"),
        QStringLiteral("line: جمع بدهی‌ها = 1,000 [negative] +emphasis"),
        QStringLiteral("rule"),
        QStringLiteral("line: خالص دارایی = 1,504,600 [accent] +emphasis"),
        QStringLiteral("title: عملکرد دوره — سود و زیان | تومان"),
        QStringLiteral("line: فروش خالص = 9,000 [normal]"),
        QStringLiteral(
            "line: بهای تمام‌شده کالای فروش‌رفته = -4,000 [negative] +indent"),
        QStringLiteral("rule"),
        QStringLiteral("line: سود ناخالص = 5,000 [normal] +emphasis"),
        QStringLiteral("line: هزینه‌های عملیاتی = -2,500 [negative] +indent"),
        QStringLiteral("rule"),
        QStringLiteral("line: سود خالص دوره = 2,500 [positive] +emphasis (حاشیه سود \u200E۲۷٫۸٪)"),
        QStringLiteral("title: جریان وجوه نقد دوره | پولی که واقعاً وارد و خارج شد"),
        QStringLiteral("line: موجودی اول دوره = 1,000,000 [normal]"),
        QStringLiteral("subhead: ورودی‌ها [positive]"),
        QStringLiteral("line: دریافت = 600,000 [normal] +indent"),
        QStringLiteral("line: جمع ورودی = 600,000 [positive] +emphasis"),
        QStringLiteral("subhead: خروجی‌ها [negative]"),
        QStringLiteral("line: پرداخت = 100,200 [normal] +indent"),
        QStringLiteral("line: جمع خروجی = 100,200 [negative] +emphasis"),
        QStringLiteral("rule"),
        QStringLiteral("line: افزایش نقدینگی = 499,800 [positive] +emphasis"),
        QStringLiteral("line: موجودی پایان دوره = 1,499,800 [normal] +emphasis"),
        QStringLiteral("title: چرا سود با پول نقد برابر نیست"),
        QStringLiteral("line: سود دوره = 2,500 [normal] +emphasis (بر مبنای تاریخ فاکتور)"),
        QStringLiteral("line: تغییر موجودی نقد = 499,800 [normal] +emphasis (بر مبنای تاریخ جابه‌جایی "
                       "پول)"),
        QStringLiteral("rule"),
        QStringLiteral("line: اختلاف = -497,300 [warning] +emphasis"),
        QStringLiteral("note: سود یعنی «چقدر کسب کردید»، نقدینگی یعنی «چقدر پول جابه‌جا شد». فاکتور فروش "
                       "نسیه سود دارد "
                       "ولی پول ندارد؛ خرید کالا پول می‌برد ولی هزینه نیست تا وقتی فروخته "
                       "شود."),
        QStringLiteral("title: بدهکاران | به ما بدهکارند"),
        QStringLiteral("table: ردیف|نام|مانده (0.8,5,2.6)"),
        QStringLiteral("row: 1 [normal] | علی [normal] | 3,000 [positive n]"),
        QStringLiteral("total:  [normal] | جمع [normal] | 3,000 [positive n]"),
        QStringLiteral("title: بستانکاران | به آن‌ها بدهکاریم"),
        QStringLiteral("table: ردیف|نام|مانده (0.8,5,2.6)"),
        QStringLiteral("row: 1 [normal] | رضا [normal] | 1,000 [negative n]"),
        QStringLiteral("total:  [normal] | جمع [normal] | 1,000 [negative n]"),
        QStringLiteral("title: روش محاسبه"),
        QStringLiteral("note: • یادداشت یک"),
        QStringLiteral("note: • یادداشت دو"),
        QStringLiteral("note: • یادداشت سه"),
    };
    QCOMPARE(StatementBlocks::describe(ReportPdfBlocks::financialSummaryPdfBlocks(position, report, cash)),
             expected);
}

// No account, VAT owed, a loss, money going out, no persons; a foreign unit's name.
void FinancialSummaryPageTest::theDocumentsOtherBranches() {
    FinancialPosition::Figures f;
    f.vatBalance = 120;
    f.currency = QStringLiteral("USD");
    const FinancialPosition position(f);
    ProfitLossReport::Figures p;
    p.expensesByCategory = {{QStringLiteral("اجاره"), 2000}};
    const ProfitLossReport report(p, CurrencyConverter(QStringLiteral("USD")));
    const CashFlowSummary cash(500, 400, {}, {{QStringLiteral("پرداخت"), 100}});
    const QStringList blocks =
        StatementBlocks::describe(ReportPdfBlocks::financialSummaryPdfBlocks(position, report, cash));

    QCOMPARE(blocks.value(0), QStringLiteral("headline: خالص دارایی (حقوق مالکانه) = -120 ") +
                                  ReportPdfBlocks::_unit(QStringLiteral("USD")) +
                                  QStringLiteral(" [negative] (اگر امروز همه چیز تسویه می‌شد، این مبلغ "
                                                 "برای کسب‌وکار "
                                                 "می‌ماند.)"));
    QVERIFY(ReportPdfBlocks::_unit(QStringLiteral("USD")) != QStringLiteral("تومان"));
    QCOMPARE(blocks.value(1),
             QStringLiteral("stats: جمع دارایی‌ها = 0 [positive]; جمع بدهی‌ها = 120 [negative]; نقد "
                            "و "
                            "بانک = 0 [accent]; زیان دوره = -2,000 [negative]; تغییر نقدینگی دوره = "
                            "-100 [negative]"));
    for (const QString& line :
         {QStringLiteral("line: حسابی تعریف نشده = — [normal] +indent"),
          QStringLiteral("line: مالیات ارزش افزوده پرداختنی = 120 [normal]"),
          QStringLiteral("line: زیان خالص دوره = -2,000 [negative] +emphasis"),
          QStringLiteral("line: ورودی نقدی ثبت نشده = — [normal] +indent"),
          QStringLiteral("line: کاهش نقدینگی = 100 [negative] +emphasis"),
          QStringLiteral("line: زیان دوره = -2,000 [normal] +emphasis (بر مبنای تاریخ فاکتور)"),
          QStringLiteral("line: اختلاف = -1,900 [warning] +emphasis")})
        QVERIFY2(blocks.contains(line), qPrintable(line));
    QVERIFY(StatementBlocks::starting(blocks, QStringLiteral("line: اعتبار مالیات")).isEmpty());
    QVERIFY(StatementBlocks::starting(blocks, QStringLiteral("table:")).isEmpty());
    QCOMPARE(blocks.last(), QStringLiteral("title: روش محاسبه"));
}

// Only a new period, new rates or changed books compute again; drawing, resizing
// and opening the lists do not.
void FinancialSummaryPageTest::recomputesOnlyOnItsTriggers() {
    put(Database::personCTRL(), "PersonsList", Json::array({person(1, 500)}));
    FinancialSummaryPage* page = open();
    QCOMPARE(page->recomputeCount(), 1);
    page->repaint();
    window_->resize(420, 900);
    QTRY_VERIFY(!page->findChild<QWidget*>(QStringLiteral("twoColumns")));
    window_->resize(1100, 900);
    QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("twoColumns")));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("partiesToggle")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(page->recomputeCount(), 1);
    QVERIFY(page->showParties());

    QTest::mouseClick(page->rangeBar()->presetButton(QStringLiteral("lastMonth")), Qt::LeftButton);
    QCOMPARE(page->recomputeCount(), 2);
    QCOMPARE(page->from(), (JalaliDate{1404, 4, 1}));
    QCOMPARE(page->to(), (JalaliDate{1404, 4, 31}));
    QCOMPARE(page->rangeBar()->range(), (ReportRangeBar::Range{{1404, 4, 1}, {1404, 4, 31}}));

    // Books written together compute once.
    QCoro::Task<WriteOutcome> sales =
        Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({sale(100)}));
    QCoro::Task<WriteOutcome> costs = Database::expenceCTRL().write(
        QStringLiteral("ExpencesList"), Json::array({expense(20, "1404/04/03", "اجاره")}));
    QVERIFY(await(std::move(sales)).isStored());
    QVERIFY(await(std::move(costs)).isStored());
    QTRY_COMPARE(page->recomputeCount(), 3);
    QCoreApplication::processEvents();
    QCOMPARE(page->recomputeCount(), 3);
    QCOMPARE(page->results()->profitLoss.totalCosts(), 20.0);
    QVERIFY(page->showParties()); // the choice outlives the redraw

    // Settings of "MainDB" other than the VAT payments are not the report's.
    await(Database::mainCTRL().writeSetting(QStringLiteral("vatRate"), 9));
    QCoreApplication::processEvents();
    QCOMPARE(page->recomputeCount(), 3);

    QVERIFY(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), 60000)).isStored());
    QTRY_COMPARE(page->recomputeCount(), 4);
}

// The document is made of the figures shown when the export began, even when
// the books change while the options sheet is open.
void FinancialSummaryPageTest::theExportKeepsTheFiguresOfItsStart() {
    put(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale(1234567)}));
    FinancialSummaryPage* page = open();
    QTest::keyClick(window_, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(openDialog());
    put(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale(1234567), sale(7654321)}));
    QTRY_COMPARE(page->recomputeCount(), 2);
    QCOMPARE(page->results()->profitLoss.netSales(), 8888888.0);

    click(QStringLiteral("action-save"));
    QTRY_VERIFY(QFile::exists(reportPath()));
    click(QStringLiteral("close"));
    QTRY_VERIFY(!openDialog());
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), reportPath(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(-1));
    const QString got = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(got.contains(QStringLiteral("1,234,567")), qPrintable(got));
    QVERIFY(!got.contains(QStringLiteral("8,888,888")));
    QVERIFY(got.contains(QStringLiteral("1404/05/01")));
}

void FinancialSummaryPageTest::aPageClosedUnderTheSheetWritesNothing() {
    FinancialSummaryPage* page = open();
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("report-pdf"))->findChild<QPushButton*>(),
                      Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    QVERIFY(nav_->pop());
    click(QStringLiteral("action-save"));
    QTRY_VERIFY(!openDialog());
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(reportPath()));
}

void FinancialSummaryPageTest::nothingIsCut_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("twoColumns");
    QTest::newRow("phone") << 420 << false << false;
    QTest::newRow("narrow dark") << 700 << true << false;
    QTest::newRow("wide") << 1000 << false << true;
    QTest::newRow("wider dark") << 1400 << true << true;
}

void FinancialSummaryPageTest::nothingIsCut() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(bool, twoColumns);
    AppTheme::setDarkMode(dark);
    Json persons = Json::array();
    for (int i = 1; i <= 4; ++i)
        persons.push_back(person(i, i % 2 ? 123456789.0 * i : -98765.0 * i));
    put(Database::personCTRL(), "PersonsList", persons);
    put(Database::bankCTRL(), "BanksList",
        Json::array({bank("BNK_1", "بانک ملت شعبه مرکزی تهران", 250000000,
                          Json::array({movement("receipt", 1250000, "1404/05/02")}))}));
    put(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale(98765432)}));
    window_->resize(width, 900);
    FinancialSummaryPage* page = open();
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("partiesToggle")), Qt::LeftButton);
    QTRY_COMPARE(page->width(), width);
    QTRY_COMPARE(bool(page->findChild<QWidget*>(QStringLiteral("twoColumns"))), twoColumns);
    QCoreApplication::processEvents();
    const QStringList cut = TextFits::cutTexts(page);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    QCOMPARE(page->recomputeCount(), 1);
}

// Pictures of the page for review, in both themes, wide and narrow.
void FinancialSummaryPageTest::screens() {
    Json persons = Json::array();
    for (int i = 1; i <= 14; ++i)
        persons.push_back(person(i, i % 3 ? 150000.0 * i : -42000.0 * i));
    put(Database::personCTRL(), "PersonsList", persons);
    put(Database::bankCTRL(), "BanksList",
        Json::array({bank("BNK_1", "ملت", 25000000,
                          Json::array({movement("receipt", 4250000, "1404/05/02"),
                                       movement("payment", -1800000, "1404/05/07")}))}));
    put(Database::sellCTRL(), "AccSellFactorsList", Json::array({sale(9876000, 800000)}));
    put(Database::expenceCTRL(), "ExpencesList", Json::array({expense(1200000, "1404/05/03", "اجاره")}));
    for (bool dark : {false, true})
        for (int width : {420, 1280}) {
            AppTheme::setDarkMode(dark);
            window_->resize(width, 1500);
            FinancialSummaryPage* page = open();
            QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("partiesToggle")), Qt::LeftButton);
            QTRY_COMPARE(page->width(), width);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("financial-summary-%1-%2.png")
                                     .arg(width < 600 ? QStringLiteral("narrow") : QStringLiteral("wide"),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            QVERIFY(window_->grab().save(Gallery::folder() + QLatin1Char('/') + name));
            nav_->pop();
            QCoreApplication::processEvents();
        }
}

QTEST_MAIN(FinancialSummaryPageTest)
#include "FinancialSummaryPageTest.moc"
