#include "reports/ProfitLossService.h"

#include "core/Database.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/LocalZone.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// Every case's period, in plain milliseconds: moments below 1000 are before
// it, above 2000 after it.
const ReportPeriod kPeriod{1000, 2000};

const QString kRevenueNote = QStringLiteral("درآمد بر مبنای تاریخ فاکتور محاسبه می‌شود، نه تاریخ دریافت وجه. "
                                            "دریافت‌ها و پرداخت‌ها در سود و زیان اثری ندارند.");
const QString kStockNote =
    QStringLiteral("خرید کالای انبارشده هزینه نیست؛ فقط هنگام فروش، در بهای تمام‌شده منظور می‌شود.");
const QString kOpeningNote = QStringLiteral(
    "موجودی اول دوره با «قیمت خرید پیش‌فرض» کالا ارزش‌گذاری شده است، چون بهای تمام‌شده اولیه ثبت نشده.");

Json invoice(Json createDate, double finalValue, double taxValue = 0, const char* unit = "IRT") {
    Json r = Json::object({{"FinalValue", finalValue}, {"TaxValue", taxValue}, {"FactorMoneyUnit", unit}});
    if (!createDate.is_null()) r["CreateDate"] = std::move(createDate);
    return r;
}

Json move(const char* mode, double quantity, double finalPrice, qint64 at, const char* currency = "IRT") {
    return Json::object({{"mode", mode},
                         {"quantity", quantity},
                         {"finalPrice", finalPrice},
                         {"currency", currency},
                         {"updatedAt", at}});
}

Json made(double delta, qint64 at) {
    return Json::object({{"Delta", delta}, {"At", at}});
}

Json price(const char* name, double amount, bool isDefault = false, const char* currency = "IRT") {
    Json p = Json::object({{"Name", name}, {"Amount", amount}, {"Currency", currency}});
    if (isDefault) p["IsDefault"] = true;
    return p;
}

// A good that keeps stock: its opening ("BaseStock"), default purchase
// price and movements.
Json good(const char* name, double base, double defaultPrice, Json exchange = Json::array(),
          Json production = Json::array()) {
    Json p = Json::object({{"Name", name},
                           {"BaseStock", base},
                           {"PurchasePrices", Json::array({price("خرید", defaultPrice, true)})},
                           {"Exchange", std::move(exchange)}});
    if (!production.empty()) p["ProductionLog"] = std::move(production);
    return p;
}

Json expense(Json date, Json createdAt, Json category, double amount, const char* currency = "IRT") {
    Json e = Json::object({{"Amount", amount}, {"Currency", currency}});
    if (!date.is_null()) e["Date"] = std::move(date);
    if (!createdAt.is_null()) e["CreatedAt"] = std::move(createdAt);
    if (!category.is_null()) e["CategoryName"] = std::move(category);
    return e;
}

struct Books {
    Json sells = Json::array();
    Json returns = Json::array();
    Json products = Json::array();
    Json expenses = Json::array();
};

ProfitLossReport reportOf(const Books& books, CurrencyConverter& converter,
                          const ReportPeriod& period = kPeriod) {
    return ProfitLossService::computeProfitLoss(books.sells, books.returns, books.products, books.expenses,
                                                period, converter);
}

ProfitLossReport reportOf(const Books& books, const ReportPeriod& period = kPeriod) {
    CurrencyConverter converter;
    return reportOf(books, converter, period);
}

struct Line {
    const char* name;
    double quantity, revenue, cogs;
};

} // namespace

TEST(ProfitLoss, EmptyBooksGiveZeroesAndTheTwoFixedNotes) {
    const ProfitLossReport r = reportOf(Books{});
    EXPECT_EQ(r.grossSales(), 0);
    EXPECT_EQ(r.salesReturns(), 0);
    EXPECT_EQ(r.cogs(), 0);
    EXPECT_EQ(r.untrackedPurchases(), 0);
    EXPECT_TRUE(r.expensesByCategory().empty());
    EXPECT_TRUE(r.productProfits().empty());
    EXPECT_EQ(r.netProfit(), 0);
    EXPECT_EQ(r.netMargin(), std::nullopt);
    EXPECT_TRUE(r.isProfit());
    EXPECT_EQ(r.notes(), QStringList({kRevenueNote, kStockNote}));
    EXPECT_EQ(r.currency(), QStringLiteral("IRT"));
}

