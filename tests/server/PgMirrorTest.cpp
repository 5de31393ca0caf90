// The offline copy and its outbox against a real server: what reaches the
// outbox and when, reading the books from the copy while the server is away,
// and sending the outbox again when the books connect, with whatever another
// computer changed meanwhile kept: merged record by record, or the change set
// aside, never overwritten or lost.
#include "container/Completion.h"
#include "container/VeskSecureStorage.h"
#include "server/PgBackend.h"
#include "server/PgMirror.h"
#include "server/PgServerAccess.h"
#include "server/testing/PgForwarder.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "support/PgServerFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kMirrorMain = QStringLiteral("MainDB");
const QString kMirrorSell = QStringLiteral("SellDB");

class PgMirrorTest : public PgServerFixture {
  protected:
    void SetUp() override {
        PgServerFixture::SetUp();
        identity = login().display() + QLatin1Char('/') + database;
        // Only the tests' own saves reach the outbox.
        PgBackend::outboxSaveMs = 600000;
    }
    void TearDown() override {
        if (!server().running()) server().start();
        restart();
    }
    std::shared_ptr<PgFileMirror> mirror(const QString& id) {
        return await(PgFileMirror::open(folder.path(), kPhone, id));
    }
    std::shared_ptr<PgFileMirror> mirror() { return mirror(identity); }
    // The program ended: its containers are shut and read again from disk.
    static void restart() {
        VeskSecureStorage::shutdownAll();
        FileBackend::forgetOpenContainers();
    }
    // A computer with the offline copy, as the storage service connects one.
    std::shared_ptr<PgBackend> connect(std::shared_ptr<PgFileMirror> copy,
                                       std::optional<BooksCipher> key = std::nullopt) {
        PgServerAccess access;
        auto backend = await(access.connect(login(), kPhone, pgKeyOf(key), copy));
        return std::dynamic_pointer_cast<PgBackend>(backend);
    }
    // A computer without one.
    std::shared_ptr<PgBackend> plain() { return connectWithKey(); }
    std::vector<UnsentEntry> storedOutbox(const std::shared_ptr<PgFileMirror>& copy,
                                          std::optional<BooksCipher> key = std::nullopt) {
        std::vector<UnsentEntry> out;
        for (const QString& text : copy->outbox())
            out.push_back(PgMirror::decodeUnsent(text.toStdString(), key));
        return out;
    }

    QTemporaryDir folder;
    QString identity;
};

} // namespace

TEST_F(PgMirrorTest, AMirrorBelongsToOneServerAndKeepsEverythingAcrossRestarts) {
    {
        auto copy = mirror(QStringLiteral("a:1/x"));
        copy->apply({{{kMirrorMain, QStringLiteral("k"), 0, QString()}, MirrorRow{{5}, 0, "1"}},
                     {{kMirrorSell, QStringLiteral("L"), 1403, QStringLiteral("t")}, MirrorRow{{6}, 2.5, "{\"Tag\":\"t\"}"}}});
        copy->setOutbox({QStringLiteral("entry")});
        copy->setMeta(Json{{"scheme", "s"}});
        copy->markSynced();
        await(copy->flush());
    }
    restart();
    {
        auto copy = mirror(QStringLiteral("a:1/x"));
        EXPECT_TRUE(copy->droppedOutbox().empty());
        ASSERT_EQ(copy->rows().size(), 2u);
        const MirrorRow& row = copy->rows().at({kMirrorSell, QStringLiteral("L"), 1403, QStringLiteral("t")});
        EXPECT_EQ(row.at.micros, 6);
        EXPECT_EQ(row.pos, 2.5);
        EXPECT_EQ(row.stored, "{\"Tag\":\"t\"}");
        EXPECT_EQ(copy->outbox(), QStringList{QStringLiteral("entry")});
        EXPECT_EQ(copy->meta(), (Json{{"scheme", "s"}}));
        EXPECT_TRUE(copy->syncedAt());
        copy->dropSection(kMirrorSell);
        EXPECT_EQ(copy->rows().size(), 1u);
        await(copy->flush());
    }
    restart();
    {
        // Another server's copy is emptied; its unsent entry goes aside as stored.
        auto copy = mirror(QStringLiteral("a:1/y"));
        EXPECT_FALSE(copy->hasRows());
        EXPECT_EQ(copy->outboxSize(), 0);
        EXPECT_FALSE(copy->meta());
        EXPECT_FALSE(copy->syncedAt());
        ASSERT_EQ(copy->droppedOutbox().size(), 1u);
        EXPECT_EQ(copy->droppedOutbox()[0].unreadable, "entry");
    }
    restart();
    EXPECT_TRUE(mirror(QStringLiteral("a:1/y"))->droppedOutbox().empty());
    EXPECT_EQ(PgMirror::containerName(QStringLiteral("+98 (912) 123-4567")), "PgMirror++989121234567");
}

