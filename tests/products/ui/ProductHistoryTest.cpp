// The product detail card and the movement history over books in a
// temporary folder: what the card shows, the history's rows and their order,
// each audit check, and removals that start from the live record, wait for
// each other, and are refused while the invoice sections are not open.
#include "products/ui/ExchangeHistoryDialog.h"
#include "products/ui/ProductDetailDialog.h"

#include "ProductsUiSupport.h"
#include "support/Gallery.h"
#include "core/AmountText.h"
#include "products/ExchangeHistory.h"
#include "products/ProductRecord.h"
#include "widgets/AppDialogWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace ProductsUi;

namespace {

Json entry(const char* linkedTag, const char* invoiceTag, const char* mode, double quantity, long long updatedAt) {
    Json e = Json::object();
    e["linkedTag"] = linkedTag;
    e["invoiceTag"] = invoiceTag;
    e["invoiceID"] = 7;
    e["personName"] = "علی";
    e["mode"] = mode;
    e["quantity"] = quantity;
    e["unit"] = "PCS";
    e["price"] = 100;
    e["totalPrice"] = 100 * quantity;
    e["discount"] = 0;
    e["finalPrice"] = 100 * quantity;
    e["currency"] = "IRT";
    e["updatedAt"] = updatedAt;
    return e;
}

Json invoice(const char* tag, long long created, std::vector<std::pair<const char*, const char*>> items) {
    Json i = Json::object();
    i["Tag"] = tag;
    i["CreateDate"] = created;
    Json list = Json::array();
    for (const auto& [rowTag, productTag] : items)
        list.push_back(Json{{"Tag", rowTag}, {"ProductTag", productTag}});
    i["Items"] = list;
    return i;
}

void setInvoices(const char* key, Json list) {
    DataController& controller = QString::fromLatin1(key).startsWith(QStringLiteral("AccSell"))
                                     ? static_cast<DataController&>(Database::sellCTRL())
                                     : static_cast<DataController&>(Database::buyCTRL());
    await(controller.write(QString::fromLatin1(key), std::move(list)));
}

// Sell invoice S1 holds rows R1 (of P1) and R2 (of another product); buy
// invoice B1 holds row R3 of P1.
void setUsualInvoices() {
    Json sells = Json::array();
    sells.push_back(invoice("S1", 5000, {{"R1", "P1"}, {"R2", "P9"}}));
    setInvoices("AccSellFactorsList", sells);
    Json buys = Json::array();
    buys.push_back(invoice("B1", 3000, {{"R3", "P1"}}));
    setInvoices("AccBuyFactorsList", buys);
}

Json good(Json exchange, double base = 10.0) {
    Json p = product("P1", 1, "میز", Json{{"BaseStock", base}, {"Unit", "PCS"}, {"CreatedAt", 1000}});
    p["Exchange"] = std::move(exchange);
    p["Stock"] = base + Database::exchangeNet(p["Exchange"]);
    return p;
}

void store(const Json& p) {
    Json list = Json::array();
    list.push_back(p);
    setProducts(list);
}

QStringList linkedTags(const Json& exchange) {
    QStringList tags;
    for (const Json& e : exchange)
        tags << QString::fromStdString(e["linkedTag"].get<std::string>());
    return tags;
}

} // namespace

class ProductHistoryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { run = std::make_unique<Run>(); }
    void cleanup() { run.reset(); }

    void detailCard();
    void rowsKindsAndOrder();
    void audit_data();
    void audit();
    void removingAnOrphanKeepsWhatAnInvoiceAddedMeanwhile();
    void aSecondRemovalWaitsForTheFirst();
    void removingAllOrphans();
    void aRecordWithoutABaseKeepsItsStockThroughARemoval();
    void withTheInvoiceSectionsClosedNothingIsRemovable();
    void printReachesTheInstalledPrinterOnce();
    void theDialogShowsItsCloseButton_data();
    void theDialogShowsItsCloseButton();
    void theFooterButtonsStandApart_data();
    void theFooterButtonsStandApart();

  private:
    std::unique_ptr<Run> run;
    void waitForWrites(ExchangeHistoryView& view) {
        if (view.isWriting()) {
            QSignalSpy done(&view, &ExchangeHistoryView::writesDone);
            QVERIFY(done.wait(5000));
        }
    }
};

