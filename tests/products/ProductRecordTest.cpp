#include "products/ProductRecord.h"

#include "core/Database.h"
#include "core/ProductHelpers.h"
#include "products/ProductList.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <gtest/gtest.h>

using namespace ProductRecord;

namespace {

std::vector<std::string> productKeysOf(const Json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

Json sale(const char* linkedTag, double quantity, const char* invoiceTag = "INV_X") {
    Json e = Json::object();
    e["linkedTag"] = linkedTag;
    e["invoiceTag"] = invoiceTag;
    e["mode"] = "AccSell";
    e["quantity"] = quantity;
    return e;
}

Json good(const char* tag, Json base, Json stock, Json exchange) {
    Json p = Json::object();
    p["Tag"] = tag;
    p["Name"] = tag;
    if (!base.is_null()) p["BaseStock"] = std::move(base);
    if (!stock.is_null()) p["Stock"] = std::move(stock);
    if (!exchange.is_null()) p["Exchange"] = std::move(exchange);
    return p;
}

Json row(const char* tag, const char* productTag, double quantity, const char* warehouse = nullptr) {
    Json r = Json::object();
    r["Tag"] = tag;
    r["ProductTag"] = productTag;
    r["Quantity"] = quantity;
    if (warehouse) r["Warehouse"] = warehouse;
    r["Unit"] = "PCS";
    r["Price"] = 100;
    return r;
}

Json invoice(const char* tag, Json items) {
    Json i = Json::object();
    i["Tag"] = tag;
    i["ID"] = 31;
    i["BuyerName"] = "علی";
    i["BuyerTag"] = "PRS_1";
    i["Warehouse"] = "W2";
    i["FactorMoneyUnit"] = "Toman";
    i["CreateDate"] = 1000;
    i["Items"] = std::move(items);
    return i;
}

} // namespace

TEST(ProductRecord, ANewRecordHasItsKeysInOrderAndRealStocks) {
    Json fields = Json::object();
    fields["Name"] = "پیچ";
    fields["BaseStock"] = 5;
    fields["MinStock"] = 2;
    fields["Unit"] = "KG";
    const Json record = newProduct("PRD_1", 77, fields);
    EXPECT_EQ(productKeysOf(record),
              (std::vector<std::string>{"Tag", "CreatedAt", "ID", "Type", "Name", "Code", "Barcode",
                                        "Description", "SalePrices", "PurchasePrices", "BaseStock",
                                        "MinStock", "Unit", "TrackStock", "CategoryTag", "ImageUrls",
                                        "CustomFields", "Stock", "Exchange"}));
    const std::string text = record.dump();
    EXPECT_NE(text.find("\"BaseStock\":5.0,\"MinStock\":2.0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Stock\":5.0,\"Exchange\":[]"), std::string::npos) << text;
    EXPECT_EQ(record["Type"], "product");
    EXPECT_EQ(record["TrackStock"], true);
    EXPECT_EQ(record["CreatedAt"], 77);

    Json service = Json::object();
    service["Type"] = "service";
    EXPECT_EQ(newProduct("PRD_2", 1, service)["Unit"], "NOUNIT");
    EXPECT_EQ(newProduct("PRD_2", 1, service).dump().find("\"BaseStock\":0.0") != std::string::npos, true);
}

// Records without "BaseStock" already count their entries in "Stock"; a new
// row starts from the same base either way.
TEST(ProductRecord, EveryWriterStartsFromTheSameBase) {
    const struct {
        const char* name;
        Json product;
        double base;
    } cases[] = {
        {"base, entries", good("P", 10.0, 8.0, Json::array({sale("R0", 2)})), 10},
        {"base, no entries", good("P", 10.0, 10.0, Json::array()), 10},
        {"no base, entries", good("P", nullptr, 8.0, Json::array({sale("R0", 2)})), 10},
        {"no base, no entries", good("P", nullptr, 7.0, nullptr), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double entries =
            c.product.contains("Exchange") ? Database::exchangeNet(c.product["Exchange"]) : 0;
        Json list = Json::array({c.product});
        ASSERT_TRUE(syncStockExchange(list, "P", sale("R1", 1), 5));
        EXPECT_EQ(list[0]["BaseStock"], c.base);
        EXPECT_EQ(list[0]["Stock"], c.base + entries - 1);
        EXPECT_EQ(list[0]["UpdatedAt"], 5);

        // Taking the row out again gives the stock back; the base stays.
        ASSERT_TRUE(cleanExchangeForItem(list, "R1", "P", 6));
        EXPECT_EQ(list[0]["Stock"], c.base + entries);
        EXPECT_EQ(Database::productBase(list[0]).toDouble(), c.base);

        // The same for a record that never had its base stored.
        Json old = Json::array({c.product});
        ASSERT_TRUE(removeExchangeEntries(old, "P", {"R0"}, 7) || !c.product.contains("Exchange") ||
                    c.product["Exchange"].empty());
        EXPECT_EQ(Database::productBase(old[0]).toDouble(), c.base);
    }
}

// Many rows' entries at once leave the list as the same entries one by one:
// a row met twice replaces its entry, a second product of the same tag and
// an unknown tag are left alone, a product without stock takes no warehouse.
TEST(ProductRecord, EntriesInOneGoEqualEntriesOneByOne) {
    Json service = good("S", nullptr, nullptr, Json::array());
    service["Type"] = "service";
    const Json products = Json::array({good("P", 10.0, 10.0, Json::array({sale("R0", 2)})), service,
                                       good("Q", 5.0, 5.0, nullptr), good("P", 3.0, 3.0, Json::array())});
    Json inWarehouse = sale("R2", 1);
    inWarehouse["warehouse"] = "W2";
    const std::vector<std::pair<QString, Json>> entries = {
        {"P", sale("R1", 1)}, {"Q", sale("R3", 2)}, {"S", inWarehouse},  {"NONE", sale("R4", 1)},
        {"P", sale("R1", 4)}, {"", sale("R5", 1)},  {"P", sale("R6", 1)}};
    Json oneByOne = products;
    bool changed = false;
    for (const auto& [tag, entry] : entries)
        changed = syncStockExchange(oneByOne, tag, entry, 9) || changed;
    Json together = products;
    EXPECT_EQ(syncStockExchanges(together, entries, 9), changed);
    EXPECT_EQ(together, oneByOne);
    EXPECT_EQ(together[0]["Stock"], 3); // 10 - 2 - 4 - 1
    EXPECT_EQ(together[3], products[3]);
    EXPECT_FALSE(together[1]["Exchange"][0].contains("warehouse"));

    Json untouched = products;
    EXPECT_FALSE(syncStockExchanges(untouched, {{"NONE", sale("R1", 1)}}, 9));
    EXPECT_EQ(untouched, products);
}

TEST(ProductRecord, ReconcilingAnInvoiceChangesOnlyWhatItsRowsAsk) {
    Json service = good("S", nullptr, nullptr, nullptr);
    service["Type"] = "service";
    Json other = good("O", 0.0, 0.0, Json::array({sale("X1", 1, "INV_OTHER")}));
    Json products = Json::array({good("P", 10.0, 10.0, Json::array()), service, other});
    products[0]["Extra"] = "kept";

    Json inv = invoice("INV_1", Json::array({row("R1", "P", 2), row("R2", "P", 3, " W3 "), row("R3", "S", 1),
                                             row("", "P", 9), row("R5", "", 9)}));
    ASSERT_TRUE(reconcileFactorExchanges(products, inv, "INV_1", "AccSell", 50));
    const Json& entries = products[0]["Exchange"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["warehouse"], "W2");
    EXPECT_EQ(entries[1]["warehouse"], "W3");
    EXPECT_EQ(entries[0]["currency"], "IRT");
    EXPECT_EQ(entries[0]["updatedAt"], 1000);
    EXPECT_EQ(productKeysOf(entries[0]),
              (std::vector<std::string>{"linkedTag", "invoiceTag", "invoiceID", "personName", "personTag",
                                        "mode", "quantity", "warehouse", "unit", "price", "totalPrice",
                                        "discount", "finalPrice", "currency", "note", "updatedAt"}));
    EXPECT_EQ(products[0]["Stock"], 5.0);
    EXPECT_EQ(products[0]["Extra"], "kept");
    // A service keeps entries but no warehouse, and no stock is written.
    ASSERT_EQ(products[1]["Exchange"].size(), 1u);
    EXPECT_FALSE(products[1]["Exchange"][0].contains("warehouse"));
    EXPECT_FALSE(products[1].contains("Stock"));
    EXPECT_FALSE(products[2].contains("UpdatedAt"));

    // Saved again unchanged: nothing changes.
    const Json before = products;
    EXPECT_FALSE(reconcileFactorExchanges(products, inv, "INV_1", "AccSell", 60));
    EXPECT_EQ(products, before);

    // One row removed: only its entry goes; the other keeps its moment.
    inv["EditDate"] = 2000;
    inv["Items"].erase(inv["Items"].begin() + 1);
    ASSERT_TRUE(reconcileFactorExchanges(products, inv, "INV_1", "AccSell", 70));
    ASSERT_EQ(products[0]["Exchange"].size(), 1u);
    EXPECT_EQ(products[0]["Exchange"][0]["linkedTag"], "R1");
    EXPECT_EQ(products[0]["Exchange"][0]["updatedAt"], 1000);
    EXPECT_EQ(products[0]["Stock"], 8.0);
    EXPECT_EQ(products[2], before[2]);

    // The invoice deleted: its entries go everywhere.
    ASSERT_TRUE(removeInvoiceExchanges(products, "INV_1", 80));
    EXPECT_TRUE(products[0]["Exchange"].empty());
    EXPECT_EQ(products[0]["Stock"], 10.0);
    EXPECT_TRUE(products[1]["Exchange"].empty());
}

TEST(ProductRecord, AProductionRunAndItsReversalLeaveEveryStockAsItWas) {
    Json products =
        Json::array({good("G", 2.0, 1.0, Json::array({sale("R1", 1)})), good("M1", 10.0, 10.0, Json::array()),
                     good("M2", nullptr, 5.5, Json::array({sale("R2", 0.5)}))});
    const Json before = products;
    const Decimal multiplier = Decimal::fromInt(3);
    ASSERT_TRUE(adjustProductBaseStock(products, "1404/01/10", "M1", "production-consume", "RUN",
                                       "WHS_CENTRAL", -(*Decimal::parse("0.3") * multiplier), 10));
    ASSERT_TRUE(adjustProductBaseStock(products, "1404/01/10", "M2", "production-consume", "RUN", "W2",
                                       -(*Decimal::parse("1.5") * multiplier), 10));
    ASSERT_TRUE(adjustProductBaseStock(products, "1404/01/10", "G", "production-output", "RUN", " W3 ",
                                       multiplier, 10));
    EXPECT_EQ(products[1]["BaseStock"], 9.1);
    EXPECT_EQ(products[1]["Stock"], 9.1);
    EXPECT_EQ(products[2]["BaseStock"], 1.5);
    EXPECT_EQ(products[2]["Stock"], 1.0);
    EXPECT_EQ(products[0]["Stock"], 4.0);
    EXPECT_FALSE(products[1]["ProductionLog"][0].contains("Warehouse"));
    EXPECT_EQ(products[0]["ProductionLog"][0]["Warehouse"], "W3");
    EXPECT_EQ(productKeysOf(products[2]["ProductionLog"][0]),
              (std::vector<std::string>{"Delta", "Reason", "RefTag", "Date", "At", "Warehouse"}));

    ASSERT_TRUE(reverseProductionStock(products, "RUN", 20));
    for (std::size_t i = 0; i < products.size(); ++i) {
        SCOPED_TRACE(products[i]["Tag"].get<std::string>());
        EXPECT_EQ(products[i]["Stock"], before[i]["Stock"]);
        EXPECT_EQ(Database::productBase(products[i]), Database::productBase(before[i]));
        if (before[i].contains("BaseStock")) {
            EXPECT_EQ(products[i]["BaseStock"], before[i]["BaseStock"]);
        }
        EXPECT_TRUE(products[i]["ProductionLog"].empty());
    }
    EXPECT_FALSE(reverseProductionStock(products, "RUN", 30));
}

TEST(ProductRecord, TheCostBecomesTheDefaultPurchasePrice) {
    Json products = Json::array({good("G", 1.0, 1.0, Json::array()), good("H", 1.0, 1.0, Json::array())});
    Json first = Json::object();
    first["Name"] = "الف";
    first["Amount"] = 5.0;
    Json second = first;
    second["IsDefault"] = true;
    products[1]["PurchasePrices"] = Json::array({first, second});
    ASSERT_TRUE(updateProductPurchasePrice(products, "IRT", "G", 12.5, 3));
    EXPECT_EQ(products[0]["PurchasePrices"],
              Json::parse(R"([{"Name":"بهای تمامشده","Amount":12.5,"Currency":"IRT","IsDefault":true}])"));
    ASSERT_TRUE(updateProductPurchasePrice(products, "USD", "H", 2, 3));
    EXPECT_EQ(products[1]["PurchasePrices"][0]["Amount"], 5.0);
    EXPECT_EQ(products[1]["PurchasePrices"][1]["Amount"], 2.0);
    EXPECT_EQ(products[1]["PurchasePrices"][1]["Currency"], "USD");
    products[0]["Type"] = "service";
    EXPECT_FALSE(updateProductPurchasePrice(products, "IRT", "G", 1, 4));
}

TEST(ProductRecord, APersonChangeAndACategoryMoveTouchOnlyTheirKeys) {
    Json products =
        Json::array({good("P", 1.0, 0.0, Json::array({sale("R1", 1, "INV_1"), sale("R2", 1, "INV_2")})),
                     good("Q", 1.0, 1.0, Json::array())});
    const Json before = products;
    ASSERT_TRUE(syncBuyerToExchanges(products, "INV_1", "مریم", "PRS_9", 40));
    EXPECT_EQ(products[0]["Exchange"][0]["personName"], "مریم");
    EXPECT_EQ(products[0]["Exchange"][0]["personTag"], "PRS_9");
    EXPECT_EQ(products[0]["Exchange"][0]["updatedAt"], 40);
    EXPECT_EQ(products[0]["Exchange"][1], before[0]["Exchange"][1]);
    EXPECT_EQ(products[0]["Stock"], 0.0);
    EXPECT_EQ(products[1], before[1]);

    ASSERT_TRUE(moveToCategory(products, {"Q", "GONE"}, "GRP_1"));
    EXPECT_EQ(products[1]["CategoryTag"], "GRP_1");
    EXPECT_FALSE(products[0].contains("CategoryTag"));
    EXPECT_FALSE(moveToCategory(products, {"GONE"}, "GRP_1"));
}

// The form's opening stock: the typed figure's change since it was loaded,
// laid on the live base when the edit's turn comes.
TEST(ProductRecord, TheFormsOpeningStockMovesTheLiveBase) {
    const Json live = good("P", 12.5, nullptr, nullptr);
    const Json older = good("P", nullptr, 7, Json::array({sale("R1", 3)})); // base 10
    const struct {
        const char* name;
        Json live;
        QString loaded, typed;
        std::optional<double> base; // none: the live base stays
    } cases[] = {
        {"untouched", live, "10", "10", std::nullopt},
        {"untouched, other digits and blanks", live, "10", " ۱۰ ", std::nullopt},
        {"raised by 5", live, "10", "15", 17.5},
        {"lowered to 0", live, "10", "0", 2.5},
        {"emptied", live, "10", "", 2.5},
        {"typed in Persian digits", live, "10", "۱۲", 14.5},
        {"from nothing", live, "", "3", 15.5},
        {"exact decimals", live, "0.1", "0.3", 12.7},
        {"an older record's base", older, "10", "11", 11.0},
    };
    Json fields = Json::object();
    fields["Name"] = "پیچ";
    fields["BaseStock"] = 99.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OpeningStock opening = openingFromForm(c.loaded, c.typed);
        const Json written = fieldsWithOpening(fields, c.live, opening);
        EXPECT_EQ(written["Name"], "پیچ");
        if (c.base)
            EXPECT_EQ(written["BaseStock"], *c.base);
        else
            EXPECT_FALSE(written.contains("BaseStock"));
    }
    // Fields that carry their own figure keep it.
    EXPECT_EQ(fieldsWithOpening(fields, live, OpeningStock())["BaseStock"], 99.0);
}

namespace {
class ProductWrites : public BooksFixture {
  protected:
    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(QStringLiteral("+989121234567")));
    }
    const Json& list() { return Database::productCTRL().get("ProductsList"); }
};
} // namespace

