// The persons report over books in a temporary folder: what each column adds
// up, how balances read and show, the currency banner, search, the ledger a
// row opens, the rows the print action gets and the document it saves.
#include "reports/ui/PersonsReport.h"

#include "app/ReportTablePdf.h"
#include "pdf/PdfReportTables.h"
#include "pdf/PdfTools.h"
#include "pdf/ui/PdfExportUi.h"
#include "platform/Folders.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"

#include "auth/UserService.h"
#include "core/AmountText.h"
#include "core/ExchangeRateController.h"
#include "core/JsonFields.h"
#include "persons/ui/PersonLedgerDialog.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "reports/PersonBalances.h"
#include "reports/ui/ReportTablePrint.h"
#include "ReportTableFits.h"
#include "support/Gallery.h"
#include "support/TextFits.h"
#include "support/TypeText.h"
#include "widgets/AppDialog.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/TextBlock.h"

#include "BooksGenerator.h"
#include "persons/PersonsPages.h"

#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <random>

namespace {

Json prtPerson(const char* tag, const char* name, const char* family = "", double start = 0,
               const char* currency = "IRT", const char* group = "") {
    Json p = PersonsPages::person(tag, 1, name, family);
    p["StartBalance"] = start;
    p["StartBalanceCurrency"] = currency;
    p["GroupTag"] = group;
    return p;
}

Json prtInvoice(const char* tag, const char* buyer, Json value, const char* unit = "IRT") {
    Json i = Json::object({{"Tag", tag}, {"ID", 1}, {"CreateDate", 1700000000000LL}, {"FinalValue", std::move(value)},
                           {"FactorMoneyUnit", unit}});
    if (buyer) i["BuyerTag"] = buyer;
    return i;
}

Json prtVoucher(const char* tag, const char* person, const char* price, const char* type = "Cash",
                const char* status = "", const char* unit = "IRT") {
    Json v = Json::object({{"voucherTag", tag}, {"ID", 1}, {"voucherType", type}, {"date", "1404/01/10"},
                           {"price", price}, {"moneyUnit", unit}});
    if (person) v["personTag"] = person;
    if (*status) v["checkStatus"] = status;
    return v;
}

void prtWrite(DataController& controller, const char* key, Json value) {
    const WriteOutcome outcome = await(controller.write(QString::fromLatin1(key), std::move(value)));
    QVERIFY(outcome.isStored());
}

void prtSettle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

const PersonsReportRow* prtRow(PersonsReport* report, const QString& name) {
    for (const PersonsReportRow& row : report->screen()->rows())
        if (row.name == name) return &row;
    return nullptr;
}

// Where a person's row stands among those shown; -1 when hidden.
int prtPosition(PersonsReport* report, const QString& name) {
    const std::vector<int>& order = report->screen()->visibleIndices();
    for (int p = 0; p < int(order.size()); ++p)
        if (report->screen()->rows()[std::size_t(order[std::size_t(p)])].name == name) return p;
    return -1;
}

// What a person's row shows in a column (1 the name … 9 the status).
QString prtShown(PersonsReport* report, const QString& name, int column) {
    const int p = prtPosition(report, name);
    return p < 0 ? QStringLiteral("<none>") : report->screen()->shownText(p, column);
}

QString prtFa(const char* text) {
    return AmountText::localizeDigits(QString::fromUtf8(text));
}

// The dialog shown now, if any.
AppDialogWindow* prtShownDialog(QWidget* window) {
    for (AppDialogWindow* d : window->findChildren<AppDialogWindow*>())
        if (d->isVisible()) return d;
    return nullptr;
}

// Keeps the rows each print got.
class PrtRecordingExport final : public ReportTablePdfExport {
  public:
    std::vector<std::vector<Json>> persons;
    QCoro::Task<void> exportPersonsReport(QWidget*, std::vector<Json> rows) override {
        persons.push_back(std::move(rows));
        co_return;
    }
    QCoro::Task<void> exportProductsReport(QWidget*, std::vector<Json>) override { co_return; }
};

enum PrtColumn { kPrtName = 1, kPrtGroup, kPrtStart, kPrtSell, kPrtBuy, kPrtReceipt, kPrtPayment, kPrtBalance, kPrtStatus };

} // namespace

class PersonsReportTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        await(UserService::setRequireLogin(false));
    }
    void cleanup() {
        if (QWidget* d = books.dialog()) AppDialog::close(d);
        prtSettle();
        ReportTablePdfExport::install(nullptr);
        AppTheme::setDarkMode(false);
        books.stop();
    }

    void columnsAddUpEachPersonsDocuments();
    void balancesReadSettledAmountsAndSigns();
    void amountsInOtherCurrenciesShowTheBanner();
    void aChangedListComputesTheRowsAgain();
    void searchingAGroupKeepsItsPersons();
    void printHandsOverTheVisibleRowsWithTheirFigures();
    void printSavesTheVisibleRowsAsADocument();
    void aRowOpensThePersonsLedger();
    void everyBalanceIsThePersonsBalanceOnGeneratedBooks();

    void screensFitWideAndNarrow();
    void theTableFitsTheDesktopWidths_data();
    void theTableFitsTheDesktopWidths();

  private:
    PersonsReport* openReport(QSize size = {1100, 800}) {
        books.window->resize(size);
        auto* report = new PersonsReport;
        books.open(report);
        prtSettle();
        return report;
    }
    void setBooks() {
        Json groups = Json::object({{"G1", Json::object({{"Name", "همکاران"}, {"Key", "G1"}, {"Order", 1}})}});
        prtWrite(Database::personCTRL(), "PersonsGroup", groups);
        prtWrite(Database::personCTRL(), "PersonsList",
                 Json::array({prtPerson("P1", "علی", "رضایی", 1000, "IRT", "G1"), prtPerson("P2", "بهرام"),
                              prtPerson("P3", "سارا", "", 0, "IRT", "G1"), prtPerson("P4", "مینا"),
                              prtPerson("P5", "کاوه"), prtPerson("P6", "ندا"), prtPerson("P7", "  ", "")}));
        prtWrite(Database::sellCTRL(), "AccSellFactorsList",
                 Json::array({prtInvoice("S1", "P2", 1000), prtInvoice("S2", "P3", 500), prtInvoice("S3", "", 9000),
                              prtInvoice("S4", nullptr, 9000), prtInvoice("S5", "NOBODY", 9000),
                              prtInvoice("S6", "P6", 0.1), prtInvoice("S7", "P6", 0.2)}));
        prtWrite(Database::sellCTRL(), "AccSellReturnFactorsList",
                 Json::array({prtInvoice("R1", "P2", 1000), prtInvoice("R2", "P3", 800)}));
        prtWrite(Database::buyCTRL(), "AccBuyFactorsList", Json::array({prtInvoice("B1", "P5", 3000)}));
        prtWrite(Database::buyCTRL(), "AccBuyReturnFactorsList", Json::array({prtInvoice("BR1", "P5", 1000)}));
        prtWrite(Database::transferCTRL(), "ReceiptList",
                 Json::array({prtVoucher("V1", "P4", "500"), prtVoucher("V2", "P5", "۱,۲۵۰,۰۰۰"),
                              prtVoucher("V3", "P5", "abc"), prtVoucher("V4", "P5", "700", "Check", "bounced"),
                              prtVoucher("V5", "P5", "300", "Check", "pending"),
                              prtVoucher("V6", "P5", "50", "Check", "void"), prtVoucher("V7", "", "9000"),
                              prtVoucher("V8", "P6", "0.3")}));
        prtWrite(Database::transferCTRL(), "PaymentList",
                 Json::array({prtVoucher("Y1", "P5", "2,000"), prtVoucher("Y2", "P5", "40", "Check", "endorsed")}));
    }

    PersonsPages books;
};