void ProductHistoryTest::detailCard() {
    Json categories = Json::object();
    categories["A"] = Json{{"Name", "ابزار"}, {"Key", "A"}, {"Order", 0}};
    setCategories(categories);
    Json prices = Json::array();
    prices.push_back(Json{{"Name", "عمده"}, {"Amount", 12.6}, {"IsDefault", "true"}});
    prices.push_back(Json{{"Name", ""}, {"Amount", 5}, {"Currency", "IRT"}, {"IsDefault", true}});
    Json goods = product("P1", 3, "میز", Json{{"CategoryTag", "GONE"}, {"SalePrices", prices}, {"Stock", 2.0}});
    std::unique_ptr<QWidget> body(ProductDetail::detailBody(goods, {}, {}));
    QCOMPARE(body->findChild<QLabel*>("categoryBadge")->text(), QStringLiteral("بدون دسته"));
    const QList<QLabel*> amounts = body->findChildren<QLabel*>("priceAmount");
    QCOMPARE(amounts.size(), 2);
    QCOMPARE(amounts[0]->text(), AmountText::localizeDigits(QStringLiteral("13")));
    // Only the entry whose flag is the value true has a star.
    QCOMPARE(body->findChildren<QLabel*>("defaultStar").size(), 1);
    QVERIFY(body->findChild<QAbstractButton*>("historyDetail"));

    goods["CategoryTag"] = "A";
    std::unique_ptr<QWidget> known(ProductDetail::detailBody(goods, {}, {}));
    QCOMPARE(known->findChild<QLabel*>("categoryBadge")->text(), QStringLiteral("ابزار"));

    Json service = product("S1", 4, "نصب", Json{{"Type", "service"}});
    std::unique_ptr<QWidget> serviceBody(ProductDetail::detailBody(service, {}, {}));
    QVERIFY(!serviceBody->findChild<QAbstractButton*>("historyDetail"));
    QCOMPARE(serviceBody->findChild<QLabel*>("kindBadge")->text(), QStringLiteral("خدمت"));
    QCOMPARE(serviceBody->findChild<QLabel*>("stockFigure")->text(), QStringLiteral("بدون موجودی"));
}

void ProductHistoryTest::rowsKindsAndOrder() {
    setUsualInvoices();
    Json exchange = Json::array();
    exchange.push_back(entry("R1", "S1", "AccSell", 2, 100));       // moment from its invoice: 5000
    exchange.push_back(entry("R3", "B1", "AccBuy", 4, 100));        // 3000
    exchange.push_back(entry("X1", "GONE", "AccSellReturn", 1, 4000));
    exchange.push_back(entry("X2", "GONE", "AccBuyReturn", 3, 2000));
    exchange.push_back(entry("X3", "GONE", "Sell", 9, 6000));
    Json p = good(exchange);
    p["ProductionLog"] = Json::array({Json{{"Delta", 5.0}, {"Date", "1403/01/02"}, {"At", 7000}},
                                      Json{{"Delta", -1.0}, {"Date", ""}}});
    const auto rows = ExchangeHistory::rows(p, 99999);
    QStringList kinds;
    QList<double> quantities;
    for (const auto& row : rows) {
        kinds << row.kindLabel;
        quantities << row.quantity;
    }
    QCOMPARE(kinds, (QStringList{"تولید", "تراکنش", "فاکتور فروش", "برگشت از فروش", "فاکتور خرید", "برگشت از خرید",
                                 "مصرف در تولید"}));
    QCOMPARE(quantities, (QList<double>{5, 9, -2, 1, 4, -3, -1}));
    QCOMPARE(rows.back().date, QStringLiteral("—"));
    QCOMPARE(rows.front().date, QStringLiteral("1403/01/02"));
    const auto figures = ExchangeHistory::figures(p, rows);
    QCOMPARE(figures.in, 19.0);
    QCOMPARE(figures.out, 6.0);
    QCOMPARE(figures.opening, 6.0); // 10 less the production's net 4
    QCOMPARE(figures.count, 7);
}

