// The person ledger dialog over books in a temporary folder: what the pill,
// the rows and the totals say, invoice rows, the open-invoice action and its
// permission, the return to the dialog, and a failing PDF output.
#include "persons/ui/PersonLedgerDialog.h"

#include "auth/UserService.h"
#include "core/ExchangeRateController.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "widgets/LedgerBadge.h"
#include "widgets/AppFonts.h"
#include "widgets/LedgerPill.h"
#include "widgets/TextBlock.h"

#include "PersonsPages.h"

#include <QCheckBox>
#include <QtTest>

using namespace PersonLedgerDialog;

namespace {

void settleDialog() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

Json invoice(const char* tag, double value, std::int64_t created, const char* unit = "IRT") {
    return Json::object({{"Tag", tag}, {"ID", 7}, {"BuyerTag", "P1"}, {"CreateDate", created}, {"FinalValue", value},
                         {"FactorMoneyUnit", unit},
                         {"Items", Json::array({Json::object({{"Product", "نان"}, {"Quantity", 2}, {"Final Price", value}})})}});
}

// The text of a cell of a row.
QString cellOf(QWidget* dialog, const QString& row, const char* column) {
    for (TextBlock* block : dialog->findChildren<TextBlock*>(QString::fromLatin1(column)))
        if (block->property("row").toString() == row) return block->text();
    return QStringLiteral("<none>");
}

class FailingPdf final : public PdfOutput {
  public:
    QCoro::Task<bool> printPersonLedger(QWidget*, const LedgerPrint&) override { co_return false; }
};

// Keeps what each print asked for.
class RecordingPdf final : public PdfOutput {
  public:
    std::vector<LedgerPrint> prints;
    QCoro::Task<bool> printPersonLedger(QWidget*, const LedgerPrint& print) override {
        prints.push_back(print);
        co_return true;
    }
};

// Stands in for the accounting workspace, which this program does not link.
QWidget* invoicePageDouble(const QString& mode, const QString& tag) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("invoicePage"));
    page->setProperty("mode", mode);
    page->setProperty("tag", tag);
    return page;
}

} // namespace

class PersonLedgerDialogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        await(UserService::setRequireLogin(false));
        PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali", "Rezaei")}));
        invoicePage() = &invoicePageDouble;
    }
    void cleanup() {
        if (QWidget* d = books.dialog()) QTest::keyClick(d, Qt::Key_Escape);
        settleDialog();
        setPdfOutput(nullptr);
        invoicePage() = [](const QString&, const QString&) -> QWidget* { return nullptr; };
        Database::usersCTRL().setCurrentUser(std::nullopt);
        books.stop();
    }

    void noEntries();
    void onlyAnOpeningBalance();
    void aReportInDollarsKeepsTheTomanLine();
    void invoiceRowsFromTheSwitchAndFromATap();
    void theOpenInvoiceButtonFollowsThePermission();
    void anInvoiceOpenedFromFullscreenReturnsToFullscreen();
    void aFailingPdfKeepsTheDialog();
    void printingHandsOverTheSwitchAndTheGroup();
    void aDollarInvoicesRowsAreConverted();
    void aBouncedChequeIsListedWithoutEffect();
    void withoutAnInvoicePageTheDialogShowsAgain();

  private:
    QWidget* open(bool fullscreen = false) {
        task = std::make_unique<QCoro::Task<void>>(
            showPersonLedgerDialog(books.nav->top(), PersonsPages::byTag("P1"), QStringLiteral("Friends"), fullscreen));
        settleDialog();
        QWidget* dialog = books.dialog();
        return dialog ? dialog->findChild<QWidget*>("personLedger") : nullptr;
    }
    void setPerson(double opening) {
        Json p = PersonsPages::person("P1", 1, "Ali", "Rezaei");
        p["StartBalance"] = opening;
        PersonsPages::setPersons(Json::array({p}));
    }
    static void setSells(const char* key, Json list) { await(Database::sellCTRL().write(QString::fromLatin1(key), std::move(list))); }

    PersonsPages books;
    std::unique_ptr<QCoro::Task<void>> task;
};

