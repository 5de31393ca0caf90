#include "auth/UserService.h"

#include "auth/Permissions.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "platform/testing/ScriptedRandom.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/BooksFixture.h"
#include "support/TestCrypto.h"
#include "support/TestPhone.h"

#include <qcoro/qcorosignal.h>

namespace {

const QString kWrong = QStringLiteral("نام کاربری یا گذرواژه نادرست است");
const QString kInactive = QStringLiteral("این حساب کاربری غیرفعال شده است");

// The hash worked out here straight on OpenSSL: HMAC-SHA-256 keyed with the
// salt's characters, then over each previous digest.
QString chainedHmac(const QString& password, const QString& salt, int iterations) {
    const QByteArray key = salt.toUtf8();
    QByteArray digest = hmacSha256(key, password.toUtf8());
    for (int i = 1; i < iterations; ++i)
        digest = hmacSha256(key, digest);
    return QString::fromLatin1(digest.toBase64());
}

Json keysOf(const Json& record) {
    Json keys = Json::array();
    for (const auto& [key, value] : record.items())
        keys.push_back(key);
    return keys;
}

class UserServiceTest : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    int pops = 0;

    void SetUp() override {
        BooksFixture::SetUp();
        Database::hooks().popToFirstPage = [this] { ++pops; };
        openBooks();
    }
    void forgetRun() override {
        UserService::resetForTests();
        BooksFixture::forgetRun();
    }

    UsersController& users() { return Database::usersCTRL(); }
    Json list() { return users().get("UsersList"); }
    void setList(Json value) { await(UserService::saveUsers(std::move(value))); }
    void openBooks() { await(Database::databaseInit(kPhone)); }
    // The next run of the program with the same books, opened through the
    // file system installed now.
    void restart() {
        forgetRun();
        registerControllers();
        Database::hooks().popToFirstPage = [this] { ++pops; };
        openBooks();
    }
    std::vector<std::string> tags() {
        std::vector<std::string> out;
        for (const Json& record : list()) out.push_back(record.value("Tag", ""));
        return out;
    }
    Json storedList() {
        const Json* stored = users().store()->read("UsersList");
        return stored ? *stored : Json();
    }
    // A record with a password at the cost of a few rounds only.
    static Json cheapUser(const char* tag, const char* username, const QString& password,
                          Json flags = Json::object()) {
        Json record = {{"Tag", tag}, {"Username", username}, {"DisplayName", username}};
        for (const auto& [key, value] : flags.items())
            record[key] = value;
        const QString salt = UserService::newSalt();
        record["PasswordSalt"] = salt.toStdString();
        record["PasswordHash"] = chainedHmac(password, salt, 3).toStdString();
        record["Iterations"] = 3;
        return record;
    }
};

TEST_F(UserServiceTest, HashIsTheChainedHmacOfTheSaltText) {
    const QString salt = QStringLiteral("c2FsdHNhbHRzYWx0c2FsdA==");
    struct Case {
        QString password;
        QString salt;
        int iterations;
        int chained; // digests the independent computation takes
    };
    const std::vector<Case> cases = {
        {"qexto", salt, 1, 1},
        {"qexto", salt, 2, 2},
        {"qexto", salt, 0, 1},
        {"qexto", salt, -3, 1},
        {" qexto ", salt, 7, 7}, // as typed: no trimming
        {"", salt, 2, 2},
        {QStringLiteral("گذرواژه ۱۲۳"), QStringLiteral("AAECAwQFBgcICQoLDA0ODw=="), 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " × " + std::to_string(c.iterations));
        const QString hash = UserService::hashPassword(c.password, c.salt, c.iterations);
        EXPECT_EQ(hash, chainedHmac(c.password, c.salt, c.chained));
        EXPECT_EQ(hash.size(), 44);
    }
    EXPECT_EQ(UserService::hashPassword("qexto", salt), chainedHmac("qexto", salt, 60000));
}

