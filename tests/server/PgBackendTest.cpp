#include "server/PgBackend.h"
#include "server/PgErrorText.h"
#include "server/PgErrors.h"
#include "server/testing/PgForwarder.h"
#include "storage/BooksStore.h"
#include "storage/StorageErrors.h"
#include "platform/testing/FakeClock.h"
#include "support/PgServerFixture.h"

#include <QDateTime>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace {

class PgBackendTest : public PgServerFixture {
  protected:
    std::shared_ptr<PgBackend> connect() {
        return await(PgBackend::connect(login(), kPhone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> {
            ADD_FAILURE() << "books without a record ask for no key";
            co_return std::nullopt;
        }));
    }
    std::shared_ptr<PgBackend> connectWith(std::optional<BooksCipher> key, int* asked = nullptr) {
        return await(PgBackend::connect(login(), kPhone,
                                        [key, asked](Json) -> QCoro::Task<std::optional<BooksCipher>> {
                                            if (asked) ++*asked;
                                            std::optional<BooksCipher> copy = key;
                                            co_return copy;
                                        }));
    }
};

} // namespace

TEST_F(PgBackendTest, TablesArePreparedOnceAndTheOlderLayoutMigratedOnce) {
    server().execAdmin(
        database,
        "CREATE TABLE tovinel_books (phone text, section text, key text, year integer, value jsonb, "
        "updated_at timestamptz, extra text);"
        "INSERT INTO tovinel_books VALUES ('p', 'SellDB', 'Invoices', 1403, '[{\"Tag\": \"a\"}]', "
        "'2024-01-02 03:04:05.123456+00', 'x'), ('p', 'MainDB', 'jobSpec', 0, '{\"Title\": \"ش\"}', "
        "'2024-01-02 03:04:05+00', 'y');"
        "CREATE TABLE tovinel_books_v1 (keep int)");
    auto a = open();
    auto b = open();
    // Two computers at once: one waits for the other's lock, then finds the view.
    QCoro::Task<void> first = PgBackend::ensureTable(*a);
    QCoro::Task<void> second = PgBackend::ensureTable(*b);
    await(std::move(first));
    await(std::move(second));
    await(PgBackend::ensureTable(*a));

    const PgResult rows = await(a->exec(QStringLiteral(
        "SELECT section, key, year, rid, pos, value::text, updated_at FROM tovinel_rows ORDER BY section")));
    ASSERT_EQ(rows.rows(), 2);
    EXPECT_EQ(rows.text(1, 0), "SellDB");
    EXPECT_EQ(rows.text(1, 3), "");
    EXPECT_EQ(rows.toDouble(1, 4), 0);
    EXPECT_EQ(Json::parse(rows.bytes(1, 5).toStdString()), Json::array({{{"Tag", "a"}}}));
    EXPECT_EQ(rows.toMoment(1, 6), *PgMoment::parse("2024-01-02 03:04:05.123456+00"));

    // The archive took a new name beside the existing one; the old name is a
    // view that tells an older program to update.
    const PgResult archives = await(a->exec(QStringLiteral(
        "SELECT relname, relkind::text FROM pg_class WHERE relname LIKE 'tovinel_books%' ORDER BY relname")));
    ASSERT_EQ(archives.rows(), 3);
    EXPECT_EQ(archives.text(0, 0), "tovinel_books");
    EXPECT_EQ(archives.text(0, 1), "v");
    EXPECT_EQ(archives.text(1, 0), "tovinel_books_v1");
    EXPECT_TRUE(archives.text(2, 0).startsWith(QStringLiteral("tovinel_books_v1_")))
        << archives.text(2, 0).toStdString();
    std::exception_ptr failure = failureOf(a->exec(QStringLiteral("SELECT * FROM tovinel_books")));
    try {
        std::rethrow_exception(failure);
    } catch (const PgServerError& e) {
        EXPECT_EQ(e.sqlState(), "P0001");
        EXPECT_TRUE(e.serverMessage().contains(QStringLiteral("توینل را در این دستگاه"))) << e.what();
    }
    EXPECT_EQ(await(a->exec(QStringLiteral("SELECT count(*) FROM tovinel_versions"))).toInt(0, 0), 0);
}

TEST_F(PgBackendTest, WritesLoadBackOnAnotherComputerRecordByRecord) {
    auto a = connect();
    auto b = connect();
    const Json invoices = Json::array({pgRec("i1"), pgRec("i2"), pgRec("i3")});
    const Json spec = {{"Title", "فروشگاه 'ما'"}};
    await(a->batch([&]() -> QCoro::Task<void> {
        QCoro::Task<void> w1 =
            a->writeSlices(QStringLiteral("SellDB"), pgSlices("AccSellInvoices", 1403, invoices));
        QCoro::Task<void> w2 = a->writeSlices(QStringLiteral("MainDB"), pgSlices("jobSpec", 0, spec));
        co_return;
    }));
    await(a->flush());
    EXPECT_EQ(a->writesTo(QStringLiteral("SellDB")), 1);
    EXPECT_EQ(a->versionOf(QStringLiteral("SellDB")), 1);
    EXPECT_EQ(a->unsentCount(), 0);

    const SectionSlices sell = await(b->load(QStringLiteral("SellDB")));
    EXPECT_EQ(pgSame(pgSliceOf(sell, "AccSellInvoices", 1403)), pgSame(invoices));
    EXPECT_EQ(pgSliceOf(await(b->load(QStringLiteral("MainDB"))), "jobSpec"), spec);
    EXPECT_EQ(b->versionOf(QStringLiteral("SellDB")), 1);
    EXPECT_EQ(b->known().at({QStringLiteral("SellDB"), QStringLiteral("AccSellInvoices"), 1403}),
              a->known().at({QStringLiteral("SellDB"), QStringLiteral("AccSellInvoices"), 1403}));

    // Each computer changes another record of the pgSame list: both stand.
    Json fromA = invoices, fromB = invoices;
    fromA[0]["n"] = 10;
    fromB[2]["n"] = 30;
    await(a->writeSlices(QStringLiteral("SellDB"), pgSlices("AccSellInvoices", 1403, fromA)));
    await(b->writeSlices(QStringLiteral("SellDB"), pgSlices("AccSellInvoices", 1403, fromB)));
    Json both = invoices;
    both[0]["n"] = 10;
    both[2]["n"] = 30;
    EXPECT_EQ(pgSliceOf(await(a->load(QStringLiteral("SellDB"))), "AccSellInvoices", 1403), both);
    EXPECT_EQ(a->versionOf(QStringLiteral("SellDB")), 3);

    // Both change the pgSame record: the second is refused and stores nothing.
    Json again = both;
    again[1]["n"] = 20;
    await(a->writeSlices(QStringLiteral("SellDB"), pgSlices("AccSellInvoices", 1403, again)));
    Json stale = fromB;
    stale[1]["n"] = 99;
    EXPECT_TRUE(is<BooksConflict>(
        failureOf(b->writeSlices(QStringLiteral("SellDB"), pgSlices("AccSellInvoices", 1403, stale)))));
    EXPECT_EQ(b->unsentCount(), 0);
    EXPECT_EQ(pgSliceOf(await(b->load(QStringLiteral("SellDB"))), "AccSellInvoices", 1403), again);
    EXPECT_EQ(b->versionOf(QStringLiteral("SellDB")), 4);
}