// Another writer changes the record while the form is open; saving the form
// keeps what it wrote.
TEST_F(ProductWrites, TheEditOverlayKeepsWhatOthersWroteMeanwhile) {
    Json fields = Json::object();
    fields["Name"] = "پیچ";
    fields["BaseStock"] = 10;
    ASSERT_TRUE(await(saveNewProduct(newProduct("P", 1, fields))).isStored());
    const Json opened = list()[0];

    std::function<bool(Json&)> meanwhile = [](Json& products) {
        products[0]["Unknown"] = "از نسخه دیگر";
        return adjustProductBaseStock(products, "1404/01/01", "P", "production-output", "RUN", nullptr,
                                      Decimal::fromInt(2), 2) &&
               syncStockExchange(products, "P", sale("R1", 4), 2);
    };
    std::optional<WriteOutcome> outcome = await(changeProducts(std::move(meanwhile)));
    ASSERT_TRUE(outcome && outcome->isStored());

    Json edited = opened;
    edited["Name"] = "پیچ ۲";
    edited["BaseStock"] = 20;
    outcome = await(saveEditedProduct("P", edited));
    ASSERT_TRUE(outcome && outcome->isStored());
    const Json& saved = list()[0];
    EXPECT_EQ(saved["Name"], "پیچ ۲");
    EXPECT_EQ(saved["Unknown"], "از نسخه دیگر");
    EXPECT_EQ(saved["Exchange"].size(), 1u);
    EXPECT_EQ(saved["ProductionLog"].size(), 1u);
    EXPECT_EQ(saved["BaseStock"], 20.0);
    EXPECT_EQ(saved["Stock"], 16.0);
    EXPECT_EQ(saved["CreatedAt"], 1);
    EXPECT_TRUE(saved.contains("UpdatedAt"));

    // Nothing to do: nothing is written.
    int changes = 0;
    QObject::connect(&Database::productCTRL(), &DataController::changed, [&] { ++changes; });
    std::function<bool(Json&)> nothing = [](Json&) { return false; };
    EXPECT_EQ(await(changeProducts(std::move(nothing))), std::nullopt);
    EXPECT_EQ(await(saveEditedProduct("GONE", edited)), std::nullopt);
    EXPECT_EQ(changes, 0);
    // It holds stock and movements now: its delete is refused, the list keeps it.
    const std::optional<WriteOutcome> refused = await(deleteProduct("P"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->isStored());
    EXPECT_EQ(list().size(), 1u);
}

// A document saved while a delete waits for its turn to change the list
// uses the product: the delete is checked again then, and refused.
TEST_F(ProductWrites, ADeleteIsCheckedAgainWhenItsTurnComes) {
    ASSERT_TRUE(await(saveNewProduct(newProduct("P", 1, Json::object({{"Name", "پیچ"}})))).isStored());
    QCoro::Task<std::optional<WriteOutcome>> deleting = deleteProduct("P");
    const Json invoice = Json::object({{"Tag", "PS1"}, {"ID", 1}, {"Mode", "PreSell"},
                                       {"Items", Json::array({Json::object({{"Tag", "R1"}, {"ProductTag", "P"}})})}});
    ASSERT_TRUE(await(Database::sellCTRL().write(QStringLiteral("PreSellFactorsList"), Json::array({invoice}))).isStored());
    const std::optional<WriteOutcome> outcome = await(std::move(deleting));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, WriteOutcome::Status::refused);
    EXPECT_TRUE(outcome->reason.contains(QStringLiteral("فاکتور"))) << outcome->reason.toStdString();
    EXPECT_EQ(list().size(), 1u);
}

