#include "vouchers/CheckEngine.h"

#include "VoucherBooksFixture.h"
#include "container/Completion.h"
#include "core/JalaliDates.h"
#include "support/LocalZone.h"

using CheckEngine::Operation;

namespace {

struct Before {
    const char* status; // nullptr: no "checkStatus"
    std::vector<std::pair<const char*, double>> moves; // ref suffix, amount
    bool endorsementPayment = false;
};
struct After {
    const char* status;
    std::vector<double> moves;
    std::size_t payments;
};

class CheckEngineTest : public VoucherBooks {
  protected:
    // A received cheque of 1,000 (or a paid one) in the state described.
    Json seed(const Before& before, const QString& direction = QStringLiteral("Receipt")) {
        Json cheque = addCheque(direction, "CHK_1", "۱,۰۰۰", before.status);
        Json list = Vouchers::listOf(direction);
        if (!before.moves.empty()) {
            list[0]["checkAccountTag"] = "BNK_1";
            list[0]["checkAccountName"] = "ملت";
        }
        if (before.endorsementPayment) {
            list[0]["endorsePaymentTag"] = "PAY_E";
            setList(Database::transferCTRL(), "PaymentList",
                    Json::array({Json::object({{"voucherTag", "PAY_E"}, {"voucherType", "Check"}, {"endorsement", true}})}));
        }
        setList(Database::transferCTRL(), direction == QLatin1String("Receipt") ? "ReceiptList" : "PaymentList", list);
        for (const auto& [suffix, amount] : before.moves)
            EXPECT_TRUE(await(AccountConfig::postAccountMovement("1404/12/01", "", "BNK_1", "check-clear", amount,
                                                                 Json::object(),
                                                                 QStringLiteral("CHK_1") + QString::fromLatin1(suffix))));
        Json row = list[0];
        row["_direction"] = direction.toStdString();
        return row;
    }
    Vouchers::Result run(Operation operation, const Json& row) {
        const QString date = QStringLiteral("1404/12/15");
        switch (operation) {
        case Operation::clear: return await(CheckEngine::clearCheck(QStringLiteral("BNK_1"), row, date));
        case Operation::endorse:
            return await(CheckEngine::endorseCheck(row, date, QStringLiteral("مینا"), QStringLiteral("PRS_2")));
        case Operation::returnCheck: return await(CheckEngine::returnCheck(row, date));
        case Operation::voidCheck: return await(CheckEngine::voidCheck(row));
        case Operation::revertReturn: return await(CheckEngine::revertReturn(row));
        case Operation::revertEndorse: return await(CheckEngine::revertEndorse(row));
        case Operation::remove: return await(CheckEngine::deleteCheck(row));
        }
        return {};
    }
    static std::vector<double> amounts() {
        std::vector<double> found;
        for (const Json& m : movesOf("BNK_1")) found.push_back(m["Amount"].get<double>());
        return found;
    }
};

const char* nameOf(Operation operation) {
    switch (operation) {
    case Operation::clear: return "clear";
    case Operation::endorse: return "endorse";
    case Operation::returnCheck: return "return";
    case Operation::voidCheck: return "void";
    case Operation::revertReturn: return "revert return";
    case Operation::revertEndorse: return "revert endorse";
    case Operation::remove: return "delete";
    }
    return "";
}

} // namespace