TEST_F(PgMirrorTest, UnsentEntriesReadBackOnlyWithTheKeyTheyWereSealedWith) {
    const BooksCipher key = await(BooksCipher::create(QStringLiteral("one")));
    const BooksCipher other = await(BooksCipher::create(QStringLiteral("two")));
    UnsentEntry entry;
    entry.section = kMirrorSell;
    entry.key = QStringLiteral("L");
    entry.year = 1403;
    entry.value = Json::array({pgRec("x")});
    entry.base[QStringLiteral("x")] = {{1234567}, 1.5, pgSame(pgRec("x"))};
    const std::string plainText = PgMirror::encodeUnsent(entry, std::nullopt);
    EXPECT_EQ(Json::parse(plainText).dump(),
              Json({{"s", "SellDB"}, {"k", "L"}, {"y", 1403}, {"v", entry.value},
                    {"b", {{"x", {1234567, 1.5, pgSame(pgRec("x"))}}}}})
                  .dump());
    EXPECT_EQ(PgMirror::decodeUnsent(plainText, std::nullopt).group, 0) << "an entry of an older outbox stands alone";
    entry.group = 42;
    const std::string sealedText = PgMirror::encodeUnsent(entry, key);
    EXPECT_TRUE(BooksCipher::isSealed(Json::parse(sealedText)));

    enum class Outcome { reads, locked, fails };
    struct Case {
        const char* name;
        std::string text;
        std::optional<BooksCipher> cipher;
        Outcome outcome;
    };
    const Case cases[] = {
        {"plain, no key", plainText, std::nullopt, Outcome::reads},
        {"plain, any key", plainText, other, Outcome::reads},
        {"sealed, its key", sealedText, key, Outcome::reads},
        {"sealed, no key", sealedText, std::nullopt, Outcome::locked},
        {"sealed, another key", sealedText, other, Outcome::fails},
        {"not JSON", "{", std::nullopt, Outcome::fails},
        {"section not text", R"({"s":1,"k":"L","y":0,"v":1,"b":{}})", std::nullopt, Outcome::fails},
        {"base row not a triple", R"({"s":"A","k":"L","y":0,"v":1,"b":{"x":[1,2]}})", std::nullopt, Outcome::fails},
        {"no base", R"({"s":"A","k":"L","y":1402.0,"v":null})", std::nullopt, Outcome::reads},
        {"group not a whole number", R"({"s":"A","k":"L","y":0,"v":1,"g":"7"})", std::nullopt, Outcome::fails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::exception_ptr failure;
        UnsentEntry read;
        try {
            read = PgMirror::decodeUnsent(c.text, c.cipher);
        } catch (...) {
            failure = std::current_exception();
        }
        switch (c.outcome) {
        case Outcome::reads:
            EXPECT_FALSE(failure);
            break;
        case Outcome::locked:
            EXPECT_TRUE(is<BooksLocked>(failure));
            break;
        case Outcome::fails:
            EXPECT_TRUE(failure);
            EXPECT_FALSE(is<BooksLocked>(failure));
            break;
        }
    }
    const UnsentEntry back = PgMirror::decodeUnsent(sealedText, key);
    EXPECT_EQ(back.section, kMirrorSell);
    EXPECT_EQ(back.year, 1403);
    EXPECT_EQ(back.value, entry.value);
    EXPECT_EQ(back.base.at(QStringLiteral("x")).at.micros, 1234567);
    EXPECT_EQ(back.base.at(QStringLiteral("x")).json, pgSame(pgRec("x")));
    EXPECT_EQ(back.group, 42);
}

TEST_F(PgMirrorTest, OnlyUncommittedWritesReachTheOutboxAndSurviveARestartWhileTheServerIsDown) {
    auto a = connect(mirror());
    await(a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(1))));
    await(a->writeSlices(kMirrorSell, pgSlices("L", 1403, Json::array({pgRec("x"), pgRec("y")}))));
    // Committed at once: nothing in the stored outbox, the rows in the copy.
    EXPECT_EQ(a->mirror()->outboxSize(), 0);
    EXPECT_EQ(a->mirror()->rows().size(), 4u);
    EXPECT_TRUE(a->mirror()->syncedAt());
    const PgBackend::KnownRows firstBase = a->known().at({kMirrorMain, QStringLiteral("k"), 0});

    // The server crashes; two writes of one slice keep one entry: the later
    // value on the first base.
    server().kill();
    EXPECT_TRUE(is<ServerOutOfReach>(failureOf(a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(2))))));
    EXPECT_TRUE(failureOf(a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(3)))));
    EXPECT_TRUE(failureOf(a->writeSlices(kMirrorSell, pgSlices("L", 1403, std::nullopt))));
    await(a->close());
    std::vector<UnsentEntry> stored = storedOutbox(a->mirror());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].key, "k");
    EXPECT_EQ(stored[0].value, Json(3));
    ASSERT_EQ(stored[0].base.size(), 1u);
    EXPECT_EQ(stored[0].base.at(QString()).at, firstBase.at(QString()).at);
    EXPECT_TRUE(stored[1].value.is_null());
    a.reset();

    // The program starts again while the server is still down: the books
    // open read-only from the copy, the unsent writes on top.
    restart();
    {
        auto copy = mirror();
        PgServerAccess access;
        std::shared_ptr<MirrorBackend> view = access.mirrorBackend(copy, std::nullopt);
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->readOnly());
        EXPECT_EQ(view->unsentCount(), 2);
        EXPECT_EQ(pgSame(pgSliceOf(await(view->load(kMirrorMain)), "k")), pgSame(3));
        EXPECT_TRUE(await(view->load(kMirrorSell)).empty()) << "the removed slice is gone, and with it its key";
        EXPECT_TRUE(is<BooksClosed>(failureOf(view->writeSlices(kMirrorMain, pgSlices("k", 0, Json(4))))));
        EXPECT_TRUE(is<BooksClosed>(failureOf(view->eraseSection(kMirrorMain))));
    }

    // The server returns and the books are opened again: the outbox is sent
    // and emptied, nothing set aside.
    restart();
    server().start();
    auto b = connect(mirror());
    EXPECT_TRUE(b->conflictedUnsent().empty());
    EXPECT_EQ(b->unsentCount(), 0);
    EXPECT_EQ(b->mirror()->outboxSize(), 0);
    auto other = plain();
    EXPECT_EQ(pgSame(pgSliceOf(await(other->load(kMirrorMain)), "k")), pgSame(3));
    EXPECT_TRUE(await(other->load(kMirrorSell)).empty());
}