// A production run lands while the form is open: the form's change of the
// opening stock goes on top of it, an untouched figure leaves it.
TEST_F(ProductWrites, TheFormsEditMovesTheBaseAsItStandsWhenItsTurnComes) {
    Json fields = Json::object();
    fields["Name"] = "پیچ";
    fields["BaseStock"] = 10;
    ASSERT_TRUE(await(saveNewProduct(newProduct("P", 1, fields))).isStored());
    std::function<bool(Json&)> run = [](Json& products) {
        return adjustProductBaseStock(products, "1404/01/01", "P", "production-output", "RUN", nullptr,
                                      Decimal::fromInt(2), 2);
    };
    ASSERT_TRUE(await(changeProducts(std::move(run))));
    ASSERT_EQ(list()[0]["BaseStock"], 12.0);

    Json edited = fields;
    edited["Name"] = "پیچ ۲";
    std::optional<WriteOutcome> outcome = await(saveEditedProduct("P", edited, openingFromForm("10", "10")));
    ASSERT_TRUE(outcome && outcome->isStored());
    EXPECT_EQ(list()[0]["Name"], "پیچ ۲");
    EXPECT_EQ(list()[0]["BaseStock"], 12.0);
    outcome = await(saveEditedProduct("P", edited, openingFromForm("10", "13")));
    ASSERT_TRUE(outcome && outcome->isStored());
    EXPECT_EQ(list()[0]["BaseStock"], 15.0);
    EXPECT_EQ(list()[0]["Stock"], 15.0);
    EXPECT_EQ(await(saveEditedProduct("GONE", edited, openingFromForm("10", "13"))), std::nullopt);
}

