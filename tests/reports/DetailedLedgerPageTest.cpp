// The detailed ledger page over books opened in a temporary folder, driven as
// a user would: the period's ledger is built once and the search and the
// pills only filter it; the statement document's blocks without a window.
#include "reports/ui/DetailedLedgerPage.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "pdf/ui/PdfExportUi.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "reports/ui/LedgerPdfBlocks.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/AnimationClock.h"
#include "support/Await.h"
#include "support/Gallery.h"
#include "support/LocalZone.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/Navigator.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <tuple>
#include <typeinfo>

using FinancialPositionService::LedgerEntry;
using FinancialPositionService::LedgerKind;

namespace {

// 1403/03/26, late in the morning.
const QDateTime kDltNow(QDate(2024, 6, 15), QTime(10, 0));

qint64 dltDay(const char* date) {
    return *JalaliDates::dayStartMs(QString::fromUtf8(date));
}

Json dltInvoice(const char* date, int id, const char* buyer, double value) {
    Json i = Json::object();
    i["ID"] = id;
    i["CreateDate"] = dltDay(date) + 3600000;
    i["BuyerName"] = buyer;
    i["FinalValue"] = value;
    i["FactorMoneyUnit"] = "IRT";
    return i;
}

Json dltVoucher(const char* date, int id, const char* tag, const char* kind, const char* person,
                const char* price, const char* status = nullptr) {
    Json v = Json::object();
    v["ID"] = id;
    v["voucherTag"] = tag;
    v["voucherType"] = kind;
    v["date"] = date;
    v["price"] = price;
    v["moneyUnit"] = "IRT";
    v["personName"] = person;
    v["bank"] = "ملت";
    if (status) v["checkStatus"] = status;
    return v;
}

Json dltExpense(const char* date, const char* tag, double amount, bool described = true) {
    Json e = Json::object();
    e["Tag"] = tag;
    e["Date"] = date;
    e["CategoryName"] = "اجاره";
    e["ItemName"] = "دفتر";
    e["Amount"] = amount;
    e["Currency"] = "IRT";
    if (described) {
        e["ID"] = 2;
        e["Note"] = "خرداد";
        e["SourceName"] = "صندوق";
    }
    return e;
}

Json dltMove(double amount, const char* ref) {
    return Json::object({{"Type", amount > 0 ? "receipt" : "payment"}, {"Amount", amount}, {"RefTag", ref}});
}

void dltWrite(DataController& controller, const char* key, Json value) {
    const WriteOutcome outcome = await(controller.write(QString::fromLatin1(key), std::move(value)));
    QVERIFY(outcome.isStored());
}

void dltSettle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList dltIds(const std::vector<LedgerEntry>& entries) {
    QStringList ids;
    for (const LedgerEntry& entry : entries)
        ids << entry.id;
    return ids;
}

QString dltTextOf(const QWidget* root, const char* name) {
    const auto* block = root ? root->findChild<TextBlock*>(QString::fromLatin1(name)) : nullptr;
    return block ? block->text() : QStringLiteral("<none>");
}

LedgerEntry dltEntry(LedgerKind kind, const char* id, const char* title, const char* party,
                     const char* source, double amount, double cash) {
    LedgerEntry e;
    e.kind = kind;
    e.date = QStringLiteral("1403/03/10");
    e.id = QString::fromUtf8(id);
    e.title = QString::fromUtf8(title);
    e.party = QString::fromUtf8(party);
    e.source = QString::fromUtf8(source);
    e.amount = amount;
    e.cash = cash;
    return e;
}

QStringList dltCells(const std::vector<PdfCell>& cells) {
    QStringList out;
    for (const PdfCell& cell : cells)
        out << cell.text;
    return out;
}

} // namespace

class DetailedLedgerPageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnThisMonthWithEveryDocument();
    void rowsShowTheEntriesTexts();
    void keystrokesAndPillsOnlyFilterTheBuiltLedger();
    void pillsNarrowRowsButKeepTheirCounts();
    void theFilterLineFollowsTheSelectionOrder_data();
    void theFilterLineFollowsTheSelectionOrder();
    void aBackwardPeriodShowsTheEmptyState();
    void anEmptyPrintOnlyToasts();
    void aPrintSavesTheShownEntriesInLandscape();
    void onlyRowsInViewAreMade();
    void theNarrowFormFitsAndDropsTheColumnTitles();
    void documentBlocksListKindsTextsAndTones();
    void screens();

  private:
    DetailedLedgerPage* openPage() {
        auto* page = new DetailedLedgerPage;
        nav_->push(page);
        dltSettle();
        return page;
    }
    AppDialogWindow* openDialog() const {
        for (AppDialogWindow* d : window_->findChildren<AppDialogWindow*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    // One document of every kind in the third month of 1403, two receipts,
    // one buy return before the month.
    void seedBooks();

    std::unique_ptr<LocalZone> zone_;
    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
};

void DetailedLedgerPageTest::initTestCase() {
    AppFonts::load();
}

void DetailedLedgerPageTest::init() {
    zone_ = std::make_unique<LocalZone>("Asia/Tehran");
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    folders_ = std::make_unique<FixedFolders>(tmp_->path());
    Folders::install(folders_.get());
    clock_ = std::make_unique<FakeClock>(kDltNow);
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
    window_->resize(1100, 1400);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void DetailedLedgerPageTest::cleanup() {
    delete window_;
    window_ = nullptr;
    Database::resetForTests();
    StorageService::resetForTests();
    ControllerRegistry::clear();
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
    Folders::install(nullptr);
    clock_.reset();
    folders_.reset();
    tmp_.reset();
    zone_.reset();
}

void DetailedLedgerPageTest::seedBooks() {
    dltWrite(Database::sellCTRL(), "AccSellFactorsList",
             Json::array({dltInvoice("1403/03/10", 12, "علی", 1000)}));
    dltWrite(Database::sellCTRL(), "AccSellReturnFactorsList",
             Json::array({dltInvoice("1403/03/10", 3, "رضا", 400)}));
    dltWrite(Database::buyCTRL(), "AccBuyFactorsList",
             Json::array({dltInvoice("1403/03/11", 7, "فروشگاه ۱۲", 5000)}));
    dltWrite(Database::buyCTRL(), "AccBuyReturnFactorsList",
             Json::array(
                 {dltInvoice("1403/03/12", 9, "کاوه", 70), dltInvoice("1403/02/31", 4, "پیش‌تر", 1)}));
    dltWrite(Database::transferCTRL(), "ReceiptList",
             Json::array({dltVoucher("1403/03/10", 5, "RCV_5", "Cash", "مینا", "2,500"),
                          dltVoucher("1403/03/15", 6, "CHK_6", "Check", "سارا", "۳,۰۰۰", "pending"),
                          dltVoucher("1403/03/16", 13, "RCV_13", "Cash", "مینا", "500")}));
    dltWrite(Database::transferCTRL(), "PaymentList",
             Json::array({dltVoucher("1403/03/14", 8, "PAY_8", "Cash", "نادر", "1000"),
                          dltVoucher("1403/03/20", 11, "CHK_11", "Check", "نادر", "4000", "cleared")}));
    dltWrite(Database::expenceCTRL(), "ExpencesList", Json::array({dltExpense("1403/03/10", "EXP_2", 800)}));
    Json bank = Json::object();
    bank["Tag"] = "BNK_1";
    bank["Name"] = "ملت";
    bank["Currency"] = "IRT";
    bank["OpeningBalance"] = 0;
    bank["Movements"] = Json::array(
        {dltMove(2500, "RCV_5"), dltMove(-1000, "PAY_8"), dltMove(-4000, "CHK_11"), dltMove(-800, "EXP_2")});
    dltWrite(Database::bankCTRL(), "BanksList", Json::array({bank}));
    dltSettle();
}

void DetailedLedgerPageTest::opensOnThisMonthWithEveryDocument() {
    seedBooks();
    DetailedLedgerPage* page = openPage();
    QCOMPARE(page->from(), (JalaliDate{1403, 3, 1}));
    QCOMPARE(page->to(), (JalaliDate{1403, 3, 26}));
    QVERIFY(page->rangeBar()->isPresetSelected(QStringLiteral("month")));
    QCOMPARE(page->ledgerBuilds(), 1);
    // Newest first; the buy return of the second month stays out.
    QCOMPARE(dltIds(page->entries()), (QStringList{"11", "13", "6", "8", "9", "7", "12", "3", "5", "2"}));
    QCOMPARE(page->allCount(), 10);
    QCOMPARE(page->kindPill()->property("count").toInt(), 10);
    QVERIFY(page->kindPill()->property("selected").toBool());
    QCOMPARE(page->kindCount(LedgerKind::receipt), 2);
    for (const LedgerKind kind : FinancialPositionService::ledgerKinds) {
        QCOMPARE(page->kindPill(kind)->property("count").toInt(), kind == LedgerKind::receipt ? 2 : 1);
        QVERIFY(!page->kindPill(kind)->property("selected").toBool());
    }
    QVERIFY(page->searchField()->property("viewerAllowed").toBool());

    // In 2,500, out 1,000 + 4,000 + 800: a net outflow of 3,300.
    struct Stat {
        const char* name;
        QString value;
        int sign;
    };
    const Stat stats[] = {{"ledger-stat-count", QStringLiteral("۱۰"), 0},
                          {"ledger-stat-in", QStringLiteral("۲,۵۰۰"), 1},
                          {"ledger-stat-out", QStringLiteral("۵,۸۰۰"), -1},
                          {"ledger-stat-net", QStringLiteral("۳,۳۰۰"), -1}};
    for (const Stat& s : stats) {
        auto* stat = page->findChild<LedgerStat*>(QString::fromLatin1(s.name));
        QVERIFY2(stat, s.name);
        QCOMPARE(stat->value(), s.value);
        QCOMPARE(stat->sign(), s.sign);
    }
    QCOMPARE(page->findChild<LedgerStat*>("ledger-stat-in")->unit(), QStringLiteral("تومان"));
    QCOMPARE(page->findChild<LedgerStat*>("ledger-stat-net")->colour(),
             page->findChild<LedgerStat*>("ledger-stat-out")->colour());
    // One box per kind present; the receipts' box counts both.
    QWidget* totals = page->findChild<QWidget*>("ledger-kind-totals");
    QVERIFY(totals->isVisible());
    QWidget* receipts =
        totals->findChild<QWidget*>(QStringLiteral("ledger-total-%1").arg(int(LedgerKind::receipt)));
    QCOMPARE(dltTextOf(receipts, "caption"), QStringLiteral("دریافت — ۲"));
    QCOMPARE(dltTextOf(receipts, "figure"), QStringLiteral("۳,۰۰۰"));
}

void DetailedLedgerPageTest::rowsShowTheEntriesTexts() {
    seedBooks();
    // No number, no note, no source and no cash.
    Json expenses = Database::expenceCTRL().get(QStringLiteral("ExpencesList"));
    expenses.push_back(dltExpense("1403/03/25", "EXP_9", 90, false));
    dltWrite(Database::expenceCTRL(), "ExpencesList", expenses);
    DetailedLedgerPage* page = openPage();
    QCOMPARE(page->entries().front().id, QString());
    struct Row {
        int index;
        QString date, kind, description, counterparty, amount;
        bool cash;
    };
    const Row rows[] = {
        {0, "۱۴۰۳/۰۳/۲۵", "هزینه", "اجاره — دفتر", "—", "۹۰", false},
        {1, "۱۴۰۳/۰۳/۲۰", "چک پرداختی", "چک پرداختی — وصول شده  #11", "نادر", "۴,۰۰۰", true},
        {3, "۱۴۰۳/۰۳/۱۵", "چک دریافتی", "چک دریافتی — در جریان  #6", "سارا", "۳,۰۰۰", false},
    };
    for (const Row& r : rows) {
        QWidget* row = page->rowsView()->findChild<QWidget*>(QStringLiteral("ledger-row-%1").arg(r.index));
        QVERIFY(row);
        QCOMPARE(dltTextOf(row, "date"), r.date);
        QCOMPARE(row->findChild<LedgerBadge*>("kind")->shownText(), r.kind);
        QCOMPARE(dltTextOf(row, "description"), r.description);
        QCOMPARE(dltTextOf(row, "counterparty"), r.counterparty);
        QCOMPARE(dltTextOf(row, "amount"), r.amount);
        QCOMPARE(row->findChild<SignedAmount*>("cash") != nullptr, r.cash);
        if (!r.cash) QCOMPARE(dltTextOf(row, "cash"), QStringLiteral("—"));
    }
    auto* issued = page->rowsView()->findChild<QWidget*>("ledger-row-1")->findChild<SignedAmount*>("cash");
    QCOMPARE(issued->value(), -4000.0);
    QCOMPARE(issued->sign(), SignedAmount::Sign::minus);
}

void DetailedLedgerPageTest::keystrokesAndPillsOnlyFilterTheBuiltLedger() {
    seedBooks();
    DetailedLedgerPage* page = openPage();
    QLineEdit* search = page->searchField();
    QCOMPARE(search->objectName(), QStringLiteral("ledger-search"));
    search->setFocus();
    typeText(search, QStringLiteral("مینا"));
    QCOMPARE(dltIds(page->entries()), (QStringList{"13", "5"}));
    // The counts follow the search.
    QCOMPARE(page->allCount(), 2);
    QCOMPARE(page->kindPill(LedgerKind::receipt)->property("count").toInt(), 2);
    QCOMPARE(page->kindPill(LedgerKind::sellInvoice)->property("count").toInt(), 0);

    // Digits of either script find both; blanks around the text do not count;
    // an amount is found typed with its separators or without.
    struct Case {
        const char* typed;
        QStringList ids;
    };
    const Case cases[] = {{"۱۲", {"7", "12"}}, {"12", {"7", "12"}},   {"  سارا ", {"6"}},
                          {"2,500", {"5"}},    {"2500", {"5"}},       {"۲۵۰۰", {"5"}},
                          {"۲,۵۰۰", {"5"}},    {"5000", {"7"}}};
    for (const Case& c : cases) {
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Backspace);
        typeText(search, QString::fromUtf8(c.typed));
        QCOMPARE(dltIds(page->entries()), c.ids);
    }
    QAction* clear = search->findChild<QAction*>("ledger-search-clear");
    QVERIFY(clear && clear->isVisible());
    clear->trigger();
    QCOMPARE(search->text(), QString());
    QVERIFY(!clear->isVisible());
    QCOMPARE(page->entries().size(), 10u);
    QTest::mouseClick(page->kindPill(LedgerKind::expense), Qt::LeftButton);
    QTest::mouseClick(page->kindPill(), Qt::LeftButton);
    // Every keystroke, the clear button and two taps: still the first ledger.
    QCOMPARE(page->ledgerBuilds(), 1);

    // A new period, a change of the books and of the rates each build it again.
    page->rangeBar()->presetButton(QStringLiteral("lastMonth"))->click();
    QCOMPARE(page->ledgerBuilds(), 2);
    QCOMPARE(dltIds(page->entries()), (QStringList{"4"}));
    page->rangeBar()->presetButton(QStringLiteral("month"))->click();
    QCOMPARE(page->ledgerBuilds(), 3);
    // A day typed into the period bar, taken once the field is left.
    JalaliDateField* from = page->rangeBar()->fromField();
    from->setFocus(Qt::TabFocusReason);
    typeText(from, QStringLiteral("15"));
    search->setFocus();
    QCOMPARE(page->from(), (JalaliDate{1403, 3, 15}));
    QCOMPARE(page->ledgerBuilds(), 4);
    QCOMPARE(dltIds(page->entries()), (QStringList{"11", "13", "6"}));
    Json expenses = Database::expenceCTRL().get(QStringLiteral("ExpencesList"));
    expenses.push_back(dltExpense("1403/03/21", "EXP_3", 10));
    dltWrite(Database::expenceCTRL(), "ExpencesList", expenses);
    QTRY_COMPARE(page->ledgerBuilds(), 5);
    QCOMPARE(page->entries().size(), 4u);
    await(ControllerRegistry::find<ExchangeRateController>()->setRate(QStringLiteral("USD"), 60000));
    QTRY_COMPARE(page->ledgerBuilds(), 6);
}

void DetailedLedgerPageTest::pillsNarrowRowsButKeepTheirCounts() {
    seedBooks();
    DetailedLedgerPage* page = openPage();
    const QStringList everything = dltIds(page->entries());
    const auto counts = [page] {
        QList<int> out;
        out << page->kindPill()->property("count").toInt();
        for (const LedgerKind kind : FinancialPositionService::ledgerKinds)
            out << page->kindPill(kind)->property("count").toInt();
        return out;
    };
    const QList<int> before = counts();

    QTest::mouseClick(page->kindPill(LedgerKind::receipt), Qt::LeftButton);
    dltSettle();
    QCOMPARE(dltIds(page->entries()), (QStringList{"13", "5"}));
    QCOMPARE(counts(), before);
    QVERIFY(page->kindPill(LedgerKind::receipt)->property("selected").toBool());
    QVERIFY(!page->kindPill()->property("selected").toBool());
    QCOMPARE(page->findChild<LedgerStat*>("ledger-stat-count")->value(), QStringLiteral("۲"));
    QCOMPARE(page->findChild<LedgerStat*>("ledger-stat-out")->value(), QStringLiteral("۰"));
    QCOMPARE(page->findChild<LedgerStat*>("ledger-stat-out")->sign(), 0);
    QWidget* totals = page->findChild<QWidget*>("ledger-kind-totals");
    QList<QWidget*> boxes;
    for (QWidget* box : totals->findChildren<QWidget*>(QRegularExpression("^ledger-total-")))
        if (box->isVisibleTo(totals)) boxes << box;
    QCOMPARE(boxes.size(), 1);

    // All nine show what none shows, but "همه" is not marked.
    for (const LedgerKind kind : FinancialPositionService::ledgerKinds)
        if (kind != LedgerKind::receipt) QTest::mouseClick(page->kindPill(kind), Qt::LeftButton);
    QCOMPARE(page->selectedKinds().size(), 9u);
    QCOMPARE(dltIds(page->entries()), everything);
    QCOMPARE(counts(), before);
    QVERIFY(!page->kindPill()->property("selected").toBool());

    // A second tap takes a kind out again; "همه" clears them all.
    QTest::mouseClick(page->kindPill(LedgerKind::receipt), Qt::LeftButton);
    QCOMPARE(page->entries().size(), 8u);
    QTest::mouseClick(page->kindPill(), Qt::LeftButton);
    QVERIFY(page->selectedKinds().empty());
    QVERIFY(page->kindPill()->property("selected").toBool());
    QCOMPARE(dltIds(page->entries()), everything);
}

void DetailedLedgerPageTest::theFilterLineFollowsTheSelectionOrder_data() {
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing") << QList<int>{} << QString() << QString();
    QTest::newRow("blanks only") << QList<int>{} << QStringLiteral("   ") << QString();
    QTest::newRow("kinds as picked") << QList<int>{int(LedgerKind::expense), int(LedgerKind::receipt)}
                                     << QString() << QStringLiteral("نوع: هزینه، دریافت");
    QTest::newRow("both") << QList<int>{int(LedgerKind::checkIssued), int(LedgerKind::sellInvoice)}
                          << QStringLiteral("  نادر ")
                          << QStringLiteral("نوع: چک پرداختی، فاکتور فروش   •   جستجو: «نادر»");
}

void DetailedLedgerPageTest::theFilterLineFollowsTheSelectionOrder() {
    QFETCH(QList<int>, kinds);
    QFETCH(QString, search);
    QFETCH(QString, line);
    seedBooks();
    DetailedLedgerPage* page = openPage();
    for (const int kind : kinds)
        QTest::mouseClick(page->kindPill(LedgerKind(kind)), Qt::LeftButton);
    page->setSearchText(search);
    QCOMPARE(page->filterText(), line);
    const PdfBlocks blocks =
        ReportPdfBlocks::detailedLedgerPdfBlocks(page->entries(), QStringLiteral("IRT"), line);
    const auto* note = dynamic_cast<const PdfNote*>(blocks.at(1).get());
    QCOMPARE(note != nullptr && note->text == line, !line.isEmpty());
}

void DetailedLedgerPageTest::aBackwardPeriodShowsTheEmptyState() {
    seedBooks();
    DetailedLedgerPage* page = openPage();
    page->setPeriod({1403, 3, 20}, {1403, 3, 10});
    dltSettle();
    QVERIFY(page->entries().empty());
    QCOMPARE(page->allCount(), 0);
    for (const LedgerKind kind : FinancialPositionService::ledgerKinds)
        QCOMPARE(page->kindPill(kind)->property("count").toInt(), 0);
    QVERIFY(page->findChild<QWidget*>("ledger-empty")->isVisible());
    QVERIFY(!page->findChild<QWidget*>("ledger-footer")->isVisible());
    QVERIFY(!page->findChild<QWidget*>("ledger-kind-totals")->isVisible());
    QCOMPARE(page->findChild<LedgerStat*>("ledger-stat-net")->value(), QStringLiteral("۰"));
    QCOMPARE(page->findChild<LedgerStat*>("ledger-stat-net")->sign(), 0);
    QVERIFY(!page->rangeBar()->isPresetSelected(QStringLiteral("month")));
    // Back to a period with documents: the rows in view are made again.
    page->rangeBar()->presetButton(QStringLiteral("month"))->click();
    dltSettle();
    QVERIFY(!page->findChild<QWidget*>("ledger-empty")->isVisible());
    QVERIFY(page->rowsView()->findChild<QWidget*>("ledger-row-0"));
    QVERIFY(page->rowsView()->findChild<QWidget*>("ledger-row-9"));
}

void DetailedLedgerPageTest::anEmptyPrintOnlyToasts() {
    seedBooks();
    DetailedLedgerPage* page = openPage();
    page->setSearchText(QStringLiteral("هیچکس"));
    QVERIFY(page->entries().empty());
    QTest::keyClick(page->searchField(), Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("موردی برای چاپ وجود ندارد"));
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("گزارش خالی"));
    QVERIFY(!openDialog());
    GlassToast::current()->dismiss();
}

