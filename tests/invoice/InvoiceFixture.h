// Books in a temporary folder with a still clock (on request on the fake
// server), and the small records the invoice tests build.
#pragma once

#include "core/Database.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <QDateTime>
#include <memory>
#include <string>
#include <vector>

class InvoiceBooks : public BooksFixture {
  protected:
    static inline const QString kPhone = QStringLiteral("+989121234567");
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeServer> server;

    void SetUp() override {
        BooksFixture::SetUp();
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        await(Database::databaseInit(kPhone));
    }
    void TearDown() override {
        BooksStore::onReadOnlyWrite = nullptr;
        BooksFixture::TearDown();
        server.reset();
        clock.reset();
    }
    // The same books, now on the fake server.
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        forgetRun();
        registerControllers();
        await(Database::databaseInit(kPhone));
    }

    static void setList(DataController& controller, const char* key, Json list) {
        await(controller.write(QString::fromLatin1(key), std::move(list)));
    }
    static Json savedWithIds(std::initializer_list<Json> ids) {
        Json list = Json::array();
        int n = 0;
        for (const Json& id : ids)
            list.push_back(Json::object({{"Tag", "SAVED_" + std::to_string(++n)}, {"ID", id}}));
        return list;
    }
};

inline std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it)
        keys.push_back(it.key());
    return keys;
}