// Writers that do not wait for each other: an invoice row's stock write, a
// form's edit and a whole list written meanwhile (another version's list)
// all end up in the list, in their order; until then a product reads as the
// queued changes leave it.
TEST_F(ProductWrites, InterleavedWritersLoseNothing) {
    Json fields = Json::object();
    fields["Name"] = "پیچ";
    fields["BaseStock"] = 10;
    ASSERT_TRUE(await(saveNewProduct(newProduct("P", 1, fields))).isStored());
    ASSERT_TRUE(await(saveNewProduct(newProduct("Q", 1, fields))).isStored());

    std::function<bool(Json&)> sold = [](Json& products) {
        return syncStockExchange(products, "P", sale("R1", 4), 2);
    };
    QCoro::Task<std::optional<WriteOutcome>> stock = changeProducts(std::move(sold));
    Json renamed = Json::object();
    renamed["Name"] = "پیچ ۲";
    QCoro::Task<std::optional<WriteOutcome>> form = saveEditedProduct("P", renamed);
    // Nothing has landed yet; the product reads with both changes.
    EXPECT_EQ(list()[0]["Stock"], 10.0);
    const std::optional<Json> pending = currentProduct("P");
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ((*pending)["Stock"], 6.0);
    EXPECT_EQ((*pending)["Name"], "پیچ ۲");
    EXPECT_EQ(currentProduct("GONE"), std::nullopt);

    // The whole list replaced while the copy for the two is being made.
    Json other = list();
    other[1]["Unknown"] = "از نسخه دیگر";
    QCoro::Task<WriteOutcome> whole = ProductList::_saveProducts(std::move(other));

    const std::optional<WriteOutcome> stockOutcome = await(std::move(stock));
    const std::optional<WriteOutcome> formOutcome = await(std::move(form));
    EXPECT_TRUE(await(std::move(whole)).isStored());
    ASSERT_TRUE(stockOutcome && stockOutcome->isStored());
    ASSERT_TRUE(formOutcome && formOutcome->isStored());
    ASSERT_EQ(list().size(), 2u);
    EXPECT_EQ(list()[0]["Name"], "پیچ ۲");
    EXPECT_EQ(list()[0]["Stock"], 6.0);
    EXPECT_EQ(list()[0]["Exchange"].size(), 1u);
    EXPECT_EQ(list()[1].value("Unknown", Json()), "از نسخه دیگر");
    EXPECT_EQ(Database::productCTRL().queuedChanges("ProductsList"), 0);
}

