#include "ExpensesBooks.h"

#include "expenses/ExpenceSaving.h"

#include <gtest/gtest.h>

namespace {

using Status = ExpenceSaving::SaveAnswer::Status;

class ExpenceSavingTest : public ExpensesBooks {
  protected:
    ExpenceSaving::SaveAnswer save(const ExpenceRecords::Form& f) { return await(ExpenceSaving::saveExpence(f)); }
    void refuseNextCommit() { server->failNextCommit = std::make_exception_ptr(std::runtime_error("server said no")); }
    // Books on the server and a first save of 20 from "B1" whose commit it refuses.
    ExpenceSaving::SaveAnswer firstSaveRefused() {
        useServer();
        seed();
        await(StorageService::flush());
        refuseNextCommit();
        return save(form("20", "B1"));
    }
    Json savedRecord(const char* amount, const char* source) {
        const auto answer = save(form(amount, source));
        EXPECT_EQ(answer.status, Status::saved);
        return answer.record;
    }
    static Json otherWriter(long long id, const char* tag) {
        Json record = Json::object();
        record["Tag"] = tag;
        record["ID"] = id;
        record["PayrollRunTag"] = "PAY_1";
        return record;
    }
};

TEST_F(ExpenceSavingTest, ANewExpenseIsStoredWithItsKeysAndItsPayment) {
    // Two records of other writers: the number follows the largest.
    ASSERT_TRUE(await(Database::expenceCTRL().write("ExpencesList",
                                                     Json::array({otherWriter(3, "EXP_A"), otherWriter(7, "EXP_B")})))
                    .isStored());
    clock.advanceMillis(5);
    const auto answer = save(form("۱۲۵,۰۰۰", "B1"));
    ASSERT_EQ(answer.status, Status::saved);
    const Json record = expenses().at(2);
    EXPECT_EQ(record, answer.record);
    EXPECT_EQ(keysOf(record),
              (std::vector<std::string>{"Tag", "ID", "CategoryTag", "CategoryName", "ItemTag", "ItemName", "Amount",
                                        "Currency", "SourceTag", "SourceName", "SourceKind", "Date", "Note",
                                        "CreatedAt", "EditDate"}));
    EXPECT_EQ(record["ID"], 8);
    EXPECT_TRUE(record["Amount"].is_number_float());
    EXPECT_EQ(record["Amount"], 125000.0);
    EXPECT_EQ(record["CategoryName"], "حمل و نقل");
    EXPECT_EQ(record["ItemName"], "تاکسی");
    EXPECT_EQ(record["SourceName"], "ملت");
    EXPECT_EQ(record["SourceKind"], "bank");
    EXPECT_EQ(record["Currency"], "IRT");
    EXPECT_EQ(record["Date"], "1405/01/10");
    EXPECT_EQ(record["Note"], "کرایه");
    EXPECT_EQ(record["CreatedAt"], clock.nowMillis());
    EXPECT_EQ(record["EditDate"], clock.nowMillis());
    EXPECT_TRUE(QString::fromStdString(record["Tag"].get<std::string>()).startsWith(tagCode(TagPrefix::expense)));
    EXPECT_EQ(storedExpenses(), expenses());
    EXPECT_NE(storedExpenses().dump().find("125000.0"), std::string::npos);

    const Json moves = movesOf(banks());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["Type"], "expense");
    EXPECT_EQ(moves[0]["Amount"], -125000.0);
    EXPECT_EQ(moves[0]["Date"], "1405/01/10");
    EXPECT_EQ(moves[0]["Note"], "حمل و نقل - تاکسی");
    EXPECT_EQ(moves[0]["RefTag"], record["Tag"]);
    EXPECT_EQ(balanceOf(banks()), -124000.0);
    // The payment sources' marker never reaches the accounts.
    EXPECT_EQ(banks().dump().find("_kind"), std::string::npos);
    EXPECT_TRUE(movesOf(boxes()).empty());
}

