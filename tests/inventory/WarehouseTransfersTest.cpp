#include "inventory/WarehouseService.h"

#include "core/Database.h"
#include "core/ProductHelpers.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <gtest/gtest.h>

using namespace WarehouseService;

namespace {

Json item(const char* productTag, Json quantity) {
    Json i = Json::object();
    i["ProductTag"] = productTag;
    i["Quantity"] = std::move(quantity);
    return i;
}

Json transfer(const char* tag, Json from, Json to, Json items) {
    Json t = Json::object();
    t["Tag"] = tag;
    t["ID"] = 1;
    t["Date"] = "1404/03/01";
    if (!from.is_null()) t["FromTag"] = std::move(from);
    if (!to.is_null()) t["ToTag"] = std::move(to);
    t["Items"] = std::move(items);
    return t;
}

Json sale(double quantity, const char* warehouse) {
    Json e = Json::object();
    e["mode"] = "AccSell";
    e["quantity"] = quantity;
    if (warehouse) e["warehouse"] = warehouse;
    return e;
}

Json purchase(double quantity, const char* warehouse) {
    Json e = sale(quantity, warehouse);
    e["mode"] = "AccBuy";
    return e;
}

Json good(double base, Json exchange = Json::array()) {
    Json p = Json::object();
    p["Tag"] = "P";
    p["Name"] = "پیچ";
    p["Unit"] = "PCS";
    p["BaseStock"] = base;
    p["Exchange"] = std::move(exchange);
    return p;
}

Json warehouses() {
    Json w = Json::object();
    w["Tag"] = "W";
    w["ID"] = 2;
    w["Name"] = "شعبه";
    Json w2 = w;
    w2["Tag"] = "W2";
    w2["ID"] = 3;
    w2["Name"] = "دوم";
    return Json::array({w, w2});
}

TransferBooks books(Json products, Json transfers = Json::array(), bool allowNegative = false) {
    return TransferBooks{std::move(products), std::move(transfers), warehouses(), allowNegative};
}

QString shortage(const char* warehouse, const char* before, const char* after) {
    return QStringLiteral("«پیچ» در «") + QString::fromUtf8(warehouse) +
           QStringLiteral("» کافی نیست: موجودی ") + QString::fromUtf8(before) +
           QStringLiteral(" عدد است و با این حواله به ") + QString::fromUtf8(after) +
           QStringLiteral(" می‌رسد.");
}

} // namespace

TEST(WarehouseTransfers, NumbersFollowTheLargest) {
    EXPECT_EQ(nextTransferId(Json::array()), 1);
    Json list = Json::array();
    for (int id : {1, 2, 7}) {
        Json t = Json::object();
        t["ID"] = id;
        list.push_back(t);
    }
    list.push_back(Json::object());
    EXPECT_EQ(nextTransferId(list), 8);
}

TEST(WarehouseTransfers, TheNewVersionIsCheckedFirstInItsOrder) {
    Json service = good(0);
    service["Tag"] = "S";
    service["Name"] = "نصب";
    service["Type"] = "service";
    const TransferBooks b = books(Json::array({good(10), service}));
    EXPECT_EQ(transferProblems(b, "", transfer("T", nullptr, nullptr, Json::array())),
              (QStringList{"انبار مبدأ انتخاب نشده است.", "انبار مقصد انتخاب نشده است.",
                           "هیچ کالایی برای انتقال وارد نشده است."}));
    EXPECT_EQ(transferProblems(b, "", transfer("T", "WHS_CENTRAL", "", Json::array({item("P", 1)}))),
              (QStringList{"انبار مقصد انتخاب نشده است.", "انبار مبدأ و مقصد نمی‌توانند یکی باشند."}));
    EXPECT_EQ(transferProblems(b, "",
                               transfer("T", "WHS_CENTRAL", "W",
                                        Json::array({item("GONE", 1), item("S", 5), item("P", 0),
                                                     item("P", "x"), item("P", -1)}))),
              (QStringList{"ردیف 1: کالا از فهرست انتخاب نشده است.",
                           "ردیف 2: «نصب» موجودی انبار ندارد و جابه‌جا نمی‌شود.",
                           "ردیف 3: مقدار باید بیشتر از صفر باشد.", "ردیف 4: مقدار باید بیشتر از صفر باشد.",
                           "ردیف 5: مقدار باید بیشتر از صفر باشد."}));
}