void PersonLedgerDialogTest::noEntries() {
    QWidget* ledger = open();
    QVERIFY(ledger);
    QCOMPARE(ledger->findChild<LedgerPill*>("pill")->accessibleName(), QStringLiteral("وضعیت حساب"));
    QVERIFY(ledger->findChild<QWidget*>("ledgerEmpty"));
    QVERIFY(!ledger->findChild<QWidget*>("row-totals"));
    QCOMPARE(ledger->findChild<TextBlock*>("subtitle")->text(), QStringLiteral("Ali Rezaei  •  Friends"));
}

void PersonLedgerDialogTest::onlyAnOpeningBalance() {
    setPerson(-2000);
    QWidget* ledger = open();
    QCOMPARE(ledger->findChild<LedgerPill*>("pill")->accessibleName(), QStringLiteral("مانده بستانکار"));
    QCOMPARE(cellOf(ledger, "row-opening", "debit"), QStringLiteral("—"));
    QCOMPARE(cellOf(ledger, "row-opening", "credit"), QStringLiteral("2,000"));
    QCOMPARE(cellOf(ledger, "row-opening", "balance"), QStringLiteral("2,000 بس"));
    QCOMPARE(cellOf(ledger, "row-totals", "debit"), QStringLiteral("—"));
    QCOMPARE(cellOf(ledger, "row-totals", "credit"), QStringLiteral("2,000"));
    QCOMPARE(cellOf(ledger, "row-totals", "balance"), QStringLiteral("2,000 بس"));
    QVERIFY(!ledger->findChild<QWidget*>("ledgerEmpty"));
}

void PersonLedgerDialogTest::aReportInDollarsKeepsTheTomanLine() {
    auto* rates = ControllerRegistry::find<ExchangeRateController>();
    QVERIFY(rates);
    QVERIFY(await(rates->setRate(QStringLiteral("USD"), 50000)).isStored());
    QVERIFY(await(rates->setMainCurrency(QStringLiteral("USD"))).isStored());
    setSells("AccSellFactorsList", Json::array({invoice("S1", 100000, 1000), invoice("S2", 3, 2000, "USD")}));
    QWidget* ledger = open();
    QCOMPARE(cellOf(ledger, "row-entry-0", "debit"), QStringLiteral("2"));
    const QList<TextBlock*> original = ledger->findChildren<TextBlock*>("original");
    QCOMPARE(original.size(), 1); // only the toman invoice was converted
    QCOMPARE(original.first()->text(), QStringLiteral("100,000 ") + Database::moneyUnitName("IRT"));
    QCOMPARE(cellOf(ledger, "row-totals", "balance"), QStringLiteral("5 بد"));
}

void PersonLedgerDialogTest::invoiceRowsFromTheSwitchAndFromATap() {
    setSells("AccSellFactorsList", Json::array({invoice("S1", 500, 1000), invoice("S2", 700, 2000)}));
    QWidget* ledger = open();
    QVERIFY(!ledger->findChild<QWidget*>("row-item-0-0"));
    QTest::mouseClick(ledger->findChild<QWidget*>("row-entry-0"), Qt::LeftButton);
    settleDialog();
    QVERIFY(ledger->findChild<QWidget*>("row-item-0-0"));
    QVERIFY(!ledger->findChild<QWidget*>("row-item-1-0"));
    QVERIFY(cellOf(ledger, "row-item-0-0", "desc").startsWith(QStringLiteral("نان")));
    QCOMPARE(cellOf(ledger, "row-item-0-0", "debit"), QStringLiteral("500"));
    ledger->findChild<QCheckBox*>("showRows")->setChecked(true);
    settleDialog();
    QVERIFY(ledger->findChild<QWidget*>("row-item-0-0"));
    QVERIFY(ledger->findChild<QWidget*>("row-item-1-0"));
    // With the switch on a tap changes nothing.
    QTest::mouseClick(ledger->findChild<QWidget*>("row-entry-0"), Qt::LeftButton);
    settleDialog();
    QVERIFY(ledger->findChild<QWidget*>("row-item-0-0"));
    ledger->findChild<QCheckBox*>("showRows")->setChecked(false);
    settleDialog();
    QVERIFY(ledger->findChild<QWidget*>("row-item-0-0")); // still expanded by the tap
    QVERIFY(!ledger->findChild<QWidget*>("row-item-1-0"));
}

