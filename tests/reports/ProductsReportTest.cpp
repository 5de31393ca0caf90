// The products report over books in a temporary folder: stock, usage,
// minimum and prices as each kind of product shows them, the low-stock mark,
// sorting by figures, search, the history a row opens and the rows the print
// action gets.
#include "reports/ui/ProductsReport.h"

#include "app/ReportTablePdf.h"
#include "pdf/PdfReportTables.h"
#include "pdf/PdfTools.h"
#include "pdf/ui/PdfExportUi.h"
#include "platform/Folders.h"

#include "auth/UserService.h"
#include "core/AmountText.h"
#include "core/JsonFields.h"
#include "products/ui/ExchangeHistoryDialog.h"
#include "reports/ui/ReportTablePrint.h"
#include "support/Gallery.h"
#include "ReportTableFits.h"
#include "support/TextFits.h"
#include "support/TypeText.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ThemeRules.h"

#include "persons/PersonsPages.h"

#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {

Json pdrMove(const char* mode, Json quantity) {
    return Json::object({{"mode", mode}, {"quantity", std::move(quantity)}, {"unit", "PCS"}});
}

Json pdrPrice(double amount, bool isDefault = false) {
    return Json::object({{"Name", "قیمت"}, {"Amount", amount}, {"Currency", "IRT"}, {"IsDefault", isDefault}});
}

Json pdrProduct(const char* tag, const char* name, Json fields = Json::object()) {
    Json p = Json::object({{"Tag", tag}, {"ID", 1}, {"Name", name}, {"Unit", "PCS"}});
    for (auto it = fields.begin(); it != fields.end(); ++it) p[it.key()] = it.value();
    return p;
}

// Goods, services and odd records, each showing one rule.
Json pdrCatalogue() {
    return Json::array({
        // Low: live stock 5 at a minimum of 5.
        pdrProduct("A", "آچار", {{"BaseStock", 8}, {"MinStock", 5}, {"Barcode", "6260001"},
                                 {"Exchange", Json::array({pdrMove("AccSell", 4), pdrMove("AccBuy", 2),
                                                           pdrMove("AccBuyReturn", 1)})},
                                 {"SalePrices", Json::array({pdrPrice(1000), pdrPrice(1200, true)})},
                                 {"PurchasePrices", Json::array({pdrPrice(-2500)})}}),
        // Not low: 6 at a minimum of 5.
        pdrProduct("B", "بیل", {{"BaseStock", 6}, {"MinStock", 5}}),
        // No minimum: never low, even at -3.
        pdrProduct("C", "چکش", {{"BaseStock", -3}, {"MinStock", 0}}),
        // An older record without a base: "Stock" already counts its movements.
        pdrProduct("D", "دریل", {{"Stock", 10}, {"Exchange", Json::array({pdrMove("AccSell", 3)})}}),
        // Not tracked: no stock figure, never low.
        pdrProduct("E", "رنده", {{"BaseStock", 1}, {"MinStock", 5}, {"TrackStock", false}}),
        // A service sold 2 and 1, one returned; purchases leave its usage alone.
        pdrProduct("F", "نصب", {{"Type", "service"}, {"Unit", "NOUNIT"},
                               {"Exchange", Json::array({pdrMove("AccSell", 2), pdrMove("AccSell", 1),
                                                         pdrMove("AccSellReturn", 1), pdrMove("AccBuy", 9),
                                                         pdrMove("AccBuyReturn", 4)})}}),
        // A service never used.
        pdrProduct("G", "مشاوره", {{"Type", "service"}}),
        // Nearly nothing stored.
        Json::object({{"Tag", "H"}}),
    });
}

void pdrWrite(Json list) {
    const WriteOutcome outcome = await(Database::productCTRL().write(QStringLiteral("ProductsList"), std::move(list)));
    QVERIFY(outcome.isStored());
}

void pdrSettle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

const ProductsReportRow* pdrRow(ProductsReport* report, const char* tag) {
    for (const ProductsReportRow& row : report->screen()->rows())
        if (row.product["Tag"] == tag) return &row;
    return nullptr;
}

int pdrIndex(ProductsReport* report, const char* tag) {
    return int(pdrRow(report, tag) - report->screen()->rows().data());
}

enum PdrColumn { kPdrName, kPdrKind, kPdrUnit, kPdrStock, kPdrUsage, kPdrMin, kPdrSale, kPdrPurchase };

ReportCell pdrCell(ProductsReport* report, const char* tag, int column) {
    return report->screen()->cellOf(column, pdrIndex(report, tag));
}

