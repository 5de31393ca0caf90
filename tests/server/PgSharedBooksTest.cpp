// Two computers on one server's books: how their commits interleave with the
// change notices, and with a change of the books' key.
#include "server/PgBackend.h"
#include "support/PgServerFixture.h"
#include "storage/StorageErrors.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kSharedSell = QStringLiteral("SellDB");
const QString kSharedMain = QStringLiteral("MainDB");

struct SharedCalls {
    struct Call {
        QString section;
        std::optional<RowRefs> rows;
        std::optional<qint64> version;
    };
    std::vector<Call> seen;
    std::function<void()> onCall;

    RemoteChange callback() {
        return [this](const QString& section, const std::optional<RowRefs>& rows, std::optional<qint64> version) {
            seen.push_back({section, rows, version});
            if (onCall) onCall();
        };
    }
    // Waits (at most 10 s, as a guard) until there are `count` calls.
    bool waitFor(std::size_t count) {
        if (seen.size() >= count) return true;
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        onCall = [&] {
            if (seen.size() >= count) loop.quit();
        };
        guard.start(10000);
        loop.exec();
        onCall = nullptr;
        return seen.size() >= count;
    }
};

class PgSharedBooksTest : public PgServerFixture {
  protected:
    void TearDown() override {
        PgBackend::afterCipherCheck = nullptr;
        PgBackend::afterCipherRead = nullptr;
    }
    std::shared_ptr<PgBackend> connect(std::optional<BooksCipher> key = std::nullopt) {
        return connectWithKey(std::move(key));
    }
    // Every stored value of the section's key, as the server keeps it.
    std::vector<Json> storedValues(const char* key) {
        auto sql = open();
        PgParams p;
        p[QStringLiteral("k")] = QString::fromUtf8(key);
        const PgResult r =
            await(sql->exec(QStringLiteral("SELECT value::text FROM tovinel_rows WHERE key = @k"), p));
        std::vector<Json> out;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back(Json::parse(r.bytes(i, 0).toStdString()));
        return out;
    }
};

} // namespace