TEST(ProfitLoss, SmallBooks) {
    const struct Case {
        const char* name;
        Books books;
        double grossSales, salesReturns, cogs, untracked;
        std::vector<Line> lines;
        bool openingNote;
    } cases[] = {
        {"invoices in the period only; one without a date in none, one at the period's end in it",
         {.sells = Json::array({invoice(nullptr, 100), invoice(2000, 110, 10), invoice(999, 500),
                                invoice(1000, 50), invoice(2000.7, 7), invoice(2001, 900)}),
          .returns = Json::array({invoice(1500, 33, 3), invoice(2001, 40)})},
         157,
         30,
         0,
         0,
         {},
         false},
        {"opening 10 at the default price 100, 4 sold: cost 400",
         {.products = Json::array({good("الف", 10, 100, Json::array({move("AccSell", 4, 600, 1500)}))})},
         0,
         0,
         400,
         0,
         {{"الف", 4, 600, 400}},
         true},
        {"10 bought for 1,000 after an opening of 10 at 100, then 15 sold: average 100",
         {.products = Json::array(
              {good("الف", 10, 100,
                    Json::array({move("AccBuy", 10, 1000, 1100), move("AccSell", 15, 3000, 1200)}))})},
         0,
         0,
         1500,
         0,
         {{"الف", 15, 3000, 1500}},
         true},
        {"the 5 left of them are worth 500",
         {.products =
              Json::array({good("الف", 10, 100,
                                Json::array({move("AccBuy", 10, 1000, 1100), move("AccSell", 15, 3000, 1200),
                                             move("AccSell", 5, 1000, 1300)}))})},
         0,
         0,
         2000,
         0,
         {{"الف", 20, 4000, 2000}},
         true},
        {"5 sold of 2 worth 300: 750 and the stock empty, so the next unit costs the default 40",
         {.products =
              Json::array({good("الف", 0, 40,
                                Json::array({move("AccBuy", 2, 300, 1100), move("AccSell", 5, 1000, 1200),
                                             move("AccSell", 1, 200, 1300)}))})},
         0,
         0,
         790,
         0,
         {{"الف", 6, 1200, 790}},
         false},
        {"a sale from empty stock costs the default price and leaves the stock at 0",
         {.products =
              Json::array({good("الف", 0, 100,
                                Json::array({move("AccSell", 3, 450, 1100), move("AccBuy", 1, 70, 1200),
                                             move("AccSell", 1, 150, 1300)}))})},
         0,
         0,
         370,
         0,
         {{"الف", 4, 600, 370}},
         false},
        {"a return to empty stock comes back at the default price",
         {.products = Json::array(
              {good("الف", 0, 100,
                    Json::array({move("AccSell", 2, 300, 1100), move("AccSellReturn", 1, 150, 1200),
                                 move("AccSell", 1, 150, 1300)}))})},
         0,
         0,
         200,
         0,
         {{"الف", 2, 300, 200}},
         false},
        {"a return with stock on hand comes back at the running average, not the default or its price",
         {.products = Json::array(
              {good("الف", 0, 100,
                    Json::array({move("AccBuy", 4, 400, 1100), move("AccBuy", 4, 800, 1150),
                                 move("AccSellReturn", 2, 999, 1200), move("AccSell", 10, 2500, 1300)}))})},
         0,
         0,
         1200,
         0,
         {{"الف", 8, 1501, 1200}},
         false},
        {"a sale before the period lowers the stock carried into it and adds no cost",
         {.products =
              Json::array({good("الف", 10, 100,
                                Json::array({move("AccSell", 8, 1200, 500), move("AccBuy", 2, 600, 1100),
                                             move("AccSell", 4, 1000, 1200)}))})},
         0,
         0,
         800,
         0,
         {{"الف", 4, 1000, 800}},
         true},
        {"a sale after the period changes nothing",
         {.products = Json::array({good(
              "الف", 10, 100, Json::array({move("AccSell", 2, 300, 1500), move("AccSell", 5, 800, 2500)}))})},
         0,
         0,
         200,
         0,
         {{"الف", 2, 300, 200}},
         true},
        {"a buy return lowers the stock at its average and is no cost of sales",
         {.products = Json::array(
              {good("الف", 0, 100,
                    Json::array({move("AccBuy", 4, 400, 1100), move("AccBuy", 4, 800, 1150),
                                 move("AccBuyReturn", 4, 800, 1200), move("AccSell", 4, 900, 1300)}))})},
         0,
         0,
         600,
         0,
         {{"الف", 4, 900, 600}},
         false},
        {"services and goods without stock: buys in the period less buy returns, never listed",
         {.products = Json::array(
              {Json::object({{"Name", "نصب"},
                             {"Type", "service"},
                             {"Exchange",
                              Json::array({move("AccBuy", 1, 500, 1100), move("AccBuyReturn", 1, 200, 1200),
                                           move("AccBuy", 1, 1000, 500), move("AccSell", 1, 700, 1300),
                                           Json::object({{"mode", "AccBuy"}, {"finalPrice", 50}})})}}),
               Json::object({{"Name", "کارتن"},
                             {"TrackStock", false},
                             {"BaseStock", 10},
                             {"Exchange",
                              Json::array({move("AccBuy", 5, 100, 1500), move("AccSell", 2, 80, 1600)})}})})},
         0,
         0,
         0,
         400,
         {},
         false},
        {"production output enters at the cost price production stored, its consumption is no cost of sales",
         {.products = Json::array({Json::object(
              {{"Name", "میز"},
               {"BaseStock", 3}, // already holds the runs: 5 made, 2 taken back into parts
               {"PurchasePrices", Json::array({price("خرید", 100, true), price("بهای تمامشده تولید", 80)})},
               {"ProductionLog", Json::array({made(5, 1100), made(-2, 1150)})},
               {"Exchange", Json::array({move("AccSell", 3, 600, 1200)})}})})},
         0,
         0,
         240,
         0,
         {{"میز", 3, 600, 240}},
         false},
        {"at one moment invoice movements go before production",
         {.products = Json::array({Json::object(
              {{"Name", "میز"},
               {"BaseStock", 5},
               {"PurchasePrices", Json::array({price("خرید", 100, true), price("بهای تمامشده", 80)})},
               {"ProductionLog", Json::array({made(5, 1100)})},
               {"Exchange", Json::array({move("AccSell", 5, 900, 1100)})}})})},
         0,
         0,
         500,
         0,
         {{"میز", 5, 900, 500}},
         false},
        {"products are listed by profit, largest first, ties in list order",
         {.products = Json::array({good("کم", 0, 10, Json::array({move("AccSell", 1, 20, 1100)})),
                                   good("زیاد", 0, 10, Json::array({move("AccSell", 1, 110, 1100)})),
                                   good("کم دوم", 0, 5, Json::array({move("AccSell", 1, 15, 1100)}))})},
         0,
         0,
         25,
         0,
         {{"زیاد", 1, 110, 10}, {"کم", 1, 20, 10}, {"کم دوم", 1, 15, 5}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProfitLossReport r = reportOf(c.books);
        EXPECT_EQ(r.grossSales(), c.grossSales);
        EXPECT_EQ(r.salesReturns(), c.salesReturns);
        EXPECT_EQ(r.cogs(), c.cogs);
        EXPECT_EQ(r.untrackedPurchases(), c.untracked);
        ASSERT_EQ(r.productProfits().size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const ProductProfit& p = r.productProfits()[i];
            EXPECT_EQ(p.name(), QString::fromUtf8(c.lines[i].name)) << i;
            EXPECT_EQ(p.quantity(), c.lines[i].quantity) << i;
            EXPECT_EQ(p.revenue(), c.lines[i].revenue) << i;
            EXPECT_EQ(p.cogs(), c.lines[i].cogs) << i;
        }
        EXPECT_EQ(r.notes().contains(kOpeningNote), c.openingNote);
    }
}

TEST(ProfitLoss, TheDerivedFiguresAreExact) {
    Books books;
    books.sells = Json::array({invoice(1100, 0.3, 0.1), invoice(1200, 1000.1)});
    books.returns = Json::array({invoice(1300, 0.2)});
    books.products = Json::array({good("الف", 10, 0.1, Json::array({move("AccSell", 3, 900.1, 1100)}))});
    books.expenses = Json::array({expense(nullptr, 1500, "اجاره", 0.7), expense(nullptr, 1500, "آب", 0.1)});
    const ProfitLossReport r = reportOf(books);
    EXPECT_EQ(r.grossSales(), 1000.3);
    EXPECT_EQ(r.netSales(), 1000.1);
    EXPECT_EQ(r.cogs(), 0.3);
    EXPECT_EQ(r.grossProfit(), 999.8);
    EXPECT_EQ(r.totalCosts(), 0.8);
    EXPECT_EQ(r.netProfit(), 999);
    EXPECT_EQ(r.netMargin(), std::optional<double>(0.998900109989)); // cut after 12 places
    EXPECT_TRUE(r.isProfit());
    const ProductProfit& line = r.productProfits().at(0);
    EXPECT_EQ(line.profit(), 899.8);
    EXPECT_EQ(line.margin(), std::optional<double>(0.999666703699));

    const ProductProfit unsold(QStringLiteral("x"), 0, 0, 5);
    EXPECT_EQ(unsold.margin(), std::nullopt);
    EXPECT_EQ(unsold.profit(), -5);
}

TEST(ProfitLoss, ExpensesByCategoryInThePeriod) {
    Books books;
    books.expenses = Json::array({
        expense(nullptr, 1100, "اجاره", 100),
        expense(nullptr, 1200, nullptr, 50), // no category: "سایر"
        expense(nullptr, 1300, "", 5),       // an empty name stays empty
        expense(nullptr, 1400, "اجاره", 20),
        expense(nullptr, 2001, "حقوق", 1000),    // after the period
        expense(nullptr, nullptr, "حقوق", 1000), // no moment at all
        // The seventh month has 30 days: back to "CreatedAt".
        expense("1403/07/31", 1500, "تعمیر", 7),
        expense("not a date", 2500, "تعمیر", 1000),
        // A readable date wins over "CreatedAt" (and lies far beyond the period).
        expense("1403/07/30", 1500, "تعمیر", 1000),
    });
    const ProfitLossReport r = reportOf(books);
    const CategoryTotals expected{{QStringLiteral("اجاره"), 120},
                                  {QStringLiteral("سایر"), 50},
                                  {QString(), 5},
                                  {QStringLiteral("تعمیر"), 7}};
    EXPECT_EQ(r.expensesByCategory(), expected);
    EXPECT_EQ(r.totalCosts(), 182);
    EXPECT_EQ(r.netProfit(), -182);
    EXPECT_FALSE(r.isProfit());
}

// A sale and its return both in the period: the goods are back in stock at
// their cost, so that cost must leave the cost of sales.
TEST(ProfitLoss, ASaleTakenBackWholeCostsNothing) {
    const Json withOpening =
        good("الف", 10, 100,
             Json::array({move("AccSell", 10, 1500, 1100), move("AccSellReturn", 10, 1500, 1200)}));
    const Json bought = good("الف", 0, 100,
                             Json::array({move("AccBuy", 10, 1000, 1050), move("AccSell", 10, 1500, 1100),
                                          move("AccSellReturn", 10, 1500, 1200)}));
    for (const Json& product : {withOpening, bought}) {
        Books books;
        books.sells = Json::array({invoice(1100, 1500)});
        books.returns = Json::array({invoice(1200, 1500)});
        books.products = Json::array({product});
        const ProfitLossReport r = reportOf(books);
        EXPECT_EQ(r.netSales(), 0);
        EXPECT_EQ(r.cogs(), 0);
        EXPECT_EQ(r.grossProfit(), 0);
        EXPECT_TRUE(r.productProfits().empty());
    }
    // Part of it taken back: the line keeps what stayed sold.
    Books books;
    books.products = Json::array(
        {good("الف", 10, 100,
              Json::array({move("AccSell", 10, 1500, 1100), move("AccSellReturn", 4, 600, 1200)}))});
    const ProfitLossReport r = reportOf(books);
    EXPECT_EQ(r.cogs(), 600);
    ASSERT_EQ(r.productProfits().size(), 1u);
    EXPECT_EQ(r.productProfits()[0].quantity(), 6);
    EXPECT_EQ(r.productProfits()[0].revenue(), 900);
    EXPECT_EQ(r.productProfits()[0].cogs(), 600);
}

TEST(ProfitLoss, AReturnOfAnEarlierSaleLowersThisPeriodsCost) {
    Books books;
    books.products =
        Json::array({good("الف", 10, 100,
                          Json::array({move("AccSell", 4, 600, 500), move("AccSellReturn", 1, 150, 1500)})),
                     good("ب", 5, 20, Json::array({move("AccSell", 2, 100, 1500)}))});
    const ProfitLossReport r = reportOf(books);
    EXPECT_EQ(r.cogs(), -100 + 40);
    ASSERT_EQ(r.productProfits().size(), 1u); // nothing of "الف" was sold in the period
    EXPECT_EQ(r.productProfits()[0].name(), QStringLiteral("ب"));

    // A return after the period belongs to the next one.
    books.products[0]["Exchange"][1]["updatedAt"] = 2500;
    EXPECT_EQ(reportOf(books).cogs(), 40);
}

// Older records keep no "BaseStock": their "Stock" already holds every
// invoice movement, so the opening is taken back from it.
TEST(ProfitLoss, AProductWithoutItsBaseWalksAsWithIt) {
    const Json exchange = Json::array({move("AccBuy", 6, 900, 500), move("AccSell", 4, 800, 800),
                                       move("AccSell", 7, 1400, 1200), move("AccSellReturn", 1, 200, 1300),
                                       move("AccBuy", 3, 600, 2500)});
    const Json production = Json::array({made(2, 700), made(-1, 1100)});
    Json withBase = good("الف", 8, 120, exchange, production); // 8 already holds the runs' +1
    withBase["Stock"] = 8 + 6 - 4 - 7 + 1 + 3;
    Json withoutBase = withBase;
    withoutBase.erase("BaseStock");

    Books a, b;
    a.products = Json::array({withBase});
    b.products = Json::array({withoutBase});
    const ProfitLossReport ra = reportOf(a);
    const ProfitLossReport rb = reportOf(b);
    // Opening 7 at 120, +6 for 900 (avg 1740/13), -4, +2 at 120, -1, -7, +1 back.
    EXPECT_NE(ra.cogs(), 0);
    EXPECT_EQ(rb.cogs(), ra.cogs());
    ASSERT_EQ(rb.productProfits().size(), 1u);
    EXPECT_EQ(rb.productProfits()[0].quantity(), ra.productProfits()[0].quantity());
    EXPECT_EQ(rb.productProfits()[0].cogs(), ra.productProfits()[0].cogs());
    EXPECT_EQ(rb.notes(), ra.notes());
}

TEST(ProfitLoss, TheConvertersNotesComeFirst) {
    Books books;
    books.sells =
        Json::array({invoice(1100, 100, 0, "USD"), invoice(1200, 50, 0, "EUR"), invoice(1300, 30, 0, "IRR")});
    books.products = Json::array({good("الف", 2, 100, Json::array({move("AccSell", 1, 40, 1400)}))});
    CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{QStringLiteral("USD"), 60000}});
    const ProfitLossReport r = reportOf(books, converter);
    // The dollars at their rate, the euros left out for want of one, rials at 1:10.
    EXPECT_EQ(r.grossSales(), 6000003);

    const QStringList conversion = r.converter().notes();
    ASSERT_EQ(conversion.size(), 3);
    EXPECT_TRUE(conversion.last().contains(QStringLiteral("ثبت نشده"))) << conversion.last().toStdString();
    EXPECT_EQ(r.notes(), conversion + QStringList({kOpeningNote, kRevenueNote, kStockNote}));
    const UnitCounts euros{{QStringLiteral("EUR"), 1}};
    EXPECT_EQ(r.converter().missingCounts(), euros);
}