// Every status against every transition: an allowed one leaves the record
// and the movements of its target state; any other is refused and writes nothing.
TEST_F(CheckEngineTest, EveryStatusAgainstEveryOperation) {
    const std::vector<std::pair<const char*, Before>> states{
        {"absent", {nullptr, {}}},
        {"pending", {"pending", {}}},
        {"cleared", {"cleared", {{"", 1000}}}},
        {"bounced", {"bounced", {{"", 1000}, {"#return", -1000}}}},
        {"endorsed", {"endorsed", {}, true}},
        {"void", {"void", {}}},
    };
    const std::map<std::pair<std::string, Operation>, After> allowed{
        {{"absent", Operation::clear}, {"cleared", {1000}, 0}},
        {{"pending", Operation::clear}, {"cleared", {1000}, 0}},
        {{"absent", Operation::endorse}, {"endorsed", {}, 1}},
        {{"pending", Operation::endorse}, {"endorsed", {}, 1}},
        {{"absent", Operation::voidCheck}, {"void", {}, 0}},
        {{"pending", Operation::voidCheck}, {"void", {}, 0}},
        {{"cleared", Operation::voidCheck}, {"void", {}, 0}},
        {{"cleared", Operation::returnCheck}, {"bounced", {1000, -1000}, 0}},
        {{"bounced", Operation::revertReturn}, {"cleared", {1000}, 0}},
        {{"endorsed", Operation::revertEndorse}, {"pending", {}, 0}},
    };
    for (const auto& [name, before] : states) {
        for (Operation operation : {Operation::clear, Operation::endorse, Operation::returnCheck, Operation::voidCheck,
                                    Operation::revertReturn, Operation::revertEndorse}) {
            SCOPED_TRACE(std::string(name) + " / " + nameOf(operation));
            setList(Database::transferCTRL(), "ReceiptList", Json::array());
            setList(Database::transferCTRL(), "PaymentList", Json::array());
            ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({accountRecord("BNK_1", "ملت", 0)}))).isStored());
            const Json row = seed(before);
            const Json receiptsBefore = receipts();
            const Json paymentsBefore = payments();
            const std::vector<double> movesBefore = amounts();

            const Vouchers::Result result = run(operation, row);
            const auto expected = allowed.find({name, operation});
            if (expected == allowed.end()) {
                EXPECT_FALSE(result.ok);
                EXPECT_FALSE(result.message.isEmpty());
                EXPECT_EQ(receipts(), receiptsBefore);
                EXPECT_EQ(payments(), paymentsBefore);
                EXPECT_EQ(amounts(), movesBefore);
                continue;
            }
            ASSERT_TRUE(result.ok) << result.message.toStdString();
            EXPECT_EQ(receipts()[0]["checkStatus"], expected->second.status);
            EXPECT_EQ(amounts(), expected->second.moves);
            EXPECT_EQ(payments().size(), expected->second.payments);
            EXPECT_EQ(*Database::transferCTRL().store()->read("ReceiptList"), receipts());
        }
    }
}

TEST_F(CheckEngineTest, APaidChequeMovesMoneyTheOtherWayAndIsNeverEndorsed) {
    const Json row = seed({"pending", {}}, QStringLiteral("Payment"));
    EXPECT_FALSE(run(Operation::endorse, row).ok);
    ASSERT_TRUE(run(Operation::clear, row).ok);
    EXPECT_EQ(amounts(), std::vector<double>{-1000});
    EXPECT_EQ(movesOf("BNK_1")[0]["Note"], "وصول چک 778899 - رضا");
    ASSERT_TRUE(run(Operation::returnCheck, row).ok);
    EXPECT_EQ(amounts(), (std::vector<double>{-1000, 1000}));
    EXPECT_EQ(movesOf("BNK_1")[1]["RefTag"], "CHK_1#return");
}

TEST_F(CheckEngineTest, ASecondTapDoesNotClearTwice) {
    const Json row = seed({"pending", {}});
    ASSERT_TRUE(run(Operation::clear, row).ok);
    // The card still holds the pending copy; the engine reads the live record.
    EXPECT_FALSE(run(Operation::clear, row).ok);
    EXPECT_EQ(amounts(), std::vector<double>{1000});
    EXPECT_EQ(balanceOf("BNK_1"), 1001000.0);
}

TEST_F(CheckEngineTest, OverlappingActionsOnOneChequeTakeTurns) {
    const Json row = seed({"pending", {}});
    const QString date = QStringLiteral("1404/12/15");
    // The first action waits before its writes, as one waiting on the disk or
    // the server would.
    auto gate = std::make_shared<Completion>();
    int calls = 0;
    CheckEngine::beforeWrites() = [&calls, gate]() -> QCoro::Task<void> {
        if (calls++ == 0) co_await Completion::wait(gate);
    };
    QCoro::Task<Vouchers::Result> clearing = CheckEngine::clearCheck(QStringLiteral("BNK_1"), row, date);
    ASSERT_FALSE(clearing.isReady());
    QCoro::Task<Vouchers::Result> endorsing =
        CheckEngine::endorseCheck(row, date, QStringLiteral("مینا"), QStringLiteral("PRS_2"));
    QCoro::Task<Vouchers::Result> clearingAgain = CheckEngine::clearCheck(QStringLiteral("BNK_1"), row, date);
    gate->finish();
    CheckEngine::beforeWrites() = nullptr;
    const Vouchers::Result first = await(std::move(clearing));
    const Vouchers::Result second = await(std::move(endorsing));
    const Vouchers::Result third = await(std::move(clearingAgain));
    EXPECT_TRUE(first.ok);
    EXPECT_FALSE(second.ok);
    EXPECT_FALSE(third.ok);
    EXPECT_FALSE(second.message.isEmpty());
    EXPECT_EQ(receipts()[0]["checkStatus"], "cleared");
    EXPECT_EQ(amounts(), std::vector<double>{1000});
    EXPECT_TRUE(!payments().is_array() || payments().empty());
    // Once the first is done, the cheque takes the next action.
    EXPECT_TRUE(run(Operation::returnCheck, row).ok);
}