TEST_F(PgBackendTest, OnlyChangedRowsAreWrittenAndRemovalsAreGuarded) {
    auto a = connect();
    auto b = connect();
    const QString sell = QStringLiteral("SellDB");
    await(a->writeSlices(sell, pgSlices("List", 0, Json::array({pgRec("a"), pgRec("b")}))));
    await(b->load(sell));
    const auto stampsBefore = a->known().at({sell, QStringLiteral("List"), 0});

    // A record put between the two gets a position between theirs; nothing
    // else is written.
    await(a->writeSlices(sell, pgSlices("List", 0, Json::array({pgRec("a"), pgRec("n"), pgRec("b")}))));
    const auto after = a->known().at({sell, QStringLiteral("List"), 0});
    EXPECT_EQ(after.at("n").pos, 1536);
    EXPECT_EQ(after.at("a"), stampsBefore.at("a"));
    EXPECT_EQ(after.at("b"), stampsBefore.at("b"));
    EXPECT_EQ(after.at(""), stampsBefore.at(""));

    // b removes the slice it saw; a has added a record since: conflict.
    EXPECT_TRUE(is<BooksConflict>(failureOf(b->writeSlices(sell, pgSlices("List", 0, std::nullopt)))));
    // A record without a tag turns the list into one row: the record rows go.
    await(a->writeSlices(sell, pgSlices("List", 0, Json::array({pgRec("a"), {{"n", 1}}}))));
    EXPECT_EQ(a->known().at({sell, QStringLiteral("List"), 0}).size(), 1u);
    EXPECT_EQ(pgSame(pgSliceOf(await(b->load(sell)), "List")), pgSame(Json::array({pgRec("a"), {{"n", 1}}})));
    await(b->writeSlices(sell, pgSlices("List", 0, std::nullopt)));
    EXPECT_TRUE(await(a->load(sell)).empty());

    // Closing waits for the writes handed over; later ones fail at once and
    // leave nothing behind.
    QCoro::Task<void> lastWrite = a->writeSlices(sell, pgSlices("Closing", 0, Json(1)));
    await(a->close());
    await(std::move(lastWrite));
    EXPECT_EQ(pgSame(pgSliceOf(await(b->load(sell)), "Closing")), pgSame(1));
    EXPECT_TRUE(is<BooksClosed>(failureOf(a->writeSlices(sell, pgSlices("List", 0, Json::array())))));
    EXPECT_EQ(a->unsentCount(), 0);
}

TEST_F(PgBackendTest, NumberClaimsHoldNumbersByTheServersClock) {
    auto a = connect();
    auto b = connect();
    const QString key = QStringLiteral("AccSellInvoices");
    struct Case {
        const char* what;
        PgBackend* backend;
        bool fillGaps;
        const char* tag;
        std::set<int> used;
        int preferred;
        int expected;
    } cases[] = {
        {"free preferred", a.get(), true, "t1", {}, 1, 1},
        {"a preferred 0 gives 1 past t1's claim", a.get(), true, "t0", {}, 0, 2},
        {"another's fresh claim moves the number", b.get(), true, "t2", {}, 1, 3},
        {"gaps filled", b.get(), true, "t3", {1, 2, 3, 5}, 5, 4},
        {"no gaps", b.get(), false, "t4", {1, 2, 3, 5}, 5, 6},
        {"the pgSame tag keeps its number", a.get(), true, "t1", {}, 1, 1},
        {"the pgSame tag moves to another", a.get(), true, "t1", {}, 8, 8},
        {"the number it left is free", b.get(), true, "t5", {}, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            await(c.backend->claimNumber(c.fillGaps, key, QString::fromUtf8(c.tag), c.used, c.preferred)),
            c.expected)
            << c.what;

    auto sql = open();
    // t1 holds 8 only; each claim's moment is its transaction's time on the server.
    const PgResult rows =
        await(sql->exec(QStringLiteral("SELECT rid, value->>'at', updated_at FROM tovinel_rows WHERE section "
                                       "= '__claims' AND value->>'tag' = 't1'")));
    ASSERT_EQ(rows.rows(), 1);
    EXPECT_EQ(rows.text(0, 0), "8");
    EXPECT_EQ(PgMoment::parse(rows.bytes(0, 1)), rows.toMoment(0, 2));

    // Claims a day old by the server's clock lapse, unless their number is used;
    // unreadable rows are neither counted nor removed.
    server().execAdmin(
        database,
        "UPDATE tovinel_rows SET value = jsonb_build_object('tag', value->>'tag', 'at', "
        "to_char((now() - interval '25 hours') AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')) "
        "WHERE section = '__claims' AND rid IN ('2', '3');"
        "UPDATE tovinel_rows SET value = '{\"tag\": \"t6\", \"at\": \"yesterday\"}' "
        "WHERE section = '__claims' AND rid = '4';"
        "INSERT INTO tovinel_rows (phone, section, key, rid, value) VALUES "
        "('+989121234567', '__claims', 'AccSellInvoices', 'x', '{}'),"
        "('+989121234567', '__claims', 'AccSellInvoices', '7', '[]')");
    EXPECT_EQ(await(a->claimNumber(true, key, QStringLiteral("t7"), {3}, 2)), 2);
    EXPECT_EQ(await(a->claimNumber(true, key, QStringLiteral("t8"), {}, 3)), 3) << "3 was kept while used";
    EXPECT_EQ(await(a->claimNumber(true, key, QStringLiteral("t9"), {}, 4)), 4)
        << "the claim with an unreadable moment went";
    EXPECT_EQ(await(a->claimNumber(true, key, QStringLiteral("t10"), {}, 7)), 7)
        << "a claim that is not an object";
    const PgResult left = await(sql->exec(QStringLiteral(
        "SELECT rid, value->>'tag' FROM tovinel_rows WHERE section = '__claims' ORDER BY rid")));
    std::vector<std::pair<QString, QString>> held;
    for (int i = 0; i < left.rows(); ++i)
        held.emplace_back(left.text(i, 0), left.text(i, 1));
    EXPECT_EQ(held, (std::vector<std::pair<QString, QString>>{{"1", "t5"},
                                                              {"2", "t7"},
                                                              {"3", "t8"},
                                                              {"4", "t9"},
                                                              {"6", "t4"},
                                                              {"7", "t10"},
                                                              {"8", "t1"},
                                                              {"x", ""}}));
}

TEST_F(PgBackendTest, ABatchCommitsOnceAndAReadInsideItCommitsWhatCameBefore) {
    auto a = connect();
    auto sql = open();
    const QString sell = QStringLiteral("SellDB");
    const auto rowsOf = [&](const char* key) {
        PgParams p;
        p[QStringLiteral("k")] = QString::fromUtf8(key);
        return await(sql->exec(QStringLiteral("SELECT count(*) FROM tovinel_rows WHERE key = @k"), p))
            .toInt(0, 0);
    };
    // A slice written twice before the drain is committed once, with the last value.
    QCoro::Task<void> first = a->writeSlices(sell, pgSlices("Twice", 0, Json("first")));
    QCoro::Task<void> second = a->writeSlices(sell, pgSlices("Twice", 0, Json("second")));
    EXPECT_EQ(a->unsentCount(), 1);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(a->writesTo(sell), 1);
    EXPECT_EQ(pgSame(pgSliceOf(await(connect()->load(sell)), "Twice")), pgSame("second"));

    int claimed = 0;
    await(a->batch([&]() -> QCoro::Task<void> {
        QCoro::Task<void> before = a->writeSlices(sell, pgSlices("Before", 0, Json(1)));
        QCoro::Task<void> inOther = a->writeSlices(QStringLiteral("BuyDB"), pgSlices("Before", 0, Json(2)));
        claimed =
            co_await a->claimNumber(true, QStringLiteral("FastSellInvoices"), QStringLiteral("t"), {}, 3);
        EXPECT_EQ(rowsOf("Before"), 2) << "committed before the claim";
        QCoro::Task<void> after = a->writeSlices(sell, pgSlices("After", 0, Json(3)));
        co_await a->encryptionMeta();
        EXPECT_EQ(rowsOf("After"), 1) << "a read inside the batch commits what came before it";
        QCoro::Task<void> last = a->writeSlices(sell, pgSlices("Last", 0, Json(4)));
        co_return;
    }));
    EXPECT_EQ(claimed, 3);
    await(a->flush());
    EXPECT_EQ(rowsOf("Last"), 1);
    // Twice, the batch's first part (both sections together), the part after the claim, the last part.
    EXPECT_EQ(a->writesTo(sell), 4);
    EXPECT_EQ(a->writesTo(QStringLiteral("BuyDB")), 1);
    EXPECT_EQ(a->versionOf(sell), 4);
}

TEST_F(PgBackendTest, TwoComputersMakingTheSameNewListShareItsShellRow) {
    auto a = connect();
    auto b = connect();
    auto c = connect();
    const QString sell = QStringLiteral("SellDB");
    await(a->writeSlices(sell, pgSlices("New", 1404, Json::array({pgRec("a1")}))));
    // b never saw a's rows: its identical shell row is taken as done.
    await(b->writeSlices(sell, pgSlices("New", 1404, Json::array({pgRec("b1")}))));
    EXPECT_EQ(b->known().at({sell, QStringLiteral("New"), 1404}).at(""),
              a->known().at({sell, QStringLiteral("New"), 1404}).at(""));
    EXPECT_EQ(pgSame(pgSliceOf(await(a->load(sell)), "New", 1404)), pgSame(Json::array({pgRec("a1"), pgRec("b1")})));
    // A record both made is a conflict, and nothing of that write stays.
    EXPECT_TRUE(is<BooksConflict>(
        failureOf(c->writeSlices(sell, pgSlices("New", 1404, Json::array({pgRec("c1"), pgRec("a1")}))))));
    EXPECT_EQ(pgSame(pgSliceOf(await(c->load(sell)), "New", 1404)), pgSame(Json::array({pgRec("a1"), pgRec("b1")})));
    // A single-row slice written where another computer keeps records is a conflict too.
    EXPECT_TRUE(
        is<BooksConflict>(failureOf(connect()->writeSlices(sell, pgSlices("New", 1404, Json("plain"))))));
}

TEST_F(PgBackendTest, ALostConnectionIsReopenedAndAFailedWriteStaysUnsent) {
    auto a = connect();
    auto other = open();
    const QString main = QStringLiteral("MainDB");
    await(a->writeSlices(main, pgSlices("k", 0, Json(1))));
    QSignalSpy closed(a->connection(), &PgConnection::closed);
    PgParams p;
    p[QStringLiteral("pid")] = a->connection()->backendPid();
    await(other->exec(QStringLiteral("SELECT pg_terminate_backend(@pid)"), p));
    ASSERT_TRUE(closed.count() > 0 || closed.wait(10000));
    await(a->writeSlices(main, pgSlices("k", 0, Json(2))));
    EXPECT_EQ(pgSame(pgSliceOf(await(a->load(main)), "k")), pgSame(2));

    // The server goes away: the write fails as out of reach and stays unsent.
    other.reset();
    server().kill();
    const std::exception_ptr failure = failureOf(a->writeSlices(main, pgSlices("k", 0, Json(3))));
    server().start();
    EXPECT_TRUE(is<ServerOutOfReach>(failure));
    EXPECT_EQ(a->unsentCount(), 1);
    await(a->writeSlices(main, pgSlices("k", 0, Json(4))));
    EXPECT_EQ(a->unsentCount(), 0);
    EXPECT_EQ(pgSame(pgSliceOf(await(connect()->load(main)), "k")), pgSame(4));
}

TEST_F(PgBackendTest, SealedBooksOpenOnlyWithTheirKey) {
    const BooksCipher key = await(BooksCipher::create(QStringLiteral("رمز")));
    const BooksCipher other = await(BooksCipher::create(QStringLiteral("other")));
    {
        auto plain = connect();
        auto sql = open();
        PgParams p;
        p[QStringLiteral("phone")] = kPhone;
        p[QStringLiteral("v")] = QString::fromStdString(key.meta().dump());
        await(sql->exec(
            QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, value) VALUES "
                           "(@phone, '__meta', 'encryption', 0, '', @v::jsonb)"),
            p));
    }
    struct Case {
        const char* what;
        std::optional<BooksCipher> offered;
        bool wrong;
    } refused[] = {{"no key", std::nullopt, false}, {"another key", other, true}};
    for (const Case& c : refused) {
        int asked = 0;
        std::exception_ptr failure;
        try {
            connectWith(c.offered, &asked);
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_EQ(asked, 1) << c.what;
        try {
            std::rethrow_exception(failure);
        } catch (const BooksLocked& e) {
            EXPECT_EQ(e.wrong(), c.wrong) << c.what;
            EXPECT_EQ(e.meta().at("salt"), key.meta().at("salt")) << c.what;
        } catch (...) {
            ADD_FAILURE() << c.what << ": not BooksLocked";
        }
    }

    auto a = connectWith(key);
    const Json list = Json::array({pgRec("s1", 5)});
    await(a->writeSlices(QStringLiteral("SellDB"), pgSlices("Sealed", 0, list)));
    auto sql = open();
    const PgResult stored =
        await(sql->exec(QStringLiteral("SELECT count(*) FILTER (WHERE value->>'enc' = 'aes256gcm-v1'), "
                                       "count(*) FROM tovinel_rows WHERE key = 'Sealed'")));
    EXPECT_EQ(stored.toInt(0, 0), 2) << "the shell row and the record are both sealed";
    EXPECT_EQ(stored.toInt(0, 1), 2);
    EXPECT_EQ(pgSame(pgSliceOf(await(connectWith(key)->load(QStringLiteral("SellDB"))), "Sealed")), pgSame(list));
}