QString pdrFa(const char* text) {
    return AmountText::localizeDigits(QString::fromUtf8(text));
}

std::vector<QString> pdrTags(const std::vector<ProductsReportRow>& rows) {
    std::vector<QString> tags;
    for (const ProductsReportRow& row : rows) tags.push_back(QString::fromUtf8(row.product["Tag"].text().data()));
    return tags;
}

// The dialog shown now, if any.
AppDialogWindow* pdrShownDialog(QWidget* window) {
    for (AppDialogWindow* d : window->findChildren<AppDialogWindow*>())
        if (d->isVisible()) return d;
    return nullptr;
}

class PdrRecordingExport final : public ReportTablePdfExport {
  public:
    std::vector<std::vector<Json>> products;
    QCoro::Task<void> exportPersonsReport(QWidget*, std::vector<Json>) override { co_return; }
    QCoro::Task<void> exportProductsReport(QWidget*, std::vector<Json> rows) override {
        products.push_back(std::move(rows));
        co_return;
    }
};

} // namespace

class ProductsReportTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        await(UserService::setRequireLogin(false));
    }
    void cleanup() {
        for (AppDialogWindow* d : books.window->findChildren<AppDialogWindow*>()) AppDialog::close(d->card());
        pdrSettle();
        AppTheme::setDarkMode(false);
        ReportTablePdfExport::install(nullptr);
        books.stop();
    }

    void figuresComeFromTheRecordAlone();
    void cellsShowEachKindOfProduct();
    void aProductWithoutABaseShowsItsTrueStock();
    void sortingFiguresPutsRowsWithoutOneFirst();
    void searchFindsNameBarcodeAndUnit();
    void aChangedListComputesTheRowsAgain();
    void printHandsOverTheVisibleRowsWithTheirFigures();
    void printSavesTheVisibleRowsAsADocument();
    void aRowOpensTheProductsHistory();

    void screensFitWideAndNarrow();
    void theTableFitsTheDesktopWidths_data();
    void theTableFitsTheDesktopWidths();

  private:
    ProductsReport* openReport(QSize size = {1100, 800}) {
        books.window->resize(size);
        auto* report = new ProductsReport;
        books.open(report);
        pdrSettle();
        return report;
    }

    PersonsPages books;
};

void ProductsReportTest::figuresComeFromTheRecordAlone() {
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport();
    QCOMPARE(report->screen()->rows().size(), std::size_t(8));

    const ProductsReportRow* wrench = pdrRow(report, "A");
    QCOMPARE(wrench->stock, 5.0);
    QVERIFY(wrench->low);
    QCOMPARE(wrench->sale, 1200.0);     // the entry marked default
    QCOMPARE(wrench->purchase, 2500.0); // the first, without its sign
    QCOMPARE(wrench->unit, QStringLiteral("عدد"));
    QVERIFY(!pdrRow(report, "B")->low);
    QVERIFY(!pdrRow(report, "C")->low);
    QCOMPARE(pdrRow(report, "C")->stock, -3.0);
    QVERIFY(!pdrRow(report, "E")->low);
    QVERIFY(!pdrRow(report, "E")->tracks);

    const ProductsReportRow* install = pdrRow(report, "F");
    QVERIFY(install->service);
    QCOMPARE(install->usage, 2.0);
    QCOMPARE(pdrRow(report, "G")->usage, 0.0);

    // Absent fields count 0: goods, tracked, no unit, no prices.
    const ProductsReportRow* bare = pdrRow(report, "H");
    QVERIFY(!bare->service);
    QVERIFY(bare->tracks);
    QVERIFY(bare->unit.isEmpty());
    QCOMPARE(bare->stock, 0.0);
    QCOMPARE(bare->sale, 0.0);

    // Quantities sum exactly.
    Json tenths = pdrProduct("T", "پیچ", {{"BaseStock", 0.3}, {"MinStock", 0.1},
                                         {"Exchange", Json::array({pdrMove("AccSell", 0.1), pdrMove("AccSell", 0.1)})}});
    QCOMPARE(ProductsReport::_liveStock(tenths).toDouble(), 0.1);
    QVERIFY(ProductsReport::_lowStock(tenths));
    QCOMPARE(ProductsReport::_defaultPrice(Json()), 0.0);
    QCOMPARE(ProductsReport::_defaultPrice(Json::array()), 0.0);
}

