#include "InvoiceFixture.h"

#include "core/ProductHelpers.h"
#include "invoice/InvoiceController.h"
#include "invoice/StockRepair.h"
#include "products/ProductRecord.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <cstdio>
#include <random>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

namespace {

Json good(const char* tag, double base, Json extra = Json::object()) {
    Json p = Json::object({{"Tag", tag}, {"Name", tag}, {"Type", "product"}, {"BaseStock", base}, {"Stock", base},
                           {"Exchange", Json::array()}});
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

Json bought(const char* warehouse, double quantity) {
    Json e = Json::object({{"linkedTag", std::string("BUY_ROW_") + warehouse}, {"invoiceTag", "BUY_OLD"},
                           {"mode", "AccBuy"}, {"quantity", quantity}});
    e["warehouse"] = warehouse;
    return e;
}

class InvoiceStock : public InvoiceBooks {
  protected:
    std::unique_ptr<InvoiceController> controller;

    void TearDown() override {
        controller.reset();
        InvoiceBooks::TearDown();
    }
    void products(Json list) { setList(Database::productCTRL(), "ProductsList", std::move(list)); }
    void warehouses(Json list) { setList(Database::productCTRL(), "Warehouses", std::move(list)); }
    Json product(const char* tag) { return *Database::productByTag(QString::fromLatin1(tag)); }
    double stock(const char* tag) { return product(tag)["Stock"].get<double>(); }
    std::vector<std::string> linked(const char* tag) {
        std::vector<std::string> tags;
        const Json record = product(tag);
        for (const Json& e : record["Exchange"])
            tags.push_back(e["linkedTag"].get<std::string>());
        return tags;
    }
    InvoiceController& open(const char* mode, Json data = Json::object(), bool isEdit = false) {
        controller = std::make_unique<InvoiceController>();
        controller->controllerTag = QStringLiteral("TAB");
        await(controller->initFromData(data, isEdit, QString::fromLatin1(mode), true));
        return *controller;
    }
    // Edits a row and waits for its stock write.
    void setRow(int index, const char* productTag, double quantity, double price = 10) {
        InvoiceItem& row = controller->items[size_t(index)];
        row.productTag = QString::fromLatin1(productTag);
        row.quantity = quantity;
        row.price = price;
        controller->recalculate(index);
        settle();
    }
    void settle() {
        while (controller->pendingStockWrites() > 0)
            await([](InvoiceController* c) -> QCoro::Task<void> {
                co_await qCoro(c, &InvoiceController::stockWriteDone);
            }(controller.get()));
    }
    std::string rowTag(int index) { return controller->items[size_t(index)].tag.toStdString(); }
};

TEST_F(InvoiceStock, TwoRowsOfOneProductKeepTwoEntries) {
    products(Json::array({good("PRD_A", 10)}));
    InvoiceController& c = open("AccSell");
    c.addItem();
    c.addItem();
    setRow(0, "PRD_A", 2);
    setRow(1, "PRD_A", 3);
    EXPECT_EQ(linked("PRD_A"), (std::vector<std::string>{rowTag(0), rowTag(1)}));
    EXPECT_EQ(stock("PRD_A"), 5);
    ASSERT_TRUE(c.stockResultAt(1).has_value());
    EXPECT_EQ(c.stockResultAt(1)->available, 5);
    // The editor removes a deleted row's entry; the other stays.
    await(c.cleanExchangeForItem(c.items[0].tag, QStringLiteral("PRD_A")));
    c.removeItem(0);
    EXPECT_EQ(linked("PRD_A"), (std::vector<std::string>{rowTag(0)}));
    EXPECT_EQ(stock("PRD_A"), 7);
}

// Rows edited one after another while the products list is still being
// copied: each check sees the rows edited before it.
TEST_F(InvoiceStock, RowsEditedBeforeTheListLandsSeeEachOther) {
    products(Json::array({good("PRD_A", 10)}));
    InvoiceController& c = open("AccSell");
    c.addItem();
    c.addItem();
    for (int i = 0; i < 2; ++i) {
        c.items[size_t(i)].productTag = QStringLiteral("PRD_A");
        c.items[size_t(i)].quantity = 2 + i;
        c.recalculate(i);
    }
    ASSERT_TRUE(c.stockCheck(1).has_value());
    EXPECT_EQ(c.stockCheck(1)->available, 5);
    // Both writes land together (settle() waits for one signal at a time).
    while (c.pendingStockWrites() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(c.stockResultAt(0).has_value() && c.stockResultAt(1).has_value());
    EXPECT_EQ(c.stockResultAt(0)->available, 8);
    EXPECT_EQ(c.stockResultAt(1)->available, 5);
    EXPECT_EQ(linked("PRD_A"), (std::vector<std::string>{rowTag(0), rowTag(1)}));
    EXPECT_EQ(stock("PRD_A"), 5);
}

// A new warehouse recalculates every row. The stock rules still queued run
// once for all the rows (not once per row, each time longer), the rows go
// in one write, and each row still sees the rows before it.
TEST_F(InvoiceStock, ANewWarehouseRunsTheQueuedRulesOnceForAllRows) {
    warehouses(
        Json::array({Json::object({{"Tag", "WHS_2"}, {"ID", 2}, {"Name", "دوم"}, {"IsActive", true}})}));
    const Json both =
        Json::object({{"Exchange", Json::array({bought("WHS_CENTRAL", 10), bought("WHS_2", 10)})}});
    const Json centralOnly = Json::object({{"Exchange", Json::array({bought("WHS_CENTRAL", 10)})}});
    products(Json::array({good("PRD_A", 0, both), good("PRD_B", 0, both), good("PRD_C", 0, centralOnly)}));
    InvoiceController& c = open("AccSell");
    const char* rows[] = {"PRD_A", "PRD_B", "PRD_C", "PRD_A", "PRD_B", "PRD_C"};
    for (int i = 0; i < 6; ++i) {
        c.addItem();
        setRow(i, rows[i], 1);
    }
    ProductsController& products = Database::productCTRL();
    const QString key = QStringLiteral("ProductsList");
    // Another writer's rule, still waiting for its copy of the list.
    int runs = 0;
    std::function<bool(Json&)> counting = [&runs](Json&) {
        ++runs;
        return false;
    };
    QCoro::Task<std::optional<WriteOutcome>> other = products.change(key, counting);
    ASSERT_EQ(products.queuedChanges(key), 1);

    c.setWarehouse(QStringLiteral("WHS_2"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(products.queuedChanges(key), 2);
    EXPECT_EQ(c.pendingStockWrites(), 6);
    // Before the write lands, a check reads the rows' entries through it.
    ASSERT_TRUE(c.stockCheck(3).has_value());
    EXPECT_EQ(c.stockCheck(3)->available, 8);

    await(std::move(other));
    settle();
    // PRD_C has nothing in the new warehouse: its rows stay in the central one.
    const std::vector<QString> expectedWarehouse = {"", "", "WHS_CENTRAL", "", "", "WHS_CENTRAL"};
    const std::vector<double> expectedAvailable = {9, 9, 8, 8, 8, 8};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.items[size_t(i)].warehouse, expectedWarehouse[size_t(i)]);
        ASSERT_TRUE(c.stockResultAt(i).has_value());
        EXPECT_EQ(c.stockResultAt(i)->available, expectedAvailable[size_t(i)]);
    }
    for (const char* tag : {"PRD_A", "PRD_B"}) {
        const Json record = product(tag);
        EXPECT_EQ(record["Exchange"][2]["warehouse"], "WHS_2");
        EXPECT_EQ(record["Exchange"][3]["warehouse"], "WHS_2");
        EXPECT_EQ(record["Stock"], 18);
    }
    EXPECT_EQ(linked("PRD_C"), (std::vector<std::string>{"BUY_ROW_WHS_CENTRAL", rowTag(2), rowTag(5)}));
    EXPECT_EQ(stock("PRD_C"), 8);
}

TEST_F(InvoiceStock, ARowMovedToAnotherProductMovesItsEntry) {
    products(Json::array({good("PRD_A", 10), good("PRD_B", 10)}));
    InvoiceController& c = open("AccSell");
    c.addItem();
    setRow(0, "PRD_A", 4);
    await(c.cleanExchangeForItem(c.items[0].tag, QStringLiteral("PRD_A")));
    setRow(0, "PRD_B", 4);
    EXPECT_TRUE(linked("PRD_A").empty());
    EXPECT_EQ(stock("PRD_A"), 10);
    EXPECT_EQ(linked("PRD_B"), std::vector<std::string>{rowTag(0)});
    EXPECT_EQ(stock("PRD_B"), 6);
    EXPECT_EQ(product("PRD_B")["Exchange"][0]["invoiceID"], c.number);
}

TEST_F(InvoiceStock, AServiceTakesAnEntryWithoutStock) {
    warehouses(Json::array({Json::object({{"Tag", "WHS_2"}, {"ID", 2}, {"Name", "دوم"}, {"IsActive", true}})}));
    products(Json::array({good("SRV", 0, Json::object({{"Type", "service"}}))}));
    InvoiceController& c = open("AccSell");
    c.setWarehouse(QStringLiteral("WHS_2"));
    c.addItem();
    setRow(0, "SRV", 3);
    const Json entry = product("SRV")["Exchange"][0];
    EXPECT_FALSE(entry.contains("warehouse"));
    EXPECT_EQ(stock("SRV"), 0);
    EXPECT_FALSE(c.stockResultAt(0).has_value());
}

TEST_F(InvoiceStock, TheRowTakesTheWarehouseThatHoldsMore) {
    struct Case {
        const char* name;
        double central;
        double second;
        bool secondActive;
        const char* expected; // the row's warehouse ("" = the invoice's)
    };
    const std::vector<Case> cases = {
        {"2 against 10", 2, 10, true, "WHS_2"},
        {"one active warehouse", 2, 10, false, ""},
        {"equal stock", 0, 0, true, ""},
        {"the invoice warehouse holds enough", 6, 10, true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        warehouses(Json::array(
            {Json::object({{"Tag", "WHS_2"}, {"ID", 2}, {"Name", "دوم"}, {"IsActive", k.secondActive}})}));
        products(Json::array({good("PRD_A", 0, Json::object({{"Exchange", Json::array({bought("WHS_CENTRAL", k.central),
                                                                                        bought("WHS_2", k.second)})}}))}));
        InvoiceController& c = open("AccSell");
        c.addItem();
        setRow(0, "PRD_A", 5);
        EXPECT_EQ(c.items[0].warehouse, QString::fromLatin1(k.expected));
        const Json entry = product("PRD_A")["Exchange"][2];
        EXPECT_EQ(entry.value("warehouse", Json("")), Json(k.expected));
    }
}

TEST_F(InvoiceStock, StockResultLandsOnItsRowWhenRowsMove) {
    products(Json::array({good("PRD_A", 10), good("PRD_B", 10)}));
    InvoiceController& c = open("AccSell");
    c.addItem();
    c.addItem();
    setRow(0, "PRD_A", 1);
    c.items[1].productTag = QStringLiteral("PRD_B");
    c.items[1].quantity = 4;
    c.recalculate(1);
    const QString second = c.items[1].tag;
    c.removeItem(0); // before the write of row 2 is stored
    ASSERT_EQ(c.pendingStockWrites(), 1);
    settle();
    ASSERT_EQ(c.items[0].tag, second);
    ASSERT_TRUE(c.stockResultAt(0).has_value());
    EXPECT_EQ(c.stockResultAt(0)->name, QStringLiteral("PRD_B"));
    EXPECT_EQ(c.stockResultAt(0)->available, 6);
    EXPECT_EQ(c.stockResults.size(), 1u);
}

TEST_F(InvoiceStock, SavingTwiceWritesNothingAndAMovedNumberKeepsItsMoment) {
    products(Json::array({good("PRD_A", 10)}));
    InvoiceController& c = open("AccSell");
    c.addItem();
    setRow(0, "PRD_A", 2);
    const Json written = product("PRD_A")["Exchange"][0];
    clock->advanceMillis(5'000);
    // The first save, with the number the server moved.
    c.number = 7;
    Json record = c.buildSavePayload(Json::object(), QStringLiteral("AccSell"));
    await(InvoiceController::reconcileFactorExchanges(record, c.tag, QStringLiteral("AccSell")));
    const Json rebuilt = product("PRD_A")["Exchange"][0];
    EXPECT_EQ(rebuilt["invoiceID"], 7);
    EXPECT_EQ(rebuilt["updatedAt"], written["updatedAt"]);

    const auto before = Database::productCTRL().shared("ProductsList");
    clock->advanceMillis(5'000);
    record = c.buildSavePayload(Json::object(), QStringLiteral("AccSell"));
    await(InvoiceController::reconcileFactorExchanges(record, c.tag, QStringLiteral("AccSell")));
    EXPECT_EQ(Database::productCTRL().shared("ProductsList"), before);
}

TEST_F(InvoiceStock, ClosingANeverSavedInvoiceRestoresEveryStock) {
    products(Json::array({good("PRD_A", 10), good("PRD_B", 5)}));
    InvoiceController& c = open("AccSell");
    c.addItem();
    c.addItem();
    setRow(0, "PRD_A", 2);
    setRow(1, "PRD_B", 1);
    await(InvoiceController::reconcileFactorExchanges(std::nullopt, c.tag, QStringLiteral("AccSell")));
    EXPECT_EQ(stock("PRD_A"), 10);
    EXPECT_EQ(stock("PRD_B"), 5);
    EXPECT_TRUE(linked("PRD_A").empty());
}

// A program killed while two invoices are being edited: the entries it wrote
// are in the books, the invoices are not.
class KilledEditor : public InvoiceStock {
  protected:
    // In the child: a saved invoice selling 2 is changed to 5 and a new one
    // sells 3, neither saved; the writes are stored, then it waits to die.
    void editUnsaved() {
        products(Json::array({good("PRD_A", 10)}));
        InvoiceController& saved = open("AccSell");
        saved.addItem();
        setRow(0, "PRD_A", 2);
        Json record = saved.buildSavePayload(Json::object(), QStringLiteral("AccSell"));
        setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({record}));
        await(InvoiceController::reconcileFactorExchanges(record, saved.tag, QStringLiteral("AccSell")));
        InvoiceController& edited = open("AccSell", record, true);
        edited.items[0].quantity = 5;
        edited.recalculate(0);
        settle();
        auto second = std::make_unique<InvoiceController>();
        Json data = Json::object();
        await(second->initFromData(data, false, QStringLiteral("AccSell"), true));
        second->addItem().productTag = QStringLiteral("PRD_A");
        second->items[0].quantity = 3;
        second->recalculate(0);
        std::swap(controller, second);
        settle();
        ASSERT_EQ(stock("PRD_A"), 2);
        await(StorageService::flush());
    }
    void runChildAndKillIt() {
        forgetRun();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOVINEL_KILL_DOCS", tmp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KilledEditor.ChildEditsUntilKilled"});
        QByteArray out;
        while (!out.contains("EDITS STORED") && child.waitForReadyRead(120000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("EDITS STORED")) << out.toStdString();
        child.kill();
        child.waitForFinished(120000);
        registerControllers();
    }
};

TEST_F(KilledEditor, ChildEditsUntilKilled) {
    const QString docs = qEnvironmentVariable("TOVINEL_KILL_DOCS");
    if (docs.isEmpty()) GTEST_SKIP() << "only run as the child of the kill tests";
    forgetRun();
    FixedFolders childFolders(docs);
    Folders::install(&childFolders);
    // Killed, the child never removes a folder of its own: its books are the
    // parent's.
    tmp.remove();
    registerControllers();
    await(Database::databaseInit(kPhone));
    editUnsaved();
    std::fputs("EDITS STORED\n", stdout);
    std::fflush(stdout);
    QEventLoop untilKilled;
    untilKilled.exec();
}

TEST_F(KilledEditor, ReopenedBooksHoldOnlyTheSavedInvoices) {
    runChildAndKillIt();
    int runs = 0;
    Database::hooks().booksOpened = [&runs]() -> QCoro::Task<void> {
        ++runs;
        co_await StockRepair::reconcileOpenBooks();
    };
    await(Database::databaseInit(kPhone));
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(Database::sellCTRL().get("AccSellFactorsList").size(), 1u);
    const std::string savedTag = Database::sellCTRL().get("AccSellFactorsList")[0]["Tag"];
    EXPECT_EQ(stock("PRD_A"), 8);
    const Json entries = product("PRD_A")["Exchange"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["invoiceTag"], savedTag);
    EXPECT_EQ(entries[0]["quantity"], 2.0);
}

TEST_F(KilledEditor, AnInvoiceOpenInAnEditorIsLeftAlone) {
    runChildAndKillIt();
    await(Database::databaseInit(kPhone));
    const std::string savedTag = Database::sellCTRL().get("AccSellFactorsList")[0]["Tag"];
    std::string unsavedTag;
    const Json before = product("PRD_A");
    for (const Json& e : before["Exchange"])
        if (e["invoiceTag"] != savedTag) unsavedTag = e["invoiceTag"];
    ASSERT_FALSE(unsavedTag.empty());
    InvoiceController stillOpen;
    stillOpen.tag = QString::fromStdString(unsavedTag);
    EXPECT_TRUE(await(StockRepair::reconcileOpenBooks()));
    EXPECT_EQ(stock("PRD_A"), 5); // the saved 2 and the open editor's 3
}

TEST_F(InvoiceStock, NothingIsReconciledWhenAnInvoiceSectionFailsToOpen) {
    useServer();
    // An entry of an invoice that was never saved.
    Json stale = Json::object({{"linkedTag", "ROW_GONE"}, {"invoiceTag", "SEL_GONE"}, {"mode", "AccSell"},
                               {"quantity", 3}});
    products(Json::array({good("PRD_A", 10, Json::object({{"Stock", 7}, {"Exchange", Json::array({stale})}}))}));
    await(StorageService::flush());
    forgetRun();
    registerControllers();
    server->failLoads.insert(QStringLiteral("BuyDB"));
    int runs = 0;
    Database::hooks().booksOpened = [&runs]() -> QCoro::Task<void> {
        ++runs;
        co_await StockRepair::reconcileOpenBooks();
    };
    EXPECT_ANY_THROW(await(Database::databaseInit(kPhone)));
    EXPECT_EQ(runs, 0);
    server->failLoads.clear();
    forgetRun();
    registerControllers();
    await(Database::databaseInit(kPhone));
    EXPECT_EQ(stock("PRD_A"), 7);
    EXPECT_EQ(product("PRD_A")["Exchange"].size(), 1u);
}

TEST_F(InvoiceStock, TheRepairKeepsAProductChangedWhileItWorked) {
    // Entries of an invoice that was never saved, on two products.
    const auto stale = [](const char* row) {
        return Json::object({{"linkedTag", row}, {"invoiceTag", "SEL_GONE"}, {"mode", "AccSell"}, {"quantity", 3}});
    };
    products(Json::array({good("PRD_A", 10, Json::object({{"Stock", 7}, {"Exchange", Json::array({stale("R1")})}})),
                          good("PRD_B", 10, Json::object({{"Stock", 7}, {"Exchange", Json::array({stale("R2")})}}))}));
    // The comparison runs on the pool; meanwhile someone renames B. The
    // rename is kept, and the repair, worked out again from the renamed
    // list, brings both products to the saved invoices.
    QCoro::Task<bool> repair = StockRepair::reconcileOpenBooks();
    Json list = Database::productCTRL().get("ProductsList");
    list[1]["Name"] = "renamed";
    EXPECT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), list)).isStored());
    EXPECT_TRUE(await(std::move(repair)));
    EXPECT_EQ(stock("PRD_A"), 10);
    EXPECT_TRUE(product("PRD_A")["Exchange"].empty());
    EXPECT_EQ(product("PRD_B")["Name"], "renamed");
    EXPECT_EQ(stock("PRD_B"), 10);
    EXPECT_TRUE(product("PRD_B")["Exchange"].empty());
}