// Another computer at version v commits while this one commits too: whichever
// got the next version, the other's notice is still taken row by row.
TEST_F(PgSharedBooksTest, ANoticeRightAfterOwnCommitsIsStillTheExpectedOne) {
    struct Case {
        const char* name;
        bool ownFirst;
    };
    const Case cases[] = {{"own commit first", true}, {"other computer first", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database = server().createDatabase();
        auto a = connect();
        auto b = connect();
        await(a->writeSlices(kSharedSell, pgSlices("L", 0, Json::array({pgRec("x")}))));
        await(b->load(kSharedSell));
        const qint64 start = b->versionOf(kSharedSell);
        SharedCalls calls;
        await(b->watch(calls.callback()));
        if (c.ownFirst) {
            await(b->writeSlices(kSharedSell, pgSlices("M", 0, Json(1))));
            await(a->writeSlices(kSharedSell, pgSlices("L", 0, Json::array({pgRec("x"), pgRec("y")}))));
        } else {
            await(a->writeSlices(kSharedSell, pgSlices("L", 0, Json::array({pgRec("x"), pgRec("y")}))));
            await(b->writeSlices(kSharedSell, pgSlices("M", 0, Json(1))));
        }
        ASSERT_TRUE(calls.waitFor(1));
        ASSERT_EQ(calls.seen.size(), 1u) << "its own notice changes nothing";
        ASSERT_TRUE(calls.seen[0].rows);
        EXPECT_EQ(*calls.seen[0].rows, (RowRefs{{QStringLiteral("L"), 0, QStringLiteral("y")}}));
        const qint64 theirs = c.ownFirst ? start + 2 : start + 1;
        EXPECT_EQ(calls.seen[0].version, theirs);
        ASSERT_TRUE(await(b->refreshRows(kSharedSell, *calls.seen[0].rows, calls.seen[0].version)));
        EXPECT_EQ(b->versionOf(kSharedSell), start + 2) << "both changes are in";
        await(a->close());
        await(b->close());
    }
}

TEST_F(PgSharedBooksTest, ListeningLostWhileAnotherCommitsCatchesUpOnlyWhatWasNotPatched) {
    auto a = connect();
    auto b = connect();
    await(a->writeSlices(kSharedSell, pgSlices("L", 0, Json::array({pgRec("x")}))));
    await(a->writeSlices(kSharedMain, pgSlices("k", 0, Json(1))));
    await(b->load(kSharedSell));
    await(b->load(kSharedMain));
    SharedCalls calls;
    const int retry = PgBackend::listenRetryMs;
    PgBackend::listenRetryMs = 0;
    await(b->watch(calls.callback()));
    // A notice of "SellDB" is taken for a patch, not yet applied.
    await(a->writeSlices(kSharedSell, pgSlices("L", 0, Json::array({pgRec("x"), pgRec("y")}))));
    ASSERT_TRUE(calls.waitFor(1));
    ASSERT_TRUE(calls.seen[0].rows);

    // The listening connection is ended while the other computer commits.
    PgConnection* listening = b->listenConnection();
    QSignalSpy closed(listening, &PgConnection::closed);
    PgParams p;
    p[QStringLiteral("pid")] = listening->backendPid();
    auto admin = open();
    await(admin->exec(QStringLiteral("SELECT pg_terminate_backend(@pid)"), p));
    await(a->writeSlices(kSharedMain, pgSlices("k", 0, Json(2))));
    ASSERT_TRUE(calls.waitFor(2));
    PgBackend::listenRetryMs = retry;
    EXPECT_TRUE(closed.count() > 0);
    // The catch-up after listening again, or the notice when listening came
    // back in time: either way "MainDB" and nothing about "SellDB".
    for (std::size_t i = 1; i < calls.seen.size(); ++i)
        EXPECT_EQ(calls.seen[i].section, kSharedMain);
    await(a->close());
    await(b->close());
}

// A change of the books' key and another computer's commit, in each order:
// the write ends sealed with the new key or visibly refused, never stored
// plain, under the old key, or lost.
TEST_F(PgSharedBooksTest, AWriteRacingAChangeOfTheBooksKeyEndsSealedWithTheNewKeyOrRefused) {
    const BooksCipher oldKey = await(BooksCipher::create(QStringLiteral("old")));
    const BooksCipher newKey = await(BooksCipher::create(QStringLiteral("new")));
    enum class When { commitHoldsItsCheck, passHoldsItsRead, afterThePass };
    struct Case {
        const char* name;
        When when;
        bool refused;
    };
    const Case cases[] = {
        {"the commit read the record first", When::commitHoldsItsCheck, false},
        {"the commit waits behind the pass", When::passHoldsItsRead, true},
        {"the commit comes after the pass, before a reload", When::afterThePass, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database = server().createDatabase();
        auto a = connect();
        await(a->setCipher(oldKey));
        await(a->writeSlices(kSharedSell, pgSlices("L", 0, Json::array({pgRec("x")}))));
        auto b = connect(oldKey);
        await(b->load(kSharedSell));

        std::optional<QCoro::Task<void>> pass;
        std::optional<QCoro::Task<void>> write;
        // The hooks stay set while their coroutines run; they act once.
        bool fired = false;
        if (c.when == When::commitHoldsItsCheck) {
            PgBackend::afterCipherCheck = [&]() -> QCoro::Task<void> {
                if (std::exchange(fired, true)) co_return;
                pass.emplace(a->setCipher(newKey));
                co_return;
            };
            write.emplace(b->writeSlices(kSharedSell, pgSlices("W", 0, Json(1))));
        } else if (c.when == When::passHoldsItsRead) {
            PgBackend::afterCipherRead = [&]() -> QCoro::Task<void> {
                if (std::exchange(fired, true)) co_return;
                write.emplace(b->writeSlices(kSharedSell, pgSlices("W", 0, Json(1))));
                // Until the commit waits on the server for the pass's lock.
                auto watcher = open();
                for (int i = 0; i < 1000; ++i) {
                    const PgResult waiting = co_await watcher->exec(QStringLiteral(
                        "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"));
                    if (waiting.toInt(0, 0) > 0) break;
                }
            };
            pass.emplace(a->setCipher(newKey));
            // The write starts inside the pass.
            await(std::move(*pass));
            pass.reset();
        } else {
            pass.emplace(a->setCipher(newKey));
            await(std::move(*pass));
            pass.reset();
            write.emplace(b->writeSlices(kSharedSell, pgSlices("W", 0, Json(1))));
        }
        std::exception_ptr writeFailure = write ? failureOf(std::move(*write)) : nullptr;
        if (pass) await(std::move(*pass));
        PgBackend::afterCipherCheck = nullptr;
        PgBackend::afterCipherRead = nullptr;
        ASSERT_TRUE(newKey.fits(*await(a->encryptionMeta())));

        const std::vector<Json> stored = storedValues("W");
        if (c.refused) {
            EXPECT_TRUE(is<BooksConflict>(writeFailure));
            EXPECT_TRUE(stored.empty()) << "nothing of a refused write is stored";
        } else {
            EXPECT_FALSE(writeFailure);
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(newKey.open(stored[0]), Json(1)) << "sealed again with the new key";
        }
        // Every row of the books opens with the new key.
        for (const char* key : {"L", "W"})
            for (const Json& value : storedValues(key)) {
                EXPECT_TRUE(BooksCipher::isSealed(value));
                EXPECT_NO_THROW(newKey.open(value));
            }
        await(a->close());
        await(b->close());
    }
}

// A notice names its rows only while it stays small; otherwise every reader
// reloads the named sections whole.
TEST_F(PgSharedBooksTest, ANoticeNamesItsRowsOnlyWithinItsLimits) {
    struct Case {
        const char* name;
        int records; // rows of a list whose shell row is already stored
        int tagLength;
        bool named;
    };
    const Case cases[] = {
        {"100 rows, short", PgBackend::noticeMaxRows, 3, true},
        {"101 rows", PgBackend::noticeMaxRows + 1, 3, false},
        {"few rows, 7,500 bytes or more", 9, 800, false},
        {"few rows, just below the bytes", 9, 700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database = server().createDatabase();
        auto a = connect();
        auto b = connect();
        await(a->writeSlices(kSharedSell, pgSlices("L", 0, Json::array())));
        await(b->load(kSharedSell));
        SharedCalls calls;
        await(b->watch(calls.callback()));
        Json list = Json::array();
        for (int i = 0; i < c.records; ++i) {
            std::string tag = std::to_string(i);
            tag.resize(static_cast<std::size_t>(c.tagLength), 'x');
            list.push_back(pgRec(tag.c_str()));
        }
        await(a->writeSlices(kSharedSell, pgSlices("L", 0, list)));
        ASSERT_TRUE(calls.waitFor(1));
        EXPECT_EQ(calls.seen[0].rows.has_value(), c.named);
        if (c.named) {
            EXPECT_EQ(calls.seen[0].rows->size(), static_cast<std::size_t>(c.records));
        }
        await(a->close());
        await(b->close());
    }
}

// A listening attempt whose catch-up fails gives its connection back to the
// server instead of leaving it open until the program ends.
TEST_F(PgSharedBooksTest, AFailedListeningAttemptClosesItsConnection) {
    auto b = connect();
    await(b->writeSlices(kSharedSell, pgSlices("L", 0, Json(1))));
    await(b->load(kSharedSell));
    auto admin = open();
    const auto sessions = [&] {
        PgParams p;
        p[QStringLiteral("db")] = database;
        return await(admin->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = @db AND "
                                                "pid <> pg_backend_pid()"),
                                 p))
            .toInt(0, 0);
    };
    const qint64 before = sessions();
    // The catch-up's read fails.
    await(admin->exec(QStringLiteral("ALTER TABLE tovinel_versions RENAME TO tovinel_versions_gone")));
    const int retry = PgBackend::listenRetryMs;
    PgBackend::listenRetryMs = 600000;
    SharedCalls calls;
    await(b->watch(calls.callback()));
    PgBackend::listenRetryMs = retry;
    EXPECT_FALSE(b->listening());
    // The server ends a session a moment after its client has gone.
    qint64 now = sessions();
    for (int i = 0; i < 1000 && now != before; ++i)
        now = sessions();
    EXPECT_EQ(now, before);
    await(admin->exec(QStringLiteral("ALTER TABLE tovinel_versions_gone RENAME TO tovinel_versions")));
    await(b->close());
}

// Another computer hears of a new books password as a change of everything,
// and opens the books again only with the new key.
TEST_F(PgSharedBooksTest, AChangedBooksPasswordMakesTheOthersReopenWithTheKey) {
    const BooksCipher key = await(BooksCipher::create(QStringLiteral("pw")));
    auto a = connect();
    auto b = connect();
    await(a->writeSlices(kSharedSell, pgSlices("L", 0, Json::array({pgRec("x")}))));
    await(b->load(kSharedSell));
    SharedCalls calls;
    await(b->watch(calls.callback()));
    await(a->setCipher(key));
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.seen[0].section, "*");
    EXPECT_FALSE(calls.seen[0].rows);
    EXPECT_FALSE(calls.seen[0].version);
    await(b->close());
    EXPECT_TRUE(is<BooksLocked>(failureOf(PgBackend::connect(
        login(), kPhone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }))));
    auto again = connect(key);
    const SectionSlices sell = await(again->load(kSharedSell));
    EXPECT_EQ(PgRows::canonicalText(sell.find("L")->at(0).value), PgRows::canonicalText(Json::array({pgRec("x")})));
    await(again->close());
    await(a->close());
}
