// The account form's record and numbering and the ledger's movement delete,
// as rules on lists and as writes over books in a temporary folder.
#include "accounts/AccountRecords.h"

#include "core/JsonFields.h"

#include "../persons/PersonsBooks.h"

#include <gtest/gtest.h>

using namespace AccountRecords;

namespace {

Json account(const char* tag, Json id, double opening = 0) {
    Json record = Json::object();
    record["Tag"] = tag;
    if (!id.is_null()) record["ID"] = std::move(id);
    record["Name"] = tag;
    record["OpeningBalance"] = opening;
    record["Movements"] = Json::array();
    return record;
}

Json movement(const char* tag, double amount) {
    Json record = Json::object();
    record["Tag"] = tag;
    record["Amount"] = amount;
    return record;
}

AccountFields typed(const char* name, double opening) {
    return {.name = QString::fromUtf8(name), .currency = "IRT", .opening = opening, .bank = {}};
}

} // namespace

TEST(AccountRecords, EachKindIsNumberedFromItsLargestWholeId) {
    const struct {
        const char* name;
        Json accounts;
        int next;
    } cases[] = {
        {"none", Json::array(), 1},
        {"no list", Json::object(), 1},
        {"the largest, not the last", Json::array({account("A", 7), account("B", 3)}), 8},
        {"without numbers", Json::array({account("A", nullptr), Json("odd")}), 1},
        {"reals and texts do not count", Json::array({account("A", 2), account("B", 9.0), account("C", "12")}), 3},
        {"negative numbers", Json::array({account("A", -4)}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextAccountId(c.accounts), c.next);
    }
}

TEST(AccountRecords, TheFormsAccountGoesOverTheLiveRecordOrAtTheEnd) {
    Json live = account("C7", 7, 0);
    live["CreateDate"] = 1111;
    live["Movements"].push_back(movement("M1", 40));
    live["Custom"] = "بماند";
    live["Balance"] = 40.0;
    const Json list = Json::array({account("C1", 3), live});

    // An edit of a listed account: its place, movements and keys stay;
    // "Balance" is worked out again and goes last.
    Json accounts = list;
    Json opened = live;
    opened["Movements"] = Json::array();
    EXPECT_EQ(putAccount(accounts, false, TagPrefix::cashbox, opened, typed("صندوق فروشگاه", 1000), 5000), "C7");
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0], list[0]);
    EXPECT_EQ(accounts[1].dump(),
              R"({"Tag":"C7","ID":7,"Name":"صندوق فروشگاه","OpeningBalance":1000.0,"Movements":[{"Tag":"M1",)"
              R"("Amount":40.0}],"CreateDate":1111,"Custom":"بماند","Currency":"IRT","EditDate":5000,"Balance":1040.0})");

    // An opened account gone meanwhile comes back at the end as it was opened.
    accounts = Json::array({account("C1", 3)});
    EXPECT_EQ(putAccount(accounts, false, TagPrefix::cashbox, live, typed("دوباره", 5), 6000), "C7");
    EXPECT_EQ(accounts[1].dump(),
              R"({"Tag":"C7","ID":7,"Name":"دوباره","Currency":"IRT","OpeningBalance":5.0,"Movements":[{"Tag":"M1",)"
              R"("Amount":40.0}],"CreateDate":1111,"EditDate":6000,"Balance":45.0})");

    // A new bank account: a new tag, the next number, the bank keys in order.
    accounts = list;
    AccountFields bank = typed("جاری", 0);
    bank.bank = {{"Sheba", "IR12"}, {"AccountNumber", "42"}};
    const QString tag = putAccount(accounts, true, TagPrefix::bankAccount, std::nullopt, bank, 7000);
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(JsonFields::textOf(accounts[2], "Tag"), tag);
    EXPECT_NE(tag, QString());
    Json made = accounts[2];
    made.erase("Tag");
    EXPECT_EQ(made.dump(), R"({"ID":8,"Name":"جاری","Currency":"IRT","OpeningBalance":0.0,"Movements":[],)"
                           R"("CreateDate":7000,"EditDate":7000,"BankName":"","Branch":"","AccountNumber":"42",)"
                           R"("CardNumber":"","Sheba":"IR12","Balance":0.0})");

    // No list yet.
    Json none = Json::object();
    putAccount(none, false, TagPrefix::cashbox, std::nullopt, typed("اول", 0), 8000);
    ASSERT_TRUE(none.is_array());
    EXPECT_EQ(none[0]["ID"], 1);
}