TEST_F(PgBackendTest, RefreshingNamedRowsPatchesRecordsOrAsksForAWholeReload) {
    auto a = connect();
    auto b = connect();
    const QString sell = QStringLiteral("SellDB");
    await(a->writeSlices(sell, pgSlices("L", 1403, Json::array({pgRec("i1"), pgRec("i2"), pgRec("i3")}))));
    await(a->writeSlices(sell, pgSlices("Whole", 0, Json("v1"))));
    await(b->load(sell));
    const auto ref = [](const char* key, int year, const char* rid) {
        return RowRef{QString::fromUtf8(key), year, QString::fromUtf8(rid)};
    };

    EXPECT_FALSE(await(b->refreshRows(QStringLiteral("BuyDB"), {ref("L", 1403, "i1")}, 9)))
        << "never loaded here";
    EXPECT_EQ(await(b->refreshRows(sell, {}, std::nullopt)), std::nullopt);

    await(a->writeSlices(sell, pgSlices("L", 1403, Json::array({pgRec("i2", 2), pgRec("i3"), pgRec("i4")}))));
    const std::optional<RowPatches> patches =
        await(b->refreshRows(sell,
                             {ref("L", 1403, "i1"), ref("L", 1403, "i2"), ref("L", 1403, "i3"),
                              ref("L", 1403, "i4"), ref("L", 1403, "never")},
                             a->versionOf(sell)));
    ASSERT_TRUE(patches);
    ASSERT_EQ(patches->size(), 1u);
    EXPECT_EQ(patches->at(0).first, (SliceKey{QStringLiteral("L"), 1403}));
    const RowPatch& patch = patches->at(0).second;
    EXPECT_EQ(patch.gone, std::set<QString>{QStringLiteral("i1")});
    EXPECT_EQ(patch.kind, "list");
    EXPECT_EQ(patch.positions,
              (std::map<QString, double>{
                  {QStringLiteral("i2"), 2048}, {QStringLiteral("i3"), 3072}, {QStringLiteral("i4"), 4096}}));
    ASSERT_EQ(patch.records.size(), 2u);
    EXPECT_EQ(pgSame(patch.records.at(QStringLiteral("i2"))), pgSame(pgRec("i2", 2)));
    EXPECT_EQ(b->versionOf(sell), a->versionOf(sell));
    EXPECT_EQ(b->known(), a->known());

    // A row never seen and gone makes an empty patch set; a lower version changes nothing.
    const std::optional<RowPatches> none = await(b->refreshRows(sell, {ref("L", 1403, "never")}, 1));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(b->versionOf(sell), a->versionOf(sell));

    // A slice kept as one row changed: the section is read again whole.
    await(a->writeSlices(sell, pgSlices("Whole", 0, Json("v2"))));
    EXPECT_FALSE(await(b->refreshRows(sell, {ref("Whole", 0, "")}, std::nullopt)));
    EXPECT_EQ(b->known().at({sell, QStringLiteral("Whole"), 0}),
              a->known().at({sell, QStringLiteral("Whole"), 0}));
}

