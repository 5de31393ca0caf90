#include "storage/StorageService.h"

#include "container/VeskSecureStorage.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/testing/FakeServer.h"
#include "support/ContainerFixture.h"
#include "support/TestPhone.h"

#include <QDir>
#include <QFile>

namespace {

const QString kOtherPhone = QStringLiteral("+989351112233");
const QString kServicePassword = QStringLiteral("دفتر-۱۴۰۳");

// A cheap cipher: tests need the record, not the slow derivation.
BooksCipher quickCipher(const QString& password, char saltByte = 's') {
    return BooksCipher::deriveSync(password, QByteArray(BooksCipher::kSaltSize, saltByte), 1000);
}

// One record with the tag; built outside the coroutines, which cannot take
// braced lists with gcc 12.
Json listOf(const char* tag) {
    Json record = Json::object();
    record["Tag"] = tag;
    return Json::array({record});
}

Json jsonOf(const QByteArray& text) {
    return Json::parse(text.toStdString());
}

class StorageServiceTest : public ContainerFixture {
  protected:
    QString data;
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 250))};
    std::vector<std::pair<QString, QString>> readOnlyWrites;

    void SetUp() override {
        ContainerFixture::SetUp();
        data = tmp.path() + QStringLiteral("/Documents/Data");
        QDir().mkpath(data);
        BooksStore::onReadOnlyWrite = [this](const QString& section, const QString& key) {
            readOnlyWrites.emplace_back(section, key);
        };
    }
    void TearDown() override {
        StorageService::resetForTests();
        BooksStore::onReadOnlyWrite = nullptr;
        ContainerFixture::TearDown();
        FileBackend::forgetOpenContainers();
    }

    StorageController& ctrl() { return StorageService::storageCTRL(); }

    // A new run of the program over the same folder.
    void restart() {
        StorageService::resetForTests();
        VeskSecureStorage::shutdownAll();
        FileBackend::forgetOpenContainers();
    }

    void useServer() {
        await(StorageService::loadConfig(data));
        await(StorageService::saveConfig(StorageKind::postgres));
    }

    std::shared_ptr<FakePostgresBackend> serverBackend() {
        return std::dynamic_pointer_cast<FakePostgresBackend>(ctrl().backend);
    }

    QString failureOf(QCoro::Task<std::shared_ptr<SliceBackend>>&& task) {
        try {
            await(std::move(task));
        } catch (const StorageUnavailable& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }

    void sealServerBooks(const BooksCipher& cipher, const QString& phone = kPhone) {
        server->books[phone].meta = cipher.meta();
    }
};

TEST_F(StorageServiceTest, ConfigurationIsReadOnceAndKeptInItsContainer) {
    await(StorageService::loadConfig(data));
    EXPECT_EQ(ctrl().kind(), StorageKind::files);
    EXPECT_EQ(ctrl().settings(), PgSettings());

    const PgSettings pg = PgSettings().copyWith({.host = QStringLiteral("10.0.0.7"), .port = 6543});
    // Only the server settings given: "Backend" is still written, from the kind.
    await(StorageService::saveConfig(std::nullopt, pg));
    restart();
    await(StorageService::loadConfig(data));
    EXPECT_EQ(ctrl().kind(), StorageKind::files);
    EXPECT_EQ(ctrl().settings(), pg);
    ASSERT_NE(ctrl().config->read("Backend"), nullptr);
    EXPECT_EQ(*ctrl().config->read("Backend"), "files");

    await(StorageService::saveConfig(StorageKind::postgres));
    // Another folder later in the run changes nothing.
    await(StorageService::loadConfig(tmp.path()));
    EXPECT_EQ(ctrl().config->path(), data);
    restart();
    await(StorageService::loadConfig(data));
    EXPECT_EQ(ctrl().kind(), StorageKind::postgres);
}

TEST_F(StorageServiceTest, OnlyTheExactSlugSelectsTheServer) {
    const std::vector<std::pair<Json, StorageKind>> cases = {{"postgres", StorageKind::postgres},
                                                             {"Postgres", StorageKind::files},
                                                             {"files", StorageKind::files},
                                                             {"", StorageKind::files},
                                                             {5, StorageKind::files},
                                                             {nullptr, StorageKind::files}};
    for (const auto& [stored, kind] : cases) {
        await(StorageService::loadConfig(data));
        ctrl().config->write("Backend", stored);
        await(ctrl().config->flush());
        restart();
        await(StorageService::loadConfig(data));
        EXPECT_EQ(ctrl().kind(), kind) << stored.dump();
        restart();
    }
}