void ProductHistoryTest::audit_data() {
    QTest::addColumn<QString>("linked");
    QTest::addColumn<QString>("invoiceTag");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("problem");
    QTest::newRow("healthy") << "R1" << "S1" << "AccSell" << "";
    QTest::newRow("no row tag comes first") << "" << "" << "Sell" << "linkedTag خالی";
    QTest::newRow("no invoice tag") << "R1" << "" << "AccSell" << "invoiceTag خالی";
    QTest::newRow("another mode") << "R1" << "S1" << "Sell" << "mode نامعتبر: Sell";
    QTest::newRow("invoice gone") << "R1" << "S7" << "AccSell" << "فاکتور یافت نشد";
    QTest::newRow("row gone") << "R5" << "S1" << "AccSell" << "ردیف در فاکتور یافت نشد";
    QTest::newRow("row holds another product") << "R2" << "S1" << "AccSell" << "کالای این ردیف در فاکتور تغییر کرده";
}

void ProductHistoryTest::audit() {
    QFETCH(QString, linked);
    QFETCH(QString, invoiceTag);
    QFETCH(QString, mode);
    QFETCH(QString, problem);
    setUsualInvoices();
    const Json e = entry(linked.toUtf8().constData(), invoiceTag.toUtf8().constData(), mode.toUtf8().constData(), 1, 1);
    const std::optional<QString> found = ExchangeHistory::auditEntry(e, QStringLiteral("P1"));
    QCOMPARE(found.value_or(QString()), problem);
}

void ProductHistoryTest::removingAnOrphanKeepsWhatAnInvoiceAddedMeanwhile() {
    setUsualInvoices();
    Json exchange = Json::array();
    exchange.push_back(entry("X1", "GONE", "AccSell", 3, 10));
    exchange.push_back(entry("R1", "S1", "AccSell", 2, 20));
    store(good(exchange));
    ExchangeHistoryView view(*stored("P1"));

    // An invoice saved meanwhile adds a row's entry to the live record.
    std::function<bool(Json&)> invoiceRow = [](Json& products) {
        return ProductRecord::syncStockExchange(products, QStringLiteral("P1"), entry("R3", "B1", "AccBuy", 4, 30), 50);
    };
    await(ProductRecord::changeProducts(invoiceRow));

    view.deleteEntry(0);
    waitForWrites(view);
    const Json live = *stored("P1");
    QCOMPARE(linkedTags(live["Exchange"]), (QStringList{"R1", "R3"}));
    QCOMPARE(live["Stock"].get<double>(), 12.0); // 10 − 2 + 4
    QCOMPARE(view.product()["Exchange"].size(), 2u);
}

void ProductHistoryTest::aSecondRemovalWaitsForTheFirst() {
    setUsualInvoices();
    Json exchange = Json::array();
    exchange.push_back(entry("X1", "GONE", "AccSell", 3, 10));
    exchange.push_back(entry("X2", "GONE", "AccSell", 1, 20));
    exchange.push_back(entry("R1", "S1", "AccSell", 2, 30));
    store(good(exchange));
    ExchangeHistoryView view(*stored("P1"));
    // Both pressed before the first write returns: the second index belongs
    // to the list the dialog showed, so it must still name X2.
    view.deleteEntry(0);
    view.deleteEntry(1);
    waitForWrites(view);
    const Json live = *stored("P1");
    QCOMPARE(linkedTags(live["Exchange"]), QStringList{"R1"});
    QCOMPARE(live["Stock"].get<double>(), 8.0);
}

