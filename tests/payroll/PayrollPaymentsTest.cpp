// Paying and reversing on real books: each change one group (one commit on
// the server), read-only books untouched, no employee paid twice, a stale
// run or save refused, partial flows reported, and the books' invariants
// over a seeded sequence of payments, reversals and deletions.
#include "PayrollBooks.h"

#include "payroll/PayrollPayments.h"
#include "persons/PersonsService.h"

#include <random>
#include <set>

namespace {

using Stop = PayrollPayAnswer::Stop;

class PayrollPaymentsTest : public PayrollBooks {
  protected:
    static PayrollPayAnswer pay(const PayrollRun& run, PayrollPaymentKind kind, const char* source = "B1",
                                std::function<void(int, int)> progress = nullptr) {
        return await(PayrollPayments::pay(run, kind, QString::fromUtf8(source), QStringLiteral("1403/07/30"),
                                          std::move(progress)));
    }
    static std::set<QString> sectionsOf(const FakeServer& server) {
        std::set<QString> sections;
        for (const auto& [section, change] : server.commits.back())
            sections.insert(section);
        return sections;
    }
    static QString tagOf(const Json& payment) { return QString::fromStdString(payment["ExpenceTag"].get<std::string>()); }
    static int salaryPaymentsOf(const QString& personTag) {
        int count = 0;
        for (const Json& record : expenses())
            if (record["PersonTag"] == personTag.toStdString()) ++count;
        return count;
    }
    // Every cached balance is its opening plus its movements; every payment
    // has its expense and its movement; every payroll expense has its run.
    static void expectBooksWhole() {
        for (const Json* list : {&banks(), &boxes()})
            for (const Json& account : *list) {
                Decimal sum = DecimalMath::decOf(account["OpeningBalance"]);
                for (const Json& move : account["Movements"])
                    sum = sum + DecimalMath::decOf(move["Amount"]);
                EXPECT_EQ(account["Balance"].get<double>(), sum.toDouble()) << account["Tag"];
            }
        std::set<std::string> runTags;
        for (const Json& run : runs()) {
            runTags.insert(run["Tag"].get<std::string>());
            for (const Json& payment : run["Payments"]) {
                const std::string tag = payment["ExpenceTag"].get<std::string>();
                int found = 0;
                for (const Json& record : expenses())
                    if (record["Tag"] == tag) ++found;
                EXPECT_EQ(found, 1) << tag;
                const std::optional<Json> account =
                    AccountConfig::findAccountByTag(QString::fromStdString(payment["SourceTag"].get<std::string>()));
                ASSERT_TRUE(account);
                int moves = 0;
                for (const Json& move : (*account)["Movements"])
                    if (move["RefTag"] == tag) ++moves;
                EXPECT_EQ(moves, 1) << tag;
            }
        }
        for (const Json& record : expenses())
            EXPECT_TRUE(runTags.count(record["PayrollRunTag"].get<std::string>())) << record["Tag"];
    }
};

TEST_F(PayrollPaymentsTest, OnTheServerAPaymentAReversalAndADeletionAreEachOneCommit) {
    useServer();
    seed();
    PayrollRun run = storedRun();
    await(StorageService::flush());
    std::size_t commits = server->commits.size();
    const PayrollChange paid = post(run, PayrollPaymentKind::tax, run.remainingFor(PayrollPaymentKind::tax));
    ASSERT_TRUE(paid.isDone());
    EXPECT_TRUE(paid.outcome.isStored());
    await(StorageService::flush());
    ASSERT_EQ(server->commits.size(), commits + 1);
    EXPECT_EQ(sectionsOf(*server), (std::set<QString>{"ExpencesDB", "BanksDB", "PayrollDB"}));

    commits = server->commits.size();
    const PayrollChange reversed =
        await(PayrollService::reversePayrollPayment(tagOf(paid.run->payments[0]), *paid.run));
    ASSERT_TRUE(reversed.isDone());
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), commits + 1);
    EXPECT_TRUE(movesOf(banks()).empty());

    const PayrollPayAnswer salaries = pay(*reversed.run, PayrollPaymentKind::salary);
    ASSERT_EQ(salaries.posted, 3);
    await(StorageService::flush());
    commits = server->commits.size();
    ASSERT_TRUE(await(PayrollService::deletePayrollRun(*salaries.run)).isDone());
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), commits + 1);
    EXPECT_TRUE(expenses().empty());
    EXPECT_TRUE(movesOf(banks()).empty());
    EXPECT_TRUE(runs().empty());
}

