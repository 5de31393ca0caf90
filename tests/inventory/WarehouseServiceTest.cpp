#include "inventory/WarehouseService.h"

#include "core/Database.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <gtest/gtest.h>

using namespace WarehouseService;

namespace {

Json warehouse(const char* tag, int id, const char* name, Json active = nullptr) {
    Json w = Json::object();
    w["Tag"] = tag;
    w["ID"] = id;
    w["Name"] = name;
    if (!active.is_null()) w["IsActive"] = std::move(active);
    return w;
}

std::vector<std::string> tagsOf(const Json& list) {
    std::vector<std::string> tags;
    for (const Json& w : list)
        tags.push_back(w["Tag"].get<std::string>());
    return tags;
}

} // namespace

TEST(Warehouses, TheCentralRecordIsBuiltInAndStoredKeysLieOverIt) {
    EXPECT_EQ(allWarehouses(Json::array()), Json::array({warehouse("WHS_CENTRAL", 1, "انبار مرکزی", true)}));
    EXPECT_FALSE(hasSeveralWarehouses(Json::array()));
    EXPECT_EQ(nextWarehouseId(Json::array()), 2);

    Json storedCentral = warehouse(" WHS_CENTRAL ", 1, "انبار قدیمی", false);
    storedCentral["Keeper"] = "رضا";
    const Json stored = Json::array({warehouse("W3", 3, "سوم"), storedCentral, warehouse("W2", 2, "دوم")});
    const Json all = allWarehouses(stored);
    ASSERT_EQ(tagsOf(all), (std::vector<std::string>{"WHS_CENTRAL", "W2", "W3"}));
    EXPECT_EQ(all[0]["Name"], "انبار مرکزی");
    EXPECT_EQ(all[0]["IsActive"], true);
    EXPECT_EQ(all[0]["Keeper"], "رضا");
    EXPECT_EQ(nextWarehouseId(stored), 4);

    // Saving a central record pins it to the central identity.
    Json central = warehouse("WHS_CENTRAL", 7, "دیگر", false);
    const Json saved = withWarehouse(Json::array(), central);
    EXPECT_EQ(saved[0]["ID"], 1);
    EXPECT_EQ(saved[0]["Name"], "انبار مرکزی");
    EXPECT_EQ(saved[0]["IsActive"], true);
    // A record is replaced by its normalised tag, else appended.
    const Json replaced = withWarehouse(stored, warehouse("W2", 2, "دوم تازه"));
    EXPECT_EQ(replaced.size(), 3u);
    EXPECT_EQ(replaced[2]["Name"], "دوم تازه");
}

TEST(Warehouses, ChoicesAreTheActiveOnesAndTheDocumentsOwnSwitchedOffOneLast) {
    const Json stored = Json::array(
        {warehouse("W4", 4, "چهارم"), warehouse("W3", 3, "سوم", false), warehouse("W2", 2, "دوم", true)});
    EXPECT_EQ(tagsOf(warehouseChoices(stored, "W3")),
              (std::vector<std::string>{"WHS_CENTRAL", "W2", "W4", "W3"}));
    EXPECT_EQ(tagsOf(warehouseChoices(stored, " W3 ")),
              (std::vector<std::string>{"WHS_CENTRAL", "W2", "W4", "W3"}));
    EXPECT_EQ(tagsOf(warehouseChoices(stored, "W2")), (std::vector<std::string>{"WHS_CENTRAL", "W2", "W4"}));
    EXPECT_EQ(tagsOf(warehouseChoices(stored, "W9")), (std::vector<std::string>{"WHS_CENTRAL", "W2", "W4"}));
    EXPECT_EQ(tagsOf(warehouseChoices(stored, nullptr)),
              (std::vector<std::string>{"WHS_CENTRAL", "W2", "W4"}));
    EXPECT_TRUE(hasSeveralWarehouses(stored));
    EXPECT_FALSE(hasSeveralWarehouses(Json::array({warehouse("W3", 3, "سوم", false)})));
}