void ProductsReportTest::cellsShowEachKindOfProduct() {
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport();
    const QString dash = QStringLiteral("—");
    const QColor faint = [] {
        QColor c = Database::mutedText();
        c.setAlpha(150);
        return c;
    }();

    // Low goods: the stock in orange; enough: teal.
    QCOMPARE(pdrCell(report, "A", kPdrStock).text, pdrFa("5"));
    QCOMPARE(pdrCell(report, "A", kPdrStock).colour, QColor::fromRgba(0xFFEF6C00));
    QCOMPARE(pdrCell(report, "B", kPdrStock).colour, QColor::fromRgba(0xFF00796B));
    QCOMPARE(pdrCell(report, "A", kPdrMin).text, pdrFa("5"));
    QCOMPARE(pdrCell(report, "C", kPdrMin).text, dash);
    QCOMPARE(pdrCell(report, "A", kPdrSale).text, pdrFa("1,200"));
    QCOMPARE(pdrCell(report, "A", kPdrPurchase).text, pdrFa("2,500"));
    QCOMPARE(pdrCell(report, "A", kPdrPurchase).colour, QColor::fromRgba(0xFF1699BA));
    QCOMPARE(pdrCell(report, "A", kPdrKind).text, QStringLiteral("کالا"));
    QCOMPARE(pdrCell(report, "A", kPdrUsage).text, dash);

    // Untracked goods: dashes for stock and minimum.
    QCOMPARE(pdrCell(report, "E", kPdrStock).text, dash);
    QCOMPARE(pdrCell(report, "E", kPdrStock).colour, faint);
    QCOMPARE(pdrCell(report, "E", kPdrMin).text, dash);

    // Services: dashes for stock and minimum, their usage, or "استفاده نشده".
    QCOMPARE(pdrCell(report, "F", kPdrKind).text, QStringLiteral("خدمت"));
    QCOMPARE(pdrCell(report, "F", kPdrStock).text, dash);
    QCOMPARE(pdrCell(report, "F", kPdrMin).text, dash);
    QCOMPARE(pdrCell(report, "F", kPdrUsage).text, pdrFa("2"));
    QCOMPARE(pdrCell(report, "G", kPdrUsage).text, QStringLiteral("استفاده نشده"));

    // A record without a name or prices.
    QCOMPARE(pdrCell(report, "H", kPdrName).text, dash);
    QCOMPARE(pdrCell(report, "H", kPdrUnit).text, dash);
    QCOMPARE(pdrCell(report, "H", kPdrSale).text, dash);

    // The dark theme's tones, read as the cells paint.
    AppTheme::setDarkMode(true);
    QCOMPARE(pdrCell(report, "A", kPdrStock).colour, QColor::fromRgba(0xFFFFB74D));
    QCOMPARE(pdrCell(report, "A", kPdrSale).colour, QColor::fromRgba(0xFFFF8A65));
}

void ProductsReportTest::aProductWithoutABaseShowsItsTrueStock() {
    // "Stock" 10 already counts the sale of 3: the stock is 10, not 7.
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport();
    QCOMPARE(pdrRow(report, "D")->stock, 10.0);
    QCOMPARE(pdrCell(report, "D", kPdrStock).text, pdrFa("10"));
}

void ProductsReportTest::sortingFiguresPutsRowsWithoutOneFirst() {
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport();
    // Opens by name.
    QCOMPARE(report->screen()->sortColumn(), 0);
    report->screen()->onHeaderTap(kPdrStock);
    // Services and untracked goods first (in the list's order), then goods by stock.
    QCOMPARE(pdrTags(report->screen()->visible()),
             (std::vector<QString>{"E", "F", "G", "C", "H", "A", "B", "D"}));
    report->screen()->onHeaderTap(kPdrUsage);
    QCOMPARE(pdrTags(report->screen()->visible()),
             (std::vector<QString>{"A", "B", "C", "D", "E", "H", "G", "F"}));
}

void ProductsReportTest::searchFindsNameBarcodeAndUnit() {
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport();
    QLineEdit* search = report->screen()->searchField();
    typeText(search, QStringLiteral("چار"));
    QCOMPARE(pdrTags(report->screen()->visible()), (std::vector<QString>{"A"}));
    search->clear();
    // The barcode, typed in Persian digits.
    typeText(search, QStringLiteral("۶۲۶۰۰"));
    QCOMPARE(pdrTags(report->screen()->visible()), (std::vector<QString>{"A"}));
    search->clear();
    typeText(search, QStringLiteral("عدد"));
    QCOMPARE(pdrTags(report->screen()->visible()), (std::vector<QString>{"A", "B", "D", "E", "G", "C"}));
}