TEST(WarehouseTransfers, NoChangeMayLeaveAWarehouseShortOrShorter) {
    const Json centralAtMinus3 = good(0, Json::array({sale(3, nullptr), purchase(2, "W")}));
    const Json stored = transfer("T", "WHS_CENTRAL", "W", Json::array({item("P", 5)}));
    const struct {
        const char* name;
        TransferBooks books;
        QString tag;
        std::optional<Json> transfer;
        QStringList problems;
    } cases[] = {
        {"all ten",
         books(Json::array({good(10)})),
         "",
         transfer("N", "WHS_CENTRAL", "W", Json::array({item("P", 10)})),
         {}},
        {"eleven of ten",
         books(Json::array({good(10)})),
         "",
         transfer("N", "WHS_CENTRAL", "W", Json::array({item("P", 11)})),
         {shortage("انبار مرکزی", "10", "-1")}},
        {"eleven, negative stock allowed",
         books(Json::array({good(10)}), Json::array(), true),
         "",
         transfer("N", "WHS_CENTRAL", "W", Json::array({item("P", 11)})),
         {}},
        {"negative stock allowed, still checked",
         books(Json::array({good(10)}), Json::array(), true),
         "",
         transfer("N", "WHS_CENTRAL", "W", Json::array()),
         {"هیچ کالایی برای انتقال وارد نشده است."}},
        {"central at -3 rises",
         books(Json::array({centralAtMinus3})),
         "",
         transfer("N", "W", "WHS_CENTRAL", Json::array({item("P", 2)})),
         {}},
        {"central at -3 falls",
         books(Json::array({centralAtMinus3})),
         "",
         transfer("N", "WHS_CENTRAL", "W", Json::array({item("P", 1)})),
         {shortage("انبار مرکزی", "-3", "-4")}},
        {"two items of one product",
         books(Json::array({good(10)})),
         "",
         transfer("N", "WHS_CENTRAL", "W", Json::array({item("P", 6), item("P", 5)})),
         {shortage("انبار مرکزی", "10", "-1")}},
        {"delete before the sale",
         books(Json::array({good(5)}), Json::array({stored})),
         "T",
         std::nullopt,
         {}},
        {"delete after the sale",
         books(Json::array({good(5, Json::array({sale(4, "W")}))}), Json::array({stored})),
         "T",
         std::nullopt,
         {shortage("شعبه", "1", "-4")}},
        {"edit from 5 to 6 with 1 to spare",
         books(Json::array({good(6)}), Json::array({stored})),
         "T",
         transfer("T", "WHS_CENTRAL", "W", Json::array({item("P", 6)})),
         {}},
        {"edit from 5 to 6 with none to spare",
         books(Json::array({good(5)}), Json::array({stored})),
         "T",
         transfer("T", "WHS_CENTRAL", "W", Json::array({item("P", 6)})),
         {shortage("انبار مرکزی", "0", "-1")}},
        {"edit to another destination",
         books(Json::array({good(5, Json::array({sale(4, "W")}))}), Json::array({stored})),
         "T",
         transfer("T", "WHS_CENTRAL", "W2", Json::array({item("P", 5)})),
         {shortage("شعبه", "1", "-4")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transferProblems(c.books, c.tag, c.transfer), c.problems);
    }
}

// The rule the form marks its lines by and the save refuses by.
TEST(WarehouseTransfers, AStockRunsShortWhenItEndsBelowZeroAndLower) {
    const struct {
        const char *before, *after;
        bool runsShort;
    } cases[] = {
        {"10", "0", false},  {"10", "-1", true},  {"0", "-0.001", true}, {"-3", "-4", true},
        {"-3", "-3", false}, {"-3", "-1", false}, {"-3", "2", false},    {"5", "7", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runsShort(*Decimal::parse(c.before), *Decimal::parse(c.after)), c.runsShort)
            << c.before << " -> " << c.after;
}

TEST(WarehouseTransfers, TypedQuantitiesReadAnyDigitsAndCommas) {
    const struct {
        QString typed;
        const char* quantity;
    } cases[] = {
        {"1234.5", "1234.5"}, {"۱۲۳۴.۵", "1234.5"}, {"١٢٣٤.٥", "1234.5"}, {" 1,234.5 ", "1234.5"},
        {"", "0"},            {"x", "0"},           {"-2", "-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedQuantity(c.typed), *Decimal::parse(c.quantity)) << c.typed.toStdString();
    EXPECT_EQ(lineQuantity({.quantity = "9", .storedQuantity = Json(1.23456)}), *Decimal::parse("1.23456"));
    EXPECT_EQ(lineQuantity({.quantity = "9"}), *Decimal::parse("9"));
}

TEST(WarehouseTransfers, TheFormsRecord) {
    const Json products = Json::array({good(10)});
    const Json stored = Json::array({transfer("T", "WHS_CENTRAL", "W", Json::array()), [] {
                                         Json t = Json::object();
                                         t["ID"] = 6;
                                         return t;
                                     }()});
    const TransferFields fields{
        .tag = "N",
        .date = " 1404/03/02 ",
        .fromTag = "WHS_CENTRAL",
        .toTag = "W",
        .note = " یادداشت ",
        .lines = {{.tag = "L1", .productTag = "P", .productName = " پیچ ", .quantity = "۲,۵۰۰"},
                  {.tag = "L2", .productTag = "", .productName = " ", .quantity = " "},
                  {.tag = "L3", .productTag = "", .productName = "چیزی", .quantity = ""},
                  {.tag = "L4", .productTag = "P", .productName = "پیچ", .quantity = "9",
                   .storedQuantity = Json(1.23456)}}};

    // A new transfer: the next number; the wholly blank line is left out.
    EXPECT_EQ(transferRecord(std::nullopt, fields, products, stored, 1000).dump(),
              R"({"Tag":"N","ID":7,"Date":"1404/03/02","FromTag":"WHS_CENTRAL","ToTag":"W","Note":"یادداشت",)"
              R"("Items":[{"Tag":"L1","ProductTag":"P","ProductName":"پیچ","Unit":"PCS","Quantity":2500.0},)"
              R"({"Tag":"L3","ProductTag":"","ProductName":"چیزی","Unit":"","Quantity":0.0},)"
              R"({"Tag":"L4","ProductTag":"P","ProductName":"پیچ","Unit":"PCS","Quantity":1.23456}],)"
              R"("CreatedAt":1000,"EditDate":1000})");

    // An edit keeps its number, creation and unknown keys in their places.
    Json opened = transfer("N", "W", "WHS_CENTRAL", Json::array());
    opened["CreatedAt"] = 5;
    opened["Extra"] = "kept";
    TransferFields one = fields;
    one.lines.resize(1);
    EXPECT_EQ(transferRecord(opened, one, products, stored, 2000).dump(),
              R"({"Tag":"N","ID":1,"Date":"1404/03/02","FromTag":"WHS_CENTRAL","ToTag":"W",)"
              R"("Items":[{"Tag":"L1","ProductTag":"P","ProductName":"پیچ","Unit":"PCS","Quantity":2500.0}],)"
              R"("CreatedAt":5,"Extra":"kept","Note":"یادداشت","EditDate":2000})");
    // A stored number of null is given one.
    opened["ID"] = nullptr;
    EXPECT_EQ(transferRecord(opened, one, products, stored, 2000)["ID"], 7);
}

namespace {
class TransferWrites : public BooksFixture {
  protected:
    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(QStringLiteral("+989121234567")));
    }
};
} // namespace

TEST_F(TransferWrites, SavingReplacesByTagAndRedrawsTheProducts) {
    ProductsController& products = Database::productCTRL();
    std::vector<QString> changes;
    QObject::connect(&products, &DataController::changed,
                     [&](const QString& key) { changes.push_back(key); });
    Json first = transfer("T1", "WHS_CENTRAL", "W", Json::array({item("P", 1)}));
    first["Extra"] = "kept";
    EXPECT_TRUE(await(saveTransfer(first)).isStored());
    EXPECT_EQ(changes, (std::vector<QString>{"WarehouseTransfers", "ProductsList"}));
    EXPECT_TRUE(await(saveTransfer(transfer("T2", "W", "WHS_CENTRAL", Json::array()))).isStored());
    first["Note"] = "ویرایش";
    EXPECT_TRUE(await(saveTransfer(first)).isStored());
    const Json& stored = products.get("WarehouseTransfers");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], first);
    EXPECT_EQ(nextTransferId(), 2);
    EXPECT_TRUE(await(deleteTransfer(QStringLiteral("T1"))).isStored());
    EXPECT_EQ(products.get("WarehouseTransfers").size(), 1u);
}

namespace {
class TransferWithoutBooks : public BooksFixture {};
} // namespace

// A page must not say "saved" for a write that no books took.
TEST_F(TransferWithoutBooks, AWriteWithoutOpenBooksIsNotStored) {
    const WriteOutcome outcome =
        await(saveTransfer(transfer("T1", "WHS_CENTRAL", "W", Json::array({item("P", 1)}))));
    EXPECT_FALSE(outcome.isStored());
    EXPECT_EQ(outcome.reason, WriteOutcome::notOpenText());
    EXPECT_EQ(Database::productCTRL().get("WarehouseTransfers").size(), 1u);
}