TEST(AccountRecords, AMovementDeleteRenewsTheBalance) {
    Json box = account("C1", 1, 100);
    for (const auto& [tag, amount] : {std::pair{"M1", 40.0}, {"M2", -15.5}, {"M1", 2.0}, {"M3", 0.1}})
        box["Movements"].push_back(movement(tag, amount));
    const Json list = Json::array({account("C0", 2), box});
    const struct {
        const char *name, *account, *movement;
        bool found;
        std::vector<std::string> left;
        double balance;
    } cases[] = {
        {"every movement of the tag", "C1", "M1", true, {"M2", "M3"}, 84.6},
        {"one movement", "C1", "M3", true, {"M1", "M2", "M1"}, 126.5},
        {"an unknown movement still renews", "C1", "M9", true, {"M1", "M2", "M1", "M3"}, 126.6},
        {"an unknown account", "C9", "M1", false, {"M1", "M2", "M1", "M3"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json accounts = list;
        EXPECT_EQ(removeMovement(accounts, c.account, c.movement, 9000), c.found);
        EXPECT_EQ(accounts[0], list[0]);
        std::vector<std::string> left;
        for (const Json& move : accounts[1]["Movements"]) left.push_back(move["Tag"].get<std::string>());
        EXPECT_EQ(left, c.left);
        if (!c.found) {
            EXPECT_EQ(accounts, list);
            continue;
        }
        EXPECT_EQ(accounts[1]["Balance"].get<double>(), c.balance);
        EXPECT_EQ(accounts[1]["EditDate"], 9000);
    }
}

namespace {
class AccountWrites : public PersonsBooks {};
} // namespace

TEST_F(AccountWrites, SavesAndDeletesWriteTheListWithoutTransientKeys) {
    Json box = account("C1", 1, 100);
    box["Movements"].push_back(movement("M1", 40));
    box["Movements"][0]["_shown"] = true;
    box["_kind"] = "cash";
    ASSERT_TRUE(await(Database::sandoghCTRL().write("SandoghList", Json::array({box}))).isStored());

    const SavedAccount saved = await(saveAccount(AccountConfig::sandogh(), std::nullopt, typed("دوم", 0)));
    EXPECT_TRUE(saved.outcome.isStored());
    const Json& boxes = Database::sandoghCTRL().get("SandoghList");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(JsonFields::textOf(boxes[1], "Tag"), saved.tag);
    EXPECT_EQ(boxes[1]["ID"], 2);
    EXPECT_FALSE(boxes[0].contains("_kind"));
    EXPECT_FALSE(boxes[0]["Movements"][0].contains("_shown"));
    EXPECT_EQ(*Database::sandoghCTRL().store()->read("SandoghList"), boxes);

    const std::optional<WriteOutcome> deleted = await(deleteMovement(AccountConfig::sandogh(), "C1", "M1"));
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->isStored());
    EXPECT_TRUE(Database::sandoghCTRL().get("SandoghList")[0]["Movements"].empty());
    EXPECT_EQ(Database::sandoghCTRL().get("SandoghList")[0]["Balance"].get<double>(), 100.0);
    // A bank tag is not a cash box's: nothing is written.
    EXPECT_EQ(await(deleteMovement(AccountConfig::banks(), "C1", "M1")), std::nullopt);
}
