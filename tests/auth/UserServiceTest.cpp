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
#include "support/BooksFixture.h"
#include "support/TestCrypto.h"

namespace {

const QString kPhone = QStringLiteral("+989121234567");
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
        UserService::hooks().popToFirstPage = [this] { ++pops; };
        BooksStore::retryDelayMs = 20;
    }
    void forgetRun() override {
        UserService::resetForTests();
        BooksFixture::forgetRun();
    }

    UsersController& users() { return Database::usersCTRL(); }
    Json list() { return users().get("UsersList"); }
    void setList(Json value) { await(UserService::saveUsers(std::move(value))); }
    void openBooks() { await(Database::databaseInit(kPhone)); }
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

    // An unknown tag writes nothing: the list is the same object.
    const auto before = users().shared("UsersList");
    await(UserService::updateUser("Z", b));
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

TEST_F(UserServiceTest, FailedSaveRefusesSignInAndKeepsTheList) {
    FaultyFileSystem faulty; // before the books open, so their files go through it
    openBooks();
    await(UserService::seedDefaultAdminIfEmpty());
    await(StorageService::flush());
    const Json before = list();

    faulty.setDiskFull(true);
    const std::optional<QString> refusal = await(UserService::login("admin", "qexto"));
    ASSERT_TRUE(refusal);
    EXPECT_FALSE(refusal->isEmpty());
    EXPECT_FALSE(users().currentUser());
    EXPECT_EQ(list(), before);
    EXPECT_EQ(storedList(), before);

    // Once the disk takes writes again, the retry stores the list as it was.
    faulty.setDiskFull(false);
    ASSERT_TRUE(waitUntil([&] { return !users().store()->hasUnsaved(); }));
    await(StorageService::flush());
    openBooks();
    EXPECT_EQ(list(), before);

    EXPECT_EQ(await(UserService::login("admin", "qexto")), std::nullopt);
    EXPECT_TRUE(users().currentUser());
    // The containers opened through the double keep their journals open on
    // it: they end before it goes.
    VeskSecureStorage::shutdownAll();
}

} // namespace