TEST(StockRepairRule, NothingWithoutOpenSections) {
    // The rule itself leaves products alone when nothing names an invoice.
    Json products = Json::array({Json::object({{"Tag", "P"}, {"Exchange", Json::array()}})});
    EXPECT_FALSE(StockRepair::reconcileSavedInvoices(products, {}, {}, 0));
}

TEST(StockRepairRule, GivesWhatApplyingEachInvoiceInTurnGives) {
    // The repair is worked out in one pass per product; it must equal
    // bringing the entries to each saved invoice in turn, in tag order, the
    // way an editor's save does, also for rows that moved between invoices
    // or products and entries of other kinds among them.
    std::mt19937 random(7);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 60; ++round) {
        Json invoices = Json::array();
        for (int i = 0; i < 1 + pick(4); ++i) {
            Json items = Json::array();
            for (int r = 0; r < pick(4); ++r)
                items.push_back({{"Tag", "R" + std::to_string(pick(8))}, {"ProductTag", pick(3) ? "P" : "Q"},
                                 {"Quantity", 1 + pick(5)}, {"Price", 10}});
            invoices.push_back({{"Tag", "S" + std::to_string(i)}, {"ID", i + 1}, {"Items", items}, {"CreateDate", 5}});
        }
        Json entries = Json::array();
        for (int e = 0; e < pick(7); ++e) {
            const bool manual = pick(5) == 0;
            entries.push_back({{"linkedTag", "R" + std::to_string(pick(8))},
                               {"invoiceTag", "S" + std::to_string(pick(5))},
                               {"mode", manual ? "transfer" : "AccSell"},
                               {"quantity", 1 + pick(5)},
                               {"updatedAt", pick(3) ? Json(100 + e) : Json()}});
        }
        Json products = Json::array({{{"Tag", "P"}, {"Type", "product"}, {"BaseStock", 50}, {"Stock", 0},
                                      {"Exchange", entries}}});
        const QString mode = QStringLiteral("AccSell");
        const std::vector<StockRepair::SavedList> lists = {{mode, invoices}};

        // Reference: every invoice tag the entries or the rows name, in order.
        std::set<std::string> tags;
        for (const Json& e : entries)
            if (e["mode"] == "AccSell") tags.insert(e["invoiceTag"].get<std::string>());
        std::map<std::string, Json> desired;
        for (const Json& invoice : invoices)
            for (const Json& item : invoice["Items"])
                if (item["ProductTag"] == "P") {
                    Json& list = desired[invoice["Tag"].get<std::string>()];
                    if (!list.is_array()) list = Json::array();
                    list.push_back(ProductRecord::exchangeEntryFromFactorItem(invoice, item, mode, 9));
                    tags.insert(invoice["Tag"].get<std::string>());
                }
        Json expected = entries;
        for (const std::string& tag : tags)
            expected = ProductRecord::reconcileExchangeEntries(
                expected, desired.count(tag) ? desired[tag] : Json::array(), QString::fromStdString(tag));

        Json repaired = products;
        StockRepair::reconcileSavedInvoices(repaired, lists, {}, 9);
        EXPECT_EQ(repaired[0]["Exchange"].dump(), expected.dump()) << "round " << round;
    }
}