void PersonsReportTest::columnsAddUpEachPersonsDocuments() {
    setBooks();
    PersonsReport* report = openReport();
    // One row per person, whatever documents name nobody or somebody unknown.
    QCOMPARE(report->screen()->rows().size(), std::size_t(7));

    // Only an opening balance: four dashes, the balance equal to it.
    const PersonsReportRow* ali = prtRow(report, QStringLiteral("علی رضایی"));
    QVERIFY(ali);
    QCOMPARE(ali->start, 1000.0);
    QCOMPARE(ali->balance, 1000.0);
    for (int column : {kPrtSell, kPrtBuy, kPrtReceipt, kPrtPayment}) QCOMPARE(prtShown(report, ali->name, column), QStringLiteral("—"));
    QCOMPARE(prtShown(report, ali->name, kPrtStart), prtFa("1,000"));
    QCOMPARE(prtShown(report, ali->name, kPrtStatus), QStringLiteral("بدهکار"));
    QCOMPARE(prtShown(report, ali->name, kPrtGroup), QStringLiteral("همکاران"));

    // A sale and its return: net 0, a dash.
    QCOMPARE(prtRow(report, QStringLiteral("بهرام"))->sell, 0.0);
    QCOMPARE(prtShown(report, QStringLiteral("بهرام"), kPrtSell), QStringLiteral("—"));
    QCOMPARE(prtShown(report, QStringLiteral("بهرام"), kPrtGroup), QStringLiteral("—"));
    // More returned than sold: shown with its minus sign.
    QCOMPARE(prtRow(report, QStringLiteral("سارا"))->sell, -300.0);
    // The minus on the figure's left, as in the documents.
    QCOMPARE(prtShown(report, QStringLiteral("سارا"), kPrtSell), QStringLiteral("\u200E-۳۰۰"));

    // Vouchers: typed Persian digits count whole, an unreadable price 0, a
    // bounced or voided cheque nothing, a pending and an endorsed one their
    // face amount.
    const PersonsReportRow* kaveh = prtRow(report, QStringLiteral("کاوه"));
    QCOMPARE(kaveh->receipt, 1250000.0 + 300);
    QCOMPARE(kaveh->payment, 2040.0);
    QCOMPARE(kaveh->buy, 2000.0);
    QCOMPARE(kaveh->balance, -2000.0 - 1250300 + 2040);
    QCOMPARE(prtShown(report, kaveh->name, kPrtReceipt), prtFa("1,250,300"));

    // A person without a name shows a dash.
    QCOMPARE(prtShown(report, QString(), kPrtName), QStringLiteral("—"));
}

void PersonsReportTest::balancesReadSettledAmountsAndSigns() {
    setBooks();
    PersonsReport* report = openReport();
    // Owed 500: the size in green, "بستانکار".
    const PersonsReportRow* mina = prtRow(report, QStringLiteral("مینا"));
    QCOMPARE(mina->balance, -500.0);
    QCOMPARE(prtShown(report, mina->name, kPrtBalance), prtFa("500"));
    QCOMPARE(report->screen()->cellOf(kPrtBalance - 1, int(mina - report->screen()->rows().data())).colour,
             QColor::fromRgba(0xFF388E3C));
    QCOMPARE(prtShown(report, mina->name, kPrtStatus), QStringLiteral("بستانکار"));

    // 0.1 + 0.2 sold, 0.3 received: settled, not a debtor of a rounding.
    const PersonsReportRow* neda = prtRow(report, QStringLiteral("ندا"));
    QCOMPARE(prtShown(report, neda->name, kPrtBalance), QStringLiteral("—"));
    QCOMPARE(prtShown(report, neda->name, kPrtStatus), QStringLiteral("تسویه"));
    QCOMPARE(PersonsReport::_statusBadge(0.1 + 0.2 - 0.3, QStringLiteral("USD")).text, QStringLiteral("تسویه"));
    QCOMPARE(PersonsReport::_statusBadge(0.01, QStringLiteral("USD")).text, QStringLiteral("بدهکار"));
    QCOMPARE(PersonsReport::_statusBadge(-0.5, QStringLiteral("IRT")).text, QStringLiteral("تسویه"));
    QCOMPARE(PersonsReport::_balanceCell(Qt::red, 0, QStringLiteral("IRT")).text, QStringLiteral("—"));

    // The debtor's balance in the column's red.
    const PersonsReportRow* ali = prtRow(report, QStringLiteral("علی رضایی"));
    QCOMPARE(report->screen()->cellOf(kPrtBalance - 1, int(ali - report->screen()->rows().data())).colour,
             QColor::fromRgba(0xFFD32F2F));
}