TEST_F(StorageServiceTest, LocalBooksOpenWriteAndComeBackInTheNextRun) {
    // Before any books are open nothing may be typed into.
    EXPECT_THROW(await(StorageService::openSection("SellDB", data, kPhone)), StorageUnavailable);

    auto backend = await(StorageService::connect(data, kPhone));
    ASSERT_EQ(backend->kind(), SliceBackend::Kind::files);
    EXPECT_EQ(ctrl().phone, kPhone);
    EXPECT_FALSE(ctrl().encrypted());
    BooksStore* store = await(StorageService::openSection("SellDB", data, kPhone));
    EXPECT_EQ(store->backend(), backend);
    await(StorageService::batch<void>(
        [store]() -> QCoro::Task<void> { co_await store->write("Note", "سلام"); }));
    await(StorageService::flush());
    delete store;

    restart();
    await(StorageService::connect(data, kPhone));
    store = await(StorageService::openSection("SellDB", data, kPhone));
    ASSERT_NE(store->read("Note"), nullptr);
    EXPECT_EQ(*store->read("Note"), "سلام");
    delete store;
}

TEST_F(StorageServiceTest, SectionsOfAnotherPhoneOrFolderComeFromLocalFiles) {
    useServer();
    auto backend = await(StorageService::connect(data, kPhone));
    std::unique_ptr<BooksStore> mine(await(StorageService::openSection("SellDB", data, kPhone)));
    std::unique_ptr<BooksStore> other(await(StorageService::openSection("SellDB", data, kOtherPhone)));
    EXPECT_EQ(mine->backend(), backend);
    EXPECT_EQ(other->backend()->kind(), SliceBackend::Kind::files);

    // A store handed over once is given once; the next opening loads again.
    StorageService::reuseOnce(mine.get());
    BooksStore* again = await(StorageService::openSection("SellDB", data, kPhone));
    EXPECT_EQ(again, mine.get());
    std::unique_ptr<BooksStore> fresh(await(StorageService::openSection("SellDB", data, kPhone)));
    EXPECT_NE(fresh.get(), mine.get());
}

TEST_F(StorageServiceTest, ReachableServerIsWatchedWithThePhonesLogin) {
    useServer();
    await(StorageService::saveLogin(ctrl().settings(), kPhone, "s3cret"));
    std::vector<QString> announced;
    StorageService::onRemoteChange = [&](const QString& section, const std::optional<RowRefs>& rows,
                                         std::optional<qint64> version) {
        announced.push_back(section + (rows ? QString::number(rows->size()) : "-") +
                            (version ? QString::number(*version) : "-"));
    };
    await(StorageService::connect(data, kPhone));
    auto pg = serverBackend();
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->login().database, "Tovinel_989121234567");
    EXPECT_EQ(pg->login().user, "TovinelAcc_989121234567");
    EXPECT_EQ(pg->login().password, "s3cret");
    EXPECT_FALSE(ctrl().viewer());
    ASSERT_TRUE(pg->watching());
    pg->announce("SellDB", RowRefs{{"AccSellFactorsList", 1403, "T1"}}, 7);
    pg->announce("*", std::nullopt, std::nullopt);
    EXPECT_EQ(announced, (std::vector<QString>{"SellDB17", "*--"}));

    // A successful save on the server raises the revision.
    std::unique_ptr<BooksStore> store(await(StorageService::openSection("SellDB", data, kPhone)));
    const int before = ctrl().revision();
    await(store->write("Note", 1));
    EXPECT_EQ(ctrl().revision(), before + 1);
    for (const QString& line : log)
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
}

