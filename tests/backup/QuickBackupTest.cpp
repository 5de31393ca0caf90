// The home page's quick backup, as the program wires it: one manual backup
// of the open books, and the backups the account part and a storage switch
// ask for installed with it.
#include "auth/AccountService.h"
#include "backup/BackupService.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "core/StorageSwitch.h"
#include "home/HomeFiguresWiring.h"
#include "platform/FileSystem.h"
#include "platform/testing/FakeClock.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <QFileInfo>
#include <QObject>
#include <gtest/gtest.h>

namespace {

class QuickBackupTest : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0))};
    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(QStringLiteral("+989121234567")));
    }
};

TEST_F(QuickBackupTest, TheHomesQuickBackupMakesAManualOne) {
    ASSERT_TRUE(await(Database::mainCTRL().writeSetting(QStringLiteral("lastBackupAt"),
                                                        Json(clock.nowMillis() - 2 * BackupService::kDayMillis)))
                    .isStored());
    ASSERT_EQ(BackupService::daysSinceLastBackup(), 2);
    // What the home banner reads when it is told of the new time.
    std::vector<std::pair<int, bool>> told;
    QObject listening;
    QObject::connect(&Database::mainCTRL(), &DataController::changed, &listening, [&told](const QString& key) {
        if (key == QLatin1String("lastBackupAt"))
            told.emplace_back(BackupService::daysSinceLastBackup(), BackupService::isBackupDue());
    });
    const HomeServices services = standardHomeServices();
    ASSERT_TRUE(services.createBackup);
    EXPECT_NE(BackupServices::current(), nullptr);
    EXPECT_NE(SwitchBackups::current(), nullptr);
    const QString file = await(services.createBackup());
    EXPECT_TRUE(FileSystem::current().exists(file));
    EXPECT_EQ(BackupService::fromFileName(QFileInfo(file).fileName()), BackupKind::manual);
    EXPECT_EQ(BackupService::listBackups().size(), 1u);
    EXPECT_EQ(BackupService::daysSinceLastBackup(), 0);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(0, false));
}

} // namespace