TEST_F(PgMirrorTest, AReplayedWriteAnotherComputerOvertookIsSetAsideAloneAndTheRestCommits) {
    auto a = connect(mirror());
    await(a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(1))));
    await(a->writeSlices(kMirrorMain, pgSlices("m", 0, Json(1))));
    server().kill();
    EXPECT_TRUE(failureOf(a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(2)))));
    EXPECT_TRUE(failureOf(a->writeSlices(kMirrorMain, pgSlices("m", 0, Json(2)))));
    await(a->close());
    a.reset();
    server().start();

    // Meanwhile another computer changes "m"; an entry no key opens waits too.
    auto other = plain();
    await(other->load(kMirrorMain));
    await(other->writeSlices(kMirrorMain, pgSlices("m", 0, Json(5))));
    restart();
    auto copy = mirror();
    QStringList outbox = copy->outbox();
    outbox.push_back(QStringLiteral("{broken"));
    copy->setOutbox(outbox);

    auto b = connect(copy);
    const std::vector<UnsentChange> aside = b->conflictedUnsent();
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(aside[0].unreadable, "{broken") << "kept as stored, never dropped";
    EXPECT_EQ(aside[1].key, "m");
    EXPECT_EQ(aside[1].value, Json(2));
    EXPECT_EQ(b->mirror()->outboxSize(), 0);
    const SectionSlices there = await(plain()->load(kMirrorMain));
    EXPECT_EQ(pgSame(pgSliceOf(there, "k")), pgSame(2));
    EXPECT_EQ(pgSame(pgSliceOf(there, "m")), pgSame(5)) << "the other computer's change stays";
}

