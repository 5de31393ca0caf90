// Production runs on real books: the figures, what a run stores, the
// questions, the refusals, and that a run is written whole or not at all.
#include "ProductionBooks.h"

#include "expenses/ExpenceRecords.h"
#include "production/CostMethodModel.h"
#include "storage/StorageService.h"

#include <set>

namespace {

using Happened = ProduceResult::Happened;
using Status = WriteOutcome::Status;

class ProductionRunTest : public ProductionBooks {};

TEST_F(ProductionRunTest, ARunTakesMaterialsAddsTheOutputPaysItsExpencesAndStoresItsRecord) {
    ProductionRunner r = runner("2");
    r.pendingExpences = Json::array({pending("B1", "ملت", 40'000, "IRT"), pending("C1", "صندوق", 20'000, "IRT", "cash")});

    // 2 × 1.5 m at 1,000 with 10 %: 3,300 a unit; four screws at 50: 220.
    const Json rows = r._componentRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(keysOf(rows[0]), (std::vector<std::string>{"Name", "Unit", "RecipeQty", "Needed", "Price", "LineCost",
                                                         "ProductTag", "Stock", "Shortage", "Linked", "Tracked",
                                                         "Missing", "MissingRate"}));
    EXPECT_EQ(rows[0]["RecipeQty"], 3.0);
    EXPECT_EQ(rows[0]["Needed"], 6.0);
    EXPECT_EQ(rows[0]["Unit"], "متر");
    EXPECT_EQ(rows[0]["LineCost"], 6600.0);
    EXPECT_EQ(rows[1]["Needed"], 8.0);
    EXPECT_EQ(rows[1]["LineCost"], 440.0);
    EXPECT_EQ(rows[0]["Stock"], 100.0);
    EXPECT_EQ(r._componentsCost(), 7040.0);
    EXPECT_EQ(r._expencesCost(), 60'000.0);
    EXPECT_EQ(r._costCurrency(), QStringLiteral("تومان ایران"));

    const ProduceResult result = produce(r);
    ASSERT_TRUE(result.succeeded()) << result.message.toStdString();
    EXPECT_EQ(result.caption, QStringLiteral("تولید شد"));
    EXPECT_EQ(result.message, QStringLiteral("2 عدد میز تولید شد"));
    EXPECT_FALSE(r.busy());

    EXPECT_EQ(productOf("FAB")["BaseStock"], 94.0);
    EXPECT_EQ(productOf("SCR")["BaseStock"], 42.0);
    EXPECT_EQ(productOf("OUT")["BaseStock"], 2.0);
    EXPECT_EQ(productOf("OUT")["Stock"], 2.0);
    EXPECT_EQ(productOf("OUT")["PurchasePrices"][0]["Amount"], (7040.0 + 60'000) / 2);
    EXPECT_EQ(productOf("OUT")["PurchasePrices"][0]["Name"], "خرید");

    ASSERT_EQ(runs().size(), 1u);
    const Json& run = runs()[0];
    EXPECT_EQ(keysOf(run), (std::vector<std::string>{"Tag", "ID", "CostMethodTag", "CostMethodName", "OutputProductTag",
                                                     "OutputProductName", "Multiplier", "MaterialsWarehouse",
                                                     "OutputWarehouse", "Components", "Expences", "ComponentsCost",
                                                     "ExpencesCost", "TotalCost", "UnitCost", "CostCurrency", "Date",
                                                     "CreatedAt"}));
    EXPECT_EQ(run["ID"], 1);
    EXPECT_EQ(run["MaterialsWarehouse"], "WHS_CENTRAL");
    EXPECT_EQ(run["OutputWarehouse"], "WHS_CENTRAL");
    EXPECT_EQ(run["Multiplier"], 2.0);
    EXPECT_EQ(run["Date"], "1404/02/10");
    EXPECT_EQ(run["TotalCost"], 67'040.0);
    EXPECT_EQ(run["UnitCost"], 33'520.0);
    EXPECT_EQ(run["CostCurrency"], "IRT");
    EXPECT_EQ(keysOf(run["Components"][0]),
              (std::vector<std::string>{"Name", "ProductTag", "Needed", "Unit", "Price", "LineCost"}));
    ASSERT_EQ(expences().size(), 2u);
    EXPECT_EQ(run["Expences"], expences());
    const Json& expence = expences()[0];
    EXPECT_EQ(keysOf(expence), (std::vector<std::string>{"Tag", "ID", "CategoryTag", "CategoryName", "ItemTag",
                                                         "ItemName", "Amount", "Currency", "SourceTag", "SourceName",
                                                         "SourceKind", "Date", "Note", "ProductionTag", "CreatedAt",
                                                         "EditDate"}));
    EXPECT_EQ(expence["ProductionTag"], run["Tag"]);
    EXPECT_EQ(expence["Note"], "تولید: میز");
    EXPECT_EQ(expence["Date"], "1404/02/10");
    EXPECT_EQ(expences()[1]["ID"].get<long long>(), expence["ID"].get<long long>() + 1);
    EXPECT_EQ(ExpenceRecords::originLabel(expence), QStringLiteral("تولید"));
    const Json moves = movesOf("B1");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["Type"], "expense");
    EXPECT_EQ(moves[0]["Amount"], -40'000.0);
    EXPECT_EQ(moves[0]["RefTag"], expence["Tag"]);
    EXPECT_EQ(moves[0]["Note"], "تولید: برق");
    EXPECT_EQ(AccountConfig::accountBalance(*AccountConfig::findAccountByTag("C1")), 980'000.0);
    // All of it reached the books.
    EXPECT_EQ(books(), memory());

    // The next run is numbered after it; both warehouses are stored normalised.
    ProductionRunner second = runner("1");
    second.materialsWarehouse = QStringLiteral(" WH2 ");
    allowNegativeStock(true);
    ASSERT_TRUE(produce(second).succeeded());
    EXPECT_EQ(runs()[1]["ID"], 2);
    EXPECT_EQ(runs()[1]["MaterialsWarehouse"], "WH2");
}

TEST_F(ProductionRunTest, CurrenciesConvertIntoTheCostCurrencyOrTheRunIsRefused) {
    ProductionRunner r = runner("1");
    r.pendingExpences = Json::array({pending("B1", "ملت", 500'000, "IRT"), pending("B2", "ارزی", 100, "USD")});
    EXPECT_EQ(r._expencesByCurrency(), (CurrencyTotals{{"IRT", 500'000}, {"USD", 100}}));
    // No rate for the dollar: nothing is added up as plain numbers, nothing is written.
    const Lists before = memory();
    ProduceResult result = produce(r);
    EXPECT_EQ(result.happened, Happened::refused);
    EXPECT_TRUE(result.message.contains(QStringLiteral("دلار آمریکا"))) << result.message.toStdString();
    EXPECT_EQ(memory(), before);

    ASSERT_TRUE(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), 60'000)).isStored());
    EXPECT_EQ(r._expencesCost(), 6'500'000.0);
    result = produce(r);
    ASSERT_TRUE(result.succeeded()) << result.message.toStdString();
    EXPECT_EQ(runs()[0]["ExpencesCost"], 6'500'000.0);
    EXPECT_EQ(runs()[0]["TotalCost"], 6'503'520.0);
    // The dollar account pays in dollars.
    EXPECT_EQ(movesOf("B2")[0]["Amount"], -100.0);
}

// The editor's final total and the run take one set of rates: the books'.
// A rate kept in the recipe itself is not one of them.
TEST_F(ProductionRunTest, RecipeAndRunTakeTheBooksRatesOnly) {
    Json m = method();
    m["Items"][1]["Currency"] = "USD";
    m["FinalCurrency"] = "USD";
    m["FinalRates"] = Json::object({{"IRT", 60'000.0}});
    ASSERT_TRUE(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({m}))).isStored());
    // The recipe as its editor shows it, every row's total worked out.
    CostMethodModel recipe = CostMethodModel::opened(m);
    for (std::size_t row = 0; row < recipe.rows().size(); ++row) recipe.totalRowCalculation(row);
    ProductionRunner r = runner("1");

    // No rate on the exchange-rates page: the recipe shows no total, the
    // dollar line no figure, and the run refuses saying where a rate belongs.
    EXPECT_FALSE(recipe._finalTotal()->complete);
    EXPECT_FALSE(CostMethodModel::bookRate(QStringLiteral("USD"), QStringLiteral("IRT")));
    EXPECT_EQ(r._componentRows()[0]["LineCost"], 3300.0);
    EXPECT_TRUE(r._componentRows()[1]["LineCost"].is_null());
    const Lists before = memory();
    const ProduceResult refused = produce(r);
    EXPECT_EQ(refused.happened, Happened::refused);
    EXPECT_EQ(refused.message, ProductionRunner::missingRateText(QStringLiteral("USD")));
    EXPECT_TRUE(refused.message.contains(QStringLiteral("صفحه «نرخ ارز»"))) << refused.message.toStdString();
    EXPECT_EQ(memory(), before);

    // Once the page has the dollar at 50,000, both use it: 4 × 50 USD × 1.1 = 220 USD.
    ASSERT_TRUE(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), 50'000)).isStored());
    EXPECT_EQ(CostMethodModel::bookRate(QStringLiteral("USD"), QStringLiteral("IRT")), 50'000.0);
    EXPECT_EQ(r._componentRows()[1]["LineCost"], 11'000'000.0);
    const std::optional<CostMethodModel::FinalTotal> total = recipe._finalTotal();
    ASSERT_TRUE(total && total->complete);
    EXPECT_DOUBLE_EQ(total->amount, 220.066);
    EXPECT_DOUBLE_EQ(total->amount * 50'000, r._componentsCost());

    // A product priced in dollars costs in dollars, with the same rate.
    Json out = productOf("OUT");
    out["PurchasePrices"][0]["Currency"] = "USD";
    Json list = products();
    list[3] = out;
    ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), list)).isStored());
    EXPECT_EQ(r._outputCurrency(), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(r._componentsCost(), total->amount);
    EXPECT_TRUE(produce(r).succeeded());
}

// A recipe row whose product was deleted is not charged for nothing: the run
// refuses and names the material; a row never linked to a product still runs.
TEST_F(ProductionRunTest, ARowWhoseProductIsGoneRefusesTheRunAndNamesIt) {
    Json list = products();
    list.erase(list.begin() + 1); // the screws
    ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), list)).isStored());
    ProductionRunner r = runner("1");
    const Json rows = r._componentRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]["Missing"].get<bool>());
    EXPECT_TRUE(rows[1]["Missing"].get<bool>());
    EXPECT_EQ(r.costs().missingMaterial, QStringLiteral("پیچ"));
    // The recipe's editor marks the same row, and the toman total that counts it.
    const CostMethodModel recipe = CostMethodModel::opened(method());
    EXPECT_EQ(recipe._goneRows(), std::vector<std::size_t>{1});
    EXPECT_EQ(CostMethodModel::goneNames(recipe.rows(), recipe._goneRows(), QStringLiteral("IRT")),
              QStringList{QStringLiteral("پیچ")});

    const Lists before = memory();
    const ProduceResult refused = produce(r);
    EXPECT_EQ(refused.happened, Happened::refused);
    EXPECT_EQ(refused.message, ProductionRunner::missingMaterialText(QStringLiteral("پیچ")));
    EXPECT_TRUE(refused.message.contains(QStringLiteral("«پیچ»")));
    EXPECT_EQ(memory(), before);

    // The same row as a cost line of its own, linked to nothing: the run goes on.
    Json m = method();
    m["Items"][1]["ProductTag"] = "";
    ASSERT_TRUE(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({m}))).isStored());
    EXPECT_FALSE(r.costs().missingMaterial);
    EXPECT_TRUE(CostMethodModel::opened(m)._goneRows().empty());
    EXPECT_TRUE(produce(r).succeeded());
}

// What stops a run is known before it is tried, in the order the run
// refuses: the page turns its button off with that line, and the figures
// that are not what a run takes say why. The run then refuses the same way.
TEST_F(ProductionRunTest, WhatStopsARunIsNamedBeforeItIsTriedAndTheFiguresSayWhyTheyAreShort) {
    const QString screws = QStringLiteral("پیچ");
    const QString dollar = QStringLiteral("USD");
    struct Case {
        const char* name;
        bool deleteScrews = false;
        bool screwsInDollars = false;
        bool dollarExpence = false;
        const char* multiplier = "1";
        bool negativeAllowed = false;
        std::optional<QString> block;
        std::optional<QString> componentsGap;
        std::optional<QString> expencesGap;
        std::optional<QString> refusal;
    };
    const std::vector<Case> cases = {
        {.name = "as seeded"},
        {.name = "the screws deleted",
         .deleteScrews = true,
         .block = ProductionRunner::missingMaterialBlockedText(screws),
         .componentsGap = ProductionRunner::materialGapText(screws),
         .refusal = ProductionRunner::missingMaterialText(screws)},
        {.name = "the screws in dollars, without a rate",
         .screwsInDollars = true,
         .block = ProductionRunner::missingRateBlockedText(dollar),
         .componentsGap = ProductionRunner::rateGapText(dollar),
         .refusal = ProductionRunner::missingRateText(dollar)},
        {.name = "an expense in dollars, without a rate",
         .dollarExpence = true,
         .block = ProductionRunner::missingRateBlockedText(dollar),
         .expencesGap = ProductionRunner::rateGapText(dollar),
         .refusal = ProductionRunner::missingRateText(dollar)},
        {.name = "a shortage, negative stock off",
         .multiplier = "40",
         .block = ProductionRunner::shortageBlockedText(),
         .refusal = ProductionRunner::shortageText()},
        {.name = "a shortage, negative stock on", .multiplier = "40", .negativeAllowed = true},
        {.name = "a deleted material before a shortage",
         .deleteScrews = true,
         .multiplier = "40",
         .block = ProductionRunner::missingMaterialBlockedText(screws),
         .componentsGap = ProductionRunner::materialGapText(screws),
         .refusal = ProductionRunner::missingMaterialText(screws)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        allowNegativeStock(c.negativeAllowed);
        if (c.deleteScrews) {
            Json list = products();
            list.erase(list.begin() + 1);
            ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), list)).isStored());
        }
        if (c.screwsInDollars) {
            Json m = method();
            m["Items"][1]["Currency"] = "USD";
            ASSERT_TRUE(
                await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({m}))).isStored());
        }
        ProductionRunner r = runner(c.multiplier);
        if (c.dollarExpence) r.pendingExpences = Json::array({pending("B2", "ارزی", 100, "USD")});

        EXPECT_EQ(r.blockReason(), c.block);
        const ProductionCosts costs = r.costs();
        EXPECT_EQ(costs.componentsGap, c.componentsGap);
        EXPECT_EQ(costs.expencesGap, c.expencesGap);
        EXPECT_EQ(costs.gap(), c.componentsGap ? c.componentsGap : c.expencesGap);
        const Json rows = r._componentRows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1]["Missing"], c.deleteScrews);
        EXPECT_EQ(rows[1]["MissingRate"], c.screwsInDollars ? Json("USD") : Json());
        EXPECT_TRUE(rows[0]["MissingRate"].is_null());

