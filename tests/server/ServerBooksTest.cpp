// The program's books on a real server, from the storage configuration down:
// the phone's own login, every section opened by the program's start, a
// restart, and a second run of the program on another computer adding to the
// same list.
#include "core/Database.h"
#include "core/StorageSwitch.h"
#include "server/PgBackend.h"
#include "server/PgServerAccess.h"
#include "server/testing/PgTestServer.h"
#include "storage/StorageService.h"
#include "support/BooksFixture.h"
#include "support/TestPhone.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <QCoreApplication>

namespace {

// The phone's connection password, with characters a joined connection text
// would misread.
const QString kLoginPassword = QStringLiteral("ph 'one'=\\ رمز");

Json person(const char* tag) {
    Json r = Json::object();
    r["Name"] = std::string("شخص ") + tag;
    r["Tag"] = tag;
    return r;
}

// The server keeps values as jsonb, which orders object members its own way.
std::string same(const Json& value) {
    return PgRows::canonicalText(value);
}

class ServerBooksTest : public BooksFixture {
  protected:
    PgServerAccess access;

    void SetUp() override {
        BooksFixture::SetUp();
        ServerAccess::install(&access);
    }
    void TearDown() override {
        BooksFixture::TearDown();
        ServerAccess::install(nullptr);
    }

    // The program's configuration: the server at host and port, the phone's
    // saved login.
    static void chooseServer(int port) {
        const QString folder = await(Database::resolveDbPath());
        await(StorageService::loadConfig(folder));
        PgSettings base;
        base.host = QStringLiteral("127.0.0.1");
        base.port = port;
        await(StorageService::saveConfig(StorageKind::postgres, base));
        await(StorageService::saveLogin(base, kPhone, kLoginPassword));
    }
    static std::shared_ptr<PgBackend> serverBackend() {
        return std::dynamic_pointer_cast<PgBackend>(StorageService::storageCTRL().backend);
    }
    // The end of one run of the program: writes stored, connections closed,
    // everything it held forgotten.
    void endRun() {
        // Another run's notice may have started a reload of our sections:
        // it ends before the program does.
        while (Database::reloading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        await(StorageService::flush());
        if (auto pg = serverBackend()) await(pg->close());
        forgetRun();
        registerControllers();
    }
};

} // namespace

// The second computer: its own documents folder, the same server and phone.
TEST_F(ServerBooksTest, ChildRunAddsAPerson) {
    const QString port = qEnvironmentVariable("TOVINEL_CHILD_PG_PORT");
    if (port.isEmpty()) GTEST_SKIP() << "only run as the child of BooksAreSharedAcrossRunsAndComputers";
    chooseServer(port.toInt());
    await(Database::databaseInit(kPhone));
    ASSERT_TRUE(serverBackend());
    Json people = Database::personCTRL().get("PersonsList");
    ASSERT_TRUE(people.is_array());
    people.push_back(person("P2"));
    EXPECT_TRUE(await(Database::personCTRL().write("PersonsList", people)).isStored());
    endRun();
}

TEST_F(ServerBooksTest, BooksAreSharedAcrossRunsAndComputers) {
    PgTestServer& server = PgTestServer::shared();
    // The phone's role and database, as the server's administrator makes them.
    const QString role = PgSettings::pgUserFor(kPhone), db = PgSettings::pgDatabaseFor(kPhone);
    server.execAdmin(
        QStringLiteral("postgres"),
        QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'")
            .arg(role, QString(kLoginPassword).replace(QLatin1Char('\''), QStringLiteral("''"))));
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
    chooseServer(server.port());

    await(Database::databaseInit(kPhone));
    auto pg = serverBackend();
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->settings().user, role);
    EXPECT_EQ(pg->settings().database, db);
    ASSERT_EQ(Database::_sections().size(), 12u);
    for (const Database::SectionEntry& section : Database::_sections())
        EXPECT_NE(section.controller().store(), nullptr) << section.name.toStdString();

    await(Database::mainCTRL().setAccountHolderName("فروشگاه 'نمونه'"));
    EXPECT_TRUE(await(Database::personCTRL().write("PersonsList", Json::array({person("P1")}))).isStored());
    EXPECT_TRUE(await(Database::productCTRL().write("Warehouses", Json::array({person("W1")}))).isStored());
    endRun();

    // A fresh start reads them back from the server.
    await(Database::databaseInit(kPhone));
    ASSERT_TRUE(serverBackend());
    EXPECT_EQ(Database::mainCTRL().accountHolderName(), "فروشگاه 'نمونه'");
    EXPECT_EQ(same(Database::personCTRL().get("PersonsList")), same(Json::array({person("P1")})));
    EXPECT_EQ(same(Database::productCTRL().get("Warehouses")), same(Json::array({person("W1")})));

    // Another computer adds a person to the same list while this one runs.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOVINEL_CHILD_PG_PORT", QString::number(server.port()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ServerBooksTest.ChildRunAddsAPerson"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAllStandardOutput();
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
    ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    // This computer, not having read the other's person, adds one of its own:
    // each record is a row of its own, so neither removes the other.
    Json mine = Json::array({person("P1"), person("P3")});
    EXPECT_TRUE(await(Database::personCTRL().write("PersonsList", mine)).isStored());
    endRun();

    await(Database::databaseInit(kPhone));
    EXPECT_EQ(same(Database::personCTRL().get("PersonsList")),
              same(Json::array({person("P1"), person("P2"), person("P3")})));
    EXPECT_EQ(same(Database::productCTRL().get("Warehouses")), same(Json::array({person("W1")})));
    endRun();
}