// Every acknowledged write ends on the server, in the outbox or set aside,
// whatever breaks in the middle of its commit.
TEST_F(PgMirrorTest, AWriteBrokenMidCommitStaysUnsentUntilTheServerTakesIt) {
    struct Case {
        const char* name;
        std::function<void(PgBackend&)> breakIt;
        std::function<void()> mend;
    };
    const Case cases[] = {
        {"server crashed", [](PgBackend&) { server().kill(); }, [] { server().start(); }},
        {"connection ended by the server",
         [this](PgBackend& b) {
             server().execAdmin(database, QStringLiteral("SELECT pg_terminate_backend(%1)")
                                              .arg(b.connection()->backendPid()));
         },
         [] {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = "k" + std::to_string(n++);
        auto a = connect(mirror());
        await(a->writeSlices(kMirrorMain, pgSlices(key.c_str(), 0, Json(1))));
        PgBackend* target = a.get();
        bool broken = false;
        PgBackend::afterCipherCheck = [&]() -> QCoro::Task<void> {
            if (!broken) {
                broken = true;
                c.breakIt(*target);
            }
            co_return;
        };
        EXPECT_TRUE(failureOf(a->writeSlices(kMirrorMain, pgSlices(key.c_str(), 0, Json(2)))));
        PgBackend::afterCipherCheck = nullptr;
        await(a->outboxSaved());
        EXPECT_EQ(a->unsentCount(), 1);
        ASSERT_EQ(storedOutbox(a->mirror()).size(), 1u) << "saved at once after the failure";
        c.mend();
        // The store's next save goes through once the server answers.
        await(a->writeSlices(kMirrorMain, pgSlices(key.c_str(), 0, Json(2))));
        await(a->outboxSaved());
        EXPECT_EQ(a->unsentCount(), 0);
        EXPECT_EQ(a->mirror()->outboxSize(), 0) << "the stored outbox is emptied";
        EXPECT_EQ(pgSame(pgSliceOf(await(plain()->load(kMirrorMain)), key.c_str())), pgSame(2));
        await(a->close());
        a.reset();
        restart();
    }
}

TEST_F(PgMirrorTest, TheCopyOfSealedBooksOpensOnlyWithTheirKey) {
    const BooksCipher key = await(BooksCipher::create(QStringLiteral("pw")));
    auto a = connect(mirror());
    await(a->writeSlices(kMirrorSell, pgSlices("L", 0, Json::array({pgRec("x")}))));
    await(a->setCipher(key));
    // The copy holds the record and the rows again, sealed.
    EXPECT_TRUE(key.fits(*a->mirror()->meta()));
    ASSERT_EQ(a->mirror()->rows().size(), 2u);
    for (const auto& [at, row] : a->mirror()->rows())
        EXPECT_TRUE(BooksCipher::isSealed(Json::parse(row.stored))) << at.rid.toStdString();
    // Its own next write is no conflict.
    await(a->writeSlices(kMirrorSell, pgSlices("L", 0, Json::array({pgRec("x", 1)}))));
    await(a->close());
    a.reset();
    restart();

    PgServerAccess access;
    auto copy = mirror();
    EXPECT_TRUE(is<BooksLocked>(failureOf(access.mirrorBackend(copy, std::nullopt)->load(kMirrorSell))));
    EXPECT_EQ(pgSame(pgSliceOf(await(access.mirrorBackend(copy, key)->load(kMirrorSell)), "L")),
              pgSame(Json::array({pgRec("x", 1)})));
    // Connecting with the key takes the copy's rows as known: an unchanged
    // load reads nothing again.
    auto b = connect(copy, key);
    EXPECT_FALSE(b->known().empty());
    await(b->load(kMirrorSell));
    EXPECT_EQ(b->lastLoad().fetched, 0);
    // Turned off again: the next save writes plain entries.
    await(b->setCipher(std::nullopt));
    server().kill();
    EXPECT_TRUE(failureOf(b->writeSlices(kMirrorSell, pgSlices("M", 0, Json(1)))));
    await(b->outboxSaved());
    ASSERT_EQ(storedOutbox(b->mirror()).size(), 1u);
    EXPECT_FALSE(b->mirror()->meta());
}

// A commit whose answer was lost leaves its write in the outbox. Sent again,
// it conflicts with its own rows: when the server holds its change (with
// later records added since, or not), it counts as stored, and the rows read
// become the known ones; another computer's different change still sets it
// aside.
TEST_F(PgMirrorTest, AReplayedWriteTheServerHoldsAlreadyCountsAsStored) {
    const Json x = Json::array({pgRec("x")});
    const Json xy = Json::array({pgRec("x"), pgRec("y", 1)});
    const Json xyw = Json::array({pgRec("x"), pgRec("y", 1), pgRec("w")});
    struct Case {
        const char* name;
        const char* key;
        int year;
        std::optional<Json> first, sent, onServer;
        bool asideExpected;
    };
    const std::vector<Case> cases = {
        {"a list stored already", "L", 1403, x, xy, xy, false},
        {"a list stored already and grown since", "P", 1403, x, xy, xyw, false},
        {"a value stored already", "k", 0, Json(1), Json(2), Json(2), false},
        {"a removal stored already", "M", 1403, x, std::nullopt, std::nullopt, false},
        {"another computer's list", "N", 1403, x, xy, Json::array({pgRec("x"), pgRec("y", 2)}), true},
        {"another computer's value", "m", 0, Json(1), Json(2), Json(3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString section = c.year == 0 ? kMirrorMain : kMirrorSell;
        auto a = connect(mirror());
        await(a->writeSlices(section, pgSlices(c.key, c.year, c.first)));
        UnsentEntry entry;
        entry.section = section;
        entry.key = QString::fromUtf8(c.key);
        entry.year = c.year;
        entry.value = c.sent ? *c.sent : Json();
        entry.group = 7;
        for (const auto& [rid, known] : a->known().at({section, entry.key, c.year}))
            entry.base[rid] = {known.at, known.pos, known.json.str()};
        await(a->writeSlices(section, pgSlices(c.key, c.year, c.onServer)));
        await(a->close());
        a.reset();
        restart();

        auto copy = mirror();
        copy->setOutbox({QString::fromStdString(PgMirror::encodeUnsent(entry, std::nullopt))});
        auto b = connect(copy);
        EXPECT_EQ(b->conflictedUnsent().size(), c.asideExpected ? 1u : 0u);
        EXPECT_EQ(b->unsentCount(), 0);
        EXPECT_EQ(b->mirror()->outboxSize(), 0);
        if (!c.asideExpected) {
            // The next write starts from the rows as stored.
            await(b->load(section));
            const Json later = Json::array({pgRec("z")});
            await(b->writeSlices(section, pgSlices(c.key, c.year, later)));
            EXPECT_EQ(pgSame(pgSliceOf(await(plain()->load(section)), c.key, c.year)), pgSame(later));
        }
        await(b->close());
        b.reset();
        restart();
    }
}

// A list changed here while the server was away, and by another computer
// meanwhile: sent again, it goes onto the records as stored now, as a live
// write goes onto rows read since. A record changed on both keeps both
// changes, the one deleted here goes, the one deleted there stays deleted,
// and the other computer's change of a record left alone here stays.
TEST_F(PgMirrorTest, AReplayedListKeepsAnotherComputersChangesOfItsRecords) {
    const auto rec = [](const char* tag, int n, int a) { return Json{{"Tag", tag}, {"n", n}, {"a", a}}; };
    auto a = connect(mirror());
    await(a->writeSlices(kMirrorSell, pgSlices("L", 1403, Json::array({rec("x", 0, 0), rec("y", 0, 0),
                                                                       rec("z", 0, 0), rec("w", 0, 0)}))));
    server().kill();
    EXPECT_TRUE(failureOf(
        a->writeSlices(kMirrorSell, pgSlices("L", 1403, Json::array({rec("x", 1, 0), rec("y", 0, 0), rec("w", 0, 0)})))));
    await(a->close());
    a.reset();
    server().start();

    auto other = plain();
    await(other->load(kMirrorSell));
    await(other->writeSlices(kMirrorSell, pgSlices("L", 1403, Json::array({rec("x", 0, 5), rec("z", 0, 0),
                                                                           rec("w", 7, 0)}))));
    restart();
    auto b = connect(mirror());
    EXPECT_TRUE(b->conflictedUnsent().empty());
    EXPECT_EQ(b->mirror()->outboxSize(), 0);
    EXPECT_EQ(pgSame(pgSliceOf(await(plain()->load(kMirrorSell)), "L", 1403)),
              pgSame(Json::array({rec("x", 1, 5), rec("w", 7, 0)})));
    // The next write goes on from the rows as stored.
    await(b->load(kMirrorSell));
    await(b->writeSlices(kMirrorSell, pgSlices("L", 1403, Json::array({rec("x", 1, 6), rec("w", 7, 0)}))));
    EXPECT_EQ(pgSame(pgSliceOf(await(plain()->load(kMirrorSell)), "L", 1403)),
              pgSame(Json::array({rec("x", 1, 6), rec("w", 7, 0)})));
    await(b->close());
}

// A write of a list made while the list's previous write is still committing
// goes on from that commit's rows. When its own commit is then cut, its
// replay is checked against those rows: the records the first commit wrote
// are this computer's, not another's, and the later list is stored, not set
// aside.
TEST_F(PgMirrorTest, AWriteMadeWhileItsListCommitsIsReplayedFromThatCommitsRows) {
    const Json one = Json::array({pgRec("a")});
    const Json two = Json::array({pgRec("a"), pgRec("b")});
    const Json three = Json::array({pgRec("a"), pgRec("b"), pgRec("c")});
    auto a = connect(mirror());
    await(a->writeSlices(kMirrorSell, pgSlices("L", 1403, one)));
    // The second list's commit holds until the third is written; the
    // third's commit is cut by the server's crash.
    auto gate = std::make_shared<Completion>();
    int commits = 0;
    PgBackend::afterCipherCheck = [&]() -> QCoro::Task<void> {
        if (++commits == 1)
            co_await Completion::wait(gate);
        else
            server().kill();
    };
    QCoro::Task<void> second = a->writeSlices(kMirrorSell, pgSlices("L", 1403, two));
    while (commits == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    QCoro::Task<void> third = a->writeSlices(kMirrorSell, pgSlices("L", 1403, three));
    gate->finish();
    await(std::move(second));
    EXPECT_TRUE(failureOf(std::move(third)));
    PgBackend::afterCipherCheck = nullptr;
    await(a->close());
    a.reset();
    server().start();
    restart();

    auto b = connect(mirror());
    EXPECT_TRUE(b->conflictedUnsent().empty()) << "the first commit's records read as another computer's";
    EXPECT_EQ(b->mirror()->outboxSize(), 0);
    EXPECT_EQ(pgSame(pgSliceOf(await(plain()->load(kMirrorSell)), "L", 1403)), pgSame(three));
    await(b->close());
}

// A link that goes silent: the write's statement runs out of time and waits
// in the outbox; the heartbeat finds both connections dead, and the next
// write goes over a new connection once the link answers again.
TEST_F(PgMirrorTest, AStalledLinkIsReplacedAndItsWriteSentOverTheNewOne) {
    PgForwarder link(server().port());
    PgSettings through = login();
    through.port = link.port();
    PgServerAccess access;
    auto a = std::dynamic_pointer_cast<PgBackend>(await(access.connect(through, kPhone, pgKeyOf(std::nullopt), mirror())));
    await(a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(1))));
    const int retry = PgBackend::listenRetryMs;
    PgBackend::listenRetryMs = 600000; // listening comes back only when the test says
    await(a->watch([](const QString&, const std::optional<RowRefs>&, std::optional<qint64>) {}));
    ASSERT_TRUE(a->listening());
    const PgConnection* before = a->connection();

    const int statementLimit = PgConnection::statementLimitMs, probeLimit = PgBackend::probeLimitMs;
    PgConnection::statementLimitMs = 300;
    PgBackend::probeLimitMs = 300;
    link.setSilent(true);
    EXPECT_TRUE(is<ServerOutOfReach>(failureOf(a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(2))))));
    await(a->outboxSaved());
    EXPECT_EQ(storedOutbox(a->mirror()).size(), 1u);
    await(a->heartbeat());
    EXPECT_FALSE(a->listening()) << "the silent listening connection was given up";
    link.setSilent(false);
    PgConnection::statementLimitMs = statementLimit;
    PgBackend::probeLimitMs = probeLimit;
    PgBackend::listenRetryMs = retry;

    await(a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(2))));
    EXPECT_NE(a->connection(), before);
    await(a->outboxSaved());
    EXPECT_EQ(a->mirror()->outboxSize(), 0);
    EXPECT_EQ(pgSame(pgSliceOf(await(plain()->load(kMirrorMain)), "k")), pgSame(2));
    await(a->close());
}