        const Lists before = memory();
        const ProduceResult result = produce(r);
        if (c.refusal) {
            EXPECT_EQ(result.happened, Happened::refused);
            EXPECT_EQ(result.message, *c.refusal);
            EXPECT_EQ(memory(), before);
        } else {
            EXPECT_TRUE(result.succeeded()) << result.message.toStdString();
        }
    }
}

TEST_F(ProductionRunTest, RowsOfOneProductAreJudgedTogetherAgainstItsStock) {
    Json m = method();
    m["Items"] = Json::array({recipeRow("SCR", "پیچ", Json::object({{"Quantity", 4}, {"Price", 1.0}, {"Currency", "IRT"}})),
                              recipeRow("SCR", "پیچ ریز", Json::object({{"Quantity", 3}, {"Price", 1.0}, {"Currency", "IRT"}})),
                              recipeRow("SRV", "برش", Json::object({{"Quantity", 1}, {"Price", 9.0}, {"Currency", "IRT"}})),
                              recipeRow("NONE", "  ", Json::object({{"Quantity", 1}})),
                              recipeRow("FAB", "پارچه", Json::object({{"Enable", false}, {"Quantity", 1}}))});
    ASSERT_TRUE(await(Database::productionCTRL().write(QStringLiteral("MasterList"), Json::array({m}))).isStored());
    Json list = products();
    list[1]["BaseStock"] = 5.0;
    list[1]["Stock"] = 5.0;
    ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), list)).isStored());

    ProductionRunner r = runner("1");
    const Json rows = r._componentRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0]["Shortage"].get<bool>());
    EXPECT_TRUE(rows[1]["Shortage"].get<bool>());
    EXPECT_FALSE(rows[2]["Shortage"].get<bool>());
    EXPECT_FALSE(rows[2]["Tracked"].get<bool>());
    EXPECT_TRUE(rows[2]["Stock"].is_null());

    const Lists before = memory();
    ProduceResult result = produce(r);
    EXPECT_EQ(result.happened, Happened::refused);
    EXPECT_EQ(result.caption, ProductionRunner::shortageCaption());
    EXPECT_EQ(result.message, ProductionRunner::shortageText());
    EXPECT_EQ(answer.asked, 0);

    allowNegativeStock(true);
    answer.yes = false;
    EXPECT_EQ(produce(r).happened, Happened::declined);
    EXPECT_EQ(memory(), before);

    answer.yes = true;
    ASSERT_TRUE(produce(r).succeeded());
    const Json log = productOf("SCR")["ProductionLog"];
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["Delta"], -4.0);
    EXPECT_EQ(log[1]["Delta"], -3.0);
    EXPECT_EQ(productOf("SCR")["Stock"], -2.0);
    EXPECT_FALSE(productOf("SRV").contains("ProductionLog"));
}

