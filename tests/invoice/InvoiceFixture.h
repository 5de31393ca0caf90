// Books in a temporary folder with a fixed clock, and the small records the
// invoice tests build.
#pragma once

#include "core/Database.h"
#include "platform/testing/FakeClock.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <QDateTime>
#include <string>
#include <vector>

class InvoiceBooks : public BooksFixture {
  protected:
    std::unique_ptr<FakeClock> clock;

    void SetUp() override {
        BooksFixture::SetUp();
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        await(Database::databaseInit(QStringLiteral("+989121234567")));
    }
    void TearDown() override {
        BooksFixture::TearDown();
        clock.reset();
    }

    static void setList(DataController& controller, const char* key, Json list) {
        await(controller.write(QString::fromLatin1(key), std::move(list)));
    }
};

inline std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it)
        keys.push_back(it.key());
    return keys;
}