TEST(Warehouses, NamesAndFieldsOfWarehouseValues) {
    Json nameless = Json::object();
    nameless["Tag"] = "W5";
    const Json stored = Json::array({warehouse("W2", 2, "دوم"), nameless});
    const struct {
        Json value;
        const char* name;
        const char* normalized;
        std::optional<QString> field;
    } cases[] = {
        {"", "انبار مرکزی", "WHS_CENTRAL", std::nullopt},
        {nullptr, "انبار مرکزی", "WHS_CENTRAL", std::nullopt},
        {"  ", "انبار مرکزی", "WHS_CENTRAL", std::nullopt},
        {" WHS_CENTRAL ", "انبار مرکزی", "WHS_CENTRAL", std::nullopt},
        {"W9", "انبار حذف‌شده", "W9", QStringLiteral("W9")},
        {" W2 ", "دوم", "W2", QStringLiteral("W2")},
        {"W5", "انبار حذف‌شده", "W5", QStringLiteral("W5")},
        {12, "انبار حذف‌شده", "12", QStringLiteral("12")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(warehouseName(stored, c.value), QString::fromUtf8(c.name));
        EXPECT_EQ(normalizeWarehouseTag(c.value), QString::fromUtf8(c.normalized));
        EXPECT_EQ(warehouseFieldFor(c.value), c.field);
        EXPECT_EQ(isCentralWarehouse(c.value), !c.field.has_value());
    }
}

TEST(Warehouses, TheDeleteBlockerNamesTheFirstDocumentInItsSearchOrder) {
    Json transfer = Json::object();
    transfer["Tag"] = "T";
    transfer["ID"] = 12;
    transfer["FromTag"] = "WHS_CENTRAL";
    transfer["ToTag"] = " W2 ";
    Json invoice = Json::object();
    invoice["ID"] = 40;
    invoice["Warehouse"] = "W2";
    Json entry = Json::object();
    entry["mode"] = "AccSell";
    entry["warehouse"] = "W2";
    Json logEntry = Json::object();
    logEntry["Delta"] = 1.0;
    logEntry["Warehouse"] = "W2";
    Json product = Json::object();
    product["Name"] = "پیچ";
    product["Exchange"] = Json::array({entry});
    Json producer = Json::object();
    producer["Name"] = "مهره";
    producer["ProductionLog"] = Json::array({logEntry});
    Json run = Json::object();
    run["ID"] = 3;
    run["OutputWarehouse"] = "W2";

    Documents documents{Json::array({transfer}),
                        Json::array({product}),
                        {Json::array(), Json::array(), Json::array({invoice}), Json::array()},
                        Json::array({run})};
    EXPECT_EQ(warehouseDeleteBlocker(documents, "W2"),
              QStringLiteral("در حواله انتقال شماره 12 به کار رفته است."));
    documents.transfers = Json::array();
    EXPECT_EQ(warehouseDeleteBlocker(documents, "W2"),
              QStringLiteral("در فاکتورهای کالای «پیچ» به کار رفته است."));
    documents.products = Json::array({producer});
    EXPECT_EQ(warehouseDeleteBlocker(documents, "W2"),
              QStringLiteral("در تولید کالای «مهره» به کار رفته است."));
    documents.products = Json::array();
    EXPECT_EQ(warehouseDeleteBlocker(documents, "W2"), QStringLiteral("در فاکتور شماره 40 به کار رفته است."));
    documents.invoiceLists = {};
    EXPECT_EQ(warehouseDeleteBlocker(documents, "W2"), QStringLiteral("در تولید شماره 3 به کار رفته است."));
    documents.productions = Json::array();
    EXPECT_EQ(warehouseDeleteBlocker(documents, "W2"), std::nullopt);
    EXPECT_EQ(warehouseDeleteBlocker(documents, "WHS_CENTRAL"),
              QStringLiteral("«انبار مرکزی» انبار پیش‌فرض است و حذف نمی‌شود."));
}

TEST(Warehouses, TheDialogsNameCheck) {
    Json spaced = warehouse(" W3 ", 3, " سوم ");
    const Json stored = Json::array({warehouse("W2", 2, "دوم"), spaced});
    const Json central = allWarehouses(stored)[0];
    const std::optional<QString> none;
    const QString blank = QStringLiteral("نام انبار را بنویسید.");
    const QString taken = QStringLiteral("انباری با همین نام وجود دارد.");
    const struct {
        const char* name;
        std::optional<Json> opened;
        QString typed;
        std::optional<QString> problem;
    } cases[] = {
        {"a new one, blank", std::nullopt, "  ", blank},
        {"a new one, free name", std::nullopt, "سوم تازه", none},
        {"a new one, another's name trimmed", std::nullopt, " دوم ", taken},
        {"a stored name with blanks around it", std::nullopt, "سوم", taken},
        {"the central name", std::nullopt, "انبار مرکزی", taken},
        {"its own name", warehouse("W2", 2, "دوم"), "دوم", none},
        {"its own name, tag spelt with blanks", spaced, "سوم", none},
        {"another's name", warehouse("W2", 2, "دوم"), "سوم", taken},
        {"an edit made blank", warehouse("W2", 2, "دوم"), "", blank},
        {"the central one is never checked", central, "", none},
        {"the central one, another's name", central, "دوم", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(warehouseNameProblem(stored, c.opened, c.typed), c.problem);
    }
}

TEST(Warehouses, TheDialogsRecordKeepsWhatItDoesNotShow) {
    const Json stored = Json::array({warehouse("W2", 2, "دوم"), warehouse("W7", 7, "هفتم")});
    const WarehouseFields typed{.name = " شعبه ",
                                .keeper = " رضا ",
                                .phone = " ۰۲۱ ",
                                .address = "  ",
                                .note = "\n یادداشت \n",
                                .active = false};

    // A new record: a new tag, the next number, created now.
    Json made = warehouseRecord(stored, std::nullopt, typed, 1000);
    EXPECT_TRUE(QString::fromStdString(made["Tag"].get<std::string>()).startsWith(QStringLiteral("WHS")));
    made.erase("Tag");
    EXPECT_EQ(made.dump(), R"({"ID":8,"Name":"شعبه","Keeper":"رضا","Phone":"۰۲۱","Address":"","Note":"یادداشت",)"
                           R"("IsActive":false,"CreatedAt":1000,"EditDate":1000})");

    // An edit: its tag, number, creation and unknown keys stay, in their places.
    Json opened = warehouse("W2", 2, "دوم");
    opened["CreatedAt"] = 5;
    opened["Extra"] = "kept";
    EXPECT_EQ(warehouseRecord(stored, opened, typed, 2000).dump(),
              R"({"Tag":"W2","ID":2,"Name":"شعبه","CreatedAt":5,"Extra":"kept","Keeper":"رضا","Phone":"۰۲۱",)"
              R"("Address":"","Note":"یادداشت","IsActive":false,"EditDate":2000})");

    // The central warehouse stays active whatever the switch says.
    const Json central = warehouseRecord(stored, allWarehouses(stored)[0], typed, 3000);
    EXPECT_EQ(central["Tag"], "WHS_CENTRAL");
    EXPECT_EQ(central["IsActive"], true);
}

TEST(Warehouses, FormatQuantity) {
    const struct {
        Json value;
        const char* text;
    } cases[] = {
        {999.9995, "1,000"},
        {-0.0005, "-0.001"},
        {0.0004, "0"},
        {1234.5, "1,234.5"},
        {2, "2"},
        {-0.25, "-0.25"},
        {3.14159, "3.142"},
        {-1.23456, "-1.235"},
        {1234567.0, "1,234,567"},
        {-0.0004, "0"},
        {nullptr, "0"},
        {"12", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatQuantity(c.value), QString::fromUtf8(c.text)) << c.value.dump();
}

namespace {
class WarehouseWrites : public BooksFixture {
  protected:
    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(QStringLiteral("+989121234567")));
    }
};
} // namespace

TEST_F(WarehouseWrites, SavesAndDeletesAnswerWhetherTheBooksTookThem) {
    EXPECT_TRUE(await(saveWarehouse(warehouse("W2", 2, "دوم"))).isStored());
    Json transfer = Json::object();
    transfer["Tag"] = "T1";
    transfer["ID"] = 1;
    transfer["FromTag"] = "W2";
    transfer["ToTag"] = "WHS_CENTRAL";
    EXPECT_TRUE(await(saveTransfer(transfer)).isStored());
    // Used by the transfer: nothing is deleted.
    EXPECT_EQ(await(deleteWarehouse(QStringLiteral("W2"))), std::nullopt);
    EXPECT_EQ(allWarehouses().size(), 2u);
    EXPECT_TRUE(await(deleteTransfer(QStringLiteral("T1"))).isStored());
    const std::optional<WriteOutcome> deleted = await(deleteWarehouse(QStringLiteral("W2")));
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->isStored());
    EXPECT_EQ(allWarehouses().size(), 1u);
}