TEST_F(PgBackendTest, StoredRowsAndSectionsLeaveClaimsOutAndRowsOfReadsEitherLayout) {
    auto a = connect();
    await(a->writeSlices(QStringLiteral("SellDB"), pgSlices("L", 0, Json::array({pgRec("x")}))));
    await(a->writeSlices(QStringLiteral("MainDB"), pgSlices("k", 0, Json(1))));
    await(a->claimNumber(true, QStringLiteral("PaymentInvoices"), QStringLiteral("t"), {}, 1));
    server().execAdmin(database, "INSERT INTO tovinel_rows (phone, section, key, value) VALUES "
                                 "('+989121234567', '__meta', 'encryption', '{}')");
    std::vector<QString> listed;
    for (const PgBackend::StoredRow& row : await(a->storedRows()))
        listed.push_back(row.section + QLatin1Char('/') + row.key + QLatin1Char('/') + row.rid);
    EXPECT_EQ(listed, (std::vector<QString>{"MainDB/k/", "SellDB/L/", "SellDB/L/x", "__meta/encryption/"}));
    EXPECT_EQ(await(a->sections()), (std::set<QString>{"MainDB", "SellDB"}));

    const std::vector<PgBackend::ForeignRow> here = await(PgBackend::rowsOf(login(), database, kPhone));
    EXPECT_EQ(here.size(), 5u); // the claim too
    EXPECT_TRUE(await(PgBackend::rowsOf(login(), QStringLiteral("no_such_db"), kPhone)).empty());
    const QString empty = server().createDatabase();
    EXPECT_TRUE(await(PgBackend::rowsOf(login(), empty, kPhone)).empty());
    server().execAdmin(empty,
                       "CREATE TABLE tovinel_books (phone text, section text, key text, year integer, value "
                       "jsonb, updated_at timestamptz);"
                       "INSERT INTO tovinel_books VALUES ('+989121234567', 'MainDB', 'k', 0, '[1]', "
                       "'2020-01-01 00:00:00+00'), ('other', 'MainDB', 'k', 0, '2', now())");
    const std::vector<PgBackend::ForeignRow> old = await(PgBackend::rowsOf(login(), empty, kPhone));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].rid, "");
    EXPECT_EQ(old[0].pos, 0);
    EXPECT_EQ(old[0].valueText, "[1]");
    EXPECT_EQ(old[0].updatedAt, *PgMoment::parse("2020-01-01 00:00:00+00"));
}

TEST_F(PgBackendTest, AMissingDatabaseIsMadeWhenTheLoginMay) {
    PgSettings fresh = login();
    fresh.database = QStringLiteral("Tovinel_\"98912\"");
    auto a = await(PgBackend::connect(
        fresh, kPhone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }));
    await(a->writeSlices(QStringLiteral("MainDB"), pgSlices("k", 0, Json(1))));
    await(a->close());

    server().execAdmin(QStringLiteral("postgres"),
                       "CREATE ROLE \"TovinelAcc_98912\" LOGIN PASSWORD 'secret'");
    PgSettings phoneLogin = login();
    phoneLogin.user = QStringLiteral("TovinelAcc_98912");
    phoneLogin.password = QStringLiteral("secret");
    phoneLogin.database = QStringLiteral("Tovinel_98912");
    std::exception_ptr failure = failureOf(PgBackend::connect(
        phoneLogin, kPhone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }));
    try {
        std::rethrow_exception(failure);
    } catch (const PgServerError& e) {
        EXPECT_EQ(e.sqlState(), "42501");
    } catch (...) {
        ADD_FAILURE() << "not refused by the server";
    }
    EXPECT_TRUE(describePgError(failure, phoneLogin)
                    .startsWith(QStringLiteral("دفتر این شماره هنوز روی این سرور ساخته نشده است.")));
}

TEST_F(PgBackendTest, ALoadReadsOnlyRowsChangedSinceTheLastOne) {
    auto a = connect();
    auto b = connect();
    const QString main = QStringLiteral("MainDB");
    const auto write = [&](std::vector<const char*> keys, int value) {
        SliceMap all;
        for (const char* key : keys)
            all.push_back(pgSlices(key, 0, Json(value)).front());
        await(a->writeSlices(main, all));
    };
    write({"k1", "k2", "k3", "k4", "k5"}, 1);
    struct Step {
        const char* what;
        std::vector<const char*> changed;
        int fetched;
        bool whole;
    } steps[] = {
        {"first load", {}, 5, true},
        {"nothing changed", {}, 0, false},
        {"two of five, by address", {"k1", "k2"}, 2, false},
        {"three of five, the whole section", {"k1", "k2", "k3"}, 5, true},
    };
    int value = 1;
    for (const Step& step : steps) {
        if (!step.changed.empty()) write(step.changed, ++value);
        const SectionSlices loaded = await(b->load(main));
        EXPECT_EQ(b->lastLoad().fetched, step.fetched) << step.what;
        EXPECT_EQ(b->lastLoad().whole, step.whole) << step.what;
        EXPECT_EQ(loaded.size(), 5u) << step.what;
        EXPECT_EQ(b->known(), a->known()) << step.what;
    }
    EXPECT_EQ(pgSame(pgSliceOf(await(b->load(main)), "k3")), pgSame(value));
    EXPECT_EQ(pgSame(pgSliceOf(await(b->load(main)), "k5")), pgSame(1));
}

TEST_F(PgBackendTest, SectionStoresOfTwoComputersShareTheirRecords) {
    auto a = connect();
    auto b = connect();
    std::unique_ptr<BooksStore> storeA(await(BooksStore::open(QStringLiteral("SellDB"), a)));
    // Dated records go to the slice of their Jalali year.
    const Json invoices = Json::array({{{"Tag", "s1"}, {"Date", "1403/05/01"}, {"Total", 10}},
                                       {{"Tag", "s2"}, {"Date", "1404/01/15"}, {"Total", 20}}});
    EXPECT_TRUE(await(storeA->write(QStringLiteral("AccSellInvoices"), invoices)).isStored());
    EXPECT_TRUE(await(storeA->write(QStringLiteral("Settings"), Json{{"x", "ی"}})).isStored());

    std::unique_ptr<BooksStore> storeB(await(BooksStore::open(QStringLiteral("SellDB"), b)));
    ASSERT_TRUE(storeB->read(QStringLiteral("AccSellInvoices")));
    EXPECT_EQ(pgSame(*storeB->read(QStringLiteral("AccSellInvoices"))), pgSame(invoices));
    EXPECT_EQ(pgSame(*storeB->read(QStringLiteral("Settings"))), pgSame(Json{{"x", "ی"}}));

    // b adds a record and a edits another at the pgSame time: both stand.
    Json fromB = *storeB->read(QStringLiteral("AccSellInvoices"));
    fromB.push_back({{"Tag", "s3"}, {"Date", "1404/02/01"}, {"Total", 30}});
    EXPECT_TRUE(await(storeB->write(QStringLiteral("AccSellInvoices"), fromB)).isStored());
    Json fromA = invoices;
    fromA[0]["Total"] = 11;
    EXPECT_TRUE(await(storeA->write(QStringLiteral("AccSellInvoices"), fromA)).isStored());

    std::unique_ptr<BooksStore> again(await(BooksStore::open(QStringLiteral("SellDB"), connect())));
    Json both = fromB;
    both[0]["Total"] = 11;
    EXPECT_EQ(pgSame(*again->read(QStringLiteral("AccSellInvoices"))), pgSame(both));
}

TEST_F(PgBackendTest, ALargeSectionIsReadOverTwoConnectionsInOneSnapshot) {
    const int before = PgBackend::splitLoadRows;
    PgBackend::splitLoadRows = 10;
    auto a = connect();
    std::unique_ptr<BooksStore> storeA(await(BooksStore::open(QStringLiteral("SellDB"), a)));
    Json invoices = Json::array();
    for (int i = 0; i < 60; ++i)
        invoices.push_back({{"Tag", "s" + std::to_string(i)}, {"Date", i % 2 ? "1403/05/01" : "1404/01/15"},
                            {"Total", i}, {"Note", "یادداشت " + std::to_string(i)}});
    EXPECT_TRUE(await(storeA->write(QStringLiteral("AccSellInvoices"), invoices)).isStored());

    auto b = connect();
    const SectionSlices loaded = await(b->load(QStringLiteral("SellDB")));
    EXPECT_EQ(b->lastLoad().connections, 2);
    EXPECT_EQ(b->known(), a->known());
    PgBackend::splitLoadRows = 1'000'000;
    auto c = connect();
    await(c->load(QStringLiteral("SellDB")));
    EXPECT_EQ(c->lastLoad().connections, 1);
    EXPECT_EQ(b->lastLoad().fetched, c->lastLoad().fetched);
    std::unique_ptr<BooksStore> storeB(await(BooksStore::open(QStringLiteral("SellDB"), b)));
    EXPECT_EQ(pgSame(*storeB->read(QStringLiteral("AccSellInvoices"))), pgSame(invoices));
    PgBackend::splitLoadRows = before;
}