// A price that enters no figure is never converted, so it adds no note.
TEST(ProfitLoss, AnUnusedDefaultPriceAddsNoNote) {
    Json product =
        good("الف", 0, 10, Json::array({move("AccBuy", 2, 300, 1100), move("AccSell", 1, 200, 1200)}));
    product["PurchasePrices"][0]["Currency"] = "EUR";
    Books books;
    books.products = Json::array({product});
    const ProfitLossReport r = reportOf(books);
    EXPECT_EQ(r.cogs(), 150);
    EXPECT_EQ(r.notes(), QStringList({kRevenueNote, kStockNote}));

    // Sold from empty stock, the price is needed and its missing rate is told.
    books.products[0]["Exchange"][1]["quantity"] = 2;
    books.products[0]["Exchange"].push_back(move("AccSell", 1, 100, 1300));
    const ProfitLossReport empty = reportOf(books);
    EXPECT_EQ(empty.cogs(), 300);
    const UnitCounts euros{{QStringLiteral("EUR"), 1}};
    EXPECT_EQ(empty.converter().missingCounts(), euros);
}

TEST(ProfitLoss, TheDefaultPurchasePriceEntry) {
    using namespace ProfitLossService;
    const Json prices = Json::array({price("الف", -40, false, "USD"), price("ب", 7, true, "EUR")});
    EXPECT_EQ(_priceFrom(prices), 7);
    EXPECT_EQ(_priceFrom(Json::array({price("الف", -40)})), 40);
    EXPECT_EQ(_priceFrom(Json::array()), 0);
    EXPECT_EQ(_priceFrom(Json()), 0);
    EXPECT_FALSE(_priceEntry(Json::array()).has_value());
    const Json product = Json::object({{"PurchasePrices", prices}});
    EXPECT_EQ(_defaultPurchaseUnitCost(product), 7);
    EXPECT_EQ(_defaultPurchaseCurrency(product), QStringLiteral("EUR"));
    EXPECT_EQ(_defaultPurchaseCurrency(Json::object()), std::nullopt);

    CurrencyConverter converter;
    EXPECT_EQ(_manufacturedUnitCost(product, converter), std::nullopt);
    const Json manufactured =
        Json::object({{"PurchasePrices", Json::array({price("خرید", 9), price("بهای تمامشده", -12)})}});
    EXPECT_EQ(_manufacturedUnitCost(manufactured, converter), Decimal::fromInt(12));
}