void ProductHistoryTest::removingAllOrphans() {
    setUsualInvoices();
    Json exchange = Json::array();
    exchange.push_back(entry("R3", "B1", "AccBuy", 4, 10));
    exchange.push_back(entry("X1", "GONE", "AccSell", 3, 20));
    exchange.push_back(entry("R1", "S1", "AccSell", 2, 30));
    exchange.push_back(entry("X2", "S1", "Sell", 5, 40));
    store(good(exchange));
    ExchangeHistoryView view(*stored("P1"));
    QVERIFY(view.findChild<QAbstractButton*>("deleteAll"));
    QCOMPARE(view.findChildren<QAbstractButton*>("removeEntry").size(), 2);
    view.deleteAllOrphans();
    waitForWrites(view);
    const Json live = *stored("P1");
    QCOMPARE(linkedTags(live["Exchange"]), (QStringList{"R3", "R1"}));
    QCOMPARE(live["Stock"].get<double>(), 12.0); // BaseStock 10 + 4 − 2
    QCOMPARE(live["BaseStock"].get<double>(), 10.0);
    QCoreApplication::processEvents();
    QVERIFY(!view.findChild<QAbstractButton*>("deleteAll"));
}

void ProductHistoryTest::aRecordWithoutABaseKeepsItsStockThroughARemoval() {
    // An older record: no "BaseStock", its "Stock" of 5 already counts both
    // sales, so it had 10 before them.
    setUsualInvoices();
    Json exchange = Json::array();
    exchange.push_back(entry("R1", "S1", "AccSell", 3, 10));
    exchange.push_back(entry("X1", "GONE", "AccSell", 2, 20));
    Json p = product("P1", 1, "میز", Json{{"Stock", 5.0}, {"Unit", "PCS"}, {"CreatedAt", 1000}});
    p["Exchange"] = exchange;
    store(p);
    QCOMPARE(ExchangeHistory::figures(p, ExchangeHistory::rows(p, 99999)).opening, 10.0);
    ExchangeHistoryView view(*stored("P1"));
    view.deleteAllOrphans();
    waitForWrites(view);
    const Json live = *stored("P1");
    QCOMPARE(linkedTags(live["Exchange"]), QStringList{"R1"});
    QCOMPARE(live["Stock"].get<double>(), 7.0);
}

void ProductHistoryTest::withTheInvoiceSectionsClosedNothingIsRemovable() {
    run.reset();
    run = std::make_unique<Run>(false);
    Json exchange = Json::array();
    exchange.push_back(entry("X1", "GONE", "AccSell", 3, 10));
    store(good(exchange)); // in memory only
    ExchangeHistoryView view(*stored("P1"));
    QVERIFY(!view.findChild<QAbstractButton*>("deleteAll"));
    QVERIFY(!view.findChild<QAbstractButton*>("removeEntry"));
    QVERIFY(!ExchangeHistory::auditEntry(exchange[0], QStringLiteral("P1")));
    view.deleteEntry(0);
    view.deleteAllOrphans();
    QCOMPARE(stored("P1")->at("Exchange").size(), 1u);
}

void ProductHistoryTest::printReachesTheInstalledPrinterOnce() {
    struct RecordingPrinter final : ExchangeReportPrinter {
        QCoro::Task<void> printReport(QWidget* context, Json product) override {
            contexts << context;
            tags << QString::fromStdString(product.value("Tag", std::string()));
            co_return;
        }
        QList<QWidget*> contexts;
        QStringList tags;
    } printer;
    ExchangeReportPrinter::install(&printer);
    struct Uninstall {
        ~Uninstall() { ExchangeReportPrinter::install(nullptr); }
    } uninstall;
    store(good(Json::array()));
    run->show();
    auto* view = new ExchangeHistoryView(*stored("P1"));
    run->nav->push(view);
    auto* print = view->findChild<QAbstractButton*>("printReport");
    print->setFocus();
    QTest::keyClick(print, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(printer.tags, QStringList{QStringLiteral("P1")});
    QCOMPARE(printer.contexts, QList<QWidget*>{view});
    print->click();
    QCOMPARE(printer.tags.size(), 2);
    QVERIFY(toastCaption().isEmpty());

    // With nothing installed the action does nothing.
    ExchangeReportPrinter::install(nullptr);
    print->click();
    QCOMPARE(printer.tags.size(), 2);
    QVERIFY(toastCaption().isEmpty());
}

void ProductHistoryTest::theDialogShowsItsCloseButton_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("1280") << QSize(1280, 800);
    QTest::newRow("1024") << QSize(1024, 768);
}

