// Books opened in a temporary folder for the persons and accounts tests,
// with a still clock; on request the books live on the fake server instead.
#pragma once

#include "core/Database.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <memory>

class PersonsBooks : public BooksFixture {
  protected:
    static inline const QString kPhone = QStringLiteral("+989121234567");
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    std::unique_ptr<FakeServer> server;

    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(kPhone));
    }
    void TearDown() override {
        BooksStore::onReadOnlyWrite = nullptr;
        BooksFixture::TearDown();
        server.reset();
    }
    // The same books, now on the fake server.
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        forgetRun();
        registerControllers();
        await(Database::databaseInit(kPhone));
    }
    PostgresBackend* serverBackend(DataController& controller) {
        return dynamic_cast<PostgresBackend*>(controller.store()->backend().get());
    }
};