// The server goes away while the program runs and is still away at the next
// start: the books open read-only from the offline copy, the unsent write on
// top; once the server is back, the next opening sends that write, nothing
// lost and nothing left in the outbox.
TEST_F(ServerBooksTest, UnsentWritesSurviveARestartWhileTheServerIsDownAndGoWhenItReturns) {
    PgTestServer& server = PgTestServer::shared();
    const QString phone = QStringLiteral("+989351112233");
    const QString role = PgSettings::pgUserFor(phone), db = PgSettings::pgDatabaseFor(phone);
    server.execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
    const auto choose = [&] {
        const QString folder = await(Database::resolveDbPath());
        await(StorageService::loadConfig(folder));
        PgSettings base;
        base.host = QStringLiteral("127.0.0.1");
        base.port = server.port();
        await(StorageService::saveConfig(StorageKind::postgres, base));
        await(StorageService::saveLogin(base, phone, QStringLiteral("pw")));
    };
    // Retries are left to the next opening here.
    BooksStore::retryDelayMs = 600000;
    const auto stop = [&] {
        if (auto pg = serverBackend()) await(pg->close());
        forgetRun();
        registerControllers();
    };

    choose();
    await(Database::databaseInit(phone));
    ASSERT_TRUE(serverBackend());
    EXPECT_TRUE(await(Database::personCTRL().write("PersonsList", Json::array({person("P1")}))).isStored());

    server.kill();
    const Json both = Json::array({person("P1"), person("P2")});
    EXPECT_FALSE(await(Database::personCTRL().write("PersonsList", both)).isStored());
    stop();

    // Started again while the server is down.
    choose();
    await(Database::databaseInit(phone));
    EXPECT_TRUE(StorageService::storageCTRL().viewer());
    EXPECT_FALSE(serverBackend());
    EXPECT_EQ(StorageService::storageCTRL().unsent(), 1);
    EXPECT_EQ(same(Database::personCTRL().get("PersonsList")), same(both)) << "the unsent write shows";
    stop();

    server.start();
    choose();
    await(Database::databaseInit(phone));
    auto pg = serverBackend();
    ASSERT_TRUE(pg);
    EXPECT_FALSE(StorageService::storageCTRL().viewer());
    EXPECT_EQ(same(Database::personCTRL().get("PersonsList")), same(both));
    EXPECT_EQ(pg->mirror()->outboxSize(), 0);
    EXPECT_TRUE(pg->conflictedUnsent().empty());
    stop();

    // Read back from the server itself, not from the copy.
    auto check = await(PgBackend::connect(server.settings(db), phone,
                                          [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }));
    const SectionSlices persons = await(check->load(QStringLiteral("PersonsDB")));
    EXPECT_EQ(same(persons.find("PersonsList")->at(0).value), same(both));
    await(check->close());
}

namespace {
class NoteBackups final : public SwitchBackups {
  public:
    NoteBackups() { SwitchBackups::install(this); }
    ~NoteBackups() override { SwitchBackups::install(nullptr); }
    QCoro::Task<void> preConvertBackup(std::shared_ptr<SliceBackend> source) override {
        sources.push_back(source ? source->kind() : SliceBackend::Kind::files);
        co_return;
    }
    QCoro::Task<void> refreshAllSections() override { co_return; }
    std::vector<SliceBackend::Kind> sources;
};
} // namespace

// Local books go to the server, are changed there, and come back to local
// files; the server's own books are backed up before they are overwritten.
TEST_F(ServerBooksTest, BooksMoveToTheServerAndBackToLocalFiles) {
    PgTestServer& server = PgTestServer::shared();
    const QString phone = QStringLiteral("+989121112222");
    const QString role = PgSettings::pgUserFor(phone), db = PgSettings::pgDatabaseFor(phone);
    server.execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
    NoteBackups backups;
    const QString folder = await(Database::resolveDbPath());
    await(StorageService::loadConfig(folder));
    PgSettings base;
    base.host = QStringLiteral("127.0.0.1");
    base.port = server.port();
    await(StorageService::saveLogin(base, phone, QStringLiteral("pw")));

    await(Database::databaseInit(phone));
    EXPECT_TRUE(await(Database::personCTRL().write("PersonsList", Json::array({person("P1")}))).isStored());
    await(StorageSwitch::switchStorage(true, nullptr, base, StorageKind::postgres));
    ASSERT_TRUE(serverBackend());
    EXPECT_EQ(same(Database::personCTRL().get("PersonsList")), same(Json::array({person("P1")})));
    EXPECT_EQ(backups.sources.size(), 1u);

    const Json two = Json::array({person("P1"), person("P2")});
    EXPECT_TRUE(await(Database::personCTRL().write("PersonsList", two)).isStored());
    await(StorageSwitch::switchStorage(true, nullptr, std::nullopt, StorageKind::files));
    EXPECT_FALSE(serverBackend());
    EXPECT_EQ(same(Database::personCTRL().get("PersonsList")), same(two));
    ASSERT_EQ(backups.sources.size(), 3u) << "the local files held books: backed up too";
    EXPECT_EQ(backups.sources[2], SliceBackend::Kind::files);

    // Back to the server without copying: its books as they are.
    await(StorageSwitch::switchStorage(false, nullptr, std::nullopt, StorageKind::postgres));
    EXPECT_EQ(same(Database::personCTRL().get("PersonsList")), same(two));
    endRun();
}