TEST(ExpenceNumberTest, TheLargestNumberOfAnyWriterPlusOne) {
    struct Case {
        const char* list;
        long long next;
    };
    const Case cases[] = {
        {R"([])", 1},
        {R"([{"ID": 3}, {"ID": 7, "ProductionTag": "P"}])", 8},
        {R"([{"ID": 7}, {"ID": 3}])", 8},
        {R"([{"Tag": "x"}, {"ID": 2}])", 3},
        {R"([{"ID": "5"}, 4])", 6},
        {R"({})", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpenceRecords::nextExpenceId(Json::parse(c.list)), c.next) << c.list;
}

TEST_F(ExpenceSavingTest, AChangedAmountReplacesThePayment) {
    const Json first = savedRecord("200", "B1");
    clock.advanceMillis(1000);
    const auto answer = save(form("300.5", "B1", first));
    ASSERT_EQ(answer.status, Status::saved);
    ASSERT_EQ(expenses().size(), 1u);
    const Json record = expenses()[0];
    for (const char* key : {"Tag", "ID", "CreatedAt"}) EXPECT_EQ(record[key], first[key]) << key;
    EXPECT_EQ(record["EditDate"], clock.nowMillis());
    EXPECT_EQ(record["Amount"], 300.5);
    const Json moves = movesOf(banks());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["Amount"], -300.5);
    EXPECT_EQ(balanceOf(banks()), 699.5);
}

TEST_F(ExpenceSavingTest, APaymentMovesBetweenCashBoxAndBank) {
    Json record = savedRecord("40", "C1");
    struct Step {
        const char* source;
        std::size_t bankMoves;
        std::size_t boxMoves;
        double bank;
        double box;
        const char* kind;
    };
    const Step steps[] = {{"B1", 1, 0, 960, 100, "bank"}, {"C1", 0, 1, 1000, 60, "cash"}, {"B1", 1, 0, 960, 100, "bank"}};
    EXPECT_EQ(balanceOf(boxes()), 60.0);
    for (const Step& step : steps) {
        const auto answer = save(form("40", step.source, record));
        ASSERT_EQ(answer.status, Status::saved) << step.source;
        record = answer.record;
        EXPECT_EQ(movesOf(banks()).size(), step.bankMoves) << step.source;
        EXPECT_EQ(movesOf(boxes()).size(), step.boxMoves) << step.source;
        EXPECT_EQ(balanceOf(banks()), step.bank) << step.source;
        EXPECT_EQ(balanceOf(boxes()), step.box) << step.source;
        EXPECT_EQ(record["SourceKind"], step.kind);
        EXPECT_EQ(expenses().size(), 1u);
    }
}

TEST_F(ExpenceSavingTest, AnEditedProductionRecordKeepsItsKeysInPlace) {
    Json production = Json::parse(R"({"Tag": "EXP_P", "ID": 4, "CategoryTag": "X", "CategoryName": "قدیم",
        "ItemTag": "Y", "ItemName": "قدیم", "Amount": 10.0, "Currency": "IRT", "SourceTag": "C1",
        "SourceName": "صندوق اصلی", "SourceKind": "cash", "Date": "1405/01/01", "Note": "",
        "ProductionTag": "PRD_1", "CreatedAt": 5, "EditDate": 6})");
    ASSERT_TRUE(await(Database::expenceCTRL().write("ExpencesList", Json::array({production}))).isStored());
    ASSERT_TRUE(await(AccountConfig::postAccountMovement("1405/01/01", "", "C1", "expense", -10, Json::object(), "EXP_P")));
    const auto answer = save(form("25", "C1", production));
    ASSERT_EQ(answer.status, Status::saved);
    const Json record = expenses()[0];
    EXPECT_EQ(keysOf(record), keysOf(production));
    EXPECT_EQ(record["ProductionTag"], "PRD_1");
    EXPECT_EQ(record["ID"], 4);
    EXPECT_EQ(record["CreatedAt"], 5);
    EXPECT_EQ(record["CategoryName"], "حمل و نقل");
    ASSERT_EQ(movesOf(boxes()).size(), 1u);
    EXPECT_EQ(balanceOf(boxes()), 75.0);
}

