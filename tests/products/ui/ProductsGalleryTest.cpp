// Draws the product pages in the light and the dark theme into gallery/: the
// products page with normal and compact cards, the form, the detail card and
// the movement history. Any Qt warning while drawing fails the test.
#include "products/ui/ExchangeHistoryDialog.h"
#include "products/ui/Newproduct.h"
#include "products/ui/ProductDetailDialog.h"
#include "products/ui/ProductsList.h"

#include "ProductsUiSupport.h"
#include "support/Gallery.h"

using namespace ProductsUi;

namespace {

Json prices(double sale, double purchase) {
    Json p = Json::object();
    p["SalePrices"] = Json::array({Json{{"Name", "قیمت تکی"}, {"Amount", sale}, {"Currency", "IRT"}, {"IsDefault", true}},
                                   Json{{"Name", "عمده"}, {"Amount", sale * 0.9}, {"Currency", "IRT"}, {"IsDefault", false}}});
    p["PurchasePrices"] = Json::array({Json{{"Name", "قیمت خرید"}, {"Amount", purchase}, {"Currency", "IRT"}, {"IsDefault", true}}});
    return p;
}

Json with(Json base, const Json& extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

void fillBooks() {
    Json categories = Json::object();
    categories["GRP_A"] = Json{{"Name", "لوازم التحریر"}, {"Key", "GRP_A"}, {"Order", 0}};
    categories["GRP_B"] = Json{{"Name", "ابزار"}, {"Key", "GRP_B"}, {"Order", 1}};
    setCategories(categories);
    Json list = Json::array();
    list.push_back(with(product("P1", 1, "مداد مشکی", Json{{"CategoryTag", "GRP_A"}, {"Stock", 120.0}, {"MinStock", 20.0}, {"Unit", "PCS"}, {"Code", "PN-12"}}), prices(15000, 9000)));
    list.push_back(with(product("P2", 2, "دفتر صد برگ", Json{{"CategoryTag", "GRP_A"}, {"Stock", 8.0}, {"MinStock", 10.0}, {"Unit", "PCS"}}), prices(85000, 60000)));
    list.push_back(with(product("P3", 3, "آچار فرانسه", Json{{"CategoryTag", "GRP_B"}, {"Stock", -2.0}, {"Unit", "PCS"}}), prices(450000, 380000)));
    list.push_back(product("P4", 4, "نصب و راه‌اندازی", Json{{"Type", "service"}, {"Unit", "NOUNIT"}}));
    list.push_back(with(product("P5", 5, "سیم برق", Json{{"CategoryTag", "GRP_B"}, {"Stock", 35.5}, {"Unit", "M"}}), prices(32000, 25000)));
    setProducts(list);
    Json sells = Json::array();
    sells.push_back(Json{{"Tag", "S1"}, {"CreateDate", 1760000000000}, {"Items", Json::array({Json{{"Tag", "R1"}, {"ProductTag", "P1"}}})}});
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), sells));
}

Json historyProduct() {
    Json p = with(product("P1", 1, "مداد مشکی", Json{{"BaseStock", 100.0}, {"Unit", "PCS"}, {"CreatedAt", 1750000000000}}), prices(15000, 9000));
    Json exchange = Json::array();
    exchange.push_back(Json{{"linkedTag", "R1"}, {"invoiceTag", "S1"}, {"invoiceID", 12}, {"personName", "فروشگاه سپهر"}, {"mode", "AccSell"},
                            {"quantity", 10}, {"unit", "PCS"}, {"price", 15000}, {"totalPrice", 150000}, {"discount", 0}, {"finalPrice", 150000},
                            {"currency", "IRT"}, {"updatedAt", 1760000000000}});
    exchange.push_back(Json{{"linkedTag", "R9"}, {"invoiceTag", "B9"}, {"invoiceID", 4}, {"personName", "پخش البرز"}, {"mode", "AccBuy"},
                            {"quantity", 40}, {"unit", "PCS"}, {"price", 9000}, {"totalPrice", 360000}, {"discount", 10000}, {"finalPrice", 350000},
                            {"currency", "USD"}, {"updatedAt", 1755000000000}});
    p["Exchange"] = exchange;
    p["ProductionLog"] = Json::array({Json{{"Delta", 20.0}, {"Reason", "production-output"}, {"Date", "1404/05/01"}, {"At", 1753000000000}}});
    p["Stock"] = 130.0;
    return p;
}

} // namespace

class ProductsGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void screens_data();
    void screens();
};

void ProductsGalleryTest::screens_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("page normal") << "products-page-normal" << QSize(1100, 760);
    QTest::newRow("page compact") << "products-page-compact" << QSize(1100, 760);
    QTest::newRow("page narrow") << "products-page-narrow" << QSize(420, 820);
    QTest::newRow("form") << "product-form" << QSize(1100, 900);
    QTest::newRow("detail") << "product-detail" << QSize(520, 720);
    QTest::newRow("history") << "product-history" << QSize(1100, 640);
}

void ProductsGalleryTest::screens() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    Run run;
    fillBooks();
    await(Database::mainCTRL().setProductsCardSize(name == QStringLiteral("products-page-normal") ? QStringLiteral("normal")
                                                                                                  : QStringLiteral("compact")));
    const Json goods = *stored(QStringLiteral("P1"));
    const QStringList warnings = Gallery::render(
        name,
        [&]() -> std::unique_ptr<QWidget> {
            if (name.startsWith(QStringLiteral("products-page"))) return Gallery::sheet({new ProductsList}, 0);
            if (name == QStringLiteral("product-form")) return Gallery::sheet({new Newproduct(goods)}, 0);
            if (name == QStringLiteral("product-detail"))
                return Gallery::sheet({ProductDetail::detailBody(goods, {}, {})});
            return Gallery::sheet({new ExchangeHistoryView(historyProduct())});
        },
        size);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

QTEST_MAIN(ProductsGalleryTest)
#include "ProductsGalleryTest.moc"