// Products read through the compact list form walk as the records do.
TEST(ProfitLoss, TheCompactListGivesTheSameReport) {
    Books books;
    books.sells = Json::array({invoice(1100, 1500.5, 10.25)});
    books.products =
        Json::array({good("الف", 3, 100.5,
                          Json::array({move("AccBuy", 2, 300.25, 900), move("AccSell", 4, 1500.5, 1100)}),
                          Json::array({made(1, 1000)})),
                     Json::object({{"Name", "نصب"},
                                   {"Type", "service"},
                                   {"Exchange", Json::array({move("AccBuy", 1, 70, 1500)})}})});
    Json old = books.products[0];
    old.erase("BaseStock");
    old["Stock"] = 3 + 2 - 4;
    books.products.push_back(old);
    books.expenses = Json::array({expense(nullptr, 1200, "اجاره", 12.5)});
    const JsonTape sells = JsonTape::fromJson(books.sells);
    const JsonTape products = JsonTape::fromJson(books.products);
    const JsonTape expenses = JsonTape::fromJson(books.expenses);
    CurrencyConverter onTapes;
    const ProfitLossReport tape = ProfitLossService::computeProfitLoss(
        sells.view(), JsonTape().view(), products.view(), expenses.view(), kPeriod, onTapes);
    const ProfitLossReport tree = reportOf(books);
    EXPECT_EQ(tape.grossSales(), tree.grossSales());
    EXPECT_EQ(tape.cogs(), tree.cogs());
    EXPECT_EQ(tape.untrackedPurchases(), tree.untrackedPurchases());
    EXPECT_EQ(tape.expensesByCategory(), tree.expensesByCategory());
    EXPECT_EQ(tape.productProfits().size(), 2u);
    EXPECT_EQ(tape.notes(), tree.notes());
    // Opening 3 - 1 made at 100.5, +2 for 300.25, +1 made, 4 sold: 601.75 * 4 / 5, twice.
    EXPECT_EQ(tree.cogs(), 962.8);
}

