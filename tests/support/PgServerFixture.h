// The fixture of the tests against the one test server: a database of its
// own for each case, its login, the program's backend and plain connections
// on it, and the records and slice changes the cases write.
#pragma once

#include "server/PgBackend.h"
#include "server/PgConnection.h"
#include "server/PgRows.h"
#include "server/testing/PgTestServer.h"
#include "support/Await.h"
#include "support/TestPhone.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

inline Json pgRec(const char* tag, int n = 0) {
    return {{"Tag", tag}, {"n", n}};
}

// The server keeps values as jsonb, which orders object members its own way.
inline std::string pgSame(const Json& value) {
    return PgRows::canonicalText(value);
}

// One slice's change, as a store hands it over.
inline SliceMap pgSlices(const char* key, int year, std::optional<Json> value) {
    SliceChange change;
    change.slice = {QString::fromUtf8(key), year};
    change.value = std::move(value);
    return {change};
}

// A slice of a loaded section; null when the section has none.
inline Json pgSliceOf(const SectionSlices& section, const char* key, int year = 0) {
    const auto* years = section.find(key);
    if (!years || !years->count(year)) return Json();
    return years->at(year).value;
}

// Answers the books' key request with `key`.
inline PostgresBackend::KeyCallback pgKeyOf(std::optional<BooksCipher> key) {
    return [key](Json) -> QCoro::Task<std::optional<BooksCipher>> {
        std::optional<BooksCipher> copy = key;
        co_return copy;
    };
}

class PgServerFixture : public ::testing::Test {
  protected:
    void SetUp() override { database = server().createDatabase(); }
    static PgTestServer& server() { return PgTestServer::shared(); }
    PgSettings login() const { return server().settings(database); }
    // The program's backend on this case's books, as a computer without an
    // offline copy connects.
    std::shared_ptr<PgBackend> connectWithKey(std::optional<BooksCipher> key = std::nullopt) const {
        return await(PgBackend::connect(login(), kPhone, pgKeyOf(std::move(key))));
    }
    std::unique_ptr<PgConnection> open() const {
        return await(PgConnection::open(PgConnectOptions::of(login(), database)));
    }

    QString database;
};