void PersonsReportTest::amountsInOtherCurrenciesShowTheBanner() {
    ExchangeRateController* rates = ExchangeRates::_rateCtrl();
    QVERIFY(rates);
    QVERIFY(await(rates->setRate(QStringLiteral("USD"), 50000)).isStored());
    prtWrite(Database::personCTRL(), "PersonsList",
             Json::array({prtPerson("P1", "دلاری", "", 2, "USD"), prtPerson("P2", "یورویی")}));
    prtWrite(Database::sellCTRL(), "AccSellFactorsList",
             Json::array({prtInvoice("S1", "P2", 10, "EUR"), prtInvoice("S2", "P2", 700)}));
    PersonsReport* report = openReport();
    QCOMPARE(prtRow(report, QStringLiteral("دلاری"))->start, 100000.0);
    // Without a rate the amount counts 0 and the banner names the currency.
    QCOMPARE(prtRow(report, QStringLiteral("یورویی"))->sell, 700.0);
    QVERIFY(report->converter().hasForeignConversion());
    QCOMPARE(report->converter().missingCounts().size(), std::size_t(1));
    QCOMPARE(report->converter().missingCounts()[0].second, 1);
    auto* banner = report->findChild<CurrencyConversionBanner*>();
    QVERIFY(banner);
    QVERIFY(banner->shown());

    // A new rate computes the rows again.
    const int before = report->builds();
    QVERIFY(await(rates->setRate(QStringLiteral("EUR"), 60000)).isStored());
    QTRY_VERIFY(report->builds() > before);
    QCOMPARE(prtRow(report, QStringLiteral("یورویی"))->sell, 600700.0);
}

void PersonsReportTest::aChangedListComputesTheRowsAgain() {
    setBooks();
    PersonsReport* report = openReport();
    typeText(report->screen()->searchField(), QStringLiteral("بهرام"));
    report->screen()->onHeaderTap(kPrtSell - 1);
    // The drag starts from the width shown (the columns fit the window).
    const int shown = report->screen()->table()->columnWidth(1);
    report->screen()->resizeColumn(0, -30);

    Json sells = Database::sellCTRL().get(QStringLiteral("AccSellFactorsList"));
    sells.push_back(prtInvoice("S9", "P2", 4500));
    prtWrite(Database::sellCTRL(), "AccSellFactorsList", sells);
    QTRY_COMPARE(prtRow(report, QStringLiteral("بهرام"))->sell, 4500.0);
    QCOMPARE(prtShown(report, QStringLiteral("بهرام"), kPrtBalance), prtFa("4,500"));
    // What the user set stays.
    QCOMPARE(report->screen()->query(), QStringLiteral("بهرام"));
    QCOMPARE(report->screen()->sortColumn(), kPrtSell - 1);
    QCOMPARE(report->screen()->columnWidths()[0], shown + 30.0);
    QCOMPARE(report->screen()->table()->columnWidth(1), shown + 30);
    QCOMPARE(report->screen()->visibleIndices().size(), std::size_t(1));

    // A keystroke computes nothing.
    const int builds = report->builds();
    typeText(report->screen()->searchField(), QStringLiteral(" "));
    QCOMPARE(report->builds(), builds);
}