TEST_F(PgBackendTest, AStoreHandsItsRecordTextsSoOneChangedRecordIsCommittedWithoutParsingItsYear) {
    auto a = connect();
    const QString sell = QStringLiteral("SellDB");
    const PgBackend::Address address{sell, QStringLiteral("AccSellFactorsList"), 1403};
    const PgBackend::Address nextYear{sell, QStringLiteral("AccSellFactorsList"), 1404};
    // Members not in name order: the store's texts are not the comparison
    // texts. The last records are of the next year's slice.
    Json invoices = Json::array();
    for (int i = 0; i < 5000; ++i)
        invoices.push_back({{"Tag", "s" + std::to_string(i)},
                            {"Date", i < 4900 ? "1403/05/01" : "1404/01/10"},
                            {"Total", i}});
    std::unique_ptr<BooksStore> store(await(BooksStore::open(sell, a)));
    const int parsedBefore = PgBackend::slicesParsed;
    EXPECT_TRUE(await(store->write(QStringLiteral("AccSellFactorsList"), invoices)).isStored());
    const auto first = a->known().at(address);
    ASSERT_EQ(first.size(), 4901u);
    EXPECT_EQ(a->known().at(nextYear).size(), 101u);
    EXPECT_EQ(a->known().at(nextYear).at("s4950").json, pgSame(invoices[4950]));

    Json changed = invoices;
    changed[2500]["Total"] = -1;
    changed[2500]["Note"] = "ویرایش";
    EXPECT_TRUE(await(store->write(QStringLiteral("AccSellFactorsList"), changed)).isStored());
    EXPECT_EQ(PgBackend::slicesParsed, parsedBefore);
    // Only the changed record was written again.
    const auto second = a->known().at(address);
    EXPECT_EQ(second.at("s2500").json, pgSame(changed[2500]));
    EXPECT_NE(second.at("s2500").at, first.at("s2500").at);
    EXPECT_EQ(second.at("s2499"), first.at("s2499"));
    EXPECT_EQ(second.at(""), first.at(""));

    std::unique_ptr<BooksStore> again(await(BooksStore::open(sell, connect())));
    EXPECT_EQ(pgSame(*again->read(QStringLiteral("AccSellFactorsList"))), pgSame(changed));

    // A slice handed over as text alone is parsed whole.
    SliceChange text;
    text.slice = {QStringLiteral("Other"), 0};
    text.text = std::make_shared<const std::string>(Json::array({pgRec("x")}).dump());
    await(a->writeSlices(sell, SliceMap(1, text)));
    EXPECT_EQ(PgBackend::slicesParsed, parsedBefore + 1);
}

TEST_F(PgBackendTest, HandedRecordTextsOfSealedBooksAreSealedRecordByRecord) {
    const BooksCipher key = await(BooksCipher::create(QStringLiteral("رمز")));
    {
        auto tables = connect();
        auto sql = open();
        PgParams p;
        p[QStringLiteral("phone")] = kPhone;
        p[QStringLiteral("v")] = QString::fromStdString(key.meta().dump());
        await(sql->exec(
            QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, value) VALUES "
                           "(@phone, '__meta', 'encryption', 0, '', @v::jsonb)"),
            p));
    }
    const QString buy = QStringLiteral("BuyDB");
    Json invoices = Json::array();
    for (int i = 0; i < 5000; ++i)
        invoices.push_back({{"Tag", "b" + std::to_string(i)}, {"Date", "1403/02/01"}, {"Total", i}});
    std::unique_ptr<BooksStore> store(await(BooksStore::open(buy, connectWith(key))));
    const int parsedBefore = PgBackend::slicesParsed;
    EXPECT_TRUE(await(store->write(QStringLiteral("AccBuyFactorsList"), invoices)).isStored());
    invoices[10]["Total"] = -10;
    EXPECT_TRUE(await(store->write(QStringLiteral("AccBuyFactorsList"), invoices)).isStored());
    EXPECT_EQ(PgBackend::slicesParsed, parsedBefore);

    auto sql = open();
    PgParams p;
    p[QStringLiteral("phone")] = kPhone;
    const PgResult r = await(sql->exec(
        QStringLiteral("SELECT value FROM tovinel_rows WHERE phone = @phone AND section = 'BuyDB' AND rid = 'b10'"),
        p));
    ASSERT_EQ(r.rows(), 1);
    EXPECT_TRUE(BooksCipher::isSealed(Json::parse(r.bytes(0, 0).toStdString())));
    std::unique_ptr<BooksStore> again(await(BooksStore::open(buy, connectWith(key))));
    EXPECT_EQ(pgSame(*again->read(QStringLiteral("AccBuyFactorsList"))), pgSame(invoices));
}

TEST_F(PgBackendTest, EachCommitAnnouncesItsRowsAndVersionsWhenItCommits) {
    auto a = connect();
    auto b = connect();
    auto listener = open();
    QSignalSpy notices(listener.get(), &PgConnection::notification);
    await(listener->exec(QStringLiteral("LISTEN tovinel_books")));
    const auto next = [&]() -> Json {
        // A round trip on the listener brings in what the server sent before it.
        await(listener->exec(QStringLiteral("SELECT 1")));
        if (notices.isEmpty() && !notices.wait(10000)) {
            ADD_FAILURE() << "no notice";
            return Json::object();
        }
        const QList<QVariant> n = notices.takeFirst();
        EXPECT_EQ(n.at(0).toString(), "tovinel_books");
        return Json::parse(n.at(1).toString().toStdString());
    };

    await(a->writeSlices(QStringLiteral("SellDB"), pgSlices("L", 1403, Json::array({pgRec("x"), pgRec("y")}))));
    Json n = next();
    EXPECT_EQ(
        n.dump(),
        Json({{"phone", kPhone.toStdString()},
              {"sections", {"SellDB"}},
              {"from", a->instanceId().toStdString()},
              {"versions", {{"SellDB", 1}}},
              {"rows", {{"SellDB", "L", 1403, ""}, {"SellDB", "L", 1403, "x"}, {"SellDB", "L", 1403, "y"}}}})
            .dump());
    EXPECT_EQ(a->instanceId().size(), 32);
    EXPECT_NE(a->instanceId(), b->instanceId());

    // Inserted rows first, then updated, then deleted.
    SliceMap two = pgSlices("L", 1403, Json::array({pgRec("y", 1), pgRec("z")}));
    two.push_back(pgSlices("M", 0, Json(5)).front());
    await(a->batch([&]() -> QCoro::Task<void> {
        QCoro::Task<void> main = a->writeSlices(QStringLiteral("MainDB"), pgSlices("k", 0, Json(1)));
        QCoro::Task<void> sell = a->writeSlices(QStringLiteral("SellDB"), two);
        co_return;
    }));
    await(a->flush());
    n = next();
    EXPECT_EQ(n.at("sections"), Json({"MainDB", "SellDB"}));
    EXPECT_EQ(n.at("versions").dump(), Json({{"MainDB", 1}, {"SellDB", 2}}).dump());
    EXPECT_EQ(n.at("rows"), Json({{"MainDB", "k", 0, ""},
                                  {"SellDB", "L", 1403, "z"},
                                  {"SellDB", "M", 0, ""},
                                  {"SellDB", "L", 1403, "y"},
                                  {"SellDB", "L", 1403, "x"}}));

    // A refused commit tells nobody; an erased section is told without rows.
    EXPECT_TRUE(is<BooksConflict>(
        failureOf(b->writeSlices(QStringLiteral("SellDB"), pgSlices("L", 1403, Json("plain"))))));
    await(b->eraseSection(QStringLiteral("SellDB")));
    n = next();
    EXPECT_EQ(n.at("from"), b->instanceId().toStdString());
    EXPECT_EQ(n.at("versions").dump(), Json({{"SellDB", 3}}).dump());
    EXPECT_FALSE(n.contains("rows"));

    // Too many rows to name: the notice goes without them.
    Json many = Json::array();
    for (int i = 0; i < PgBackend::noticeMaxRows; ++i)
        many.push_back(pgRec(std::to_string(i).c_str()));
    await(a->writeSlices(QStringLiteral("BuyDB"), pgSlices("Many", 0, many)));
    n = next();
    EXPECT_FALSE(n.contains("rows"));
    EXPECT_EQ(n.at("versions").dump(), Json({{"BuyDB", 1}}).dump());
}