TEST_F(WarehouseWrites, SavesAndDeletesKeepTheOtherRecordsAsTheyLie) {
    ProductsController& products = Database::productCTRL();
    Json spaced = warehouse(" W3 ", 3, "سوم");
    spaced["Extra"] = 1.0;
    const Json list = Json::array({warehouse("W2", 2, "دوم"), spaced, warehouse("W4", 4, "چهارم")});
    ASSERT_TRUE(await(products.write("Warehouses", list)).isStored());
    // Replaced in its place, found by its tag however spelt.
    EXPECT_TRUE(await(saveWarehouse(warehouse("W3", 3, "سوم تازه"))).isStored());
    Json expected = list;
    expected[1] = warehouse("W3", 3, "سوم تازه");
    EXPECT_EQ(products.get("Warehouses").dump(), expected.dump());
    EXPECT_TRUE(await(saveWarehouse(warehouse("W5", 5, "پنجم"))).isStored());
    expected.push_back(warehouse("W5", 5, "پنجم"));
    EXPECT_EQ(products.get("Warehouses").dump(), expected.dump());
    const std::optional<WriteOutcome> deleted = await(deleteWarehouse(QStringLiteral("W2")));
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->isStored());
    expected.erase(expected.begin());
    EXPECT_EQ(products.get("Warehouses").dump(), expected.dump());

    // A transfer tag stored twice goes whole; an unknown tag changes nothing
    // and still answers.
    Json transfers = Json::array();
    for (const char* tag : {"T1", "T2", "T1", "T3"}) {
        Json t = Json::object();
        t["Tag"] = tag;
        transfers.push_back(t);
    }
    ASSERT_TRUE(await(products.write("WarehouseTransfers", transfers)).isStored());
    EXPECT_TRUE(await(deleteTransfer(QStringLiteral("T1"))).isStored());
    EXPECT_EQ(products.get("WarehouseTransfers").dump(), R"([{"Tag":"T2"},{"Tag":"T3"}])");
    EXPECT_TRUE(await(deleteTransfer(QStringLiteral("T9"))).isStored());
    EXPECT_TRUE(await(deleteTransfer(QStringLiteral("T2"))).isStored());
    EXPECT_EQ(products.get("WarehouseTransfers").dump(), R"([{"Tag":"T3"}])");
}
