// Reversing production runs on real books: stock, expenses, movements and
// the run go; the cost price stays; expenses moved or deleted since; and a
// seeded sequence of runs and reversals that keeps every figure on its sources.
#include "ProductionBooks.h"

#include "core/JsonFields.h"

#include <random>
#include <set>

namespace {

using Status = WriteOutcome::Status;

class ProductionReversalTest : public ProductionBooks {
  protected:
    QString run(const char* multiplier, Json expences) {
        ProductionRunner r = runner(multiplier);
        r.pendingExpences = std::move(expences);
        const ProduceResult result = produce(r);
        EXPECT_TRUE(result.succeeded()) << result.message.toStdString();
        return result.runTag;
    }
    static Json expenceOf(const QString& runTag, std::size_t i) {
        for (const Json& r : runs())
            if (JsonFields::textOf(r, "Tag") == runTag) return r["Expences"][i];
        return Json();
    }
};

TEST_F(ProductionReversalTest, EverythingButTheCostPriceGoesBack) {
    const Lists before = memory();
    const QString tag = run("2", Json::array({pending("B1", "ملت", 40'000, "IRT"),
                                              pending("C1", "صندوق", 20'000, "IRT", "cash")}));
    const Json price = productOf("OUT")["PurchasePrices"];
    EXPECT_EQ(await(reverseProductionRun(tag)).status, Status::stored);
    for (const char* p : {"FAB", "SCR", "OUT"}) {
        EXPECT_EQ(productOf(p)["BaseStock"], Database::productByTagIn(before.products, p)->at("BaseStock")) << p;
        EXPECT_EQ(productOf(p)["Stock"], Database::productByTagIn(before.products, p)->at("Stock")) << p;
        EXPECT_TRUE(productOf(p)["ProductionLog"].empty()) << p;
    }
    EXPECT_EQ(productOf("OUT")["PurchasePrices"], price);
    EXPECT_TRUE(movesOf("B1").empty());
    EXPECT_TRUE(movesOf("C1").empty());
    EXPECT_EQ(AccountConfig::accountBalance(*AccountConfig::findAccountByTag("C1")), 1'000'000.0);
    EXPECT_TRUE(expences().empty());
    EXPECT_TRUE(runs().empty());
    EXPECT_EQ(books(), memory());
    // A second reversal finds nothing.
    EXPECT_EQ(await(reverseProductionRun(tag)).reason, reversalRunGoneText());
}

TEST_F(ProductionReversalTest, AMovedExpenceLosesItsMovementWhereItIsNow) {
    const QString tag = run("1", Json::array({pending("B1", "ملت", 40'000, "IRT")}));
    const Json expence = expenceOf(tag, 0);
    const QString ref = JsonFields::textOf(expence, "Tag");
    // The expense page moved it to the cash box.
    ASSERT_TRUE(await(AccountConfig::removeAccountMovementByRef("B1", ref)));
    ASSERT_TRUE(await(AccountConfig::postAccountMovement("1404/02/10", "x", "C1", "expense", -40'000,
                                                         Json::object(), ref)));
    Json list = expences();
    list[0]["SourceTag"] = "C1";
    ASSERT_TRUE(await(Database::expenceCTRL().write(QStringLiteral("ExpencesList"), list)).isStored());
    // An unrelated movement of the bank stays.
    ASSERT_TRUE(await(AccountConfig::postAccountMovement("1404/02/11", "y", "B1", "deposit", 5, Json::object(),
                                                         QStringLiteral("DEP_1"))));

    EXPECT_EQ(await(reverseProductionRun(tag)).status, Status::stored);
    EXPECT_TRUE(movesOf("C1").empty());
    ASSERT_EQ(movesOf("B1").size(), 1u);
    EXPECT_EQ(movesOf("B1")[0]["RefTag"], "DEP_1");
    EXPECT_TRUE(expences().empty());
}

TEST_F(ProductionReversalTest, AnExpenceDeletedBeforehandIsPassedOver) {
    const QString tag = run("1", Json::array({pending("B1", "ملت", 40'000, "IRT"), pending("B1", "ملت", 7, "IRT")}));
    const QString deleted = JsonFields::textOf(expenceOf(tag, 0), "Tag");
    // The expense page deleted it with its movement.
    ASSERT_TRUE(await(AccountConfig::removeAccountMovementByRef("B1", deleted)));
    ASSERT_TRUE(await(Database::expenceCTRL().write(QStringLiteral("ExpencesList"), Json::array({expences()[1]})))
                    .isStored());

    EXPECT_EQ(await(reverseProductionRun(tag)).status, Status::stored);
    EXPECT_TRUE(movesOf("B1").empty());
    EXPECT_EQ(AccountConfig::accountBalance(*AccountConfig::findAccountByTag("B1")), 10'000'000.0);
    EXPECT_TRUE(expences().empty());
    EXPECT_TRUE(runs().empty());
}

TEST_F(ProductionReversalTest, ASecondReversalWhileOneRunsIsRefused) {
    const QString tag = run("1", Json::array({pending("B1", "ملت", 1, "IRT")}));
    QCoro::Task<WriteOutcome> first = reverseProductionRun(tag);
    const WriteOutcome second = await(reverseProductionRun(tag));
    EXPECT_EQ(second.status, Status::refused);
    EXPECT_EQ(second.reason, reversalBusyText());
    EXPECT_EQ(await(std::move(first)).status, Status::stored);
    EXPECT_TRUE(runs().empty());
}

// Runs and reversals in a seeded order: every stock is its base plus its
// invoices, every base its opening plus its log, every balance its opening
// plus its movements, and nothing points at a run that is gone.
TEST_F(ProductionReversalTest, ASeededSequenceKeepsEveryFigureOnItsSources) {
    allowNegativeStock(true);
    std::mt19937 random(48);
    std::vector<QString> live;
    const std::map<std::string, double> opening = {{"FAB", 100}, {"SCR", 50}, {"SRV", 0}, {"OUT", 0}};
    for (int step = 0; step < 14; ++step) {
        if (!live.empty() && random() % 3 == 0) {
            const std::size_t i = random() % live.size();
            ASSERT_EQ(await(reverseProductionRun(live[i])).status, Status::stored);
            live.erase(live.begin() + std::ptrdiff_t(i));
        } else {
            const std::string multiplier = std::to_string(1 + random() % 4) + (random() % 2 ? ".5" : "");
            Json paid = Json::array();
            for (unsigned n = random() % 3; n > 0; --n)
                paid.push_back(random() % 2 ? pending("B1", "ملت", 1000.0 + random() % 900, "IRT")
                                            : pending("C1", "صندوق", 10.25 * (1 + random() % 9), "IRT", "cash"));
            live.push_back(run(multiplier.c_str(), paid));
        }

        std::set<std::string> runTags;
        for (const Json& r : runs()) runTags.insert(r["Tag"].get<std::string>());
        ASSERT_EQ(runTags.size(), live.size());
        for (const Json& p : products()) {
            Decimal base = DecimalMath::decOf(opening.at(p["Tag"].get<std::string>()));
            for (const Json& entry : p.value("ProductionLog", Json::array())) {
                base = base + Database::quantityDec(entry["Delta"]);
                EXPECT_TRUE(runTags.count(entry["RefTag"].get<std::string>())) << step;
            }
            EXPECT_EQ(Database::productBase(p), base) << step << p["Tag"];
            EXPECT_EQ(p["Stock"].get<double>(), ProductionEngine::productLiveStock(p)) << step;
        }
        std::set<std::string> expenceTags;
        for (const Json& e : expences()) {
            EXPECT_TRUE(runTags.count(e["ProductionTag"].get<std::string>())) << step;
            expenceTags.insert(e["Tag"].get<std::string>());
        }
        for (const Json* list : {&banks(), &boxes()})
            for (const Json& account : *list) {
                Decimal balance = Database::quantityDec(account["OpeningBalance"]);
                for (const Json& move : account.value("Movements", Json::array())) {
                    balance = balance + Database::quantityDec(move["Amount"]);
                    EXPECT_TRUE(expenceTags.count(move["RefTag"].get<std::string>())) << step;
                }
                // The seeded accounts carry no cached balance until a posting writes one.
                if (account.contains("Balance")) {
                    EXPECT_EQ(Database::quantityDec(account["Balance"]).toString(), balance.toString()) << step;
                }
            }
    }
    await(StorageService::flush());
    EXPECT_EQ(books(), memory());
}

} // namespace