// The outbox is saved when a write is still uncommitted as the save timer
// fires, and emptied again once the write commits.
TEST_F(PgMirrorTest, AWriteStillCommittingWhenTheTimerFiresIsSavedAndThenCleared) {
    auto a = connect(mirror());
    auto gate = std::make_shared<Completion>();
    bool paused = false;
    PgBackend::afterCipherCheck = [&]() -> QCoro::Task<void> {
        paused = true;
        co_await Completion::wait(gate);
    };
    PgBackend::outboxSaveMs = 0;
    QCoro::Task<void> write = a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(7)));
    while (!paused)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The commit waits; the timer's save runs meanwhile.
    while (a->mirror()->outboxSize() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(storedOutbox(a->mirror()).size(), 1u);
    EXPECT_EQ(storedOutbox(a->mirror())[0].value, Json(7));
    PgBackend::afterCipherCheck = nullptr;
    PgBackend::outboxSaveMs = 600000;
    gate->finish();
    await(std::move(write));
    await(a->outboxSaved());
    EXPECT_EQ(a->mirror()->outboxSize(), 0);
    await(a->close());
}

// A commit that settles while the timer's save is still encoding the outbox
// it saw: the stored outbox ends without the committed entry, whether the
// books stay open or are closed right then, and the next start finds nothing
// to send.
TEST_F(PgMirrorTest, ACommitSettlingWhileTheOutboxIsEncodedLeavesTheStoredOutboxEmpty) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed meanwhile" : "left open");
        auto a = connect(mirror());
        auto commitGate = std::make_shared<Completion>();
        auto encodeGate = std::make_shared<Completion>();
        bool committing = false, encoding = false;
        PgBackend::afterCipherCheck = [&]() -> QCoro::Task<void> {
            committing = true;
            co_await Completion::wait(commitGate);
        };
        PgBackend::outboxEncoding = [&]() -> QCoro::Task<void> {
            encoding = true;
            co_await Completion::wait(encodeGate);
        };
        PgBackend::outboxSaveMs = 0;
        QCoro::Task<void> write = a->writeSlices(kMirrorMain, pgSlices("k", 0, Json(closing ? 8 : 7)));
        while (!committing || !encoding)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        PgBackend::afterCipherCheck = nullptr;
        PgBackend::outboxSaveMs = 600000;
        commitGate->finish();
        await(std::move(write));
        EXPECT_EQ(a->unsentCount(), 0);

        std::optional<QCoro::Task<void>> closed;
        if (closing) closed.emplace(a->close());
        PgBackend::outboxEncoding = nullptr;
        encodeGate->finish();
        await(closed ? std::move(*closed) : a->outboxSaved());
        EXPECT_EQ(a->mirror()->outboxSize(), 0);
        if (!closing) await(a->close());
        a.reset();
        restart();
        EXPECT_EQ(mirror()->outboxSize(), 0) << "nothing waits to be sent at the next start";
        restart();
    }
}

