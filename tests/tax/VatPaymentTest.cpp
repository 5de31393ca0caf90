// VAT payments on real books: the movement and the record written as one
// group, their numbers, their notes, their reversal, and what the books keep
// when a write is refused, the disk fails or the books are read-only.
#include "persons/PersonsBooks.h"

#include "accounts/AccountConfig.h"
#include "core/JalaliDates.h"
#include "core/MainController.h"
#include "platform/testing/FaultyFileSystem.h"
#include "rates/CurrencyConverter.h"
#include "tax/TaxService.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Status = WriteOutcome::Status;

class VatPaymentTest : public PersonsBooks {
  protected:
    void SetUp() override {
        PersonsBooks::SetUp();
        seed();
    }
    static Json account(const char* tag, const char* name, double opening, const char* currency) {
        Json record = Json::object();
        record["Tag"] = tag;
        record["ID"] = 1;
        record["Name"] = name;
        record["Currency"] = currency;
        record["OpeningBalance"] = opening;
        record["Movements"] = Json::array();
        return record;
    }
    static void seed() {
        ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array(
                              {account("B1", "ملت", 1'000'000, "IRT"), account("B2", "ارزی", 500, "USD")})))
                        .isStored());
        ASSERT_TRUE(await(AccountConfig::sandogh().persist(Json::array({account("C1", "صندوق", 100, "IRT")})))
                        .isStored());
    }
    static std::optional<WriteOutcome> pay(const char* accountTag, double amount,
                                           const char* period = "بهار 1404", const char* note = "") {
        return await(TaxService::postVatPayment(QStringLiteral("1404/02/10"), QString::fromUtf8(note),
                                                QString::fromUtf8(period), QString::fromUtf8(accountTag),
                                                amount));
    }
    static WriteOutcome reverse(const Json& record) {
        return await(TaxService::removeVatPayment(VatPayment::fromJson(record)));
    }
    static const Json& payments() { return Database::mainCTRL().VatPayments(); }
    static Json storedPayments() {
        const Json* stored = Database::mainCTRL().store()->read(QStringLiteral("VatPayments"));
        return stored ? *stored : Json::array();
    }
    static const Json& banks() { return Database::bankCTRL().get(QStringLiteral("BanksList")); }
    static Json storedBanks() { return *Database::bankCTRL().store()->read(QStringLiteral("BanksList")); }
    static Json movesOf(const Json& list, std::size_t i = 0) {
        return list[i].value("Movements", Json::array());
    }
    static Json record(std::int64_t id, const char* tag) {
        VatPayment p;
        p.tag = QString::fromUtf8(tag);
        p.id = id;
        p.amount = 10;
        p.date = QStringLiteral("1404/01/01");
        p.sourceTag = QStringLiteral("B1");
        return p.toJson();
    }
};

TEST_F(VatPaymentTest, APaymentIsItsAccountMovementAndItsRecord) {
    const std::optional<WriteOutcome> answer = pay("B1", 250'000, "بهار 1404", "پیگیری ۱۲");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, Status::stored);

    ASSERT_EQ(payments().size(), 1u);
    const Json& stored = payments()[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Tag", "ID", "Amount", "Currency", "Date", "SourceTag",
                                              "SourceName", "Period", "Note", "CreatedAt"}));
    EXPECT_EQ(stored["ID"], 1);
    EXPECT_TRUE(stored["Amount"].is_number_float());
    EXPECT_EQ(stored["Amount"], 250'000.0);
    EXPECT_EQ(stored["Currency"], "IRT");
    EXPECT_EQ(stored["Date"], "1404/02/10");
    EXPECT_EQ(stored["SourceTag"], "B1");
    EXPECT_EQ(stored["SourceName"], "ملت");
    EXPECT_EQ(stored["Period"], "بهار 1404");
    EXPECT_EQ(stored["Note"], "پیگیری ۱۲");
    EXPECT_EQ(stored["CreatedAt"], clock.nowMillis());
    const std::string tag = stored["Tag"].get<std::string>();
    EXPECT_EQ(tag.rfind("PAY_", 0), 0u);

    const Json moves = movesOf(banks());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["Type"], "vat-payment");
    EXPECT_EQ(moves[0]["Amount"], -250'000.0);
    EXPECT_EQ(moves[0]["Date"], "1404/02/10");
    EXPECT_EQ(moves[0]["RefTag"], tag);
    EXPECT_EQ(moves[0]["Note"], "پرداخت مالیات ارزش افزوده — بهار 1404 — پیگیری ۱۲");
    EXPECT_EQ(AccountConfig::accountBalance(banks()[0]), 750'000.0);
    // Both reached the books, not only memory.
    EXPECT_EQ(storedPayments(), payments());
    EXPECT_EQ(storedBanks(), banks());

    // A dollar account pays in dollars; the report counts it converted.
    ASSERT_EQ(pay("B2", 100)->status, Status::stored);
    EXPECT_EQ(payments()[1]["Currency"], "USD");
    EXPECT_EQ(payments()[1]["Amount"], 100.0);
    Json sale = Json::object();
    sale["ID"] = 1;
    sale["CreateDate"] = *JalaliDates::dayStartMs(QStringLiteral("1404/02/01"));
    sale["TaxValue"] = 9'000'000;
    ASSERT_TRUE(await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({sale})))
                    .isStored());
    CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{QStringLiteral("USD"), 60000}});
    EXPECT_EQ(TaxService::vatBalance(converter), 9'000'000.0 - 250'000 - 6'000'000);
    const std::vector<VatPayment> listed = TaxService::vatPayments();
    // Paid the same day: in the order they were recorded.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].currency, "IRT");
    EXPECT_EQ(listed[1].currency, "USD");
}