TEST_F(UserServiceTest, SaltsComeFromTheSecureGenerator) {
    {
        std::vector<std::uint8_t> script;
        for (std::uint8_t b = 0; b < 16; ++b)
            script.push_back(std::uint8_t(b * 17));
        ScriptedRandom random(script);
        const QString salt = UserService::newSalt();
        EXPECT_EQ(salt.toLatin1(), QByteArray(reinterpret_cast<const char*>(script.data()), 16).toBase64());
        EXPECT_EQ(salt.size(), 24);
        EXPECT_TRUE(salt.endsWith("=="));
        EXPECT_EQ(random.drawn(), 16u);
    }
    // Two users with one password share neither salt nor hash.
    const Json first = UserService::buildUser("a", false, "same", "first");
    const Json second = UserService::buildUser("b", false, "same", "second");
    EXPECT_NE(first["PasswordSalt"], second["PasswordSalt"]);
    EXPECT_NE(first["PasswordHash"], second["PasswordHash"]);
    EXPECT_TRUE(UserService::verifyPassword(first, "same"));
    EXPECT_TRUE(UserService::verifyPassword(second, "same"));
}

TEST_F(UserServiceTest, VerificationReadsTheRecord) {
    const QString salt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    auto record = [&](std::optional<Json> iterations, int hashedWith) {
        Json r = {{"PasswordSalt", salt.toStdString()},
                  {"PasswordHash", chainedHmac("right", salt, hashedWith).toStdString()}};
        if (iterations) r["Iterations"] = *iterations;
        return r;
    };
    struct Case {
        const char* name;
        Json record;
        const char* password;
        bool verifies;
    };
    Json noSalt = record(1000, 1000);
    noSalt.erase("PasswordSalt");
    Json noHash = record(1000, 1000);
    noHash.erase("PasswordHash");
    Json emptySalt = record(1, 1);
    emptySalt["PasswordSalt"] = "";
    const std::vector<Case> cases = {
        {"no count means 60000", record(std::nullopt, 60000), "right", true},
        {"a stored count", record(1000, 1000), "right", true},
        {"a real count is truncated", record(1000.9, 1000), "right", true},
        {"wrong password", record(1000, 1000), "Right", false},
        {"count of another record", record(1000, 999), "right", false},
        {"count that is no number", record("1000", 1000), "right", false},
        {"no salt", noSalt, "right", false},
        {"no hash", noHash, "right", false},
        {"empty salt", emptySalt, "right", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserService::verifyPassword(c.record, c.password), c.verifies) << c.name;

    // A count no record of the program holds is refused without the work.
    const std::uint64_t before = UserService::hashCount();
    EXPECT_FALSE(UserService::verifyPassword(record(Json(std::int64_t(5'000'000'000)), 1), "right"));
    EXPECT_EQ(UserService::hashCount(), before);
}

TEST_F(UserServiceTest, BuiltRecordKeepsItsKeyOrder) {
    const Json user = UserService::buildUser("  ", false, "pass1", "  Ali.Reza ", true, {"sell.factor"});
    EXPECT_EQ(keysOf(user),
              Json({"Tag", "ID", "Username", "DisplayName", "IsAdmin", "IsActive", "Permissions",
                    "CreateDate", "EditDate", "LastLoginAt", "PasswordSalt", "PasswordHash", "Iterations"}));
    const std::int64_t now = clock.nowMillis();
    EXPECT_EQ(user["ID"], now);
    EXPECT_EQ(user["CreateDate"], now);
    EXPECT_EQ(user["EditDate"], now);
    EXPECT_EQ(user["LastLoginAt"], 0);
    EXPECT_EQ(user["Username"], "ali.reza");
    EXPECT_EQ(user["DisplayName"], "Ali.Reza"); // typed case kept
    EXPECT_EQ(user["Permissions"], Json({"sell.factor"}));
    EXPECT_EQ(user["Iterations"], 60000);
    EXPECT_TRUE(QString::fromStdString(user["Tag"]).startsWith("USR_"));
    EXPECT_TRUE(UserService::verifyPassword(user, "pass1"));

    // An administrator holds every key whatever was chosen.
    const Json admin = UserService::buildUser(" Boss ", true, "pass2", "boss", true, {"sell.factor"});
    EXPECT_EQ(admin["DisplayName"], "Boss");
    Json all = Json::array();
    for (const QString& key : Permissions::allPermissionKeys())
        all.push_back(key.toStdString());
    EXPECT_EQ(admin["Permissions"], all);

    // A new password replaces the three keys where they stand.
    Json edited = user;
    edited["Extra"] = "kept";
    UserService::setPassword(edited, "pass3");
    Json expectedKeys = keysOf(user);
    expectedKeys.push_back("Extra");
    EXPECT_EQ(keysOf(edited), expectedKeys);
    EXPECT_NE(edited["PasswordSalt"], user["PasswordSalt"]);
    EXPECT_TRUE(UserService::verifyPassword(edited, "pass3"));
    EXPECT_FALSE(UserService::verifyPassword(edited, "pass1"));
}

TEST_F(UserServiceTest, LoginRefusesInOrder) {
    Json ghost = {{"Tag", "G"}, {"Username", "ghost"}, {"IsActive", true}};
    const Json base = Json::array({cheapUser("A", "ali", "secret1", {{"IsActive", true}, {"Extra", 1}}),
                                   cheapUser("R", "reza", "pass2", {{"IsActive", false}}),
                                   cheapUser("S", "sara", "pw333"), ghost});
    struct Case {
        const char* username;
        const char* password;
        std::optional<QString> refusal;
        const char* signedIn; // the tag, on success
    };
    const std::vector<Case> cases = {
        {"nobody", "secret1", kWrong, nullptr},
        {"reza", "pass2", kInactive, nullptr},
        {"reza", "wrong", kInactive, nullptr},
        {"ali", "wrong", kWrong, nullptr},
        {"ali", "secret1 ", kWrong, nullptr},
        {"ghost", "", kWrong, nullptr},
        {"  ALI ", "secret1", std::nullopt, "A"},
        {"sara", "pw333", std::nullopt, "S"}, // no "IsActive" counts as active
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.username) + " / " + c.password);
        UserService::logout();
        setList(base);
        clock.advanceMillis(1000);
        EXPECT_EQ(await(UserService::login(c.username, c.password)), c.refusal);
        const std::optional<Json>& current = users().currentUser();
        if (!c.signedIn) {
            EXPECT_FALSE(current);
            EXPECT_EQ(list(), base);
            continue;
        }
        ASSERT_TRUE(current);
        EXPECT_EQ((*current)["Tag"], c.signedIn);
        EXPECT_EQ((*current)["LastLoginAt"], clock.nowMillis());
        // Only the time of the login changed in the list.
        Json expected = base;
        for (Json& record : expected)
            if (record["Tag"] == c.signedIn) record["LastLoginAt"] = clock.nowMillis();
        EXPECT_EQ(list(), expected);
        EXPECT_EQ(*current, *UserService::userByTag(c.signedIn));
    }
}

TEST_F(UserServiceTest, SeededAdministratorSignsInAndTheBooksKeepEverything) {
    openBooks();
    await(UserService::seedDefaultAdminIfEmpty());
    ASSERT_EQ(list().size(), 1u);
    Json admin = list()[0];
    EXPECT_EQ(admin["Username"], "admin");
    EXPECT_EQ(admin["DisplayName"], "مدیر سیستم");
    EXPECT_EQ(admin["IsAdmin"], true);
    EXPECT_EQ(admin["IsActive"], true);
    EXPECT_EQ(admin["Permissions"].size(), 29u);
    EXPECT_TRUE(UserService::verifyPassword(admin, "qexto"));
    EXPECT_TRUE(logHas("seeded"));
    EXPECT_FALSE(logHas("qexto"));

    // A key this program does not know survives an edit and a login.
    admin["Extra"] = "from a newer version";
    await(UserService::updateUser(QString::fromStdString(admin["Tag"]), admin));
    await(UserService::seedDefaultAdminIfEmpty());
    ASSERT_EQ(list().size(), 1u);
    clock.advanceMillis(5000);
    EXPECT_EQ(await(UserService::login(" Admin", "qexto")), std::nullopt);
    EXPECT_TRUE(UserService::isAdmin());
    EXPECT_EQ(UserService::currentUserName(), "مدیر سیستم");
    await(StorageService::flush());

    UserService::logout();
    openBooks();
    const Json stored = list()[0];
    EXPECT_EQ(stored["LastLoginAt"], clock.nowMillis());
    EXPECT_EQ(stored["Extra"], "from a newer version");
    EXPECT_EQ(keysOf(stored).back(), "Extra");
}

TEST_F(UserServiceTest, SeedingOnlyFillsAListWithoutRecords) {
    for (const Json& existing :
         {Json{{"Tag", "I"}, {"Username", "old"}, {"IsAdmin", true}, {"IsActive", false}},
          Json{{"Tag", "U"}, {"Username", "clerk"}}}) {
        setList(Json::array({existing}));
        await(UserService::seedDefaultAdminIfEmpty());
        EXPECT_EQ(list(), Json::array({existing}));
    }
}

TEST_F(UserServiceTest, LastActiveAdministrator) {
    const Json a = {{"Tag", "A"}, {"IsAdmin", true}, {"IsActive", true}};
    const Json b = {{"Tag", "B"}, {"IsAdmin", true}};
    const Json off = {{"Tag", "C"}, {"IsAdmin", true}, {"IsActive", false}};
    const Json clerk = {{"Tag", "U"}, {"IsAdmin", false}, {"IsActive", true}};
    struct Case {
        const char* name;
        Json list;
        Json asked;
        bool last;
    };
    const std::vector<Case> cases = {
        {"only administrator", Json::array({a}), a, true},
        {"one of two", Json::array({a, b}), a, false},
        {"the other is inactive", Json::array({a, off, clerk}), a, true},
        {"an inactive one never is", Json::array({off}), off, false},
        {"a user who is not one", Json::array({a, clerk}), clerk, false},
    };
    for (const Case& c : cases) {
        setList(c.list);
        EXPECT_EQ(UserService::isLastActiveAdmin(c.asked), c.last) << c.name;
    }
}

TEST_F(UserServiceTest, SessionFollowsTheList) {
    const Json a = {{"Tag", "A"}, {"Username", "ali"}, {"DisplayName", "Ali"}, {"IsAdmin", true}};
    const Json b = {{"Tag", "B"}, {"Username", "bita"}, {"DisplayName", "Bita"}};
    setList(Json::array({a, b}));
    users().setCurrentUser(a);

    Json renamed = a;
    renamed["DisplayName"] = "Ali R.";
    await(UserService::updateUser("A", renamed));
    EXPECT_EQ(UserService::currentUserName(), "Ali R.");
    EXPECT_EQ(list()[0], renamed);

    // An unknown tag writes nothing and says so: the list is the same object.
    const auto before = users().shared("UsersList");
    const WriteOutcome unknown = await(UserService::updateUser("Z", b));
    EXPECT_EQ(unknown.status, WriteOutcome::Status::refused);
    EXPECT_FALSE(unknown.reason.isEmpty());
    EXPECT_EQ(users().shared("UsersList"), before);

    // After the books were replaced: refreshed while present and active.
    Json inactive = renamed;
    inactive["IsActive"] = false;
    setList(Json::array({inactive, b}));
    EXPECT_FALSE(UserService::revalidateSession());
    EXPECT_FALSE(users().currentUser());
    users().setCurrentUser(b);
    EXPECT_TRUE(UserService::revalidateSession());
    users().setCurrentUser(Json{{"Username", "untagged"}});
    EXPECT_FALSE(UserService::revalidateSession());
    EXPECT_TRUE(users().currentUser()); // nothing changes

    // Deleting someone else keeps the session; deleting oneself ends it.
    users().setCurrentUser(b);
    await(UserService::deleteUser("A"));
    EXPECT_TRUE(users().currentUser());
    EXPECT_EQ(pops, 0);
    await(UserService::deleteUser("B"));
    EXPECT_FALSE(users().currentUser());
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(list(), Json::array());

    // Switching login on keeps whoever is signed in; off signs them out.
    users().setCurrentUser(b);
    await(UserService::setRequireLogin(true));
    EXPECT_TRUE(users().currentUser());
    await(UserService::setRequireLogin(false));
    EXPECT_FALSE(users().currentUser());
    EXPECT_FALSE(users().requireLogin());
}

TEST_F(UserServiceTest, EntryPointsFollowTheSwitchAndTheSignedInUser) {
    const Json admin = {{"IsAdmin", true}, {"Permissions", Json::array()}};
    const Json offAdmin = {{"IsAdmin", true}, {"IsActive", false}};
    const Json clerk = {{"IsAdmin", false}, {"IsActive", true}, {"Permissions", {"sell.factor"}}};
    struct Case {
        const char* name;
        bool requireLogin;
        std::optional<Json> user;
        const char* key;
        bool can;
        bool isAdmin;
    };
    const std::vector<Case> cases = {
        {"login off, nobody", false, std::nullopt, "tool.backup", true, true},
        {"nobody signed in", true, std::nullopt, "sell.factor", false, false},
        {"administrator", true, admin, "report.tax", true, true},
        {"administrator switched off", true, offAdmin, "sell.factor", false, false},
        {"granted key", true, clerk, "sell.factor", true, false},
        {"other key", true, clerk, "buy.factor", false, false},
    };
    for (const Case& c : cases) {
        await(users().write("RequireLogin", c.requireLogin));
        users().setCurrentUser(c.user);
        EXPECT_EQ(UserService::can(c.key), c.can) << c.name;
        EXPECT_EQ(UserService::isAdmin(), c.isAdmin) << c.name;
    }
}

TEST_F(UserServiceTest, DefaultPasswordCheckHashesOncePerChange) {
    await(UserService::seedDefaultAdminIfEmpty());
    const QString tag = QString::fromStdString(list()[0]["Tag"]);
    auto withPassword = [&](const QString& password) {
        Json record = *UserService::userByTag(tag);
        UserService::setPassword(record, password);
        await(UserService::updateUser(tag, record));
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool unchanged;
        std::uint64_t hashes; // for five redraws
    };
    const std::vector<Step> steps = {
        {"just seeded", [] {}, true, 0},
        {"password changed", [&] { withPassword("changed"); }, false, 1},
        {"initial password set again", [&] { withPassword("qexto"); }, true, 1},
        {"renamed",
         [&] {
             Json record = *UserService::userByTag(tag);
             record["Username"] = "boss";
             await(UserService::updateUser(tag, record));
         },
         false, 0},
    };
    for (const Step& step : steps) {
        step.change();
        const std::uint64_t before = UserService::hashCount();
        for (int redraw = 0; redraw < 5; ++redraw)
            EXPECT_EQ(UserService::defaultAdminPasswordUnchanged(), step.unchanged) << step.name;
        EXPECT_EQ(UserService::hashCount() - before, step.hashes) << step.name;
    }
}

TEST_F(UserServiceTest, ASignInStandsWhenItsTimeCannotBeStoredYet) {
    FaultyFileSystem faulty;
    restart(); // the books' files go through the double
    await(UserService::seedDefaultAdminIfEmpty());
    await(StorageService::flush());

    faulty.setDiskFull(true);
    clock.advanceMillis(1000);
    EXPECT_EQ(await(UserService::login("admin", "qexto")), std::nullopt);
    ASSERT_TRUE(users().currentUser());
    EXPECT_EQ((*users().currentUser())["LastLoginAt"], clock.nowMillis());
    EXPECT_EQ(list()[0]["LastLoginAt"], clock.nowMillis());
    EXPECT_TRUE(users().store()->hasUnsaved());
    EXPECT_TRUE(logHas("not stored yet"));

    // Once the disk takes writes again, the store's own retry stores it.
    faulty.setDiskFull(false);
    auto settled = qCoro(users().store(), &BooksStore::settled, std::chrono::seconds(30));
    ASSERT_GE(BooksStore::retryAllNow(), 1);
    EXPECT_TRUE(await(std::move(settled)).has_value());
    await(StorageService::flush());
    restart();
    EXPECT_EQ(list()[0]["LastLoginAt"], clock.nowMillis());
    // The containers opened through the double keep their journals open on
    // it: they end before it goes.
    VeskSecureStorage::shutdownAll();
}

// Read-only books refuse every write with a notice: signing in there writes
// nothing, and still signs in.
TEST_F(UserServiceTest, ReadOnlyBooksSignInWithoutWriting) {
    FakeServer server;
    await(StorageService::saveConfig(StorageKind::postgres));
    restart();
    auto* backend = dynamic_cast<PostgresBackend*>(users().store()->backend().get());
    ASSERT_TRUE(backend);
    await(UserService::seedDefaultAdminIfEmpty());
    const Json before = list();
    backend->setReadOnly(true);
    const int writes = backend->writesTo("UsersDB");
    int notices = 0;
    const auto notice = BooksStore::onReadOnlyWrite;
    BooksStore::onReadOnlyWrite = [&](const QString&, const QString&) { ++notices; };
    clock.advanceMillis(1000);
    EXPECT_EQ(await(UserService::login("admin", "qexto")), std::nullopt);
    BooksStore::onReadOnlyWrite = notice;
    ASSERT_TRUE(users().currentUser());
    EXPECT_EQ(notices, 0); // not even attempted
    EXPECT_EQ(backend->writesTo("UsersDB"), writes);
    EXPECT_EQ(list(), before);
}

TEST_F(UserServiceTest, AChangeThatCannotBeStoredSaysWhy) {
    FaultyFileSystem faulty;
    restart();
    faulty.setDiskFull(true);
    const WriteOutcome outcome = await(UserService::addUser(cheapUser("A", "ali", "pw1")));
    EXPECT_EQ(outcome.status, WriteOutcome::Status::unsaved);
    EXPECT_TRUE(outcome.retrying);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_FALSE(outcome.reason.contains("space")) << outcome.reason.toStdString();
    // Kept in memory until it is stored.
    EXPECT_EQ(tags(), std::vector<std::string>{"A"});
    faulty.setDiskFull(false);
    VeskSecureStorage::shutdownAll();
}

TEST_F(UserServiceTest, QuickAdditionsAreAllKept) {
    // The second starts before the first is stored.
    QCoro::Task<WriteOutcome> first = UserService::addUser(cheapUser("A", "ali", "pw1"));
    QCoro::Task<WriteOutcome> second = UserService::addUser(cheapUser("B", "bita", "pw2"));
    EXPECT_TRUE(await(std::move(first)).isStored());
    EXPECT_TRUE(await(std::move(second)).isStored());
    const std::vector<std::string> both{"A", "B"};
    EXPECT_EQ(tags(), both);
    await(StorageService::flush());
    restart();
    EXPECT_EQ(tags(), both);
}

// A users list that was not read looks empty: it must not become a list
// anyone may enter as the default administrator.
TEST_F(UserServiceTest, AnUnreadUsersListLetsNobodyIn) {
    const QString unreadable = QStringLiteral(
        "فهرست کاربران از دفتر خوانده نشد؛ ورود ممکن نیست. برنامه را ببندید و دوباره باز کنید و اگر تکرار شد، "
        "با پشتیبانی تماس بگیرید.");
    const QString folder = await(Database::resolveDbPath());
    const QString container = FileBackend::containerName("UsersDB", kPhone, 0);
    const Json notAList = {{"Tag", "A"}};
    struct Case {
        const char* name;
        std::function<void()> spoil;      // between two runs of the program
        std::function<void()> afterwards; // at the next run
    };
    const std::vector<Case> cases = {
        {"the container's files cannot be read",
         [&] {
             FaultyFileSystem faulty;
             faulty.failOn(FaultyFileSystem::Op::ReadAll, 0, 1000);
             // Opened alone, so that only its reads meet the failures.
             await(FileBackend::openContainer(container, folder));
         },
         [&] {
             // Nothing was written over the files: they are read again.
             EXPECT_TRUE(UserService::usersListReadable());
             EXPECT_EQ(await(UserService::login("admin", "qexto")), std::nullopt);
         }},
        {"the list is stored as something else",
         [&] {
             VeskSecureStorage* box = await(FileBackend::openContainer(container, folder));
             box->write("UsersList", notAList);
             await(box->flush());
         },
         [&] { EXPECT_EQ(*users().store()->read("UsersList"), notAList); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        await(UserService::saveUsers(Json::array()));
        await(UserService::seedDefaultAdminIfEmpty());
        ASSERT_EQ(list().size(), 1u);
        await(StorageService::flush());
        forgetRun();
        registerControllers();
        c.spoil();
        openBooks();

        EXPECT_FALSE(UserService::usersListReadable());
        EXPECT_TRUE(list().empty());
        await(UserService::seedDefaultAdminIfEmpty());
        EXPECT_TRUE(list().empty());
        EXPECT_FALSE(UserService::defaultAdminPasswordUnchanged());
        EXPECT_EQ(await(UserService::login("admin", "qexto")), unreadable);
        EXPECT_FALSE(users().currentUser());
        restart();
        c.afterwards();
    }
}

TEST_F(UserServiceTest, UserFormRefusesInOrder) {
    setList(Json::array({cheapUser("A", "admin", "pw", {{"IsAdmin", true}, {"IsActive", true}}),
                         cheapUser("O", "oldboss", "pw", {{"IsAdmin", true}, {"IsActive", false}}),
                         cheapUser("S", "sara", "pw", {{"IsAdmin", false}})}));
    const QString noName = QStringLiteral("نام کاربری را وارد کنید");
    const QString shortName = QStringLiteral("نام کاربری باید حداقل ۳ نویسه باشد");
    const QString taken = QStringLiteral("این نام کاربری قبلاً ثبت شده است");
    const QString noPassword = QStringLiteral("گذرواژه را وارد کنید");
    const QString shortPassword = QStringLiteral("گذرواژه باید حداقل ۴ نویسه باشد");
    const QString differ = QStringLiteral("گذرواژه و تکرار آن یکسان نیستند");
    const QString demote =
        QStringLiteral("این تنها مدیر فعال برنامه است و نمی‌توان دسترسی مدیریت را از او گرفت");
    const QString deactivate = QStringLiteral("این تنها مدیر فعال برنامه است و نمی‌توان او را غیرفعال کرد");
    struct Case {
        const char* name;
        const char* editing; // the edited record's tag; null: a new user
        std::optional<QString> username;
        std::optional<QString> password;
        QString repeat;
        std::optional<bool> isAdmin;
        std::optional<bool> isActive;
        std::optional<QString> refusal;
    };
    const std::vector<Case> cases = {
        {"no user name at all", nullptr, std::nullopt, std::nullopt, "", {}, {}, noName},
        {"blank user name", nullptr, "   ", "", "", {}, {}, noName},
        {"two letters, before the missing password", nullptr, " ab ", "", "", {}, {}, shortName},
        {"another user's name in capitals", nullptr, " SARA ", "pass", "pass", {}, {}, taken},
        {"an inactive user's name", nullptr, "oldboss", "pass", "pass", {}, {}, taken},
        {"new user without password", nullptr, "reza", std::nullopt, "", {}, {}, noPassword},
        {"three-letter password", nullptr, "reza", "abc", "abc", {}, {}, shortPassword},
        {"repetition differs", nullptr, "reza", "abcd", "abce", {}, {}, differ},
        {"a new user", nullptr, "reza", "abcd", "abcd", false, true, std::nullopt},
        {"editing: own name, no password", "S", "Sara", "", "", {}, {}, std::nullopt},
        {"editing: only the repetition typed", "S", "sara", "", "abcd", {}, {}, differ},
        {"editing: another user's name", "S", "Admin", "", "", {}, {}, taken},
        {"last administrator demoted", "A", "admin", "", "", false, true, demote},
        {"demotion is reported before deactivation", "A", "admin", "", "", false, false, demote},
        {"last administrator deactivated", "A", "admin", "", "", true, false, deactivate},
        {"flags left out are the record's own", "A", "admin", "", "", {}, {}, std::nullopt},
        {"password checked before the administrator", "A", "admin", "abc", "abc", false, true, shortPassword},
        {"an inactive administrator may be demoted", "O", "oldboss", "", "", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        UserService::UserEdits input;
        input.username = c.username;
        input.password = c.password;
        input.isAdmin = c.isAdmin;
        input.isActive = c.isActive;
        const std::optional<Json> editing =
            c.editing ? UserService::userByTag(c.editing) : std::optional<Json>();
        EXPECT_EQ(UserService::validateUser(input, c.repeat, editing), c.refusal) << c.name;
    }
}

TEST_F(UserServiceTest, EditsChangeTheStoredRecordInPlace) {
    Json sara = cheapUser("S", "sara", "old1", {{"Branch", "North"}});
    const Json admin = cheapUser("A", "admin", "pw", {{"IsAdmin", true}, {"IsActive", true}});
    setList(Json::array({admin, sara}));
    // Signed in elsewhere after the form opened: kept.
    Json later = list();
    later[1]["LastLoginAt"] = 777;
    setList(later);
    users().setCurrentUser(list()[1]);

    clock.advanceMillis(5000);
    UserService::UserEdits edits;
    edits.username = " SaRa2 ";
    edits.displayName = "  ";
    edits.isAdmin = false;
    edits.isActive = true;
    edits.permissions = QStringList{"sell.factor", "report.tax"};
    EXPECT_TRUE(await(UserService::editUser("S", edits)).isStored());
    Json stored = *UserService::userByTag("S");
    EXPECT_EQ(keysOf(stored), Json({"Tag", "Username", "DisplayName", "Branch", "PasswordSalt", "PasswordHash",
                                    "Iterations", "LastLoginAt", "IsAdmin", "IsActive", "Permissions",
                                    "EditDate"}));
    EXPECT_EQ(stored["Username"], "sara2");
    EXPECT_EQ(stored["DisplayName"], "sara2"); // blank: the user name
    EXPECT_EQ(stored["Branch"], "North");
    EXPECT_EQ(stored["LastLoginAt"], 777);
    EXPECT_EQ(stored["Permissions"], Json({"sell.factor", "report.tax"}));
    EXPECT_EQ(stored["EditDate"], clock.nowMillis());
    EXPECT_TRUE(UserService::verifyPassword(stored, "old1")); // no new password: it stays
    EXPECT_EQ(*users().currentUser(), stored);                  // the session follows

    // A new password alone, as the change-password dialog gives it; an
    // administrator holds every key whatever was chosen.
    UserService::UserEdits password;
    password.password = "fresh1";
    EXPECT_TRUE(await(UserService::editUser("S", password)).isStored());
    EXPECT_TRUE(UserService::verifyPassword(*UserService::userByTag("S"), "fresh1"));
    EXPECT_EQ((*UserService::userByTag("S"))["Username"], "sara2");
    UserService::UserEdits promote;
    promote.isAdmin = true;
    promote.permissions = QStringList{"sell.factor"};
    EXPECT_TRUE(await(UserService::editUser("S", promote)).isStored());
    EXPECT_EQ((*UserService::userByTag("S"))["Permissions"].size(),
              std::size_t(Permissions::allPermissionKeys().size()));

    // A record that is gone is refused, and nothing is written.
    const auto before = users().shared("UsersList");
    const WriteOutcome gone = await(UserService::editUser("Z", password));
    EXPECT_EQ(gone.status, WriteOutcome::Status::refused);
    EXPECT_EQ(users().shared("UsersList"), before);
}

TEST_F(UserServiceTest, PasswordChangeRefusesInOrder) {
    setList(Json::array({cheapUser("A", "admin", "secret")}));
    struct Case {
        const char* tag;
        const char* current;
        const char* fresh;
        const char* repeat;
        std::optional<QString> refusal;
    };
    const QString wrong = QStringLiteral("گذرواژه فعلی نادرست است");
    const std::vector<Case> cases = {
        {"A", "Secret", "abc", "abc", wrong},
        {"Z", "secret", "abcd", "abcd", wrong}, // the record is gone
        {"A", "secret", "abc", "abc", QStringLiteral("گذرواژه جدید باید حداقل ۴ نویسه باشد")},
        {"A", "secret", "abcd", "abcD", QStringLiteral("گذرواژه جدید و تکرار آن یکسان نیستند")},
        {"A", "secret", " new pass", " new pass", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserService::validatePasswordChange(c.tag, c.current, c.fresh, c.repeat), c.refusal)
            << c.tag << " " << c.current << " " << c.fresh;
}

} // namespace