namespace {

// The remote-change calls a backend makes, and a wait for the next ones.
struct Calls {
    struct Call {
        QString section;
        std::optional<RowRefs> rows;
        std::optional<qint64> version;
    };
    std::vector<Call> seen;
    std::function<void()> onCall;

    RemoteChange callback() {
        return [this](const QString& section, const std::optional<RowRefs>& rows,
                      std::optional<qint64> version) {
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

} // namespace

TEST_F(PgBackendTest, NoticesOfOtherComputersNameTheRowsToPatch) {
    auto a = connect();
    auto b = connect();
    const QString sell = QStringLiteral("SellDB");
    await(a->writeSlices(sell, pgSlices("L", 0, Json::array({pgRec("x")}))));
    await(b->load(sell));
    Calls calls;
    await(b->watch(calls.callback()));
    ASSERT_TRUE(b->listening());
    EXPECT_TRUE(calls.seen.empty()) << "nothing changed since the load";

    // Another computer's commit comes with its rows and the expected version.
    await(a->writeSlices(sell, pgSlices("L", 0, Json::array({pgRec("x"), pgRec("y")}))));
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.seen[0].section, sell);
    EXPECT_EQ(calls.seen[0].rows, (RowRefs{{QStringLiteral("L"), 0, QStringLiteral("y")}}));
    EXPECT_EQ(calls.seen[0].version, 2);
    const std::optional<RowPatches> patch = await(b->refreshRows(sell, *calls.seen[0].rows, 2));
    ASSERT_TRUE(patch);
    EXPECT_EQ(b->versionOf(sell), 2);

    // Its own commits, other phones and sections never loaded here tell nothing;
    // a notice that skips a version asks for the whole section.
    await(b->writeSlices(sell, pgSlices("L", 0, Json::array({pgRec("x"), pgRec("y"), pgRec("z")}))));
    auto otherPhone = await(
        PgBackend::connect(login(), QStringLiteral("+98900"),
                           [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }));
    await(otherPhone->writeSlices(sell, pgSlices("L", 0, Json(1))));
    await(a->writeSlices(QStringLiteral("BuyDB"), pgSlices("L", 0, Json(1))));
    server().execAdmin(database,
                       "UPDATE tovinel_versions SET version = version + 1 WHERE section = 'SellDB'");
    await(a->load(sell));
    await(a->writeSlices(sell, pgSlices("L", 0, Json::array({pgRec("w"), pgRec("x"), pgRec("y"), pgRec("z")}))));
    ASSERT_TRUE(calls.waitFor(2));
    EXPECT_EQ(calls.seen[1].section, sell);
    EXPECT_FALSE(calls.seen[1].rows);
    EXPECT_FALSE(calls.seen[1].version);

    // "*" is always told.
    PgParams p;
    p[QStringLiteral("c")] = PgBackend::noticeChannel;
    p[QStringLiteral("p")] =
        QStringLiteral("{\"phone\": \"+989121234567\", \"sections\": [\"*\"], \"from\": \"elsewhere\"}");
    await(open()->exec(QStringLiteral("SELECT pg_notify(@c, @p)"), p));
    ASSERT_TRUE(calls.waitFor(3));
    EXPECT_EQ(calls.seen[2].section, "*");
    EXPECT_EQ(calls.seen.size(), 3u);
}

// Two writes of one list start on this computer while another computer's
// new record is being read here; both were made without it. The first one
// commits after the read: the second, still waiting, goes on from the rows
// the first stored, never from the record read meanwhile, which it leaves.
TEST_F(PgBackendTest, AWriteWaitingBehindAnotherLeavesTheRecordsReadSinceItWasMade) {
    auto a = connect();
    auto b = connect();
    const QString products = QStringLiteral("ProductsDB");
    await(a->writeSlices(products, pgSlices("L", 0, Json::array({pgRec("x")}))));
    await(b->load(products));
    await(a->writeSlices(products, pgSlices("L", 0, Json::array({pgRec("x"), pgRec("z")}))));

    std::vector<QCoro::Task<void>> writes;
    PgBackend::beforeRowsRead = [&](QString) -> QCoro::Task<void> {
        // Each write reaches a commit of its own, queued behind this read.
        writes.push_back(b->writeSlices(products, pgSlices("L", 0, Json::array({pgRec("x", 1)}))));
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        writes.push_back(b->writeSlices(products, pgSlices("L", 0, Json::array({pgRec("x", 2)}))));
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    };
    const std::optional<RowPatches> patch =
        await(b->refreshRows(products, {{QStringLiteral("L"), 0, QStringLiteral("z")}}, std::nullopt));
    PgBackend::beforeRowsRead = nullptr;
    ASSERT_TRUE(patch);
    ASSERT_EQ(writes.size(), 2u);
    for (QCoro::Task<void>& write : writes)
        await(std::move(write));

    const SectionSlices stored = await(connect()->load(products));
    EXPECT_EQ(pgSame(pgSliceOf(stored, "L")), pgSame(Json::array({pgRec("x", 2), pgRec("z")})));
}

namespace {
// A list as a store hands it over: its text, and each record's text in it.
SliceMap storeSlices(const char* key, const Json& list) {
    std::vector<std::string> items;
    std::string text = "[";
    for (const Json& item : list) {
        if (!items.empty()) text += ",";
        items.push_back(item.dump());
        text += items.back();
    }
    text += "]";
    auto owner = std::make_shared<const std::string>(std::move(text));
    auto texts = std::make_shared<RecordTexts>();
    std::size_t at = 1;
    for (const std::string& item : items) {
        texts->views.emplace_back(owner->data() + at, item.size());
        at += item.size() + 1;
    }
    texts->owners.push_back(owner);
    auto records = std::make_shared<SliceRecords>();
    records->list = JsonHold(std::make_shared<const Json>(list));
    records->texts = std::move(texts);
    for (std::size_t i = 0; i < list.size(); ++i)
        records->items.push_back(i);
    SliceChange change;
    change.slice = {QString::fromUtf8(key), 0};
    change.text = owner;
    change.records = std::move(records);
    return {change};
}
} // namespace

// A sale here changes a product's stock while another computer's rename of
// it is being read: the write was made from the name before. Its commit
// puts the stock on the renamed record, and the store, which still holds
// the old name, reads the merged record; a write of it before then keeps
// the rename too. Both as a store hands its records over and as a value.
TEST_F(PgBackendTest, ARecordChangedOnBothComputersKeepsBothChanges) {
    for (const bool asStore : {true, false}) {
        SCOPED_TRACE(asStore ? "records with their texts" : "a value");
        const char* key = asStore ? "S" : "V";
        const auto slices = [&](const Json& list) { return asStore ? storeSlices(key, list) : pgSlices(key, 0, list); };
        auto a = connect();
        auto b = connect();
        const QString products = QStringLiteral("ProductsDB");
        const auto product = [](const char* name, int stock, const char* unit = "kg") {
            return Json{{"Tag", "p"}, {"Name", name}, {"Stock", stock}, {"Unit", unit}};
        };
        await(a->writeSlices(products, slices(Json::array({product("Tea", 10), pgRec("q")}))));
        await(b->load(products));
        Calls calls;
        await(b->watch(calls.callback()));
        await(a->writeSlices(products, slices(Json::array({product("Green tea", 10), pgRec("q")}))));
        ASSERT_TRUE(calls.waitFor(1));

        std::optional<QCoro::Task<void>> sale;
        PgBackend::beforeRowsRead = [&](QString) -> QCoro::Task<void> {
            sale = b->writeSlices(products, slices(Json::array({product("Tea", 9), pgRec("q")})));
            co_return;
        };
        const std::optional<RowPatches> renamed =
            await(b->refreshRows(products, *calls.seen[0].rows, std::nullopt));
        PgBackend::beforeRowsRead = nullptr;
        ASSERT_TRUE(renamed && sale);
        await(std::move(*sale));
        const auto stored = [&] { return pgSame(pgSliceOf(await(connect()->load(products)), key)); };
        EXPECT_EQ(stored(), pgSame(Json::array({product("Green tea", 9), pgRec("q")})));

        // The store is told to read the merged record.
        ASSERT_TRUE(calls.waitFor(2));
        EXPECT_EQ(calls.seen[1].section, products);
        const RowRefs merged{{QString::fromUtf8(key), 0, QStringLiteral("p")}};
        EXPECT_EQ(calls.seen[1].rows, merged);

        // Before it does, a second sale with a change of another record, made
        // from what it holds: the rename stays. Unchanged there, the record
        // is left as stored.
        await(b->writeSlices(products, slices(Json::array({product("Tea", 8), pgRec("q", 1)}))));
        EXPECT_EQ(stored(), pgSame(Json::array({product("Green tea", 8), pgRec("q", 1)})));
        await(b->writeSlices(products, slices(Json::array({product("Tea", 8), pgRec("q", 2)}))));
        EXPECT_EQ(stored(), pgSame(Json::array({product("Green tea", 8), pgRec("q", 2)})));

        // Once read, the store holds it all, and writes go on from it.
        const std::optional<RowPatches> read = await(b->refreshRows(products, merged, std::nullopt));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), 1u);
        EXPECT_EQ(pgSame(read->begin()->second.records.at(QStringLiteral("p"))), pgSame(product("Green tea", 8)));
        await(b->writeSlices(products, slices(Json::array({product("Green tea", 8, "g"), pgRec("q", 2)}))));
        EXPECT_EQ(stored(), pgSame(Json::array({product("Green tea", 8, "g"), pgRec("q", 2)})));
        await(b->close());
        await(a->close());
    }
}