TEST(ProfitLossPeriod, DaysInTehranStartAtTheirFirstMoment) {
    LocalZone zone("Asia/Tehran");
    const auto utc = [](int y, int m, int d, int h, int min, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::UTC).toMSecsSinceEpoch();
    };
    using ProfitLossService::jalaliDateToEpoch;
    EXPECT_EQ(jalaliDateToEpoch(QStringLiteral("1399/01/01")), utc(2020, 3, 19, 20, 30)); // +03:30
    // Clocks went from 24:00 to 01:00 as 2 Farvardin 1399 began.
    EXPECT_EQ(jalaliDateToEpoch(QStringLiteral("1399/01/02")), utc(2020, 3, 20, 20, 30));
    EXPECT_EQ(jalaliDateToEpoch(QStringLiteral("۱۳۹۹/۰۱/۰۲")), utc(2020, 3, 20, 20, 30));
    EXPECT_EQ(jalaliDateToEpoch(QStringLiteral("1399/01/03")), utc(2020, 3, 21, 19, 30)); // +04:30
    for (const char* bad :
         {"", "1399/01", "1399/1/2/3", "1399/13/01", "1399/07/31", "1399/aa/01", "1399-01-02"})
        EXPECT_EQ(jalaliDateToEpoch(QString::fromUtf8(bad)), std::nullopt) << bad;

    const JalaliDate first{1399, 1, 1}, second{1399, 1, 2};
    const std::optional<ReportPeriod> one = ReportPeriod::ofDays(first, first);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->from, utc(2020, 3, 19, 20, 30));
    EXPECT_EQ(one->to, utc(2020, 3, 20, 20, 29, 59, 999)); // 23:59:59.999, just before the clock change
    EXPECT_TRUE(one->contains(QDateTime(QDate(2020, 3, 20), QTime(23, 59, 59, 999)).toMSecsSinceEpoch()));
    EXPECT_FALSE(one->contains(one->to + 1));

    const std::optional<ReportPeriod> skipped = ReportPeriod::ofDays(second, second);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->from, utc(2020, 3, 20, 20, 30));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(skipped->from).time(), QTime(1, 0));
    EXPECT_TRUE(skipped->contains(QDateTime(QDate(2020, 3, 21), QTime(23, 59, 59, 999)).toMSecsSinceEpoch()));
    EXPECT_FALSE(skipped->contains(skipped->to + 1));
    EXPECT_EQ(ReportPeriod::ofDays(JalaliDate{1399, 7, 31}, second), std::nullopt);

    // An expense dated on the day with the skipped midnight is in that day only.
    Books books;
    books.expenses = Json::array({expense("1399/01/02", nullptr, "اجاره", 10)});
    EXPECT_EQ(reportOf(books, *skipped).totalCosts(), 10);
    EXPECT_EQ(reportOf(books, *one).totalCosts(), 0);
}