TEST_F(PayrollPaymentsTest, ReadOnlyBooksChangeNothing) {
    useServer();
    seed();
    const PayrollRun run = storedRun();
    await(StorageService::flush());
    const Json banksBefore = banks();
    const Json runsBefore = runs();
    serverBackend(Database::payrollCTRL())->setReadOnly(true);
    int refusedWrites = 0;
    BooksStore::onReadOnlyWrite = [&refusedWrites](const QString&, const QString&) { ++refusedWrites; };

    const PayrollPayAnswer answer = pay(run, PayrollPaymentKind::salary);
    EXPECT_EQ(answer.posted, 0);
    EXPECT_EQ(answer.due, 3);
    EXPECT_EQ(answer.stop, Stop::notStored);
    EXPECT_EQ(answer.reason, WriteOutcome::readOnlyText());
    EXPECT_EQ(answer.tone(), PayrollPayAnswer::Tone::error);
    EXPECT_EQ(await(PayrollService::deletePayrollRun(run)).result, PayrollChange::Result::notStored);
    EXPECT_EQ(refusedWrites, 0);
    EXPECT_EQ(banks(), banksBefore);
    EXPECT_EQ(runs(), runsBefore);
    EXPECT_TRUE(expenses().empty());
}

// A run the books refuse (its note holds U+0000) after the expense and the
// movement were taken: both go again, in memory and in the books.
TEST_F(PayrollPaymentsTest, ARefusedLastWriteTakesTheOthersBack) {
    PayrollRun run = storedRun();
    const Json banksBefore = banks();
    run.note = QString::fromUtf8(std::string("a\0b", 3).c_str(), 3);
    const PayrollChange answer = post(run, PayrollPaymentKind::tax, 10);
    EXPECT_EQ(answer.result, PayrollChange::Result::notStored);
    EXPECT_FALSE(answer.outcome.reason.isEmpty());
    EXPECT_EQ(banks(), banksBefore);
    EXPECT_TRUE(expenses().empty());
    EXPECT_TRUE(PayrollService::storedRun(run.tag)->payments.empty());
    await(StorageService::flush());
    EXPECT_EQ(*Database::bankCTRL().store()->read(QStringLiteral("BanksList")), banksBefore);
}

TEST_F(PayrollPaymentsTest, TwoFlowsStartedTogetherPayEachEmployeeOnce) {
    const PayrollRun run = storedRun();
    QCoro::Task<PayrollPayAnswer> first = PayrollPayments::pay(run, PayrollPaymentKind::salary, QStringLiteral("B1"),
                                                               QStringLiteral("1403/07/30"));
    QCoro::Task<PayrollPayAnswer> second = PayrollPayments::pay(run, PayrollPaymentKind::salary, QStringLiteral("B1"),
                                                                QStringLiteral("1403/07/30"));
    const PayrollPayAnswer a = await(std::move(first));
    const PayrollPayAnswer b = await(std::move(second));
    EXPECT_EQ(a.posted + b.posted, 3);
    EXPECT_TRUE(a.stop == Stop::busy || b.stop == Stop::busy);

    // Two postings for one employee from the same copy, without the flow.
    PayrollRun fresh = PayrollService::buildPayrollRun(PayrollService::payrollEmployees(), std::nullopt, {}, 8,
                                                       rates1403(), 1403);
    const double net = fresh.payslips[0].netPay();
    QCoro::Task<PayrollChange> one = PayrollService::postPayrollPayment(
        QStringLiteral("1403/08/30"), PayrollPaymentKind::salary, fresh, QStringLiteral("B1"), net,
        QStringLiteral("P2"), QStringLiteral("Ali"));
    QCoro::Task<PayrollChange> two = PayrollService::postPayrollPayment(
        QStringLiteral("1403/08/30"), PayrollPaymentKind::salary, fresh, QStringLiteral("B1"), net,
        QStringLiteral("P2"), QStringLiteral("Ali"));
    EXPECT_TRUE(await(std::move(one)).isDone());
    EXPECT_EQ(await(std::move(two)).result, PayrollChange::Result::alreadyPaid);
    for (const char* tag : {"P1", "P3"})
        EXPECT_EQ(salaryPaymentsOf(QString::fromUtf8(tag)), 1) << tag;
    EXPECT_EQ(salaryPaymentsOf(QStringLiteral("P2")), 2); // once in each month
    expectBooksWhole();
}