// A record another computer deleted while a write made before its delete was
// read is committing: the write, which left the record as it was, does not
// bring it back.
TEST_F(PgBackendTest, AnOlderWriteDoesNotBringBackARecordDeletedElsewhere) {
    for (const bool asStore : {true, false}) {
        SCOPED_TRACE(asStore ? "records with their texts" : "a value");
        const char* key = asStore ? "S" : "V";
        const auto slices = [&](const Json& list) { return asStore ? storeSlices(key, list) : pgSlices(key, 0, list); };
        const QString products = QStringLiteral("ProductsDB");
        auto a = connect();
        auto b = connect();
        await(a->writeSlices(products, slices(Json::array({pgRec("p"), pgRec("q")}))));
        await(b->load(products));
        Calls calls;
        await(b->watch(calls.callback()));
        await(a->writeSlices(products, slices(Json::array({pgRec("p")}))));
        ASSERT_TRUE(calls.waitFor(1));

        std::optional<QCoro::Task<void>> sale;
        PgBackend::beforeRowsRead = [&](QString) -> QCoro::Task<void> {
            sale = b->writeSlices(products, slices(Json::array({pgRec("p", 1), pgRec("q")})));
            co_return;
        };
        const std::optional<RowPatches> read = await(b->refreshRows(products, *calls.seen[0].rows, std::nullopt));
        PgBackend::beforeRowsRead = nullptr;
        ASSERT_TRUE(read && sale);
        await(std::move(*sale));
        EXPECT_EQ(pgSame(pgSliceOf(await(connect()->load(products)), key)), pgSame(Json::array({pgRec("p", 1)})));
        await(b->close());
        await(a->close());
    }
}

// A person saved while the server could not be asked keeps the «شناسه» its
// form gave it; the commit that stores it claims that number, under the
// lock a claim takes. One another computer claimed meanwhile, or one of a
// record known here, moves it to the first free number, and the store and
// the user are told.
TEST_F(PgBackendTest, ANewRecordClaimsItsIdWhenItIsStored) {
    auto a = connect();
    auto b = connect();
    const QString persons = QStringLiteral("PersonsDB"), key = QStringLiteral("PersonsList");
    const auto person = [](const char* tag, int id) { return Json{{"Tag", tag}, {"ID", id}, {"Name", tag}}; };
    struct Moved {
        QString section;
        Json record;
        long long from, to;
    };
    std::vector<Moved> moved;
    PgBackend::idMoved = [&](const QString& section, const Json& record, long long from, long long to) {
        moved.push_back({section, record, from, to});
    };
    Calls calls;
    await(a->watch(calls.callback()));
    const auto stored = [&] { return pgSame(pgSliceOf(await(connect()->load(persons)), "PersonsList")); };
    await(a->writeSlices(persons, pgSlices("PersonsList", 0, Json::array({person("p1", 1)}))));
    await(b->load(persons));

    // The other computer's form holds 2, claimed; this one stores its 2.
    EXPECT_EQ(await(b->claimNumber(true, key, QStringLiteral("p2"), {1}, 2)), 2);
    await(a->writeSlices(persons, pgSlices("PersonsList", 0, Json::array({person("p1", 1), person("pA", 2)}))));
    EXPECT_EQ(stored(), pgSame(Json::array({person("p1", 1), person("pA", 3)})));
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.seen[0].rows, (RowRefs{{key, 0, QStringLiteral("pA")}}));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].section, persons);
    EXPECT_EQ(moved[0].record.at("Tag"), "pA");
    EXPECT_EQ(moved[0].from, 2);
    EXPECT_EQ(moved[0].to, 3);
    // Until the store reads it, its own record (with 2) is left as stored.
    await(a->writeSlices(persons, pgSlices("PersonsList", 0, Json::array({person("p1", 1), person("pA", 2)}))));
    EXPECT_EQ(stored(), pgSame(Json::array({person("p1", 1), person("pA", 3)})));

    // Stored first, its number is claimed: the other computer's next form,
    // which has not read it, gets the one after.
    await(a->writeSlices(
        persons, pgSlices("PersonsList", 0, Json::array({person("p1", 1), person("pA", 2), person("pC", 4)}))));
    EXPECT_EQ(await(b->claimNumber(true, key, QStringLiteral("p5"), {1, 2}, 4)), 5);

    // With every claim lapsed, the numbers of the records known still count.
    server().execAdmin(database, "DELETE FROM tovinel_rows WHERE section = '__claims'");
    await(a->writeSlices(persons, pgSlices("PersonsList", 0,
                                           Json::array({person("p1", 1), person("pA", 2), person("pC", 4),
                                                        person("pD", 4)}))));
    EXPECT_EQ(stored(),
              pgSame(Json::array({person("p1", 1), person("pA", 3), person("pC", 4), person("pD", 2)})));
    ASSERT_TRUE(calls.waitFor(2));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].from, 4);
    EXPECT_EQ(moved[1].to, 2);
    PgBackend::idMoved = nullptr;
}