// A rule that throws tells its own writer; the rules queued with it still
// land, and nothing of the failed one does.
TEST_F(ProductWrites, AFailingRuleTakesNoOtherChangeWithIt) {
    Json fields = Json::object();
    fields["BaseStock"] = 10;
    ASSERT_TRUE(await(saveNewProduct(newProduct("P", 1, fields))).isStored());
    std::function<bool(Json&)> first = [](Json& products) {
        return syncStockExchange(products, "P", sale("R1", 1), 2);
    };
    std::function<bool(Json&)> broken = [](Json& products) {
        products[0]["Half"] = true;
        return products[0].at("Missing").get<bool>();
    };
    std::function<bool(Json&)> last = [](Json& products) {
        return syncStockExchange(products, "P", sale("R2", 2), 2);
    };
    QCoro::Task<std::optional<WriteOutcome>> a = changeProducts(std::move(first));
    QCoro::Task<std::optional<WriteOutcome>> b = changeProducts(std::move(broken));
    QCoro::Task<std::optional<WriteOutcome>> c = changeProducts(std::move(last));
    EXPECT_THROW(await(std::move(b)), Json::out_of_range);
    EXPECT_TRUE(await(std::move(a))->isStored());
    EXPECT_TRUE(await(std::move(c))->isStored());
    EXPECT_FALSE(list()[0].contains("Half"));
    EXPECT_EQ(list()[0]["Exchange"].size(), 2u);
    EXPECT_EQ(list()[0]["Stock"], 7.0);
}