void ProductsReportTest::aChangedListComputesTheRowsAgain() {
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport();
    report->screen()->onHeaderTap(kPdrSale);
    typeText(report->screen()->searchField(), QStringLiteral("بیل"));
    Json list = pdrCatalogue();
    list[1]["BaseStock"] = 2;
    pdrWrite(list);
    QTRY_COMPARE(pdrRow(report, "B")->stock, 2.0);
    QVERIFY(pdrRow(report, "B")->low);
    QCOMPARE(report->screen()->sortColumn(), int(kPdrSale));
    QCOMPARE(report->screen()->query(), QStringLiteral("بیل"));
}

void ProductsReportTest::printHandsOverTheVisibleRowsWithTheirFigures() {
    PdrRecordingExport exporter;
    ReportTablePdfExport::install(&exporter);
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport({420, 800});
    typeText(report->screen()->searchField(), QStringLiteral("عدد"));
    report->screen()->onHeaderTap(kPdrStock);
    report->screen()->onHeaderTap(kPdrStock);
    QTest::mouseClick(report->screen()->printButton(), Qt::LeftButton);
    QTRY_COMPARE(exporter.products.size(), std::size_t(1));
    const std::vector<Json>& printed = exporter.products.back();
    std::vector<QString> tags;
    for (const Json& row : printed) tags.push_back(JsonFields::textOf(row, "Tag"));
    QCOMPARE(tags, pdrTags(report->screen()->visible()));
    QCOMPARE(tags, (std::vector<QString>{"D", "B", "A", "C", "E", "G"}));

    const Json& wrench = printed[2];
    QCOMPARE(JsonFields::textOf(wrench, "Name"), QStringLiteral("آچار"));
    QCOMPARE(wrench["_isService"], Json(false));
    QCOMPARE(wrench["_tracks"], Json(true));
    QCOMPARE(wrench["_unit"], Json("عدد"));
    QCOMPARE(wrench["_stock"].get<double>(), 5.0);
    // Usage is worked out for goods too: their sales less returns.
    QCOMPARE(wrench["_usage"].get<double>(), 4.0);
    QCOMPARE(wrench["_min"].get<double>(), 5.0);
    QCOMPARE(wrench["_low"], Json(true));
    QCOMPARE(wrench["_sale"].get<double>(), 1200.0);
    QCOMPARE(wrench["_purchase"].get<double>(), 2500.0);
    std::vector<std::string> keys;
    for (auto it = wrench.begin(); it != wrench.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> tail(keys.end() - 9, keys.end());
    QCOMPARE(tail, (std::vector<std::string>{"_isService", "_tracks", "_unit", "_stock", "_usage", "_min", "_low",
                                             "_sale", "_purchase"}));

    // Nothing shown: the toast, no document.
    typeText(report->screen()->searchField(), QStringLiteral("ناموجود"));
    QTest::mouseClick(report->screen()->printButton(), Qt::LeftButton);
    QCOMPARE(PersonsPages::toastText(), QStringLiteral("موردی برای چاپ وجود ندارد"));
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("گزارش خالی"));
    QCOMPARE(exporter.products.size(), std::size_t(1));
}