TEST_F(VatPaymentTest, NumbersFollowTheLargestStoredAndComeBackWhenItIsReversed) {
    EXPECT_EQ(TaxService::_nextVatPaymentId(), 1);
    ASSERT_TRUE(await(Database::mainCTRL().writeSetting(
                          QStringLiteral("VatPayments"),
                          Json::array({record(1, "PAY_1"), record(5, "PAY_5"), record(2, "PAY_2")})))
                    .isStored());
    ASSERT_EQ(pay("B1", 10)->status, Status::stored);
    EXPECT_EQ(payments().back()["ID"], 6);

    EXPECT_TRUE(reverse(payments().back()).isStored());
    EXPECT_TRUE(reverse(payments()[1]).isStored());
    ASSERT_EQ(pay("B1", 10)->status, Status::stored);
    EXPECT_EQ(payments().back()["ID"], 3);
    EXPECT_EQ(storedPayments(), payments());
}

TEST_F(VatPaymentTest, TheMovementNoteNamesThePeriodThenTheNote) {
    struct Case {
        const char* period;
        const char* note;
        const char* movementNote;
    };
    const std::vector<Case> cases = {
        {"تابستان 1404", "", "پرداخت مالیات ارزش افزوده — تابستان 1404"},
        {"", "", "پرداخت مالیات ارزش افزوده"},
        {"پاییز 1404", "رسید ۴۴", "پرداخت مالیات ارزش افزوده — پاییز 1404 — رسید ۴۴"},
        {"", "رسید ۴۴", "پرداخت مالیات ارزش افزوده — رسید ۴۴"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(pay("C1", 1, c.period, c.note)->status, Status::stored);
        EXPECT_EQ(movesOf(Database::sandoghCTRL().get(QStringLiteral("SandoghList"))).back()["Note"],
                  c.movementNote)
            << c.period << c.note;
    }
}

TEST_F(VatPaymentTest, NoAccountOrNoAmountStoresNothing) {
    const Json banksBefore = banks();
    EXPECT_FALSE(pay("NOPE", 100));
    EXPECT_FALSE(pay("", 100));
    EXPECT_FALSE(pay("B1", 0));
    EXPECT_FALSE(pay("B1", -5));
    EXPECT_TRUE(payments().empty());
    EXPECT_TRUE(storedPayments().empty());
    EXPECT_EQ(banks(), banksBefore);
    EXPECT_EQ(storedBanks(), banksBefore);
}

TEST_F(VatPaymentTest, AReversalGivesBackExactlyItsMovement) {
    ASSERT_TRUE(await(AccountConfig::postAccountMovement(QStringLiteral("1404/01/05"), QString(),
                                                         QStringLiteral("B1"), QStringLiteral("deposit"), 40,
                                                         Json::object(), QStringLiteral("DEP_1"))));
    ASSERT_EQ(pay("B1", 300)->status, Status::stored);
    ASSERT_EQ(pay("B1", 200)->status, Status::stored);
    const Json first = payments()[0];
    EXPECT_EQ(AccountConfig::accountBalance(banks()[0]), 999'540.0);

    EXPECT_TRUE(reverse(first).isStored());
    ASSERT_EQ(payments().size(), 1u);
    EXPECT_EQ(payments()[0]["ID"], 2);
    const Json moves = movesOf(banks());
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]["RefTag"], "DEP_1");
    EXPECT_EQ(moves[1]["RefTag"], payments()[0]["Tag"]);
    EXPECT_EQ(AccountConfig::accountBalance(banks()[0]), 999'840.0);
    EXPECT_EQ(storedPayments(), payments());
    EXPECT_EQ(storedBanks(), banks());

    // The paying account deleted since: the record alone goes.
    ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({banks()[1]}))).isStored());
    EXPECT_TRUE(reverse(payments()[0]).isStored());
    EXPECT_TRUE(payments().empty());
    EXPECT_TRUE(storedPayments().empty());
}