TEST_F(ProductionRunTest, WithOneActiveWarehouseTheWholeStockCounts) {
    // Stock moved to the second warehouse: the central one has none of it.
    Json list = products();
    list[1]["ProductionLog"] = Json::array({Json::object({{"Delta", -45.0}, {"RefTag", "X"}}),
                                           Json::object({{"Delta", 45.0}, {"RefTag", "X"}, {"Warehouse", "WH2"}})});
    ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), list)).isStored());
    ProductionRunner r = runner("2");
    EXPECT_EQ(r._componentRows()[1]["Stock"], 5.0);
    EXPECT_TRUE(r._hasShortage());
    r.materialsWarehouse = QStringLiteral("WH2");
    EXPECT_EQ(r._componentRows()[1]["Stock"], 45.0);
    EXPECT_FALSE(r._componentRows()[1]["Shortage"].get<bool>());
    ASSERT_TRUE(await(Database::productCTRL().write(
                          QStringLiteral("Warehouses"),
                          Json::array({Json::object({{"Tag", "WH2"}, {"ID", 2}, {"IsActive", false}})})))
                    .isStored());
    r.materialsWarehouse = QString();
    EXPECT_EQ(r._componentRows()[1]["Stock"], 50.0);
}

TEST_F(ProductionRunTest, IncompleteFormsAndATypedMultiplier) {
    struct Case {
        const char* method;
        const char* output;
        const char* multiplier;
        double value;
    };
    const std::vector<Case> cases = {
        {"", "OUT", "1", 1}, {"PRO_M", "", "1", 1}, {"PRO_M", "GONE", "1", 1},
        {"PRO_M", "OUT", "0", 0}, {"PRO_M", "OUT", "-2", 0}, {"PRO_M", "OUT", "abc", 0},
    };
    for (const Case& c : cases) {
        ProductionRunner r = runner(c.multiplier);
        r.costMethodTag = QString::fromLatin1(c.method);
        r.outputProductTag = QString::fromLatin1(c.output);
        EXPECT_EQ(r._multiplier(), c.value);
        EXPECT_EQ(produce(r).happened, Happened::incomplete) << c.method << c.output << c.multiplier;
        EXPECT_TRUE(r.tried());
    }
    ProductionRunner persian = runner("۲٫۵");
    EXPECT_EQ(persian._multiplier(), 0); // the Arabic decimal sign is not a point
    persian.multiplierText = QStringLiteral("۲.۵");
    EXPECT_EQ(persian._multiplier(), 2.5);
    EXPECT_EQ(persian._componentRows()[1]["Needed"], 10.0);
    EXPECT_TRUE(runs().empty());
}