TEST_F(ExpenceSavingTest, TheCashBoxCheckCountsTheReplacedPaymentOnlyInItsOwnBox) {
    // The box opened with 600 and paid 500 for this expense: 100 left.
    ASSERT_TRUE(await(AccountConfig::sandogh().persist(Json::array({account("C1", "صندوق اصلی", 600)}))).isStored());
    const Json record = savedRecord("500", "C1");
    ASSERT_EQ(balanceOf(boxes()), 100.0);
    std::vector<std::pair<double, double>> asked;
    bool answerWith = false;
    AccountConfig::outflowPrompt() = [&](std::vector<AccountConfig::OutflowWarning> warnings) -> QCoro::Task<bool> {
        for (const auto& w : warnings) asked.emplace_back(w.balance, w.after);
        co_return answerWith;
    };
    struct Case {
        const char* amount;
        const char* source;
        bool asks;
    };
    const Case cases[] = {
        {"700", "C1", true},  // 100 + 500 − 700 = −100
        {"550", "C1", false}, // 100 + 500 − 550 = 50
        {"5000", "B1", false}, // banks never warn
    };
    for (const Case& c : cases) {
        asked.clear();
        const Json listBefore = expenses();
        const Json boxesBefore = boxes();
        const auto answer = save(form(c.amount, c.source, record));
        EXPECT_EQ(!asked.empty(), c.asks) << c.amount;
        if (c.asks) {
            EXPECT_EQ(answer.status, Status::declined);
            EXPECT_EQ(asked[0], (std::pair<double, double>{100, -100}));
            EXPECT_EQ(expenses(), listBefore);
            EXPECT_EQ(boxes(), boxesBefore);
        } else {
            EXPECT_EQ(answer.status, Status::saved) << c.amount;
        }
    }
}

TEST_F(ExpenceSavingTest, AGonePayingAccountStoresNothingAndKeepsTheOldPayment) {
    const Json record = savedRecord("30", "C1");
    const Json listBefore = expenses();
    // Another page deletes the bank the moment the old payment leaves the box.
    std::vector<QCoro::Task<WriteOutcome>> removals;
    QObject::connect(&Database::sandoghCTRL(), &DataController::changed, &Database::sandoghCTRL(), [&](const QString&) {
        if (removals.empty()) removals.push_back(Database::bankCTRL().write("BanksList", Json::array()));
    });
    const auto answer = save(form("30", "B1", record));
    EXPECT_EQ(answer.status, Status::accountGone);
    ASSERT_EQ(removals.size(), 1u);
    await(std::move(removals[0]));
    EXPECT_EQ(expenses(), listBefore);
    EXPECT_EQ(storedExpenses(), listBefore);
    const Json moves = movesOf(boxes());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["RefTag"], record["Tag"]);
    EXPECT_EQ(balanceOf(boxes()), 70.0);
    EXPECT_EQ(*Database::sandoghCTRL().store()->read("SandoghList"), boxes());

    // Gone before the save began: the same, and nothing is touched.
    const Json boxesBefore = boxes();
    EXPECT_EQ(save(form("30", "B1", record)).status, Status::accountGone);
    EXPECT_EQ(save(form("30", "NOPE")).status, Status::accountGone);
    EXPECT_EQ(expenses(), listBefore);
    EXPECT_EQ(boxes(), boxesBefore);
}

TEST_F(ExpenceSavingTest, OnTheServerASaveAndADeleteAreEachOneCommit) {
    useServer();
    seed();
    await(StorageService::flush());
    std::size_t commits = server->commits.size();
    const Json record = savedRecord("20", "C1");
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), commits + 1);
    commits = server->commits.size();
    const Json edited = save(form("25", "B1", record)).record;
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), commits + 1);
    commits = server->commits.size();
    ExpenceSaving::Confirm yes = [](QString) -> QCoro::Task<bool> { co_return true; };
    EXPECT_TRUE(await(ExpenceSaving::deleteExpenceRecord(edited, yes)));
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), commits + 1);
    EXPECT_TRUE(expenses().empty());
    EXPECT_TRUE(movesOf(banks()).empty());
}