// Books taken while a change waits for its copy: the same books opened again
// take it; other books never do, and its writer hears it was not stored.
TEST_F(ProductWrites, AChangeWaitingWhileBooksOpenGoesOnlyToItsBooks) {
    const QString own = QStringLiteral("+989121234567");
    const QString other = QStringLiteral("+989350000000");
    const auto hasEntry = [](const Json& products) {
        return !products.empty() && products[0]["Exchange"].size() == 1;
    };
    const QString folder = await(Database::resolveDbPath());
    for (const QString& opened : {own, other}) {
        SCOPED_TRACE(opened.toStdString());
        const bool same = opened == own;
        await(Database::databaseInit(own));
        Json fields = Json::object();
        fields["BaseStock"] = 10;
        ASSERT_TRUE(await(ProductList::_saveProducts(Json::array({newProduct("P", 1, fields)}))).isStored());
        ProductsController& products = Database::productCTRL();
        BooksStore* next = await(StorageService::openSection(products.section(), folder, opened));
        std::function<bool(Json&)> sold = [](Json& list) {
            return syncStockExchange(list, "P", sale("R1", 4), 2);
        };
        QCoro::Task<std::optional<WriteOutcome>> stock = changeProducts(std::move(sold));
        // The books are taken before the copy comes back.
        if (same) products.holdWrites();
        products.adopt(next);
        const std::optional<WriteOutcome> outcome = await(std::move(stock));
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->isStored(), same);
        EXPECT_EQ(hasEntry(list()), same);
        // What each books hold on disk, read again.
        await(Database::databaseInit(opened));
        EXPECT_EQ(hasEntry(list()), same);
        await(Database::databaseInit(own));
        EXPECT_EQ(hasEntry(list()), same);
    }
}