TEST_F(ProductionRunTest, AnAccountRemovedAfterItsExpenceWasChosenRefusesTheRun) {
    ProductionRunner r = runner("1");
    r.pendingExpences = Json::array({pending("B1", "ملت", 1'000, "IRT"), pending("C1", "صندوق", 2'000'000, "IRT", "cash")});
    ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({banks()[1]}))).isStored());
    Lists before = memory();
    ProduceResult result = produce(r);
    EXPECT_EQ(result.happened, Happened::refused);
    EXPECT_EQ(result.message, ProductionRunner::missingAccountText(QStringLiteral("ملت")));
    EXPECT_EQ(memory(), before);

    // Removed while the cash box question was open.
    seed();
    before = memory();
    int asked = 0;
    AccountConfig::outflowPrompt() = [&asked](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        ++asked;
        Json kept = Json::array();
        kept.push_back(Database::bankCTRL().get(QStringLiteral("BanksList"))[1]);
        co_await AccountConfig::banks().persist(std::move(kept));
        co_return true;
    };
    result = produce(r);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.happened, Happened::refused);
    EXPECT_EQ(result.message, ProductionRunner::missingAccountText(QStringLiteral("ملت")));
    EXPECT_EQ(productOf("OUT"), before.products[3]);
    EXPECT_TRUE(runs().empty());
    EXPECT_TRUE(expences().empty());
}