// Opened over the window, the whole dialog fits: its close button is in
// sight without scrolling.
void ProductHistoryTest::theDialogShowsItsCloseButton() {
    QFETCH(QSize, window);
    store(good(Json::array()));
    run->show(window.width(), window.height());
    ExchangeHistory::showProductExchangeHistory(run->window, *stored("P1"));
    QTRY_VERIFY(run->window->findChild<AppDialogWindow*>());
    AppDialogWindow* dialog = run->window->findChild<AppDialogWindow*>();
    QTest::qWait(20);
    auto* close = dialog->findChild<QAbstractButton*>("closeHistory");
    QVERIFY(close);
    QVERIFY(close->isVisible());
    QCOMPARE(close->visibleRegion().boundingRect(), close->rect());
    close->click();
    QTRY_VERIFY(!run->window->findChild<AppDialogWindow*>());
}

void ProductHistoryTest::theFooterButtonsStandApart_data() {
    QTest::addColumn<bool>("overWindow");
    QTest::newRow("dialog over the window") << true;
    // As a picture takes it: shown and drawn after one turn of the events.
    QTest::newRow("view on its own") << false;
}

// The close button stands beside the print button, both whole, from the
// first frame drawn.
void ProductHistoryTest::theFooterButtonsStandApart() {
    QFETCH(bool, overWindow);
    store(good(Json::array()));
    std::unique_ptr<QWidget> alone;
    QWidget* shown = nullptr;
    if (overWindow) {
        run->show(1280, 800);
        ExchangeHistory::showProductExchangeHistory(run->window, *stored("P1"));
        QTRY_VERIFY(run->window->findChild<AppDialogWindow*>());
        shown = run->window->findChild<AppDialogWindow*>();
    } else {
        // As the gallery lays a picture out: shown, then sized.
        alone = Gallery::sheet({new ExchangeHistoryView(*stored("P1"))});
        alone->setLayoutDirection(Qt::RightToLeft);
        alone->setAttribute(Qt::WA_DontShowOnScreen);
        alone->show();
        alone->resize(1100, 640);
        shown = alone.get();
    }
    QCoreApplication::processEvents();
    auto* close = shown->findChild<QAbstractButton*>("closeHistory");
    auto* print = shown->findChild<QAbstractButton*>("printReport");
    QVERIFY(close && print);
    const QRect closeBox(close->mapTo(shown, QPoint(0, 0)), close->size());
    const QRect printBox(print->mapTo(shown, QPoint(0, 0)), print->size());
    QVERIFY2(!closeBox.intersects(printBox), qPrintable(QStringLiteral("close %1,%2 %3x%4; print %5,%6 %7x%8")
                                                            .arg(closeBox.x()).arg(closeBox.y()).arg(closeBox.width())
                                                            .arg(closeBox.height()).arg(printBox.x()).arg(printBox.y())
                                                            .arg(printBox.width()).arg(printBox.height())));
    // Read from the right: close first, then print; both wide enough for
    // their captions.
    QVERIFY(closeBox.left() > printBox.right());
    QVERIFY(close->width() >= close->sizeHint().width());
    QVERIFY(print->width() >= print->minimumSizeHint().width());
}

QTEST_MAIN(ProductHistoryTest)
#include "ProductHistoryTest.moc"
