#include "accounts/AccountConfig.h"

#include "../persons/PersonsBooks.h"

#include <gtest/gtest.h>

namespace {

Json account(const char* tag, const char* name, double opening, const char* currency = nullptr) {
    Json record = Json::object();
    record["Tag"] = tag;
    record["ID"] = 1;
    record["Name"] = name;
    if (currency) record["Currency"] = currency;
    record["OpeningBalance"] = opening;
    record["Movements"] = Json::array();
    return record;
}

Json move(double amount, const char* refTag) {
    Json record = Json::object();
    record["Tag"] = "M";
    record["Amount"] = amount;
    record["RefTag"] = refTag;
    return record;
}

std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    return keys;
}

class AccountConfigTest : public PersonsBooks {
  protected:
    void SetUp() override {
        PersonsBooks::SetUp();
        seed();
    }
    void TearDown() override {
        AccountConfig::outflowPrompt() = nullptr;
        PersonsBooks::TearDown();
    }
    void seed() {
        ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({account("B1", "ملت", 1000), account("B2", "ملی", 0)})))
                        .isStored());
        ASSERT_TRUE(await(AccountConfig::sandogh().persist(Json::array({account("C1", "صندوق اصلی", 100)}))).isStored());
    }
    static const Json& banks() { return Database::bankCTRL().get("BanksList"); }
    static const Json& boxes() { return Database::sandoghCTRL().get("SandoghList"); }
    static Json storedBanks() { return *Database::bankCTRL().store()->read("BanksList"); }
    static Json storedBoxes() { return *Database::sandoghCTRL().store()->read("SandoghList"); }
    Json serverValue(const char* section, const char* key) {
        return server->books[kPhone].sections[section].find(key)->at(0).value;
    }
    static Json movesOf(const Json& list, std::size_t i) { return list[i].value("Movements", Json::array()); }
};

TEST_F(AccountConfigTest, APostingToAnUnknownTagChangesNothing) {
    const Json bankBefore = banks();
    const Json boxBefore = boxes();
    EXPECT_EQ(await(AccountConfig::postAccountMovement("1405/01/01", "x", "NOPE", "deposit", 5)), std::nullopt);
    EXPECT_EQ(banks(), bankBefore);
    EXPECT_EQ(boxes(), boxBefore);
    EXPECT_EQ(storedBanks(), bankBefore);
}

TEST_F(AccountConfigTest, AMovementIsStoredWithItsKeysAndTheBalanceFollows) {
    Json extra = Json::object();
    extra["VoucherID"] = 7;
    extra["Note"] = "از extra";
    const auto outcome =
        await(AccountConfig::postAccountMovement("1405/01/02", "دریافت از علی", "C1", "receipt", 0.2, extra, "RCP_1"));
    ASSERT_TRUE(outcome && outcome->isStored());
    const Json moved = movesOf(boxes(), 0).at(0);
    EXPECT_EQ(keysOf(moved), (std::vector<std::string>{"Tag", "Type", "Amount", "Date", "Note", "RefTag", "CreatedAt",
                                                        "VoucherID"}));
    EXPECT_EQ(moved["Note"], "از extra");
    EXPECT_EQ(moved["RefTag"], "RCP_1");
    EXPECT_EQ(moved["CreatedAt"], clock.nowMillis());
    EXPECT_TRUE(QString::fromStdString(moved["Tag"].get<std::string>()).startsWith(tagCode(TagPrefix::accountMove)));
    EXPECT_EQ(boxes()[0]["Balance"], 100.2);
    EXPECT_EQ(boxes()[0]["EditDate"], clock.nowMillis());
    EXPECT_EQ(storedBoxes(), boxes());

    // Exact sums; a record without movements or opening balance is 0.
    Json exact = account("X", "x", 0.1);
    exact["Movements"].push_back(move(0.2, ""));
    EXPECT_EQ(AccountConfig::accountBalance(exact), 0.3);
    EXPECT_EQ(AccountConfig::accountBalance(Json::object()), 0.0);
    // Zero is stored as it is.
    ASSERT_TRUE(await(AccountConfig::postAccountMovement("1405/01/02", "", "B2", "deposit", 0)));
    EXPECT_EQ(movesOf(banks(), 1).at(0)["Amount"], 0.0);
}