// The writes of one batch wait in the outbox as one group and are sent again
// as one: when the server refuses any of them, for another computer's change
// or for what it holds, the whole group is set aside and the rest commits;
// a group the server holds already (its commit's answer lost) is stored.
// Entries of an older outbox carry no group and are sent one by one.
TEST_F(PgMirrorTest, AReplayedGroupIsStoredOrSetAsideWhole) {
    struct Case {
        const char* name;
        bool keepGroups;
        bool bankChangedElsewhere;
        bool voucherHoldsNul;
        bool groupOnServer;
        std::set<std::string> aside;
        int voucherOnServer;
    };
    const Case cases[] = {
        {"another computer changed the bank movement", true, true, false, false, {"v", "b"}, 1},
        {"an older outbox, without groups", false, true, false, false, {"b"}, 2},
        {"the voucher holds U+0000", true, false, true, false, {"v", "b"}, 1},
        {"the server holds the group already", true, false, false, true, {}, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = std::to_string(n++);
        const std::string v = "v" + at, b = "b" + at, z = "z" + at;
        auto a = connect(mirror());
        await(a->writeSlices(kMirrorSell, pgSlices(v.c_str(), 0, Json(1))));
        await(a->writeSlices(kMirrorMain, pgSlices(b.c_str(), 0, Json(1))));
        await(a->writeSlices(kMirrorMain, pgSlices(z.c_str(), 0, Json(1))));
        server().kill();
        // A voucher and its bank movement in one batch, another change alone.
        const Json voucher = c.voucherHoldsNul ? Json(std::string("a\0b", 3)) : Json(2);
        std::vector<QCoro::Task<void>> writes;
        std::function<QCoro::Task<void>()> both = [&]() -> QCoro::Task<void> {
            writes.push_back(a->writeSlices(kMirrorSell, pgSlices(v.c_str(), 0, voucher)));
            writes.push_back(a->writeSlices(kMirrorMain, pgSlices(b.c_str(), 0, Json(2))));
            co_return;
        };
        await(a->batch(std::move(both)));
        for (QCoro::Task<void>& write : writes)
            EXPECT_TRUE(failureOf(std::move(write)));
        EXPECT_TRUE(failureOf(a->writeSlices(kMirrorMain, pgSlices(z.c_str(), 0, Json(2)))));
        await(a->close());
        a.reset();
        server().start();

        restart();
        auto copy = mirror();
        std::map<std::string, qint64> groups;
        for (const UnsentEntry& entry : storedOutbox(copy))
            groups[entry.key.toStdString()] = entry.group;
        ASSERT_EQ(groups.size(), 3u);
        EXPECT_EQ(groups[v], groups[b]);
        EXPECT_NE(groups[v], groups[z]);
        if (!c.keepGroups) {
            QStringList older;
            for (UnsentEntry entry : storedOutbox(copy)) {
                entry.group = 0;
                older.push_back(QString::fromStdString(PgMirror::encodeUnsent(entry, std::nullopt)));
            }
            copy->setOutbox(older);
        }
        if (c.bankChangedElsewhere) {
            auto other = plain();
            await(other->load(kMirrorMain));
            await(other->writeSlices(kMirrorMain, pgSlices(b.c_str(), 0, Json(5))));
        }
        if (c.groupOnServer) {
            auto other = plain();
            await(other->load(kMirrorSell));
            await(other->load(kMirrorMain));
            await(other->writeSlices(kMirrorSell, pgSlices(v.c_str(), 0, Json(2))));
            await(other->writeSlices(kMirrorMain, pgSlices(b.c_str(), 0, Json(2))));
        }

        auto second = connect(copy);
        std::set<std::string> aside;
        for (const UnsentChange& change : second->conflictedUnsent())
            aside.insert(change.key.toStdString().substr(0, 1));
        EXPECT_EQ(aside, c.aside);
        EXPECT_EQ(second->mirror()->outboxSize(), 0);
        EXPECT_EQ(second->unsentCount(), 0);
        auto check = plain();
        EXPECT_EQ(pgSame(pgSliceOf(await(check->load(kMirrorSell)), v.c_str())), pgSame(c.voucherOnServer));
        EXPECT_EQ(pgSame(pgSliceOf(await(check->load(kMirrorMain)), b.c_str())),
                  pgSame(c.bankChangedElsewhere ? 5
                         : c.groupOnServer      ? 2
                                                : 1));
        EXPECT_EQ(pgSame(pgSliceOf(await(check->load(kMirrorMain)), z.c_str())), pgSame(2))
            << "the change outside the group commits";
        await(second->close());
        second.reset();
        restart();
    }
}