// The form's automatic identifier and the free one offered for a taken one.
TEST(ProductRecord, NextAndFirstFreeIdentifiers) {
    const auto withIds = [](std::initializer_list<Json> ids) {
        Json list = Json::array();
        for (const Json& id : ids) {
            Json p = Json::object();
            if (!id.is_null()) p["ID"] = id;
            list.push_back(std::move(p));
        }
        return list;
    };
    Json withOddEntry = withIds({1, 3});
    withOddEntry.push_back("not a record");
    const struct {
        const char* name;
        Json products;
        long long next;
        long long firstFree;
    } cases[] = {
        {"none", Json::array(), 1, 1},
        {"not a list", Json::object(), 1, 1},
        {"1, 2, 5", withIds({1, 2, 5}), 6, 3},
        {"out of order", withIds({7, 1, 2}), 8, 3},
        {"no ID counts 0", withIds({Json()}), 1, 1},
        {"a real ID is cut to its whole part", withIds({1.9, 2}), 3, 3},
        {"negative IDs leave 1 free", withIds({-4, -2}), -1, 1},
        {"an entry that is no record is passed over", withOddEntry, 4, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextProductId(c.products), c.next) << c.name;
        EXPECT_EQ(firstFreeId(c.products), c.firstFree) << c.name;
    }
}