TEST_F(AccountConfigTest, TransientKeysNeverReachTheBooks) {
    Json all = AccountConfig::allAccounts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["_kind"], "bank");
    EXPECT_EQ(all[2]["_kind"], "cash");
    // A page that hands its marked copies back.
    Json marked = Json::array({all[0], all[1]});
    marked[0]["Movements"].push_back(move(5, ""));
    marked[0]["Movements"][0]["_after"] = 1005;
    ASSERT_TRUE(await(AccountConfig::banks().persist(marked)).isStored());
    ASSERT_TRUE(await(AccountConfig::postAccountMovement("1405/01/02", "", "B1", "deposit", 1)));
    for (const Json& list : {banks(), storedBanks()}) {
        EXPECT_FALSE(list[0].contains("_kind"));
        EXPECT_FALSE(list[0]["Movements"][0].contains("_after"));
    }
    EXPECT_EQ(storedBanks().dump().find("\"_"), std::string::npos);
}

TEST_F(AccountConfigTest, ATransferIsTwoLinkedHalves) {
    const auto ref = await(AccountConfig::postAccountTransfer("1405/01/03", "B1", "جابجایی", "C1", 250));
    ASSERT_TRUE(ref);
    const Json out = movesOf(banks(), 0).at(0);
    const Json in = movesOf(boxes(), 0).at(0);
    EXPECT_EQ(out["Type"], "transfer-out");
    EXPECT_EQ(in["Type"], "transfer-in");
    EXPECT_EQ(out["Amount"], -250.0);
    EXPECT_EQ(in["Amount"], 250.0);
    EXPECT_EQ(out["RefTag"], ref->toStdString());
    EXPECT_EQ(in["RefTag"], ref->toStdString());
    EXPECT_EQ(out["CounterpartTag"], "C1");
    EXPECT_EQ(in["CounterpartTag"], "B1");
    EXPECT_EQ(storedBanks(), banks());
    EXPECT_EQ(storedBoxes(), boxes());
    EXPECT_EQ(AccountConfig::accountKindLabel("B1"), "بانک");
    EXPECT_EQ(AccountConfig::accountKindLabel("C1"), "صندوق");
    EXPECT_EQ(AccountConfig::accountKindLabel("Z"), "");

    await(AccountConfig::removeAccountTransfer(*ref));
    EXPECT_TRUE(movesOf(banks(), 0).empty());
    EXPECT_TRUE(movesOf(boxes(), 0).empty());
    EXPECT_EQ(storedBoxes(), boxes());
    // An empty reference removes nothing, not even hand-entered movements.
    ASSERT_TRUE(await(AccountConfig::postAccountMovement("1405/01/03", "", "B1", "deposit", 1)));
    await(AccountConfig::removeAccountMovementByRef("B1", ""));
    EXPECT_EQ(movesOf(banks(), 0).size(), 1u);
}

TEST_F(AccountConfigTest, ADestinationGoneMidTransferLeavesNoHalf) {
    const Json before = banks();
    std::vector<QCoro::Task<WriteOutcome>> removals;
    // Another page deletes the cash box the moment the first half is shown.
    QObject::connect(&Database::bankCTRL(), &DataController::changed, &Database::bankCTRL(), [&](const QString&) {
        if (removals.empty()) removals.push_back(Database::sandoghCTRL().write("SandoghList", Json::array()));
    });
    EXPECT_EQ(await(AccountConfig::postAccountTransfer("1405/01/03", "B1", "", "C1", 40)), std::nullopt);
    ASSERT_EQ(removals.size(), 1u);
    await(std::move(removals[0]));
    EXPECT_TRUE(movesOf(banks(), 0).empty());
    EXPECT_EQ(storedBanks(), banks());
    EXPECT_EQ(AccountConfig::accountBalance(banks()[0]), 1000.0);
    EXPECT_EQ(banks()[1], before[1]);

    // A destination that never was: the same.
    EXPECT_EQ(await(AccountConfig::postAccountTransfer("1405/01/03", "B1", "", "NOPE", 40)), std::nullopt);
    EXPECT_TRUE(movesOf(storedBanks(), 0).empty());
}