TEST_F(ProductionRunTest, TwoPressesInOneTurnMakeOneRun) {
    ProductionRunner r = runner("1");
    QCoro::Task<ProduceResult> first = r._produce();
    QCoro::Task<ProduceResult> second = r._produce();
    const ProduceResult secondResult = await(std::move(second));
    EXPECT_EQ(secondResult.happened, Happened::busy);
    EXPECT_TRUE(await(std::move(first)).succeeded());
    EXPECT_EQ(runs().size(), 1u);
    EXPECT_FALSE(r.busy());
}

TEST_F(ProductionRunTest, AStockChangeQueuedDuringARunSurvivesIt) {
    ProductionRunner r = runner("1");
    QCoro::Task<ProduceResult> running = r._produce();
    std::function<bool(Json&)> delivery = [](Json& list) {
        for (Json& p : list)
            if (p["Tag"] == "SCR") {
                ProductRecord::storeStock(p, Database::productBase(p) + Decimal::fromInt(10), true);
                p["Delivered"] = true;
                return true;
            }
        return false;
    };
    QCoro::Task<std::optional<WriteOutcome>> delivered = ProductRecord::changeProducts(std::move(delivery));
    EXPECT_TRUE(await(std::move(running)).succeeded());
    EXPECT_TRUE(await(std::move(delivered)).has_value());
    EXPECT_EQ(productOf("SCR")["BaseStock"], 56.0);
    EXPECT_EQ(productOf("SCR")["Delivered"], true);
    EXPECT_EQ(productOf("FAB")["BaseStock"], 97.0);
    await(StorageService::flush());
    EXPECT_EQ(books(), memory());
}