TEST_F(ExpenceSavingTest, AFailedCommitIsNotSavedAndTheNextSaveEditsTheSameRecord) {
    const auto failed = firstSaveRefused();
    EXPECT_EQ(failed.status, Status::notStored);
    EXPECT_FALSE(failed.reason.isEmpty());
    // Kept and sent again by the stores: saving once more edits that record.
    ASSERT_TRUE(failed.pending);
    const auto again = save(form("20", "B1", failed.record));
    ASSERT_EQ(again.status, Status::saved);
    await(StorageService::flush());
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_EQ(expenses()[0]["Tag"], failed.record["Tag"]);
    EXPECT_EQ(movesOf(banks()).size(), 1u);
    EXPECT_EQ(balanceOf(banks()), 980.0);
}

TEST_F(ExpenceSavingTest, SavingAgainWhileTheServerStillRefusesIsNotCalledSaved) {
    const auto failed = firstSaveRefused();
    ASSERT_EQ(failed.status, Status::notStored);
    ASSERT_TRUE(failed.pending);
    // The list holds the record already; the second save must still learn
    // that the server refuses it, not answer "saved" from memory.
    refuseNextCommit();
    const auto again = save(form("20", "B1", failed.record));
    EXPECT_EQ(again.status, Status::notStored);
    EXPECT_TRUE(again.pending);
    const auto third = save(form("20", "B1", failed.record));
    ASSERT_EQ(third.status, Status::saved);
    await(StorageService::flush());
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_EQ(balanceOf(banks()), 980.0);
}

TEST_F(ExpenceSavingTest, ReadOnlyBooksTakeNoSave) {
    useServer();
    seed();
    await(StorageService::flush());
    serverBackend(Database::expenceCTRL())->setReadOnly(true);
    BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    const auto answer = save(form("20", "B1"));
    EXPECT_EQ(answer.status, Status::notStored);
    EXPECT_FALSE(answer.reason.isEmpty());
    EXPECT_TRUE(expenses().empty());
    EXPECT_TRUE(movesOf(banks()).empty());
}

TEST_F(ExpenceSavingTest, ADeletionTheBooksRefuseSaysSoAndKeepsTheExpense) {
    useServer();
    seed();
    const Json record = savedRecord("30", "C1");
    await(StorageService::flush());
    const Json listBefore = expenses();
    const Json boxesBefore = boxes();
    serverBackend(Database::expenceCTRL())->setReadOnly(true);
    BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    ExpenceSaving::Confirm yes = [](QString) -> QCoro::Task<bool> { co_return true; };
    const ExpenceSaving::Deletion deletion = await(ExpenceSaving::deleteExpenceRecord(record, yes));
    EXPECT_EQ(deletion.status, ExpenceSaving::Deletion::Status::notStored);
    EXPECT_FALSE(deletion);
    EXPECT_FALSE(deletion.reason.isEmpty());
    EXPECT_EQ(expenses(), listBefore);
    EXPECT_EQ(boxes(), boxesBefore);
}

TEST_F(ExpenceSavingTest, ADeletionGivesThePaymentBackFirst) {
    const Json record = savedRecord("30", "C1");
    QStringList asked;
    bool confirm = false;
    ExpenceSaving::Confirm ask = [&](QString question) -> QCoro::Task<bool> {
        asked << question;
        co_return confirm;
    };
    const Json listBefore = expenses();
    const Json boxesBefore = boxes();
    EXPECT_FALSE(await(ExpenceSaving::deleteExpenceRecord(record, ask)));
    EXPECT_EQ(asked, QStringList{"«تاکسی» حذف شود؟ مبلغ آن به «صندوق اصلی» برمیگردد."});
    EXPECT_EQ(expenses(), listBefore);
    EXPECT_EQ(boxes(), boxesBefore);

    confirm = true;
    QStringList order;
    for (DataController* controller : {static_cast<DataController*>(&Database::sandoghCTRL()),
                                       static_cast<DataController*>(&Database::expenceCTRL())})
        QObject::connect(controller, &DataController::changed, controller,
                         [&order](const QString& key) { order << key; });
    EXPECT_TRUE(await(ExpenceSaving::deleteExpenceRecord(record, ask)));
    EXPECT_EQ(order, (QStringList{"SandoghList", "ExpencesList"}));
    EXPECT_TRUE(expenses().empty());
    EXPECT_TRUE(storedExpenses().empty());
    EXPECT_TRUE(movesOf(boxes()).empty());
    EXPECT_EQ(balanceOf(boxes()), 100.0);

    // Without a paying account only the record goes.
    Json loose = record;
    loose["SourceTag"] = "";
    ASSERT_TRUE(await(Database::expenceCTRL().write("ExpencesList", Json::array({loose}))).isStored());
    EXPECT_TRUE(await(ExpenceSaving::deleteExpenceRecord(loose, ask)));
    EXPECT_TRUE(expenses().empty());
}