void DetailedLedgerPageTest::aPrintSavesTheShownEntriesInLandscape() {
    seedBooks();
    DetailedLedgerPage* page = openPage();
    QTest::mouseClick(page->kindPill(LedgerKind::receipt), Qt::LeftButton);
    QTest::keyClick(page->searchField(), Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(openDialog());
    auto* sheet = openDialog()->findChild<PdfPrintOptionsSheet*>();
    QVERIFY(sheet);
    QVERIFY(sheet->isChosen(QStringLiteral("tile-landscape")));
    QTest::mouseClick(openDialog()->findChild<QPushButton*>("action-save"), Qt::LeftButton);
    const QString saved =
        Folders::current().documents() + QStringLiteral("/Accounting/Reports/گزارش_مالی_ریز_1403-03-26.pdf");
    QTRY_VERIFY(QFile::exists(saved));
    QTRY_VERIFY(openDialog() && openDialog()->findChild<QPushButton*>("close"));
    QTest::mouseClick(openDialog()->findChild<QPushButton*>("close"), Qt::LeftButton);
    QTRY_VERIFY(!openDialog());
}

void DetailedLedgerPageTest::onlyRowsInViewAreMade() {
    Json receipts = Json::array();
    for (int i = 1; i <= 400; ++i) {
        const QByteArray tag = "RCV_" + QByteArray::number(i);
        receipts.push_back(dltVoucher("1403/03/05", i, tag.constData(), "Cash", "مشتری", "100"));
    }
    dltWrite(Database::transferCTRL(), "ReceiptList", receipts);
    window_->resize(1000, 800);
    DetailedLedgerPage* page = openPage();
    QCOMPARE(page->entries().size(), 400u);
    const auto made = [page] {
        return page->rowsView()->findChildren<QWidget*>(QRegularExpression("^ledger-row-\\d+$"),
                                                        Qt::FindDirectChildrenOnly);
    };
    QVERIFY(!made().isEmpty());
    QVERIFY(made().size() < 60);
    auto* body = page->findChild<QScrollArea*>("ledger-body");
    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
    dltSettle();
    QVERIFY(page->rowsView()->findChild<QWidget*>("ledger-row-399"));
    QVERIFY(!page->rowsView()->findChild<QWidget*>("ledger-row-0"));
    QVERIFY(made().size() < 60);
    // A keystroke starts the list again from its first row.
    QSignalSpy painted(page, &DetailedLedgerPage::listPainted);
    page->setSearchText(QStringLiteral("۳۹۹"));
    QTRY_VERIFY(painted.count() > 0);
    QCOMPARE(dltIds(page->entries()), (QStringList{"399"}));
}

void DetailedLedgerPageTest::theNarrowFormFitsAndDropsTheColumnTitles() {
    seedBooks();
    window_->resize(420, 900);
    DetailedLedgerPage* page = openPage();
    dltSettle();
    QVERIFY(page->minimumSizeHint().width() <= 420);
    QWidget* header = page->findChild<QWidget*>("ledger-header");
    QCOMPARE(header->height(), 14);
    QVERIFY(header->findChildren<TextBlock*>().isEmpty());
    QWidget* pending = page->rowsView()->findChild<QWidget*>("ledger-row-2");
    QCOMPARE(dltTextOf(pending, "cash"), QStringLiteral("بدون جریان نقد"));
    QCOMPARE(dltTextOf(pending, "counterparty"), QStringLiteral("سارا"));

    window_->resize(1000, 900);
    dltSettle();
    header = page->findChild<QWidget*>("ledger-header");
    QStringList titles;
    for (TextBlock* t : header->findChildren<TextBlock*>())
        titles << t->text();
    QCOMPARE(titles, (QStringList{"تاریخ", "نوع", "شرح", "طرف حساب", "مبلغ سند", "جریان نقد"}));
}

void DetailedLedgerPageTest::documentBlocksListKindsTextsAndTones() {
    // Equal money in and out: a net of 0, without a sign, in the positive tone.
    const std::vector<LedgerEntry> entries = {
        dltEntry(LedgerKind::receipt, "5", "دریافت", "مینا", "ملت", 2500.5, 2500.5),
        dltEntry(LedgerKind::sellInvoice, "", "فاکتور فروش", "", "", 1000, 0),
        dltEntry(LedgerKind::payment, "8", "پرداخت", "", "صندوق", 2500.5, -2500.5),
    };
    const PdfBlocks blocks =
        ReportPdfBlocks::detailedLedgerPdfBlocks(entries, QStringLiteral("IRT"), QString());
    QStringList kinds;
    for (const auto& block : blocks) {
        const auto& shown = *block;
        kinds << QString::fromLatin1(typeid(shown).name());
    }
    QCOMPARE(kinds,
             (QStringList{typeid(PdfStats).name(), typeid(PdfSectionTitle).name(), typeid(PdfTable).name(),
                          typeid(PdfSectionTitle).name(), typeid(PdfTable).name(), typeid(PdfNote).name()}));

    const auto& stats = dynamic_cast<const PdfStats&>(*blocks[0]).items;
    QCOMPARE(stats.size(), 4u);
    const std::tuple<QString, PdfTone, QString> wanted[] = {
        {QStringLiteral("تعداد سند"), PdfTone::accent, QStringLiteral("3")},
        {QStringLiteral("ورودی نقد"), PdfTone::positive, QStringLiteral("+2,501")},
        {QStringLiteral("خروجی نقد"), PdfTone::negative, QStringLiteral("-2,501")},
        {QStringLiteral("خالص جریان نقد"), PdfTone::positive, QStringLiteral("0")},
    };
    for (size_t i = 0; i < 4; ++i) {
        QCOMPARE(stats[i].label, std::get<0>(wanted[i]));
        QCOMPARE(stats[i].tone, std::get<1>(wanted[i]));
        QCOMPARE(stats[i].value, std::get<2>(wanted[i]));
    }
    const auto& byKind = dynamic_cast<const PdfSectionTitle&>(*blocks[1]);
    QCOMPARE(byKind.title, QStringLiteral("جمع به تفکیک نوع سند"));
    QCOMPARE(byKind.subtitle.value_or(QString()), QStringLiteral("تومان"));
    const auto& kindTable = dynamic_cast<const PdfTable&>(*blocks[2]);
    QCOMPARE(kindTable.header.size(), 4u);
    QCOMPARE(kindTable.rows.size(), 3u);
    QVERIFY(!kindTable.total);
    // In kind order: sell invoices, receipts, payments.
    QCOMPARE(dltCells(kindTable.rows[0]), (QStringList{"فاکتور فروش", "1", "1,000", "—"}));
    QCOMPARE(kindTable.rows[0][3].tone, PdfTone::muted);
    QCOMPARE(dltCells(kindTable.rows[1]), (QStringList{"دریافت", "1", "2,501", "+2,501"}));
    QCOMPARE(kindTable.rows[1][3].tone, PdfTone::positive);
    QCOMPARE(dltCells(kindTable.rows[2]), (QStringList{"پرداخت", "1", "2,501", "-2,501"}));
    QCOMPARE(kindTable.rows[2][3].tone, PdfTone::negative);
    QVERIFY(kindTable.rows[0][0].bold);

    QCOMPARE(dynamic_cast<const PdfSectionTitle&>(*blocks[3]).subtitle.value_or(QString()),
             QStringLiteral("3 سند"));
    const auto& table = dynamic_cast<const PdfTable&>(*blocks[4]);
    QCOMPARE(table.widths, (std::vector<double>{0.8, 1.8, 2.0, 4.0, 3.0, 2.4, 2.4}));
    QCOMPARE(dltCells(table.rows[0]),
             (QStringList{"1", "1403/03/10", "دریافت", "دریافت  #5", "مینا", "2,501", "+2,501"}));
    QCOMPARE(dltCells(table.rows[1]),
             (QStringList{"2", "1403/03/10", "فاکتور فروش", "فاکتور فروش", "—", "1,000", "—"}));
    QCOMPARE(dltCells(table.rows[2]),
             (QStringList{"3", "1403/03/10", "پرداخت", "پرداخت  #8", "صندوق", "2,501", "-2,501"}));
    QVERIFY(table.rows[0][5].bold && table.rows[0][5].numeric);
    // The amounts sum exactly: 2500.5 + 1000 + 2500.5 = 6001.
    QCOMPARE(dltCells(*table.total), (QStringList{"", "", "جمع", "", "", "6,001", "0"}));
    QCOMPARE(table.total->at(6).tone, PdfTone::positive);
    QVERIFY(dynamic_cast<const PdfNote&>(*blocks[5])
                .text.startsWith(QStringLiteral("مبلغ سند با جریان نقد یکی نیست")));

    // No entries: the statistics, the empty list and the note, no kind table.
    const PdfBlocks none = ReportPdfBlocks::detailedLedgerPdfBlocks({}, QStringLiteral("USD"), QString());
    QCOMPARE(none.size(), 4u);
    QCOMPARE(dynamic_cast<const PdfStats&>(*none[0]).items[3].value, QStringLiteral("0"));
    QVERIFY(dynamic_cast<const PdfTable&>(*none[2]).rows.empty());
}

// The page wide and narrow, in both themes, with one kind picked in the
// narrow one; under the gallery folder and TOVINEL_SCREENS_DIR when set.
void DetailedLedgerPageTest::screens() {
    seedBooks();
    QStringList folders{Gallery::folder()};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    AnimationClock animations;
    const auto settleAll = [&animations] {
        for (int i = 0; i < 3; ++i)
            dltSettle();
        animations.advance(400);
        dltSettle();
    };
    window_->resize(1000, 1100);
    DetailedLedgerPage* page = openPage();
    Gallery::WarningCatcher catcher;
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        for (const int width : {1000, 420}) {
            window_->resize(width, width == 1000 ? 1100 : 1500);
            if (width == 420) page->toggleKind(LedgerKind::receipt);
            settleAll();
            const QImage image = window_->grab().toImage();
            const QString name = QStringLiteral("detailed-ledger-%1-%2.png")
                                     .arg(width == 1000 ? QStringLiteral("wide") : QStringLiteral("narrow"),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            for (const QString& folder : folders)
                QVERIFY(image.save(folder + QLatin1Char('/') + name));
            if (width == 420) page->clearKinds();
        }
    }
    AppTheme::setDarkMode(false);
    QVERIFY2(catcher.warnings.isEmpty(), qPrintable(catcher.warnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(DetailedLedgerPageTest)
#include "DetailedLedgerPageTest.moc"