TEST(StockRepairRule, ListsKeptCompactGiveWhatTreesGive) {
    // Invoices read from the compact form make their entries from the same
    // invoice fields as invoices held as trees.
    Json invoices = Json::array(
        {{{"Tag", "S1"}, {"ID", 4}, {"BuyerName", "علی"}, {"BuyerTag", "B1"}, {"FactorMoneyUnit", "Toman"},
          {"Warehouse", ""}, {"EditDate", 70}, {"CreateDate", 5},
          {"Items", Json::array({{{"Tag", "R1"}, {"ProductTag", "P"}, {"Quantity", 2.5}, {"Price", 10},
                                  {"Note", "n"}, {"Unit", "kg"}}})}},
         {{"Tag", "S2"}, {"ID", "7"}, {"CreateDate", 6}, {"FactorMoneyUnit", "USD"},
          {"Items", Json::array({{{"Tag", "R2"}, {"ProductTag", "P"}, {"Quantity", 1}}})}}});
    Json products = Json::array({{{"Tag", "P"}, {"Type", "product"}, {"BaseStock", 50}, {"Stock", 0},
                                  {"Exchange", Json::array({{{"linkedTag", "R1"}, {"invoiceTag", "S1"},
                                                             {"mode", "AccSell"}, {"updatedAt", 3}}})}}});
    const QString mode = QStringLiteral("AccSell");
    const auto fromTrees = StockRepair::reconciledProducts(products, {{mode, invoices}}, {}, 9);
    const JsonTape compactInvoices = JsonTape::fromJson(invoices);
    const JsonTape compactProducts = JsonTape::fromJson(products);
    const auto fromTapes =
        StockRepair::reconciledProducts(compactProducts.view(), {{mode, compactInvoices.view()}}, {}, 9);
    ASSERT_EQ(fromTrees.size(), 1u);
    ASSERT_EQ(fromTapes.size(), 1u);
    EXPECT_EQ(fromTapes[0].first, fromTrees[0].first);
    EXPECT_EQ(fromTapes[0].second.dump(), fromTrees[0].second.dump());
}

} // namespace
