// Books in a temporary folder with a still clock, one bank account and one
// cash box, and the small voucher and invoice records the tests build.
#pragma once

#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "vouchers/VoucherBooks.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

inline std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    return keys;
}

inline Json accountRecord(const char* tag, const char* name, double opening, const char* currency = "IRT") {
    Json record = Json::object();
    record["Tag"] = tag;
    record["ID"] = 1;
    record["Name"] = name;
    record["Currency"] = currency;
    record["OpeningBalance"] = opening;
    record["Movements"] = Json::array();
    return record;
}

class VoucherBooks : public BooksFixture {
  protected:
    static inline const QString kPhone = QStringLiteral("+989121234567");
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    std::unique_ptr<FakeServer> server;

    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(kPhone));
        seedAccounts();
    }
    void seedAccounts() {
        ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({accountRecord("BNK_1", "ملت", 1000000)}))).isStored());
        ASSERT_TRUE(await(AccountConfig::sandogh().persist(
                              Json::array({accountRecord("CSH_A", "صندوق الف", 300000), accountRecord("CSH_B", "صندوق ب", 0)})))
                        .isStored());
    }
    void TearDown() override {
        AccountConfig::outflowPrompt() = nullptr;
        BooksStore::onReadOnlyWrite = nullptr;
        BooksFixture::TearDown();
        server.reset();
    }
    // The same kind of books, now on the fake server, with the accounts again
    // and the person the vouchers name: server books refuse a document naming
    // a record they do not hold.
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        forgetRun();
        registerControllers();
        await(Database::databaseInit(kPhone));
        seedAccounts();
        ASSERT_TRUE(await(Database::personCTRL().write(
                              QStringLiteral("PersonsList"),
                              Json::array({Json::object({{"Tag", "PRS_1"}, {"ID", 1}, {"Name", "علی"}})})))
                        .isStored());
    }
    static PostgresBackend* serverBackend(DataController& controller) {
        return dynamic_cast<PostgresBackend*>(controller.store()->backend().get());
    }

    static const Json& receipts() { return Database::transferCTRL().get("ReceiptList"); }
    static const Json& payments() { return Database::transferCTRL().get("PaymentList"); }
    static void setList(DataController& controller, const char* key, Json list) {
        ASSERT_TRUE(await(controller.write(QString::fromLatin1(key), std::move(list))).isStored());
    }
    static Json accountOf(const char* tag) { return *AccountConfig::findAccountByTag(QString::fromLatin1(tag)); }
    static Json movesOf(const char* tag) { return accountOf(tag).value("Movements", Json::array()); }
    static double balanceOf(const char* tag) { return AccountConfig::accountBalance(accountOf(tag)); }
    // Movements of the account with the reference.
    static std::vector<Json> movesWithRef(const char* tag, const QString& ref) {
        std::vector<Json> found;
        for (const Json& move : movesOf(tag))
            if (JsonFields::textOf(move, "RefTag") == ref) found.push_back(move);
        return found;
    }

    // A cheque as the form stores it, in the direction's list.
    Json addCheque(const QString& direction, const char* tag, const char* price, const char* status = "pending") {
        Vouchers::VoucherFields fields;
        fields.voucherType = QStringLiteral("Check");
        fields.date = QStringLiteral("1404/12/20");
        fields.price = QString::fromUtf8(price);
        fields.id = QStringLiteral("778899");
        fields.bank = QStringLiteral("صادرات");
        fields.personName = QStringLiteral("رضا");
        fields.personTag = QStringLiteral("PRS_1");
        Json record = Vouchers::newFormVoucher(1, QString::fromLatin1(tag), direction, fields, clock.nowMillis());
        if (status) record["checkStatus"] = status;
        else record.erase("checkStatus");
        Json list = Vouchers::listOf(direction);
        list.push_back(record);
        EXPECT_TRUE(await(Database::transferCTRL().write(Vouchers::listKeyFor(direction), list)).isStored());
        return record;
    }
};