void PersonLedgerDialogTest::theOpenInvoiceButtonFollowsThePermission() {
    setSells("AccSellFactorsList", Json::array({invoice("S1", 500, 1000)}));
    setSells("AccSellReturnFactorsList", Json::array({invoice("R1", 100, 2000)}));
    await(UserService::setRequireLogin(true));
    Database::usersCTRL().setCurrentUser(Json::object({{"Tag", "U1"}, {"IsAdmin", false}, {"IsActive", true},
                                                       {"Permissions", Json::array({"sell.factor"})}}));
    QWidget* ledger = open();
    auto buttonIn = [ledger](const char* row) {
        for (QWidget* w : ledger->findChildren<QWidget*>("openInvoice"))
            if (w->property("row").toString() == QString::fromLatin1(row)) return true;
        return false;
    };
    QVERIFY(buttonIn("row-entry-0"));
    QVERIFY(!buttonIn("row-entry-1"));
}

void PersonLedgerDialogTest::anInvoiceOpenedFromFullscreenReturnsToFullscreen() {
    setSells("AccSellFactorsList", Json::array({invoice("S1", 500, 1000)}));
    QWidget* ledger = open(true);
    QVERIFY(ledger->property("fullscreen").toBool());
    QTest::mouseClick(qobject_cast<QAbstractButton*>(ledger->findChild<QWidget*>("openInvoice")), Qt::LeftButton);
    settleDialog();
    settleDialog();
    QWidget* page = books.nav->top();
    QCOMPARE(page->objectName(), QStringLiteral("invoicePage"));
    QCOMPARE(page->property("mode").toString(), QStringLiteral("AccSell"));
    QCOMPARE(page->property("tag").toString(), QStringLiteral("S1"));
    QVERIFY(!books.dialog() || !books.dialog()->findChild<QWidget*>("personLedger"));
    QPointer<QWidget> placeholder(page);
    books.nav->pop();
    settleDialog();
    settleDialog();
    QVERIFY(placeholder.isNull());
    QWidget* again = nullptr;
    for (AppDialogWindow* dialog : books.window->findChildren<AppDialogWindow*>())
        if (QWidget* shown = dialog->findChild<QWidget*>("personLedger"); shown && shown->isVisible()) again = shown;
    QVERIFY(again);
    QVERIFY(again->property("fullscreen").toBool());
}

void PersonLedgerDialogTest::aFailingPdfKeepsTheDialog() {
    setPdfOutput(std::make_shared<FailingPdf>());
    QWidget* ledger = open();
    QVERIFY(ledger);
    PersonsPages::click(books.dialog(), "print");
    settleDialog();
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("خطا"));
    QVERIFY(books.dialog() && books.dialog()->findChild<QWidget*>("personLedger"));
    // Without an installed output the action writes and says nothing.
    setPdfOutput(nullptr);
    const QPointer<GlassToast> before = GlassToast::current();
    PersonsPages::click(books.dialog(), "print");
    settleDialog();
    QCOMPARE(GlassToast::current(), before.data());
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("خطا"));
}