TEST_F(PayrollPaymentsTest, AStaleRunPassedTwicePaysNothingMore) {
    const PayrollRun stale = storedRun();
    const PayrollPayAnswer salaries = pay(stale, PayrollPaymentKind::salary);
    EXPECT_TRUE(salaries.complete());
    EXPECT_EQ(salaries.tone(), PayrollPayAnswer::Tone::success);
    EXPECT_EQ(salaries.message(PayrollPaymentKind::salary), "حقوق و مزایا پرداخت و در هزینه‌ها ثبت شد.");
    const PayrollPayAnswer again = pay(stale, PayrollPaymentKind::salary);
    EXPECT_EQ(again.posted, 0);
    EXPECT_EQ(again.stop, Stop::nothingDue);

    const double tax = stale.remainingFor(PayrollPaymentKind::tax);
    ASSERT_TRUE(post(stale, PayrollPaymentKind::tax, tax).isDone());
    EXPECT_EQ(post(stale, PayrollPaymentKind::tax, tax).result, PayrollChange::Result::nothing);
    EXPECT_EQ(expenses().size(), 4u);
    EXPECT_EQ(PayrollService::storedRun(stale.tag)->paidFor(PayrollPaymentKind::tax), tax);
    expectBooksWhole();
}

TEST_F(PayrollPaymentsTest, AnAccountRemovedAfterTheFirstSalaryGivesOneOfThree) {
    const PayrollRun run = storedRun();
    const PayrollPayAnswer answer = pay(run, PayrollPaymentKind::salary, "B1", [](int posted, int) {
        if (posted == 1) await(AccountConfig::banks().persist(Json::array({banks()[1]})));
    });
    EXPECT_EQ(answer.posted, 1);
    EXPECT_EQ(answer.due, 3);
    EXPECT_EQ(answer.stop, Stop::noAccount);
    EXPECT_EQ(answer.tone(), PayrollPayAnswer::Tone::warning);
    EXPECT_TRUE(answer.message(PayrollPaymentKind::salary).startsWith(QStringLiteral("1 از 3")));
    EXPECT_EQ(answer.run->payments.size(), 1u);
}