void PersonsReportTest::searchingAGroupKeepsItsPersons() {
    setBooks();
    PersonsReport* report = openReport({420, 800});
    typeText(report->screen()->searchField(), QStringLiteral("همکاران"));
    std::vector<QString> names;
    for (const PersonsReportRow& row : report->screen()->visible()) names.push_back(row.name);
    QCOMPARE(names, (std::vector<QString>{"سارا", "علی رضایی"}));
    QCOMPARE(report->screen()->sortBarCount(), QStringLiteral("۲ مورد"));
}

void PersonsReportTest::printHandsOverTheVisibleRowsWithTheirFigures() {
    PrtRecordingExport exporter;
    ReportTablePdfExport::install(&exporter);
    setBooks();
    PersonsReport* report = openReport();
    report->screen()->onHeaderTap(kPrtBalance - 1);
    report->screen()->onHeaderTap(kPrtBalance - 1);
    QTest::mouseClick(report->screen()->printButton(), Qt::LeftButton);
    QTRY_COMPARE(exporter.persons.size(), std::size_t(1));
    const std::vector<Json>& printed = exporter.persons.back();
    const std::vector<PersonsReportRow> shown = report->screen()->visible();
    QCOMPARE(printed.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QCOMPARE(JsonFields::textOf(printed[i], "Tag"), JsonFields::textOf(shown[i].person.toJson(), "Tag"));
        QCOMPARE(printed[i]["_balance"].get<double>(), shown[i].balance);
    }
    // Descending by balance: the largest debtor first.
    QCOMPARE(JsonFields::textOf(printed.front(), "Tag"), QStringLiteral("P1"));
    // The record whole, then the figures in their order.
    const Json& first = printed.front();
    QCOMPARE(JsonFields::textOf(first, "Name"), QStringLiteral("علی"));
    std::vector<std::string> keys;
    for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> tail(keys.end() - 6, keys.end());
    QCOMPARE(tail, (std::vector<std::string>{"_start", "_sell", "_buy", "_receipt", "_payment", "_balance"}));

    // A search that matches nothing prints nothing and says so.
    typeText(report->screen()->searchField(), QStringLiteral("هیچ‌کس"));
    QTest::keyClick(report->screen()->searchField(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(PersonsPages::toastText(), QStringLiteral("موردی برای چاپ وجود ندارد"));
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("گزارش خالی"));
    QCOMPARE(exporter.persons.size(), std::size_t(1));
}

// The program's export: after a search and a sort the sheet asks for A4 with
// the summary choice, and the saved document holds exactly the rows shown,
// in their order.
void PersonsReportTest::printSavesTheVisibleRowsAsADocument() {
    ReportTablePdf exporter;
    ReportTablePdfExport::install(&exporter);
    setBooks();
    PersonsReport* report = openReport();
    typeText(report->screen()->searchField(), QStringLiteral("همکاران"));
    report->screen()->onHeaderTap(kPrtBalance - 1);
    report->screen()->onHeaderTap(kPrtBalance - 1);
    std::vector<QString> shown;
    for (const PersonsReportRow& row : report->screen()->visible()) shown.push_back(row.name);
    QCOMPARE(shown, (std::vector<QString>{"علی رضایی", "سارا"}));

    QTest::mouseClick(report->screen()->printButton(), Qt::LeftButton);
    QTRY_VERIFY(prtShownDialog(books.window));
    AppDialogWindow* dialog = prtShownDialog(books.window);
    auto* sheet = dialog->findChild<PdfPrintOptionsSheet*>();
    QVERIFY(sheet);
    QVERIFY(sheet->isChosen(QStringLiteral("tile-a4")));
    QVERIFY(sheet->isChosen(QStringLiteral("tile-landscape")));
    QVERIFY(sheet->tile(QStringLiteral("tile-show")));
    QCOMPARE(dialog->findChild<AppDialogShell*>()->titleText()->text(), QStringLiteral("خروجی گزارش اشخاص"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("action-save")), Qt::LeftButton);
    const QString path = Folders::current().documents() + QStringLiteral("/Accounting/Reports/") +
                         PdfPersonsReportService::fileName();
    QTRY_VERIFY(QFile::exists(path));
    QTRY_VERIFY(prtShownDialog(books.window) &&
                prtShownDialog(books.window)->findChild<QPushButton*>(QStringLiteral("close")));
    QTest::mouseClick(prtShownDialog(books.window)->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
    QTRY_VERIFY(!prtShownDialog(books.window));

    const QString text = pdftools::text(path);
    const qsizetype ali = text.indexOf(QStringLiteral("رضایی"));
    const qsizetype sara = text.indexOf(QStringLiteral("سارا"));
    QVERIFY2(ali >= 0 && sara > ali, qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("همکاران")), qPrintable(text));
    for (const char* hidden : {"بهرام", "مینا", "کاوه", "ندا"})
        QVERIFY2(!text.contains(QString::fromUtf8(hidden)), hidden);
    QVERIFY2(text.contains(QStringLiteral("جمع کل")), qPrintable(text));
}

void PersonsReportTest::aRowOpensThePersonsLedger() {
    setBooks();
    PersonsReport* report = openReport();
    const int position = prtPosition(report, QStringLiteral("علی رضایی"));
    QVERIFY(position > 0);
    const QRect shown = report->screen()->table()->visualRect(report->screen()->table()->model()->index(position, 1));
    QTest::mouseClick(report->screen()->table()->viewport(), Qt::LeftButton, {}, shown.center());
    prtSettle();
    QWidget* dialog = books.dialog();
    QVERIFY(dialog);
    QWidget* ledger = dialog->findChild<QWidget*>(QStringLiteral("personLedger"));
    QVERIFY(ledger);
    QCOMPARE(ledger->findChild<TextBlock*>(QStringLiteral("subtitle"))->text(),
             QStringLiteral("علی رضایی  •  همکاران"));
}

void PersonsReportTest::everyBalanceIsThePersonsBalanceOnGeneratedBooks() {
    ExchangeRateController* rates = ExchangeRates::_rateCtrl();
    QVERIFY(await(rates->setRate(QStringLiteral("USD"), 61234.5)).isStored());
    const BooksGenerator::Books generated = BooksGenerator::make(300);
    Json persons = generated.persons;
    std::mt19937 random(46);
    const char* statuses[] = {"pending", "cleared", "bounced", "endorsed", "void"};
    const char* units[] = {"IRT", "IRR", "USD"};
    const auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };
    for (Json& p : persons) {
        p["StartBalance"] = double(int(random() % 20001) - 10000) / 10;
        p["StartBalanceCurrency"] = units[pick(3)];
    }
    const auto personTag = [&]() { return JsonFields::textOf(persons[pick(persons.size())], "Tag").toStdString(); };
    const auto invoices = [&](const char* prefix, int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) {
            Json inv = prtInvoice("", "", double(random() % 100000) / 100, units[pick(3)]);
            inv["Tag"] = prefix + std::to_string(i);
            inv["BuyerTag"] = personTag();
            list.push_back(inv);
        }
        return list;
    };
    const auto vouchers = [&](const char* prefix, int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) {
            const std::string price = QString::number(double(random() % 10000000) / 100, 'f', 2).toStdString();
            Json v = prtVoucher("", "", price.c_str(), pick(2) ? "Check" : "Cash", statuses[pick(5)], units[pick(3)]);
            v["voucherTag"] = prefix + std::to_string(i);
            v["personTag"] = personTag();
            list.push_back(v);
        }
        return list;
    };
    prtWrite(Database::personCTRL(), "PersonsList", persons);
    Json sells = generated.invoices;
    for (Json& inv : sells) inv["FactorMoneyUnit"] = units[pick(3)];
    prtWrite(Database::sellCTRL(), "AccSellFactorsList", sells);
    prtWrite(Database::sellCTRL(), "AccSellReturnFactorsList", invoices("SR", 80));
    prtWrite(Database::buyCTRL(), "AccBuyFactorsList", invoices("B", 200));
    prtWrite(Database::buyCTRL(), "AccBuyReturnFactorsList", invoices("BR", 60));
    prtWrite(Database::transferCTRL(), "ReceiptList", vouchers("RV", 400));
    prtWrite(Database::transferCTRL(), "PaymentList", vouchers("PV", 300));

    PersonsReport* report = openReport();
    QCOMPARE(report->screen()->rows().size(), persons.size());
    CurrencyConverter converter = ExchangeRates::reportConverter();
    PersonBalanceIndex index;
    for (const PersonsReportRow& row : report->screen()->rows()) {
        const Json person = row.person.toJson();
        const double scratch = FinancialPositionService::personBalance(person, converter);
        QCOMPARE(row.balance, index.balance(person, converter));
        QCOMPARE(row.balance, scratch);
        // The columns add up to the balance.
        const Decimal columns = DecimalMath::decOf(row.start) + DecimalMath::decOf(row.sell) -
                                DecimalMath::decOf(row.buy) - DecimalMath::decOf(row.receipt) +
                                DecimalMath::decOf(row.payment);
        QVERIFY2(std::abs(columns.toDouble() - row.balance) < 1e-6,
                 qPrintable(QString::number(columns.toDouble(), 'f', 6) + " / " + QString::number(row.balance, 'f', 6)));
    }
}