TEST_F(ProductionRunTest, OnTheServerARunAndItsReversalAreEachOneCommit) {
    useServer();
    seed();
    await(StorageService::flush());
    std::size_t commits = server->commits.size();
    ProductionRunner r = runner("1");
    r.pendingExpences = Json::array({pending("B1", "ملت", 1'000, "IRT"), pending("C1", "صندوق", 2'000, "IRT", "cash")});
    const ProduceResult result = produce(r);
    EXPECT_TRUE(result.succeeded()) << result.message.toStdString();
    await(StorageService::flush());
    ASSERT_EQ(server->commits.size(), commits + 1);
    std::set<QString> sections;
    for (const auto& [section, change] : server->commits.back()) sections.insert(section);
    EXPECT_EQ(sections, (std::set<QString>{"ProductsDB", "BanksDB", "SandoghDB", "ExpencesDB", "ProductionDB"}));

    commits = server->commits.size();
    EXPECT_EQ(await(reverseProductionRun(result.runTag)).status, Status::stored);
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), commits + 1);
    EXPECT_TRUE(runs().empty());
    EXPECT_TRUE(expences().empty());
}

TEST_F(ProductionRunTest, ReadOnlyBooksChangeNothing) {
    useServer();
    seed();
    ProductionRunner r = runner("1");
    r.pendingExpences = Json::array({pending("B1", "ملت", 1'000, "IRT")});
    const ProduceResult made = produce(r);
    ASSERT_TRUE(made.succeeded());
    await(StorageService::flush());
    const Lists before = memory();
    serverBackend(Database::productionCTRL())->setReadOnly(true);
    int refusedWrites = 0;
    BooksStore::onReadOnlyWrite = [&refusedWrites](const QString&, const QString&) { ++refusedWrites; };

    const ProduceResult result = produce(r);
    EXPECT_EQ(result.happened, Happened::refused);
    EXPECT_EQ(result.outcome.status, Status::refused);
    EXPECT_EQ(result.message, WriteOutcome::readOnlyText());
    const WriteOutcome reversal = await(reverseProductionRun(made.runTag));
    EXPECT_EQ(reversal.status, Status::refused);
    EXPECT_EQ(reversal.reason, WriteOutcome::readOnlyText());
    EXPECT_EQ(refusedWrites, 0);
    EXPECT_EQ(memory(), before);
}

// An expense record the books refuse (it holds U+0000) after the products and
// the movement were written: none of them stays, in memory or in the books.
TEST_F(ProductionRunTest, ARefusedLateWriteLeavesNothingOfTheRun) {
    for (const bool onServer : {false, true}) {
        if (onServer) {
            useServer();
            seed();
            await(StorageService::flush());
        }
        ProductionRunner r = runner("1");
        Json unstorable = pending("B1", "ملت", 1'000, "IRT");
        unstorable["CategoryName"] = std::string("a\0b", 3);
        r.pendingExpences = Json::array({unstorable});
        const ProduceResult result = produce(r);
        EXPECT_EQ(result.happened, Happened::refused) << onServer;
        EXPECT_EQ(result.outcome.status, Status::refused) << onServer;
        EXPECT_FALSE(result.message.isEmpty());
        await(StorageService::flush());
        for (const Lists& lists : {memory(), books()}) {
            for (const Json& p : lists.products) {
                EXPECT_FALSE(p.contains("ProductionLog") && !p["ProductionLog"].empty()) << onServer << p.dump();
                EXPECT_EQ(p["Stock"], p["BaseStock"]) << onServer;
            }
            EXPECT_EQ(Database::productByTagIn(lists.products, "FAB")->at("BaseStock"), 100.0) << onServer;
            EXPECT_EQ(Database::productByTagIn(lists.products, "OUT")->at("PurchasePrices"), outputPrice()) << onServer;
            EXPECT_TRUE(lists.banks[0].value("Movements", Json::array()).empty()) << onServer;
            EXPECT_TRUE(lists.expences.empty()) << onServer;
            EXPECT_TRUE(lists.runs.empty()) << onServer;
        }
    }
}

} // namespace