namespace {
class ProfitLossBooks : public BooksFixture {
  protected:
    static void set(DataController& controller, const char* key, Json list) {
        await(controller.write(QString::fromLatin1(key), std::move(list)));
    }
};
} // namespace

// The short form reads the lists the controllers hold now.
TEST_F(ProfitLossBooks, TheControllersListsAreRead) {
    Books books;
    books.sells = Json::array({invoice(1100, 1200, 200)});
    books.returns = Json::array({invoice(1200, 110, 10)});
    books.products = Json::array({good("الف", 5, 100, Json::array({move("AccSell", 2, 1000, 1100)}))});
    books.expenses = Json::array({expense(nullptr, 1300, "اجاره", 150)});
    set(Database::sellCTRL(), "AccSellFactorsList", books.sells);
    set(Database::sellCTRL(), "AccSellReturnFactorsList", books.returns);
    set(Database::productCTRL(), "ProductsList", books.products);
    set(Database::expenceCTRL(), "ExpencesList", books.expenses);

    const ProfitLossReport r = ProfitLossService::computeProfitLoss(kPeriod.from, kPeriod.to);
    EXPECT_EQ(r.currency(), QStringLiteral("IRT"));
    EXPECT_EQ(r.netSales(), 900);
    EXPECT_EQ(r.cogs(), 200);
    EXPECT_EQ(r.totalCosts(), 150);
    EXPECT_EQ(r.netProfit(), 550);
    const ProfitLossReport inRial = ProfitLossService::computeProfitLoss(
        kPeriod.from, kPeriod.to, CurrencyConverter(QStringLiteral("IRR")));
    EXPECT_EQ(inRial.currency(), QStringLiteral("IRR"));
    EXPECT_EQ(inRial.netProfit(), 5500);
}