TEST_F(PayrollPaymentsTest, TheCashBoxQuestionDeclinedPostsNothing) {
    const PayrollRun run = storedRun();
    int asked = 0;
    AccountConfig::outflowPrompt() = [&asked](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    const PayrollPayAnswer answer = pay(run, PayrollPaymentKind::salary, "C1");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(answer.stop, Stop::declined);
    EXPECT_EQ(answer.posted, 0);
    EXPECT_TRUE(expenses().empty());
}

TEST_F(PayrollPaymentsTest, AStaleSaveAfterAPaymentIsRefused) {
    const PayrollRun before = storedRun();
    const PayrollChange paid = post(before, PayrollPaymentKind::tax, 100);
    ASSERT_TRUE(paid.isDone());
    PayrollRun stale = before;
    stale.note = QStringLiteral("edited");
    const PayrollChange saved = await(PayrollService::savePayrollRun(stale));
    EXPECT_EQ(saved.result, PayrollChange::Result::stale);
    ASSERT_TRUE(saved.run);
    EXPECT_EQ(saved.run->payments.size(), 1u);
    EXPECT_EQ(PayrollService::storedRun(before.tag)->payments.size(), 1u);
    EXPECT_TRUE(PayrollService::storedRun(before.tag)->note.isEmpty());
    // The run as stored saves.
    EXPECT_TRUE(await(PayrollService::savePayrollRun(*saved.run)).isDone());
}

TEST_F(PayrollPaymentsTest, AReversalAfterTheExpenseListDeletedThePayment) {
    const PayrollRun run = storedRun();
    const PayrollChange paid = post(run, PayrollPaymentKind::tax, 100);
    const QString tag = tagOf(paid.run->payments[0]);
    // What the expense list does: the record and its movement go.
    ASSERT_TRUE(await(AccountConfig::removeAccountMovementByRef(QStringLiteral("B1"), tag))->isStored());
    ASSERT_TRUE(await(Database::expenceCTRL().write(QStringLiteral("ExpencesList"), Json::array())).isStored());
    const PayrollChange reversed = await(PayrollPayments::reverse(*paid.run, tag));
    ASSERT_TRUE(reversed.isDone());
    EXPECT_TRUE(reversed.run->payments.empty());
    EXPECT_EQ(balanceOf("B1"), 500'000'000.0);
    EXPECT_FALSE(await(PayrollPayments::reverse(*reversed.run, QString())).isDone());
    expectBooksWhole();
}

TEST_F(PayrollPaymentsTest, ASeededSequenceKeepsTheBooksWhole) {
    // Cash boxes may go below zero here; the question is answered yes.
    AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        co_return true;
    };
    std::mt19937 random(20240607);
    int posted = 0;
    std::vector<PayrollRun> live;
    int month = 1;
    const std::vector<PayrollPaymentKind> kinds(allPayrollPaymentKinds.begin(), allPayrollPaymentKinds.end());
    for (int step = 0; step < 40; ++step) {
        const int what = static_cast<int>(random() % 4);
        if (live.empty() || (what == 0 && month <= 12)) {
            PayrollRun run = PayrollService::buildPayrollRun(PayrollService::payrollEmployees(), std::nullopt, {},
                                                             month++, rates1403(), 1403);
            live.push_back(*await(PayrollService::savePayrollRun(run)).run);
        } else if (what == 1) {
            const std::size_t i = random() % live.size();
            const char* source = random() % 2 ? "B1" : "C1";
            const PayrollPayAnswer answer = pay(live[i], kinds[random() % 3], source);
            if (answer.run) live[i] = *answer.run;
            posted += answer.posted;
        } else if (what == 2) {
            const std::size_t i = random() % live.size();
            if (!live[i].payments.empty()) {
                const Json& payment = live[i].payments[random() % live[i].payments.size()];
                const PayrollChange reversed = await(PayrollService::reversePayrollPayment(tagOf(payment), live[i]));
                ASSERT_TRUE(reversed.isDone());
                live[i] = *reversed.run;
            }
        } else {
            const std::size_t i = random() % live.size();
            ASSERT_TRUE(await(PayrollService::deletePayrollRun(live[i])).isDone());
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        }
        expectBooksWhole();
    }
    EXPECT_GT(posted, 5);
}

// A month with one salary paid is approved: the employees still unpaid are
// held by their payslips as by a posted document, since the month's next
// payment pays them.
TEST_F(PayrollPaymentsTest, AnApprovedMonthHoldsItsUnpaidEmployees) {
    const PayrollRun draft = storedRun();
    const PayrollChange paid = post(draft, PayrollPaymentKind::salary, draft.payslips[0].netPay(), "B1",
                                    draft.payslips[0].personTag, draft.payslips[0].personName);
    ASSERT_TRUE(paid.isDone());
    ASSERT_EQ(paid.run->status, PayrollRunStatus::approved);
    const QString unpaid = paid.run->payslips[1].personTag;
    ASSERT_FALSE(paid.run->isEmployeePaid(unpaid));

    const WriteOutcome refused = await(PersonsService::deletePerson(unpaid));
    EXPECT_EQ(refused.status, WriteOutcome::Status::refused);
    EXPECT_EQ(refused.reason, QStringLiteral("این شخص در ۱ فیش حقوقی به کار رفته است.\n"
                                             "برای حذف، ابتدا آن اسناد را حذف کنید."));
    EXPECT_TRUE(PersonsService::personByTag(unpaid));
    // The month's remaining salaries still go to persons in the books.
    const PayrollPayAnswer rest = pay(*paid.run, PayrollPaymentKind::salary);
    EXPECT_EQ(rest.posted, 2);
    EXPECT_EQ(salaryPaymentsOf(unpaid), 1);
}

} // namespace