TEST_F(CheckEngineTest, ClearingIntoAMissingAccountIsRefused) {
    const Json row = seed({"pending", {}});
    const Vouchers::Result result = await(CheckEngine::clearCheck(QStringLiteral("BNK_GONE"), row, QStringLiteral("1404/12/15")));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(receipts()[0]["checkStatus"], "pending");
    EXPECT_FALSE(receipts()[0].contains("checkAccountTag"));
}

TEST_F(CheckEngineTest, EndorsingToAChosenPersonOrATypedName) {
    setList(Database::transferCTRL(), "PaymentList",
            Json::array({Json::object({{"voucherTag", "PAY_1"}, {"ID", 4}, {"voucherType", "Cash"}})}));
    const Json row = seed({"pending", {}});
    ASSERT_TRUE(run(Operation::endorse, row).ok);
    ASSERT_EQ(payments().size(), 2u);
    const Json payment = payments()[1];
    EXPECT_EQ(payment["ID"], 5);
    EXPECT_EQ(payment["endorsement"], true);
    EXPECT_EQ(payment["sourceCheckTag"], "CHK_1");
    EXPECT_EQ(payment["personTag"], "PRS_2");
    EXPECT_EQ(payment["price"], "۱,۰۰۰");
    EXPECT_EQ(receipts()[0]["endorsePaymentTag"], payment["voucherTag"]);
    EXPECT_EQ(CheckEngine::allChecks().size(), 1u); // the payment is no cheque of its own
    ASSERT_TRUE(run(Operation::revertEndorse, row).ok);
    EXPECT_EQ(payments().size(), 1u);
    EXPECT_EQ(receipts()[0]["endorsedTo"], "");

    // A typed name makes no payment.
    ASSERT_TRUE(await(CheckEngine::endorseCheck(row, QStringLiteral("1404/12/16"), QStringLiteral("حسن"), QString())).ok);
    EXPECT_EQ(payments().size(), 1u);
    EXPECT_EQ(receipts()[0]["endorsedTo"], "حسن");
    EXPECT_EQ(receipts()[0]["endorsePaymentTag"], "");
}

TEST_F(CheckEngineTest, ARefusedWriteLeavesNeitherStatusNorMoney) {
    useServer();
    const Json row = seed({"pending", {}});
    serverBackend(Database::transferCTRL())->setReadOnly(true);
    const Vouchers::Result result = run(Operation::clear, row);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_EQ(receipts()[0]["checkStatus"], "pending");
    EXPECT_TRUE(amounts().empty());
    EXPECT_EQ(balanceOf("BNK_1"), 1000000.0);
}

TEST_F(CheckEngineTest, ACopyOfAVanishedChequeChangesNothing) {
    Json row = seed({"pending", {}});
    row["voucherTag"] = "CHK_GONE";
    EXPECT_FALSE(run(Operation::clear, row).ok);
    EXPECT_TRUE(amounts().empty());
}

namespace {
Json dueOn(const QDate& day) {
    return Json::object({{"date", JalaliDates::formatJalali(Jalali::fromGregorian(day)).toStdString()}});
}
} // namespace

TEST(CheckDaysToDue, CountsCalendarDaysAlsoAcrossAClockChange) {
    LocalZone zone("Europe/Berlin");
    struct Case {
        QDate today;
        int days;
    };
    // Berlin moves its clocks forward in the night to 29 March 2026.
    for (const Case& c : std::vector<Case>{{QDate(2026, 3, 10), -3},
                                           {QDate(2026, 3, 10), 0},
                                           {QDate(2026, 3, 10), 7},
                                           {QDate(2026, 3, 10), 8},
                                           {QDate(2026, 3, 28), 1},
                                           {QDate(2026, 3, 28), 8},
                                           {QDate(2026, 10, 24), 2},
                                           {QDate(2026, 10, 24), -1}}) {
        for (QTime at : {QTime(0, 30), QTime(23, 30)}) {
            FakeClock clock(QDateTime(c.today, at));
            EXPECT_EQ(checkDaysToDue(dueOn(c.today.addDays(c.days))), c.days)
                << c.today.toString(Qt::ISODate).toStdString() << " " << at.toString().toStdString();
        }
    }
    FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    EXPECT_EQ(checkDaysToDue(Json::object({{"date", "not a date"}})), std::nullopt);
    EXPECT_EQ(checkDaysToDue(Json::object()), std::nullopt);
    EXPECT_EQ(checkDaysToDue(Json::object({{"date", "۱۴۰۴/۱۲/۱۹"}})), 0); // 10 March 2026
}