TEST(ExpenceDeleteQuestionTest, SentencesByWhatTheRecordHolds) {
    struct Case {
        const char* record;
        const char* question;
    };
    const Case cases[] = {
        {R"({"ItemName": "تاکسی", "SourceName": "ملت"})", "«تاکسی» حذف شود؟ مبلغ آن به «ملت» برمیگردد."},
        {R"({"ItemName": "", "SourceName": "ملت"})", "«این هزینه» حذف شود؟ مبلغ آن به «ملت» برمیگردد."},
        {R"({"ItemName": "تاکسی", "SourceName": ""})", "«تاکسی» حذف شود؟"},
        {R"({})", "«این هزینه» حذف شود؟"},
        {R"({"ItemName": "مواد", "ProductionTag": "P1", "PayrollRunTag": "R1"})",
         "«مواد» حذف شود؟ این هزینه از «تولید» ثبت شده است."},
        {R"({"ItemName": "حقوق", "SourceName": "صندوق", "ProductionTag": "", "PayrollRunTag": "R1"})",
         "«حقوق» حذف شود؟ مبلغ آن به «صندوق» برمیگردد. این هزینه از «حقوق و دستمزد» ثبت شده است."},
        {R"({"ItemName": "x", "ProductionTag": 5})", "«x» حذف شود؟"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpenceRecords::deleteQuestion(Json::parse(c.record)), QString::fromUtf8(c.question)) << c.record;
}

TEST(ExpenceValidationTest, RulesInOrderAndOnlyAfterASubmit) {
    const Json groups = Json::parse(R"({"G1": {"Name": "حمل", "Key": "G1", "Order": 0,
        "Items": [{"Tag": "I1", "Name": "تاکسی"}, {"Tag": "I2", "Name": ""}]}})");
    const Json bank = Json::parse(R"({"Tag": "B1", "_kind": "bank"})");
    struct Case {
        bool submitted;
        const char* category;
        const char* item;
        double amount;
        bool source;
        std::optional<QString> kind;
        std::optional<QString> money;
    };
    const Case cases[] = {
        {false, "", "", 0, false, std::nullopt, std::nullopt},
        {true, "", "", 0, false, "دسته هزینه را انتخاب کنید", "مبلغ را وارد کنید"},
        {true, "GONE", "I1", 5, false, "دسته هزینه را انتخاب کنید", "منبع پرداخت (بانک یا صندوق) را انتخاب کنید"},
        {true, "G1", "", -1, true, "نوع هزینه را انتخاب کنید", "مبلغ را وارد کنید"},
        {true, "G1", "I2", 5, true, "نوع هزینه را انتخاب کنید", std::nullopt},
        {true, "G1", "GONE", 5, true, "نوع هزینه را انتخاب کنید", std::nullopt},
        {true, "G1", "I1", 0.01, true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpenceRecords::kindError(c.submitted, groups, c.category, c.item), c.kind) << c.category << c.item;
        EXPECT_EQ(ExpenceRecords::moneyError(c.submitted, c.amount, c.source ? std::optional<Json>(bank) : std::nullopt),
                  c.money)
            << c.amount;
    }
}

TEST(ExpenceOriginTest, ProductionBeforePayroll) {
    struct Case {
        const char* record;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {R"({})", std::nullopt},
        {R"({"ProductionTag": "", "PayrollRunTag": ""})", std::nullopt},
        {R"({"ProductionTag": "P", "PayrollRunTag": "R"})", "تولید"},
        {R"({"ProductionTag": "", "PayrollRunTag": "R"})", "حقوق و دستمزد"},
        {R"({"ProductionTag": null, "PayrollRunTag": 3})", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpenceRecords::originLabel(Json::parse(c.record)), c.label) << c.record;
}

} // namespace