TEST_F(VatPaymentTest, OnTheServerAPaymentAndItsReversalAreEachOneCommit) {
    useServer();
    seed();
    await(StorageService::flush());
    std::size_t commits = server->commits.size();
    ASSERT_EQ(pay("B1", 70)->status, Status::stored);
    await(StorageService::flush());
    ASSERT_EQ(server->commits.size(), commits + 1);
    std::set<QString> sections;
    for (const auto& [section, change] : server->commits.back())
        sections.insert(section);
    EXPECT_EQ(sections, (std::set<QString>{"BanksDB", "MainDB"}));

    commits = server->commits.size();
    EXPECT_EQ(reverse(payments()[0]).status, Status::stored);
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), commits + 1);
    EXPECT_TRUE(payments().empty());
    EXPECT_TRUE(movesOf(banks()).empty());
}

// A record the books refuse (it holds U+0000) after its movement was taken:
// the movement goes too, in memory and in the books.
TEST_F(VatPaymentTest, ARefusedSecondWriteLeavesNeither) {
    for (const bool onServer : {false, true}) {
        if (onServer) {
            useServer();
            seed();
            await(StorageService::flush());
        }
        const Json banksBefore = banks();
        Json unstorable = record(1, "PAY_1");
        unstorable["Note"] = std::string("a\0b", 3);
        Database::mainCTRL().setInMemory(QStringLiteral("VatPayments"), Json::array({unstorable}));
        const Json paymentsBefore = payments();

        const std::optional<WriteOutcome> answer = pay("B1", 70);
        ASSERT_TRUE(answer) << onServer;
        EXPECT_EQ(answer->status, Status::refused) << onServer;
        EXPECT_FALSE(answer->reason.isEmpty());
        EXPECT_EQ(banks(), banksBefore) << onServer;
        EXPECT_EQ(payments(), paymentsBefore) << onServer;
        await(StorageService::flush());
        EXPECT_EQ(storedBanks(), banksBefore) << onServer;
        EXPECT_TRUE(storedPayments().empty()) << onServer;

        // What the books hold when opened again.
        forgetRun();
        registerControllers();
        await(Database::databaseInit(kPhone));
        EXPECT_TRUE(movesOf(banks()).empty()) << onServer;
        EXPECT_TRUE(payments().empty()) << onServer;
    }
}

// The disk fails the group: both writes are taken back, memory included.
TEST_F(VatPaymentTest, AFailedGroupOnFilesLeavesNeither) {
    FaultyFileSystem faulty;
    forgetRun();
    registerControllers();
    await(Database::databaseInit(kPhone));
    const Json banksBefore = banks();
    faulty.setDiskFull(true);
    const std::optional<WriteOutcome> answer = pay("B1", 70);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, Status::refused);
    EXPECT_EQ(banks(), banksBefore);
    EXPECT_TRUE(payments().empty());
    EXPECT_FALSE(Database::mainCTRL().store()->hasUnsaved());
    EXPECT_FALSE(Database::bankCTRL().store()->hasUnsaved());
    faulty.setDiskFull(false);
    forgetRun();
}

// A commit the server failed keeps both writes, to be sent again as one.
TEST_F(VatPaymentTest, AFailedCommitKeepsBothForTheNextTry) {
    useServer();
    seed();
    await(StorageService::flush());
    server->failNextCommit = std::make_exception_ptr(std::runtime_error("server said no"));
    const std::optional<WriteOutcome> answer = pay("B1", 70);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, Status::unsaved);
    EXPECT_TRUE(answer->retrying);
    ASSERT_EQ(payments().size(), 1u);
    ASSERT_EQ(movesOf(banks()).size(), 1u);
    EXPECT_EQ(movesOf(banks())[0]["RefTag"], payments()[0]["Tag"]);
}

TEST_F(VatPaymentTest, ReadOnlyBooksChangeNothing) {
    useServer();
    seed();
    ASSERT_EQ(pay("B1", 70)->status, Status::stored);
    await(StorageService::flush());
    const Json banksBefore = banks();
    const Json paymentsBefore = payments();
    serverBackend(Database::mainCTRL())->setReadOnly(true);
    int refusedWrites = 0;
    BooksStore::onReadOnlyWrite = [&refusedWrites](const QString&, const QString&) { ++refusedWrites; };

    const std::optional<WriteOutcome> answer = pay("B1", 30);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, Status::refused);
    EXPECT_EQ(answer->reason, WriteOutcome::readOnlyText());
    const WriteOutcome reversal = reverse(paymentsBefore[0]);
    EXPECT_EQ(reversal.status, Status::refused);
    // Refused before any write was tried.
    EXPECT_EQ(refusedWrites, 0);
    EXPECT_EQ(banks(), banksBefore);
    EXPECT_EQ(payments(), paymentsBefore);
}

} // namespace