void PersonsReportTest::theTableFitsTheDesktopWidths_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("1024") << 1024;
}

// At the desktop widths, with large figures, the table needs no sideways
// scroll: the balance and the state stand in view, each figure whole.
void PersonsReportTest::theTableFitsTheDesktopWidths() {
    QFETCH(int, width);
    setBooks();
    prtWrite(Database::sellCTRL(), "AccSellFactorsList",
             Json::array({prtInvoice("S1", "P2", 1'234'567'890.0), prtInvoice("S2", "P3", 98'765'432.0)}));
    prtWrite(Database::buyCTRL(), "AccBuyFactorsList", Json::array({prtInvoice("B1", "P5", 3'456'789'012.0)}));
    PersonsReport* report = openReport({width, 800});
    QVERIFY(!report->screen()->narrow());
    const QStringList faults = ReportTableFits::faults(report->screen());
    QVERIFY2(faults.isEmpty(), ControlFits::listed(faults));
    for (const int column : {kPrtName, kPrtBalance, kPrtStatus})
        QVERIFY2(report->screen()->columnShown(column - 1), qPrintable(report->screen()->columnLabel(column - 1)));
}

// Wide and narrow, light and dark: nothing cut but the title, whose ellipsis
// is the design; the pictures go to the gallery (and TOVINEL_SCREENS_DIR).
void PersonsReportTest::screensFitWideAndNarrow() {
    setBooks();
    const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR");
    for (const QSize size : {QSize(1000, 720), QSize(420, 820)}) {
        auto* report = new PersonsReport;
        books.window->resize(size);
        books.open(report);
        prtSettle();
        const QStringList cut = TextFits::cutTexts(report, [](const QString& text) { return text.startsWith(QStringLiteral("گزارش")); });
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QCOMPARE(report->screen()->narrow(), size.width() < 600);
        const QString shot = QStringLiteral("persons-report-") + (size.width() < 600 ? QStringLiteral("narrow") : QStringLiteral("wide"));
        QVERIFY(Gallery::shootWindow(*books.window, shot, [] { prtSettle(); }));
        if (!extra.isEmpty())
            for (const bool dark : {false, true}) {
                AppTheme::setDarkMode(dark);
                prtSettle();
                QVERIFY(books.window->grab().save(extra + QLatin1Char('/') + shot +
                                                  (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
            }
        AppTheme::setDarkMode(false);
        books.nav->pop();
        prtSettle();
    }
}

QTEST_MAIN(PersonsReportTest)
#include "PersonsReportTest.moc"