TEST_F(AccountConfigTest, AFailingGroupOfWritesLeavesNoHalfAnywhere) {
    useServer();
    seed();
    await(StorageService::flush());
    server->failNextCommit = std::make_exception_ptr(std::runtime_error("server said no"));
    EXPECT_EQ(await(AccountConfig::postAccountTransfer("1405/01/03", "B1", "", "C1", 40)), std::nullopt);
    await(StorageService::flush());
    EXPECT_TRUE(movesOf(banks(), 0).empty());
    EXPECT_TRUE(movesOf(boxes(), 0).empty());
    EXPECT_TRUE(movesOf(serverValue("BanksDB", "BanksList"), 0).empty());
    EXPECT_TRUE(movesOf(serverValue("SandoghDB", "SandoghList"), 0).empty());

    // The next one goes through, as one unit.
    const std::size_t commits = server->commits.size();
    const auto ref = await(AccountConfig::postAccountTransfer("1405/01/03", "B1", "", "C1", 40));
    ASSERT_TRUE(ref);
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), commits + 1);
    EXPECT_EQ(movesOf(serverValue("BanksDB", "BanksList"), 0).size(), 1u);
    EXPECT_EQ(movesOf(serverValue("SandoghDB", "SandoghList"), 0).size(), 1u);
}

TEST_F(AccountConfigTest, PostingsThatDoNotAwaitEachOtherAllStay) {
    auto first = AccountConfig::postAccountMovement("1405/01/04", "a", "B1", "deposit", 10);
    auto second = AccountConfig::postAccountMovement("1405/01/04", "b", "B1", "withdraw", -3);
    auto third = AccountConfig::postAccountMovement("1405/01/04", "c", "B2", "deposit", 7);
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_TRUE(await(std::move(second)));
    EXPECT_TRUE(await(std::move(third)));
    EXPECT_EQ(movesOf(banks(), 0).size(), 2u);
    EXPECT_EQ(movesOf(banks(), 1).size(), 1u);
    EXPECT_EQ(storedBanks(), banks());
    EXPECT_EQ(banks()[0]["Balance"], 1007.0);
    await(StorageService::flush());
    forgetRun();
    registerControllers();
    await(Database::databaseInit(kPhone));
    EXPECT_EQ(movesOf(banks(), 0).size(), 2u);
    EXPECT_EQ(movesOf(banks(), 1).size(), 1u);
}

