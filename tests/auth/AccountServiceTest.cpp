#include "auth/AccountService.h"

#include "auth/AuthContainer.h"
#include "auth/UserService.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "platform/Folders.h"
#include "platform/PlatformError.h"
#include "platform/testing/FaultyFileSystem.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/BooksFixture.h"
#include "support/TestPhone.h"

#include <QDir>
#include <QFile>

namespace {

const QString kOtherPhone = QStringLiteral("+989351112233");

class FakeBackups final : public BackupServices {
public:
    FakeBackups() { BackupServices::install(this); }
    ~FakeBackups() override { BackupServices::install(nullptr); }
    void runDailyBackupIfDue() override { ++dailyRuns; }
    QCoro::Task<int> assignLegacyBackupsTo(QString phone) override {
        assignedTo << phone;
        co_return 2;
    }
    int dailyRuns = 0;
    QStringList assignedTo;
};

class AccountServiceTest : public BooksFixture {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::unique_ptr<FakeBackups> backups = std::make_unique<FakeBackups>();
    QString data;

    void SetUp() override {
        BooksFixture::SetUp();
        data = await(Database::resolveDbPath());
    }
    void registerControllers() override {
        BooksFixture::registerControllers();
        ControllerRegistry::make<AccountController>();
    }
    void forgetRun() override {
        UserService::resetForTests();
        MainController::onThemeMode = nullptr;
        BooksFixture::forgetRun();
    }
    // The next start of the program over the same folder.
    void restart() {
        forgetRun();
        registerControllers();
        await(AccountService::init());
    }
    AccountController& account() { return AccountService::accountCTRL(); }
    void touch(const QString& name) {
        QFile file(data + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QStringList files() { return QDir(data).entryList(QDir::Files, QDir::Name); }
};

TEST_F(AccountServiceTest, AConfirmedNumberOpensItsBooksNowAndAtTheNextStart) {
    await(AccountService::init());
    EXPECT_EQ(account().activePhone(), "");
    EXPECT_EQ(Database::mainCTRL().store(), nullptr);

    await(AccountService::confirmPhone(kPhone));
    EXPECT_EQ(account().activePhone(), kPhone);
    EXPECT_FALSE(account().locked());
    EXPECT_EQ(Database::mainCTRL().phone(), kPhone);
    // New books get the default administrator.
    ASSERT_EQ(Database::usersCTRL().get("UsersList").size(), 1u);
    EXPECT_EQ(backups->dailyRuns, 1);

    restart();
    EXPECT_EQ(account().activePhone(), kPhone);
    EXPECT_EQ(Database::usersCTRL().get("UsersList").size(), 1u);
    EXPECT_EQ(AccountService::lastPhone(), kPhone);

    // Signing out keeps the number for the phone page but opens nothing next time.
    await(AccountService::signOut());
    EXPECT_EQ(account().activePhone(), "");
    restart();
    EXPECT_EQ(account().activePhone(), "");
    EXPECT_EQ(AccountService::lastPhone(), kPhone);
    EXPECT_EQ(AccountService::storedPhone(), "");
}

TEST_F(AccountServiceTest, OpenedBooksShowTheirThemeAndReloadedBooksPopToTheFirstPage) {
    std::vector<bool> themes;
    int pops = 0;
    MainController::onThemeMode = [&](bool dark) { themes.push_back(dark); };
    await(AccountService::init());
    Database::hooks().popToFirstPage = [&] { ++pops; };
    await(AccountService::confirmPhone(kPhone));
    EXPECT_EQ(themes, std::vector<bool>{false});
    await(Database::mainCTRL().setDarkMode(true));
    await(AccountService::confirmPhone(kPhone));
    EXPECT_EQ(themes, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(pops, 0);

    // Books replaced elsewhere: the pages built over the old ones go.
    await(AccountService::reloadBooks());
    EXPECT_EQ(pops, 1);
    // Reopened in place (a password given): the pages stay.
    await(AccountService::reopenBooks());
    EXPECT_EQ(pops, 1);
}

TEST_F(AccountServiceTest, AUserRemovedElsewhereIsSignedOut) {
    await(AccountService::init());
    await(AccountService::confirmPhone(kPhone));
    ASSERT_EQ(await(UserService::login(UserService::defaultAdminUsername(), UserService::initialAdminPassword())),
              std::nullopt);
    ASSERT_TRUE(Database::usersCTRL().currentUser());
    // As a reload of another computer's change would set it.
    await(Database::usersCTRL().write("UsersList", Json::array()));
    EXPECT_FALSE(Database::usersCTRL().currentUser());
}

TEST_F(AccountServiceTest, AnUnusableStorageLocksTheNumberAndRetriesLater) {
    await(AccountService::init());
    await(StorageService::saveConfig(StorageKind::postgres));
    server->reachable = false;
    await(AccountService::confirmPhone(kPhone));
    EXPECT_EQ(account().activePhone(), "");
    EXPECT_TRUE(account().locked());
    EXPECT_EQ(account().lockReason(), FakeServer::unreachableText());
    EXPECT_EQ(AccountService::storedPhone(), kPhone);

    server->reachable = true;
    EXPECT_EQ(await(AccountService::retryOpen()), std::nullopt);
    EXPECT_EQ(account().activePhone(), kPhone);
    EXPECT_FALSE(account().locked());
    EXPECT_EQ(account().lockReason(), "");

    // Nothing to retry once the stored number is open.
    const int connects = server->connects;
    await(AccountService::retryStorage());
    EXPECT_EQ(server->connects, connects);
}

TEST_F(AccountServiceTest, RetriesWithoutAStoredNumber) {
    await(AccountService::init());
    StorageService::storageCTRL().setOpenError("x");
    await(AccountService::retryStorage());
    EXPECT_EQ(StorageService::storageCTRL().openError(), "");
    EXPECT_EQ(await(AccountService::retryOpen()), QStringLiteral("ابتدا با شماره همراه وارد شوید"));
    EXPECT_EQ(account().activePhone(), "");
}

TEST_F(AccountServiceTest, AStoredServiceAddressOfBlanksKeepsTheBuiltInOne) {
    await(AccountService::init());
    AccountService::_db()->write(AuthContainer::serverUrl, "   ");
    await(AccountService::_db()->flush());
    restart();
    EXPECT_EQ(account().serverUrl(), AccountController::builtInServerUrl());
    AccountService::_db()->write(AuthContainer::serverUrl, " https://accounts.example.org/v1 ");
    await(AccountService::_db()->flush());
    restart();
    EXPECT_EQ(account().serverUrl(), "https://accounts.example.org/v1");
    // Without a session the service is not asked.
    EXPECT_THROW(await(AccountService::smsBooksPassword("pw", AuthApi::PasswordKind::Books)), AuthApiException);
}

TEST_F(AccountServiceTest, OlderBooksMoveToTheFirstConfirmedNumber) {
    const QString old = MainController::placeholderPhone();
    for (const QString& name : QStringList{"MainDB" + old + ".oss", "MainDB" + old + ".ossbak",
                                           "SellDB" + old + "_1402.osslog", "SellDB" + old + "_1402.gs",
                                           "PersonsDB" + old + ".bak", "notes.txt", "SellDB" + kPhone + "_1402.gs"})
        touch(name);
    await(AccountService::init());
    const int moved = await(AccountService::migrateContainerFiles(data, kPhone));
    EXPECT_EQ(moved, 4);
    const QStringList now = files();
    EXPECT_TRUE(now.contains("MainDB" + kPhone + ".oss"));
    EXPECT_TRUE(now.contains("SellDB" + kPhone + "_1402.osslog"));
    EXPECT_TRUE(now.contains("PersonsDB" + kPhone + ".bak"));
    // A target that exists is skipped, other files stay.
    EXPECT_TRUE(now.contains("SellDB" + old + "_1402.gs"));
    EXPECT_TRUE(now.contains("notes.txt"));
}

TEST_F(AccountServiceTest, NothingMovesOntoANumberWithBooksOfItsOwn) {
    const QString old = MainController::placeholderPhone();
    touch("MainDB" + old + ".oss");
    touch("SellDB" + old + ".oss");
    touch("MainDB" + kPhone + ".gs");
    await(AccountService::init());
    EXPECT_EQ(await(AccountService::migrateContainerFiles(data, kPhone)), 0);
    EXPECT_TRUE(files().contains("SellDB" + old + ".oss"));
}

TEST_F(AccountServiceTest, AnInterruptedMigrationResumesWhereItStopped) {
    const QString old = MainController::placeholderPhone();
    for (const char* section : {"MainDB", "SellDB", "BuyDB", "UsersDB"}) touch(QString(section) + old + ".oss");
    await(AccountService::init());
    {
        FaultyFileSystem faulty;
        // Files move in name order: BuyDB and MainDB move, then the disk refuses.
        faulty.failOn(FaultyFileSystem::Op::Rename, 2, 1);
        EXPECT_THROW(await(AccountService::migrateLegacyDataIfNeeded(kPhone)), PlatformError);
    }
    EXPECT_TRUE(files().contains("MainDB" + kPhone + ".oss"));
    const Json* migrated = AccountService::_db()->read(AuthContainer::legacyMigrated);
    EXPECT_TRUE(!migrated || *migrated != true);

    // The number now has a main container, yet the rest follows.
    await(AccountService::confirmPhone(kPhone));
    for (const char* section : {"MainDB", "SellDB", "BuyDB", "UsersDB"})
        EXPECT_TRUE(files().contains(QString(section) + kPhone + ".oss")) << section;
    EXPECT_EQ(*AccountService::_db()->read(AuthContainer::legacyMigrated), true);
    EXPECT_EQ(backups->assignedTo, QStringList{kPhone});
}

// Opening a number's books makes its containers: a move of older books that
// stopped half way must go on before, or the rest stays under the old name.
TEST_F(AccountServiceTest, AnInterruptedMoveGoesOnBeforeTheBooksOpen) {
    const QString old = MainController::placeholderPhone();
    {
        FileBackend older(data, old);
        for (const Database::SectionEntry& section : Database::_sections()) {
            const Json probe = section.name.toStdString();
            await(older.writeSlices(section.name, {SliceChange{{"Probe", 0}, probe, nullptr}}));
        }
    }
    forgetRun();
    registerControllers();
    await(AccountService::init());
    // Stored as confirming does before the move; then a few files move and
    // the disk refuses.
    AccountService::_db()->write(AuthContainer::activePhone, Json(kPhone.toStdString()));
    await(AccountService::_db()->flush());
    {
        FaultyFileSystem faulty;
        faulty.failOn(FaultyFileSystem::Op::Rename, 4, 1);
        EXPECT_THROW(await(AccountService::migrateLegacyDataIfNeeded(kPhone)), PlatformError);
    }
    ASSERT_TRUE(files().filter(old).size() > 0);

    restart();
    EXPECT_EQ(account().activePhone(), kPhone);
    for (const Database::SectionEntry& section : Database::_sections()) {
        const BooksStore* store = section.controller().store();
        ASSERT_TRUE(store) << section.name.toStdString();
        const Json* probe = store->read("Probe");
        ASSERT_TRUE(probe) << section.name.toStdString();
        EXPECT_EQ(*probe, section.name.toStdString());
    }
    EXPECT_EQ(files().filter(old), QStringList());
    EXPECT_EQ(*AccountService::_db()->read(AuthContainer::legacyMigrated), true);
}

TEST_F(AccountServiceTest, ConfirmingThePlaceholderItselfMovesNothing) {
    await(AccountService::init());
    await(AccountService::migrateLegacyDataIfNeeded(MainController::placeholderPhone()));
    EXPECT_EQ(*AccountService::_db()->read(AuthContainer::legacyMigrated), true);
    EXPECT_TRUE(backups->assignedTo.isEmpty());
}

TEST_F(AccountServiceTest, WithoutTheBackupServiceTheMigrationIsNotMarkedDone) {
    backups.reset();
    touch("MainDB" + MainController::placeholderPhone() + ".oss");
    await(AccountService::init());
    await(AccountService::migrateLegacyDataIfNeeded(kPhone));
    EXPECT_TRUE(files().contains("MainDB" + kPhone + ".oss"));
    EXPECT_EQ(AccountService::_db()->read(AuthContainer::legacyMigrated), nullptr);
}

} // namespace