TEST_F(StorageServiceTest, OutOfReachServerFallsBackToItsCopyOrFails) {
    struct Case {
        const char* name;
        bool mirrorRows;
        bool sealed;
        bool keyRemembered;
        bool viewer;
    };
    const Case cases[] = {
        {"copy with rows", true, false, false, true},
        {"empty copy", false, false, false, false},
        {"sealed copy, no key", true, true, false, false},
        {"sealed copy, remembered key", true, true, true, true},
    };
    const BooksCipher cipher = quickCipher(kServicePassword);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useServer();
        server->reachable = false;
        auto mirror = std::make_shared<FakeFileMirror>();
        if (c.mirrorRows) mirror->sections["SellDB"].set("Note", {{0, Json("offline")}});
        if (c.sealed) mirror->storedMeta = cipher.meta();
        mirror->synced = QDateTime(QDate(2026, 2, 28), QTime(9, 0));
        server->mirrors[kPhone] = mirror;
        if (c.keyRemembered) await(StorageService::_keep(cipher, kPhone, true));

        if (c.viewer) {
            auto backend = await(StorageService::connect(data, kPhone));
            EXPECT_EQ(backend->kind(), SliceBackend::Kind::mirror);
            EXPECT_TRUE(ctrl().viewer());
            EXPECT_EQ(ctrl().viewerMessage(), FakeServer::unreachableText());
            EXPECT_EQ(ctrl().viewerSince(), mirror->synced);
            EXPECT_EQ(ctrl().encrypted(), c.sealed);
            EXPECT_EQ(ctrl().openError(), "");
            // The copy is only for reading: a write is refused and told, and
            // leaving the viewer needs the books opened again.
            std::unique_ptr<BooksStore> store(await(StorageService::openSection("SellDB", data, kPhone)));
            EXPECT_EQ(*store->read("Note"), "offline");
            await(store->write("Note", "changed"));
            EXPECT_EQ(readOnlyWrites.size(), 1u);
            readOnlyWrites.clear();
            EXPECT_FALSE(StorageService::leaveViewer());
        } else {
            EXPECT_EQ(failureOf(StorageService::connect(data, kPhone)), FakeServer::unreachableText());
            EXPECT_EQ(ctrl().backend, nullptr);
            EXPECT_FALSE(ctrl().viewer());
            EXPECT_EQ(ctrl().connectionProblem(), FakeServer::unreachableText());
            EXPECT_THROW(await(StorageService::openSection("SellDB", data, kPhone)), StorageUnavailable);
        }
        restart();
        server = std::make_unique<FakeServer>();
    }
}

TEST_F(StorageServiceTest, LockedServerBooksAskForTheirPasswordAndRememberTheKey) {
    useServer();
    const BooksCipher cipher = quickCipher(kServicePassword);
    sealServerBooks(cipher);
    EXPECT_EQ(failureOf(StorageService::connect(data, kPhone)),
              "اطلاعات این دفتر با رمز محافظت شده است. رمز دفتر را وارد کنید.");
    ASSERT_TRUE(ctrl().lockedMeta());
    EXPECT_EQ(*ctrl().lockedMeta(), *server->books[kPhone].meta);
    // Books that wait for their password are no connection problem.
    EXPECT_EQ(ctrl().connectionProblem(), "");
    EXPECT_EQ(await(StorageService::lockedMetaFor(kPhone)), server->books[kPhone].meta);

    EXPECT_THROW(await(StorageService::unlock("wrong", *ctrl().lockedMeta(), kPhone, true)), BooksLocked);
    await(StorageService::unlock(kServicePassword, *ctrl().lockedMeta(), kPhone, true));
    await(StorageService::connect(data, kPhone));
    EXPECT_TRUE(ctrl().encrypted());
    EXPECT_FALSE(ctrl().lockedMeta());
    EXPECT_EQ(await(StorageService::lockedMetaFor(kPhone)), std::nullopt);

    // The next run finds the remembered key.
    restart();
    await(StorageService::connect(data, kPhone));
    EXPECT_TRUE(ctrl().encrypted());

    // Unlocking without remembering forgets the stored key but keeps this
    // run's.
    await(StorageService::unlock(kServicePassword, *server->books[kPhone].meta, kPhone, false));
    await(StorageService::connect(data, kPhone));
    restart();
    EXPECT_THROW(await(StorageService::connect(data, kPhone)), StorageUnavailable);

    // A remembered key that no longer fits counts as none.
    await(StorageService::unlock(kServicePassword, *server->books[kPhone].meta, kPhone, true));
    sealServerBooks(quickCipher(QStringLiteral("another"), 't'));
    restart();
    EXPECT_EQ(failureOf(StorageService::connect(data, kPhone)),
              "اطلاعات این دفتر با رمز محافظت شده است. رمز دفتر را وارد کنید.");
}