void PersonLedgerDialogTest::printingHandsOverTheSwitchAndTheGroup() {
    setSells("AccSellFactorsList", Json::array({invoice("S1", 500, 1000)}));
    for (const bool rows : {false, true}) {
        auto recording = std::make_shared<RecordingPdf>();
        setPdfOutput(recording);
        QWidget* ledger = open();
        QVERIFY(ledger);
        ledger->findChild<QCheckBox*>("showRows")->setChecked(rows);
        settleDialog();
        PersonsPages::click(books.dialog(), "print");
        settleDialog();
        QCOMPARE(recording->prints.size(), std::size_t(1));
        const LedgerPrint& print = recording->prints.front();
        QCOMPARE(print.showItems, rows);
        QCOMPARE(print.groupLabel, QStringLiteral("Friends"));
        QCOMPARE(JsonFields::textOf(print.person, "Tag"), QStringLiteral("P1"));
        QCOMPARE(print.ledger.entries.size(), std::size_t(1));
        QCOMPARE(print.ledger.closing, 500.0);
        QTest::keyClick(books.dialog(), Qt::Key_Escape);
        settleDialog();
    }
}

void PersonLedgerDialogTest::aDollarInvoicesRowsAreConverted() {
    auto* rates = ControllerRegistry::find<ExchangeRateController>();
    QVERIFY(await(rates->setRate(QStringLiteral("USD"), 61000)).isStored());
    Json dollars = invoice("S1", 10, 1000, "USD");
    dollars["Items"][0]["Note"] = "تازه";
    setSells("AccSellFactorsList", Json::array({dollars}));
    QWidget* ledger = open();
    ledger->findChild<QCheckBox*>("showRows")->setChecked(true);
    settleDialog();
    QCOMPARE(cellOf(ledger, "row-entry-0", "debit"), QStringLiteral("610,000"));
    QCOMPARE(cellOf(ledger, "row-item-0-0", "debit"), QStringLiteral("610,000"));
    // The row's note as the editor stores it.
    QVERIFY(cellOf(ledger, "row-item-0-0", "desc").endsWith(QStringLiteral("  •  تازه")));
}

void PersonLedgerDialogTest::aBouncedChequeIsListedWithoutEffect() {
    setPerson(1000);
    Json cheque = Json::object({{"voucherTag", "C1"}, {"personTag", "P1"}, {"price", "300"}, {"date", "1402/01/10"},
                                {"voucherType", "Check"}, {"checkStatus", "bounced"}});
    await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), Json::array({cheque})));
    QWidget* ledger = open();
    QVERIFY(ledger);
    QStringList badges;
    for (LedgerBadge* badge : ledger->findChildren<LedgerBadge*>("badge")) badges << badge->shownText();
    QCOMPARE(badges, QStringList{QStringLiteral("دریافت چک (برگشتی)")});
    QVERIFY(ledger->findChild<TextBlock*>("noEffect"));
    QVERIFY(ledger->findChild<TextBlock*>("noEffect")->text().startsWith(QStringLiteral("300")));
    QCOMPARE(cellOf(ledger, "row-entry-0", "credit"), QStringLiteral("—"));
    QCOMPARE(cellOf(ledger, "row-entry-0", "balance"), QStringLiteral("1,000 بد"));
    QCOMPARE(cellOf(ledger, "row-totals", "credit"), QStringLiteral("—"));
    QCOMPARE(cellOf(ledger, "row-totals", "balance"), QStringLiteral("1,000 بد"));
}

void PersonLedgerDialogTest::withoutAnInvoicePageTheDialogShowsAgain() {
    invoicePage() = [](const QString&, const QString&) -> QWidget* { return nullptr; };
    setSells("AccSellFactorsList", Json::array({invoice("S1", 500, 1000)}));
    QWidget* ledger = open();
    QTest::mouseClick(qobject_cast<QAbstractButton*>(ledger->findChild<QWidget*>("openInvoice")), Qt::LeftButton);
    settleDialog();
    settleDialog();
    QWidget* again = nullptr;
    for (AppDialogWindow* dialog : books.window->findChildren<AppDialogWindow*>())
        if (QWidget* shown = dialog->findChild<QWidget*>("personLedger"); shown && shown->isVisible()) again = shown;
    QVERIFY(again);
}

QTEST_MAIN(PersonLedgerDialogTest)
#include "PersonLedgerDialogTest.moc"