TEST_F(PgBackendTest, ListeningAgainCatchesUpWithWhatWasMissed) {
    auto a = connect();
    auto b = connect();
    const QString sell = QStringLiteral("SellDB"), main = QStringLiteral("MainDB");
    await(a->writeSlices(sell, pgSlices("L", 0, Json(1))));
    await(a->writeSlices(main, pgSlices("k", 0, Json(1))));
    await(b->load(sell));
    await(b->load(main));
    Calls calls;
    const int retry = PgBackend::listenRetryMs;
    PgBackend::listenRetryMs = 600000; // no retry by itself in this test
    // Not listening yet (the books just opened) is no sign of a server gone:
    // numbers and IDs are still asked of it.
    EXPECT_TRUE(b->serverAnswering());
    await(b->watch(calls.callback()));
    EXPECT_TRUE(b->serverAnswering());
    QSignalSpy closed(b->listenConnection(), &PgConnection::closed);
    PgParams p;
    p[QStringLiteral("pid")] = b->listenConnection()->backendPid();
    await(open()->exec(QStringLiteral("SELECT pg_terminate_backend(@pid)"), p));
    ASSERT_TRUE(closed.count() > 0 || closed.wait(10000));
    EXPECT_FALSE(b->listening());
    EXPECT_FALSE(b->serverAnswering());

    await(a->writeSlices(sell, pgSlices("L", 0, Json(2))));
    await(b->watch(calls.callback()));
    PgBackend::listenRetryMs = retry;
    ASSERT_EQ(calls.seen.size(), 1u);
    EXPECT_EQ(calls.seen[0].section, sell);
    EXPECT_FALSE(calls.seen[0].rows);

    // A beat with everything answering changes nothing.
    await(b->heartbeat());
    EXPECT_TRUE(b->listening());
    await(b->close());
    EXPECT_FALSE(b->listening());
}

TEST_F(PgBackendTest, ClosingWaitsForTheNoticeConnectionStillOpening) {
    PgForwarder link(server().port());
    PgSettings through = login();
    through.port = link.port();
    auto a = await(PgBackend::connect(
        through, kPhone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }));
    const int limit = PgConnection::connectLimitMs;
    PgConnection::connectLimitMs = 300;
    link.setSilent(true);
    Calls calls;
    QCoro::Task<void> watching = a->watch(calls.callback());
    ASSERT_FALSE(watching.isReady()) << "the notice connection hangs on the silent link";
    await(a->close());
    PgConnection::connectLimitMs = limit;
    // Closed books leave nothing connecting: a connection still opening when
    // the program ends would never be closed.
    EXPECT_TRUE(watching.isReady());
    EXPECT_FALSE(a->listening());
}

TEST_F(PgBackendTest, AnotherLoginIsUsedFromTheNextTaskOn) {
    auto a = connect();
    await(a->writeSlices(QStringLiteral("MainDB"), pgSlices("k", 0, Json(1))));
    const QString user = QStringLiteral("TovinelAcc_%1").arg(database.mid(5));
    server().execAdmin(database, QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'p''w';"
                                                "GRANT ALL ON tovinel_rows, tovinel_versions TO \"%1\"")
                                     .arg(user));
    PgSettings phoneLogin = login();
    phoneLogin.user = user;
    phoneLogin.password = QStringLiteral("p'w");
    await(a->useLogin(phoneLogin));
    EXPECT_EQ(pgSame(pgSliceOf(await(a->load(QStringLiteral("MainDB"))), "k")), pgSame(1));
    EXPECT_EQ(await(a->connection()->exec(QStringLiteral("SELECT current_user"))).text(0, 0), user);
    EXPECT_EQ(a->settings(), phoneLogin);
}

TEST_F(PgBackendTest, AWriteLostOnASilentLinkStaysUnsentAndGoesWithTheNext) {
    PgForwarder link(server().port());
    PgSettings through = login();
    through.port = link.port();
    auto a = await(PgBackend::connect(
        through, kPhone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }));
    const QString main = QStringLiteral("MainDB");
    await(a->writeSlices(main, pgSlices("k", 0, Json(1))));
    const int limit = PgConnection::statementLimitMs;
    PgConnection::statementLimitMs = 300;
    link.setSilent(true);
    const std::exception_ptr failure = failureOf(a->writeSlices(main, pgSlices("k", 0, Json(2))));
    PgConnection::statementLimitMs = limit;
    link.setSilent(false);
    EXPECT_TRUE(is<ServerOutOfReach>(failure));
    EXPECT_EQ(a->unsentCount(), 1);
    EXPECT_EQ(pgSame(pgSliceOf(await(connect()->load(main)), "k")), pgSame(1)) << "nothing of it was stored";
    await(a->writeSlices(main, pgSlices("k", 0, Json(3))));
    EXPECT_EQ(a->unsentCount(), 0);
    EXPECT_EQ(pgSame(pgSliceOf(await(connect()->load(main)), "k")), pgSame(3));
}

TEST_F(PgBackendTest, ChangingTheBooksKeyRewritesEveryRowAndStopsWritesInTheOldForm) {
    const BooksCipher key = await(BooksCipher::create(QStringLiteral("first")));
    const BooksCipher next = await(BooksCipher::create(QStringLiteral("second")));
    auto empty = connect();
    auto sql = open();
    const auto count = [&](const char* where) {
        return await(sql->exec(QStringLiteral("SELECT count(*) FROM tovinel_rows WHERE ") +
                               QString::fromUtf8(where)))
            .toInt(0, 0);
    };
    // No rows yet: only the record is written and no version is raised.
    await(empty->setCipher(key));
    EXPECT_EQ(count("section = '__meta'"), 1);
    EXPECT_EQ(await(sql->exec(QStringLiteral("SELECT count(*) FROM tovinel_versions"))).toInt(0, 0), 0);
    await(empty->setCipher(std::nullopt));
    EXPECT_FALSE(await(empty->encryptionMeta()));

    auto a = connect();
    auto b = connect();
    const QString sell = QStringLiteral("SellDB");
    const Json list = Json::array({pgRec("r1"), pgRec("r2")});
    await(a->writeSlices(sell, pgSlices("L", 0, list)));
    await(a->claimNumber(true, QStringLiteral("PaymentInvoices"), QStringLiteral("t"), {}, 1));
    await(b->load(sell));

    await(a->setCipher(key));
    EXPECT_EQ(count("section = 'SellDB' AND value->>'enc' = 'aes256gcm-v1'"), 3);
    EXPECT_EQ(count("section = '__claims' AND value ? 'tag'"), 1) << "claims stay plain";
    EXPECT_TRUE(key.fits(*await(a->encryptionMeta())));
    EXPECT_EQ(a->versionOf(sell), 2);
    // Its own next write is no conflict; another computer still on the old
    // form is refused.
    await(a->writeSlices(sell, pgSlices("L", 0, Json::array({pgRec("r1", 1), pgRec("r2")}))));
    EXPECT_TRUE(is<BooksConflict>(failureOf(b->writeSlices(sell, pgSlices("M", 0, Json(1))))));
    EXPECT_EQ(count("key = 'M'"), 0);

    // A new password seals again; the old key no longer opens the books.
    await(a->setCipher(next));
    EXPECT_TRUE(is<BooksLocked>(
        failureOf(PgBackend::connect(login(), kPhone, [key](Json) -> QCoro::Task<std::optional<BooksCipher>> {
            std::optional<BooksCipher> k = key;
            co_return k;
        }))));
    EXPECT_EQ(pgSame(pgSliceOf(await(connectWith(next)->load(sell)), "L")),
              pgSame(Json::array({pgRec("r1", 1), pgRec("r2")})));

    await(a->setCipher(std::nullopt));
    EXPECT_EQ(count("value ? 'enc'"), 0);
    EXPECT_FALSE(await(a->encryptionMeta()));
    EXPECT_EQ(pgSame(pgSliceOf(await(connect()->load(sell)), "L")), pgSame(Json::array({pgRec("r1", 1), pgRec("r2")})));
}

// Staleness follows the server's clock: a claim 23 hours old by the server
// still holds its number while this computer's clock runs two days ahead.
TEST_F(PgBackendTest, AClaimFreshByTheServerHoldsWhateverThisComputersClockSays) {
    FakeClock ahead(QDateTime::currentDateTimeUtc().addDays(2));
    auto a = connect();
    auto b = connect();
    const QString key = QStringLiteral("AccSellInvoices");
    EXPECT_EQ(await(a->claimNumber(true, key, QStringLiteral("t1"), {}, 1)), 1);
    server().execAdmin(
        database,
        "UPDATE tovinel_rows SET value = jsonb_build_object('tag', value->>'tag', 'at', "
        "to_char((now() - interval '23 hours') AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')) "
        "WHERE section = '__claims' AND rid = '1'");
    EXPECT_EQ(await(b->claimNumber(true, key, QStringLiteral("t2"), {}, 1)), 2);
}