TEST_F(StorageServiceTest, KeyIdsHoldTheServerAndTheBaseDatabase) {
    useServer();
    const BooksCipher cipher = quickCipher(kServicePassword);
    const Json meta = cipher.meta();
    await(StorageService::_keep(cipher, kPhone, true));
    const PgSettings here = ctrl().settings();
    EXPECT_TRUE(await(StorageService::_keyFor(here, kPhone, meta)));
    EXPECT_FALSE(await(StorageService::_keyFor(here.copyWith({.port = 5433}), kPhone, meta)));
    EXPECT_FALSE(await(StorageService::_keyFor(here.copyWith({.database = "Other"}), kPhone, meta)));
    EXPECT_FALSE(await(StorageService::_keyFor(here, kOtherPhone, meta)));
    const Json& keys = *ctrl().config->read("PgKeys");
    const Json& entry = keys["127.0.0.1:5432/Tovinel|" + kPhone.toStdString()];
    EXPECT_EQ(entry["iter"], 1000);
    EXPECT_EQ(entry["salt"], QByteArray(BooksCipher::kSaltSize, 's').toBase64().toStdString());
}

TEST_F(StorageServiceTest, ServerLoginsAndAdministrators) {
    useServer();
    const PgSettings base = ctrl().settings();
    EXPECT_EQ(StorageService::savedLogin(base, kPhone), std::nullopt);
    EXPECT_EQ(StorageService::loginFor(base, kPhone).user, PgSettings::baseUser);

    await(StorageService::saveLogin(base, kPhone, "one"));
    await(StorageService::saveLogin(base, kOtherPhone, "two"));
    EXPECT_EQ(StorageService::savedLogin(base, kPhone), "one");
    EXPECT_EQ(StorageService::savedLogin(base, kOtherPhone), "two");
    EXPECT_EQ(StorageService::savedLogin(base.copyWith({.host = "10.0.0.9"}), kPhone), std::nullopt);

    // Two phones on one server share the administrator.
    EXPECT_EQ(StorageService::adminFor(base), std::nullopt);
    await(StorageService::saveAdmin(base.copyWith({.user = "admin", .password = "root-pw"})));
    for (const QString& database : {QStringLiteral("Tovinel"), PgSettings::pgDatabaseFor(kPhone)}) {
        auto admin = StorageService::adminFor(base.copyWith({.database = database}));
        ASSERT_TRUE(admin);
        EXPECT_EQ(admin->user, "admin");
        EXPECT_EQ(admin->password, "root-pw");
        EXPECT_EQ(admin->database, database);
    }

    // The open books log in again with a login saved later.
    await(StorageService::connect(data, kPhone));
    await(StorageService::saveLogin(base, kPhone, "three"));
    await(StorageService::adoptLogin(kPhone));
    EXPECT_EQ(serverBackend()->login().password, "three");

    restart();
    await(StorageService::loadConfig(data));
    EXPECT_EQ(StorageService::savedLogin(base, kPhone), "three");
    await(StorageService::saveLogin(base, kPhone, ""));
    EXPECT_EQ(StorageService::savedLogin(base, kPhone), std::nullopt);
    EXPECT_EQ(StorageService::loginFor(base, kPhone).user, PgSettings::baseUser);
    EXPECT_EQ(StorageService::savedLogin(base, kOtherPhone), "two");
    for (const QString& line : log)
        for (const char* secret : {"one", "two", "three", "root-pw"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
}

TEST_F(StorageServiceTest, ABooksPasswordIsSetCheckedAndRemoved) {
    await(StorageService::connect(data, kPhone));
    EXPECT_TRUE(await(StorageService::checkPassword("anything")));
    EXPECT_THROW(await(StorageService::encrypt(kServicePassword, true)), std::logic_error);

    restart();
    useServer();
    await(StorageService::connect(data, kPhone));
    await(StorageService::encrypt(kServicePassword, true));
    EXPECT_TRUE(ctrl().encrypted());
    ASSERT_TRUE(server->books[kPhone].meta);
    EXPECT_TRUE(await(StorageService::checkPassword(kServicePassword)));
    EXPECT_FALSE(await(StorageService::checkPassword("wrong")));

    // The remembered key opens the books in the next run.
    restart();
    await(StorageService::connect(data, kPhone));
    EXPECT_TRUE(ctrl().encrypted());

    await(StorageService::decrypt());
    EXPECT_FALSE(ctrl().encrypted());
    EXPECT_FALSE(server->books[kPhone].meta);
    EXPECT_FALSE(ctrl().config->read("PgKeys")->contains("127.0.0.1:5432/Tovinel|" + kPhone.toStdString()));
    EXPECT_TRUE(await(StorageService::checkPassword("anything")));
}

TEST_F(StorageServiceTest, ConflictingUnsentChangesAreSetAsideSealedLikeTheBooks) {
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed books" : "open books");
        useServer();
        const BooksCipher cipher = quickCipher(kServicePassword);
        if (sealed) {
            sealServerBooks(cipher);
            await(StorageService::_keep(cipher, kPhone, false));
        }
        const Json invoice = {{"Tag", "T1"}, {"Customer", "آقای رضایی"}};
        server->books[kPhone].conflictedUnsent = {
            {"SellDB", "AccSellFactorsList", 1403, Json::array({invoice}), Json::array(), std::nullopt},
            {"SellDB", "Drafts", 0, std::nullopt, Json::array(), std::nullopt},
        };
        await(StorageService::connect(data, kPhone));

        const QString expected =
            tmp.path() + "/Documents/Backup/NotSent/not-sent_" + kPhone + "_2026-03-01T14-05-09.json";
        EXPECT_EQ(ctrl().setAsidePath(), expected);
        QFile file(expected);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const Json doc = jsonOf(bytes);
        EXPECT_EQ(doc["phone"], kPhone.toStdString());
        EXPECT_EQ(doc["note"],
                  "تغییرهایی که پیش از قطع اتصال ثبت شده بود و به سرور نرسید، چون همان اسناد در دستگاه "
                  "دیگری تغییر کرده بود.");
        ASSERT_EQ(doc["changes"].size(), 2u);
        const Json& first = doc["changes"][0];
        EXPECT_EQ(first["section"], "SellDB");
        EXPECT_EQ(first["key"], "AccSellFactorsList");
        EXPECT_EQ(first["year"], 1403);
        EXPECT_TRUE(doc["changes"][1]["value"].is_null());
        EXPECT_TRUE(bytes.contains("\n  \"note\""));
        if (sealed) {
            EXPECT_TRUE(BooksCipher::isSealed(first["value"]));
            EXPECT_EQ(cipher.open(first["value"]), Json::array({invoice}));
            EXPECT_FALSE(bytes.contains(QByteArray("آقای رضایی")));
        } else {
            EXPECT_EQ(first["value"], Json::array({invoice}));
        }
        file.remove();
        restart();
    }
}

// Unsent changes nobody can read now (another key, broken text) and those of
// a copy that belonged to another server are set aside exactly as stored.
TEST_F(StorageServiceTest, UnreadableOrForeignUnsentChangesAreSetAsideAsStored) {
    struct Case {
        const char* name;
        bool foreignCopy;
    };
    const Case cases[] = {{"another server's copy", true}, {"an entry no key opens", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useServer();
        UnsentChange kept;
        kept.unreadable = R"({"enc":"aes256gcm-v1","n":"x","c":"y","m":"z"})";
        if (c.foreignCopy) {
            server->mirrors[kPhone] = std::make_shared<FakeFileMirror>();
            server->mirrors[kPhone]->dropNext = {kept};
        } else {
            server->books[kPhone].conflictedUnsent = {kept};
        }
        await(StorageService::connect(data, kPhone));
        QFile file(ctrl().setAsidePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Json doc = jsonOf(file.readAll());
        ASSERT_EQ(doc["changes"].size(), 1u);
        EXPECT_EQ(doc["changes"][0], Json({{"stored", *kept.unreadable}}));
        file.remove();
        restart();
    }
}

TEST_F(StorageServiceTest, ABatchReachesTheServerAsOneUnit) {
    useServer();
    await(StorageService::connect(data, kPhone));
    std::unique_ptr<BooksStore> sell(await(StorageService::openSection("SellDB", data, kPhone)));
    std::unique_ptr<BooksStore> products(await(StorageService::openSection("ProductDB", data, kPhone)));

    const int answer = await(StorageService::batch<int>([&]() -> QCoro::Task<int> {
        co_await sell->write("AccSellFactorsList", listOf("A"));
        co_await products->write("ProductsList", listOf("P"));
        co_return 42;
    }));
    EXPECT_EQ(answer, 42);
    await(StorageService::flush());
    ASSERT_EQ(server->commits.size(), 1u);
    EXPECT_EQ(server->commits[0].size(), 2u);

    // A failing function: what it wrote is still one unit, its failure
    // reaches the caller.
    EXPECT_THROW(await(StorageService::batch<void>([&]() -> QCoro::Task<void> {
                     co_await sell->write("AccSellFactorsList", listOf("B"));
                     co_await products->write("ProductsList", listOf("Q"));
                     throw std::runtime_error("stock reconciliation failed");
                 })),
                 std::runtime_error);
    await(StorageService::flush());
    ASSERT_EQ(server->commits.size(), 2u);
    EXPECT_EQ(server->commits[1].size(), 2u);

    // A unit the server refuses stores none of its writes: the group answers
    // so, both stores keep them as unsaved and the failure is shown.
    server->failNextCommit = std::make_exception_ptr(std::runtime_error("server said no"));
    EXPECT_THROW(await(StorageService::batch<void>([&]() -> QCoro::Task<void> {
                     co_await sell->write("AccSellFactorsList", listOf("C"));
                     co_await products->write("ProductsList", listOf("R"));
                 })),
                 GroupNotStored);
    await(StorageService::flush());
    EXPECT_EQ(server->commits.size(), 2u);
    EXPECT_TRUE(waitUntil([&] { return sell->hasUnsaved() && products->hasUnsaved(); }));
    EXPECT_EQ(ctrl().saveError(), "server said no");
    EXPECT_EQ(server->books[kPhone].sections["SellDB"].find("AccSellFactorsList")->at(0).value.size(), 1u);
}

TEST_F(StorageServiceTest, OverlappingConnectsLeaveOneOpenBackend) {
    useServer();
    await(StorageService::connect(data, kPhone));
    server->connectDelayMs = 30;
    server->closeDelayMs = 60;
    auto first = StorageService::connect(data, kPhone);
    auto second = StorageService::connect(data, kPhone);
    auto a = await(std::move(first));
    auto b = await(std::move(second));
    EXPECT_NE(a, b);
    EXPECT_EQ(ctrl().backend, b);
    EXPECT_TRUE(std::static_pointer_cast<FakePostgresBackend>(a)->closed());
    EXPECT_EQ(server->liveBackends, 1);
    EXPECT_EQ(server->maxLiveBackends, 1);
    EXPECT_FALSE(server->closeOverlappedOpen);
}

TEST_F(StorageServiceTest, WritesRefusedByAReplacedBackendReachTheNextOne) {
    useServer();
    await(StorageService::connect(data, kPhone));
    std::unique_ptr<BooksStore> store(await(StorageService::openSection("SellDB", data, kPhone)));

    // Reopened while the server is away: the old store's write waits, and
    // says so.
    server->reachable = false;
    server->mirrors[kPhone]->sections["SellDB"].set("Note", {{0, Json("old")}});
    await(StorageService::connect(data, kPhone));
    ASSERT_TRUE(ctrl().viewer());
    await(store->write("Note", "typed before the reopen"));
    EXPECT_TRUE(waitUntil([&] { return store->hasUnsaved(); }));
    EXPECT_FALSE(ctrl().saveError().isEmpty());

    // The next writable backend of the same books receives it before the
    // books are read again.
    server->reachable = true;
    await(StorageService::connect(data, kPhone));
    const auto* note = server->books[kPhone].sections["SellDB"].find("Note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->at(0).value, "typed before the reopen");
    EXPECT_FALSE(store->hasUnsaved());

    // A write refused after the reopen has finished goes straight on.
    auto replacedAgain = ctrl().backend;
    await(StorageService::connect(data, kPhone));
    await(store->write("Note", "typed after"));
    EXPECT_TRUE(waitUntil([&] {
        const auto* n = server->books[kPhone].sections["SellDB"].find("Note");
        return n && n->at(0).value == "typed after";
    }));
}

TEST_F(StorageServiceTest, AWriteOnTheOfflineCopyAfterTheServerCameBackReachesTheServer) {
    useServer();
    server->reachable = false;
    server->mirrors[kPhone] = std::make_shared<FakeFileMirror>();
    server->mirrors[kPhone]->sections["SellDB"].set("Note", {{0, Json("offline")}});
    await(StorageService::connect(data, kPhone));
    ASSERT_TRUE(ctrl().viewer());
    std::unique_ptr<BooksStore> store(await(StorageService::openSection("SellDB", data, kPhone)));
    ASSERT_EQ(store->backend()->kind(), SliceBackend::Kind::mirror);

    // The server is back and read-only mode is over; the sections are not
    // opened on its books yet. A write through the store still on the copy
    // is kept for its successor, not refused as read-only.
    server->reachable = true;
    await(StorageService::connect(data, kPhone));
    ASSERT_FALSE(ctrl().viewer());
    const WriteOutcome outcome = await(store->write("Note", "typed as the banner went"));
    EXPECT_NE(outcome.status, WriteOutcome::Status::refused) << outcome.reason.toStdString();
    EXPECT_TRUE(readOnlyWrites.empty());
    EXPECT_EQ(*store->read("Note"), "typed as the banner went");

    std::unique_ptr<BooksStore> successor(await(StorageService::openSection("SellDB", data, kPhone)));
    ASSERT_EQ(successor->backend(), ctrl().backend);
    await(store->handOverTo(successor.get()));
    EXPECT_TRUE(waitUntil([&] {
        const auto* n = server->books[kPhone].sections["SellDB"].find("Note");
        return n && n->at(0).value == "typed as the banner went";
    }));
}

// The server came back and went again while the books opened on it: the
// change kept for the server is neither sent to the offline copy nor dropped
// by the copy's stores opened next, and the books are read-only again, not
// left on the copy under a connection that says they are on the server.
TEST_F(StorageServiceTest, AChangeKeptAsTheServerCameBackSurvivesItsGoingAgain) {
    useServer();
    server->reachable = false;
    server->mirrors[kPhone] = std::make_shared<FakeFileMirror>();
    server->mirrors[kPhone]->sections["SellDB"].set("Note", {{0, Json("offline")}});
    await(StorageService::connect(data, kPhone));
    std::unique_ptr<BooksStore> onCopy(await(StorageService::openSection("SellDB", data, kPhone)));

    server->reachable = true;
    await(StorageService::connect(data, kPhone));
    const auto reached = serverBackend();
    ASSERT_TRUE(reached);
    onCopy->suspend(); // the sections open on the server's books
    const WriteOutcome kept = await(onCopy->write("Note", "typed as the banner went"));
    ASSERT_EQ(kept.status, WriteOutcome::Status::unsaved) << kept.reason.toStdString();

    // The server goes while they open: the opening fails and the old stores
    // go on.
    server->reachable = false;
    onCopy->resume();
    QCoreApplication::processEvents();
    EXPECT_TRUE(onCopy->hasUnsaved());
    EXPECT_EQ(*onCopy->read("Note"), "typed as the banner went");
    await(StorageService::reopenFailed(
        onCopy->backend(), kPhone,
        std::make_exception_ptr(ServerOutOfReach(ServerOutOfReach::Why::socket, "connection closed"))));
    EXPECT_TRUE(ctrl().viewer());
    EXPECT_TRUE(reached->readOnly());
    EXPECT_FALSE(StorageService::leaveViewer()); // the books must be opened again
    EXPECT_TRUE(ctrl().viewer());
    EXPECT_EQ(await(onCopy->write("Note", "typed while read-only")).status, WriteOutcome::Status::refused);

    // Opened again while the server is still away: on the copy once more.
    await(StorageService::connect(data, kPhone));
    std::unique_ptr<BooksStore> onCopyAgain(await(StorageService::openSection("SellDB", data, kPhone)));
    ASSERT_EQ(onCopyAgain->backend()->kind(), SliceBackend::Kind::mirror);
    onCopy->suspend();
    await(onCopy->handOverTo(onCopyAgain.get()));
    EXPECT_EQ(*onCopyAgain->read("Note"), "typed as the banner went");
    EXPECT_TRUE(onCopyAgain->hasUnsaved());

    // Back for good: the change reaches the server.
    server->reachable = true;
    await(StorageService::connect(data, kPhone));
    std::unique_ptr<BooksStore> onServer(await(StorageService::openSection("SellDB", data, kPhone)));
    ASSERT_EQ(onServer->backend(), ctrl().backend);
    onCopyAgain->suspend();
    await(onCopyAgain->handOverTo(onServer.get()));
    EXPECT_TRUE(waitUntil([&] {
        const auto* n = server->books[kPhone].sections["SellDB"].find("Note");
        return n && n->at(0).value == "typed as the banner went";
    }));
}

// Read-only mode counts the changes the copy holds unsent; once the books
// are open on the server again those have been sent, and the count (shown
// on leaving the program) follows.
TEST_F(StorageServiceTest, UnsentChangesCountedInReadOnlyModeAreGoneOnceTheServerTakesThem) {
    useServer();
    server->reachable = false;
    auto mirror = std::make_shared<FakeFileMirror>();
    mirror->sections["SellDB"].set("Note", {{0, Json("offline")}});
    mirror->outbox = 2;
    server->mirrors[kPhone] = mirror;
    await(StorageService::connect(data, kPhone));
    ASSERT_TRUE(ctrl().viewer());
    EXPECT_EQ(ctrl().unsent(), 2);

    server->reachable = true;
    mirror->outbox = 0;
    await(StorageService::connect(data, kPhone));
    ASSERT_TRUE(serverBackend());
    EXPECT_FALSE(ctrl().viewer());
    EXPECT_EQ(ctrl().unsent(), 0);
}

TEST_F(StorageServiceTest, ViewerModeOnTheServerBackend) {
    useServer();
    await(StorageService::connect(data, kPhone));
    auto pg = serverBackend();
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    StorageService::enterViewer("قطع شد");
    EXPECT_TRUE(pg->readOnly());
    EXPECT_TRUE(ctrl().viewer());
    EXPECT_EQ(ctrl().viewerMessage(), "قطع شد");
    EXPECT_EQ(ctrl().viewerSince(), QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    EXPECT_TRUE(StorageService::leaveViewer());
    EXPECT_FALSE(pg->readOnly());
    EXPECT_FALSE(ctrl().viewer());
    EXPECT_EQ(pg->catchUps(), 1);

    // On local files the viewer does not exist.
    restart();
    await(StorageService::loadConfig(data));
    await(StorageService::saveConfig(StorageKind::files));
    await(StorageService::connect(data, kPhone));
    StorageService::enterViewer("x");
    EXPECT_FALSE(ctrl().viewer());
    EXPECT_FALSE(StorageService::leaveViewer());
}

TEST_F(StorageServiceTest, OutOfReachIsTheNetworkNotTheServersRefusal) {
    // Decided by type: a message that merely mentions a socket decides nothing.
    const std::vector<std::pair<std::exception_ptr, bool>> cases = {
        {std::make_exception_ptr(ServerOutOfReach(ServerOutOfReach::Why::timeout, "t")), true},
        {std::make_exception_ptr(ServerOutOfReach(ServerOutOfReach::Why::tls, "handshake")), true},
        {std::make_exception_ptr(std::runtime_error("could not connect: Connection refused")), false},
        {std::make_exception_ptr(std::runtime_error("SocketException: reset")), false},
        {std::make_exception_ptr(std::runtime_error("password authentication failed")), false},
        {std::make_exception_ptr(BooksConflict()), false},
        {std::make_exception_ptr(42), false},
    };
    for (const auto& [error, expected] : cases)
        EXPECT_EQ(StorageService::isOutOfReach(error), expected);
}

TEST_F(StorageServiceTest, WithoutServerSupportTheServerKindFailsClearly) {
    server.reset();
    useServer();
    EXPECT_EQ(failureOf(StorageService::connect(data, kPhone)), ServerAccess::unavailableText());
    EXPECT_EQ(ctrl().openError(), ServerAccess::unavailableText());
}

} // namespace