TEST_F(AccountConfigTest, CashBoxOutflowWarnings) {
    // C1: 100; C2: -20 holding -30 under "PAY_1"; C3: 100 holding -80 under "PAY_1".
    Json c2 = account("C2", "دوم", 10);
    c2["Movements"].push_back(move(-30, "PAY_1"));
    Json c3 = account("C3", "سوم", 180);
    c3["Movements"].push_back(move(-80, "PAY_1"));
    Json noName = account("C4", "", 0);
    noName.erase("Name");
    ASSERT_TRUE(await(AccountConfig::sandogh().persist(Json::array({boxes()[0], c2, c3, noName}))).isStored());

    std::vector<std::vector<AccountConfig::OutflowWarning>> asked;
    bool answer = true;
    AccountConfig::outflowPrompt() = [&](std::vector<AccountConfig::OutflowWarning> warnings) -> QCoro::Task<bool> {
        asked.push_back(warnings);
        co_return answer;
    };
    struct Case {
        const char* name;
        AccountConfig::Outflows outflows;
        QString replacing;
        std::vector<std::pair<double, double>> warned; // balance, after
    };
    const Case cases[] = {
        {"banks only", {{"B1", 5000}}, "", {}},
        {"goes below zero", {{"C1", 150}}, "", {{100, -50}}},
        {"its own earlier payment undone", {{"C3", 150}}, "PAY_1", {}},
        {"already below, not lower", {{"C2", 30}}, "PAY_1", {}},
        {"already below, lower still", {{"C2", 31}}, "PAY_1", {{-20, -21}}},
        {"empty tag, zero and negative skipped", {{"", 500}, {"C1", 0}, {"C1", -5}}, "", {}},
        {"two boxes, one dialog", {{"C1", 101}, {"C4", 0.5}}, "", {{100, -1}, {0, -0.5}}},
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_TRUE(await(AccountConfig::confirmSandoghOutflow(c.outflows, c.replacing))) << c.name;
        if (c.warned.empty()) {
            EXPECT_TRUE(asked.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(asked.size(), 1u) << c.name;
        ASSERT_EQ(asked[0].size(), c.warned.size()) << c.name;
        for (std::size_t i = 0; i < c.warned.size(); ++i) {
            EXPECT_EQ(asked[0][i].balance, c.warned[i].first) << c.name;
            EXPECT_EQ(asked[0][i].after, c.warned[i].second) << c.name;
        }
    }
    EXPECT_EQ(asked[0][0].heading(), "«صندوق اصلی»");
    EXPECT_EQ(asked[0][1].heading(), "«»");
    // Declined, and nobody to ask: the caller stops.
    answer = false;
    const AccountConfig::Outflows tooMuch{{"C1", 150}};
    EXPECT_FALSE(await(AccountConfig::confirmSandoghOutflow(tooMuch)));
    AccountConfig::outflowPrompt() = nullptr;
    EXPECT_FALSE(await(AccountConfig::confirmSandoghOutflow(tooMuch)));

    // The screens' one figure form: Persian digits, a minus held on the left.
    EXPECT_EQ(AccountConfig::balanceFigure(-50), QStringLiteral("\u200E-۵۰"));
    EXPECT_EQ(AccountConfig::balanceFigure(-0.4), QStringLiteral("۰"));
    EXPECT_EQ(AccountConfig::balanceFigure(1234567.5), QStringLiteral("۱,۲۳۴,۵۶۸"));
    EXPECT_EQ(AccountConfig::balanceFigure(-1e20), QStringLiteral("\u200E-۱۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰"));
}

TEST(AccountMovementErrorTest, RulesInOrder) {
    const Json irt = account("A", "a", 0, "IRT");
    const Json bare = account("B", "b", 0);
    const Json usd = account("U", "u", 0, "USD");
    const Json odd = account("O", "o", 0, "XYZ");
    struct Case {
        std::optional<Json> source;
        std::optional<Json> destination;
        const char* kind;
        double amount;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {std::nullopt, irt, "transfer", 5, "حساب مبدأ را انتخاب کنید."},
        {std::nullopt, std::nullopt, "deposit", 0, "حساب را انتخاب کنید."},
        {irt, std::nullopt, "transfer", 5, "حساب مقصد را انتخاب کنید."},
        {irt, irt, "transfer", 5, "مبدأ و مقصد نمی‌توانند یک حساب باشند."},
        {irt, usd, "transfer", 5,
         "واحد پولی دو حساب یکسان نیست (تومان ایران و دلار آمریکا)؛ انتقال فقط بین حساب‌های هم‌واحد ممکن است."},
        {usd, odd, "transfer", 5,
         "واحد پولی دو حساب یکسان نیست (دلار آمریکا و XYZ)؛ انتقال فقط بین حساب‌های هم‌واحد ممکن است."},
        {irt, bare, "transfer", 5, std::nullopt},
        {irt, bare, "transfer", 0, "مبلغ را وارد کنید."},
        {irt, std::nullopt, "withdraw", -1, "مبلغ را وارد کنید."},
        {irt, irt, "deposit", 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountConfig::accountMovementError(c.source, c.destination, c.kind, c.amount), c.message)
            << c.kind << " " << c.amount;
}

} // namespace

namespace {

class AccountsWithoutBooksTest : public BooksFixture {};

// Before any books are open the list still changes and its readers redraw;
// nothing is written and the outcome says so.
TEST_F(AccountsWithoutBooksTest, PersistRedrawsAndWritesNothing) {
    int redraws = 0;
    QObject::connect(&Database::sandoghCTRL(), &DataController::changed, &Database::sandoghCTRL(),
                     [&](const QString& key) { redraws += key == "SandoghList"; });
    const AccountConfig boxes = AccountConfig::sandogh();
    EXPECT_EQ(boxes.db(), nullptr);
    const WriteOutcome outcome = await(boxes.persist(Json::array({account("C1", "صندوق", 5)})));
    EXPECT_EQ(outcome.status, WriteOutcome::Status::refused);
    EXPECT_EQ(boxes.list().size(), 1u);
    EXPECT_EQ(await(boxes.persist(boxes.list())).status, WriteOutcome::Status::refused);
    EXPECT_EQ(redraws, 2);
    const auto posted = await(AccountConfig::postAccountMovement("1405/01/01", "", "C1", "deposit", 5));
    ASSERT_TRUE(posted);
    EXPECT_EQ(AccountConfig::accountBalance(boxes.list()[0]), 10.0);
}

} // namespace