// The program's export: after a search and a sort the saved document holds
// exactly the rows shown, in their order, with the summary row.
void ProductsReportTest::printSavesTheVisibleRowsAsADocument() {
    ReportTablePdf exporter;
    ReportTablePdfExport::install(&exporter);
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport();
    typeText(report->screen()->searchField(), QStringLiteral("عدد"));
    report->screen()->onHeaderTap(kPdrStock);
    report->screen()->onHeaderTap(kPdrStock);
    QCOMPARE(pdrTags(report->screen()->visible()), (std::vector<QString>{"D", "B", "A", "C", "E", "G"}));

    QTest::mouseClick(report->screen()->printButton(), Qt::LeftButton);
    QTRY_VERIFY(pdrShownDialog(books.window));
    AppDialogWindow* dialog = pdrShownDialog(books.window);
    auto* sheet = dialog->findChild<PdfPrintOptionsSheet*>();
    QVERIFY(sheet);
    QVERIFY(sheet->isChosen(QStringLiteral("tile-a4")));
    QVERIFY(sheet->isChosen(QStringLiteral("tile-show")));
    QCOMPARE(dialog->findChild<AppDialogShell*>()->titleText()->text(), QStringLiteral("خروجی گزارش کالا و خدمات"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("action-save")), Qt::LeftButton);
    const QString path = Folders::current().documents() + QStringLiteral("/Accounting/Reports/") +
                         PdfProductsReportService::fileName();
    QTRY_VERIFY(QFile::exists(path));
    QTRY_VERIFY(pdrShownDialog(books.window) &&
                pdrShownDialog(books.window)->findChild<QPushButton*>(QStringLiteral("close")));
    QTest::mouseClick(pdrShownDialog(books.window)->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
    QTRY_VERIFY(!pdrShownDialog(books.window));

    const QString text = pdftools::text(path);
    qsizetype last = -1;
    for (const char* name : {"دریل", "بیل", "آچار", "چکش", "رنده", "مشاوره"}) {
        const qsizetype at = text.indexOf(QString::fromUtf8(name));
        QVERIFY2(at > last, qPrintable(QString::fromUtf8(name) + QLatin1Char('\n') + text));
        last = at;
    }
    QVERIFY2(!text.contains(QStringLiteral("نصب")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("استفاده نشده")), qPrintable(text));
}

void ProductsReportTest::aRowOpensTheProductsHistory() {
    pdrWrite(pdrCatalogue());
    ProductsReport* report = openReport();
    QCOMPARE(report->screen()->shownText(0, 1), QStringLiteral("—"));
    QCOMPARE(report->screen()->shownText(1, 1), QStringLiteral("آچار"));
    const QRect row = report->screen()->table()->visualRect(report->screen()->table()->model()->index(1, 2));
    QTest::mouseClick(report->screen()->table()->viewport(), Qt::LeftButton, {}, row.center());
    pdrSettle();
    AppDialogWindow* dialog = books.dialog();
    QVERIFY(dialog);
    auto* shell = qobject_cast<AppDialogShell*>(dialog->card());
    QVERIFY(shell);
    QCOMPARE(shell->titleText()->text(), QStringLiteral("تاریخچه تبادل"));
    auto* view = dialog->findChild<ExchangeHistoryView*>();
    QVERIFY(view);
    QCOMPARE(JsonFields::textOf(view->product(), "Tag"), QStringLiteral("A"));
}

void ProductsReportTest::theTableFitsTheDesktopWidths_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("1024") << 1024;
}

// At the desktop widths, with large prices, the table needs no sideways
// scroll: both prices stand in view, each whole.
void ProductsReportTest::theTableFitsTheDesktopWidths() {
    QFETCH(int, width);
    Json catalogue = pdrCatalogue();
    catalogue.push_back(pdrProduct("P", "یخچال ساید بای ساید", {{"BaseStock", 1'250}, {"MinStock", 100},
                                                               {"SalePrices", Json::array({pdrPrice(1'234'567'890.0)})},
                                                               {"PurchasePrices", Json::array({pdrPrice(987'654'321.5)})}}));
    pdrWrite(catalogue);
    ProductsReport* report = openReport({width, 800});
    QVERIFY(!report->screen()->narrow());
    const QStringList faults = ReportTableFits::faults(report->screen());
    QVERIFY2(faults.isEmpty(), ControlFits::listed(faults));
    for (const int column : {kPdrName, kPdrStock, kPdrSale, kPdrPurchase})
        QVERIFY2(report->screen()->columnShown(column), qPrintable(report->screen()->columnLabel(column)));
}

// Wide and narrow, light and dark: nothing cut but the title, whose ellipsis
// is the design; the pictures go to the gallery (and TOVINEL_SCREENS_DIR).
void ProductsReportTest::screensFitWideAndNarrow() {
    pdrWrite(pdrCatalogue());
    const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR");
    for (const QSize size : {QSize(1000, 720), QSize(420, 820)}) {
        auto* report = new ProductsReport;
        books.window->resize(size);
        books.open(report);
        pdrSettle();
        const QStringList cut = TextFits::cutTexts(report, [](const QString& text) { return text.startsWith(QStringLiteral("گزارش")); });
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QCOMPARE(report->screen()->narrow(), size.width() < 600);
        const QString shot = QStringLiteral("products-report-") + (size.width() < 600 ? QStringLiteral("narrow") : QStringLiteral("wide"));
        QVERIFY(Gallery::shootWindow(*books.window, shot, [] { pdrSettle(); }));
        if (!extra.isEmpty())
            for (const bool dark : {false, true}) {
                AppTheme::setDarkMode(dark);
                pdrSettle();
                QVERIFY(books.window->grab().save(extra + QLatin1Char('/') + shot +
                                                  (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
            }
        AppTheme::setDarkMode(false);
        books.nav->pop();
        pdrSettle();
    }
}

QTEST_MAIN(ProductsReportTest)
#include "ProductsReportTest.moc"
