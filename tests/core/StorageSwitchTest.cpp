// Moving the open books between local files and the server (an in-memory
// server here): the backups first, the copy, the reopening, and going back
// when the new kind cannot be opened.
#include "core/Database.h"
#include "core/StorageSwitch.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/TestPhone.h"

#include <gtest/gtest.h>

namespace {


class FakeSwitchBackups final : public SwitchBackups {
  public:
    FakeSwitchBackups() { SwitchBackups::install(this); }
    ~FakeSwitchBackups() override { SwitchBackups::install(nullptr); }
    QCoro::Task<void> preConvertBackup(std::shared_ptr<SliceBackend> source) override {
        // What the backup would hold: the books as the source has them.
        sources.push_back(source ? std::optional<SliceBackend::Kind>(source->kind()) : std::nullopt);
        if (source) seenMain.push_back((co_await source->load(QStringLiteral("MainDB"))).find("k")->at(0).value);
        co_return;
    }
    QCoro::Task<void> refreshAllSections() override {
        ++refreshes;
        co_return;
    }
    std::vector<std::optional<SliceBackend::Kind>> sources;
    std::vector<Json> seenMain;
    int refreshes = 0;
};

SliceMap slice(const char* key, int year, Json value) {
    SliceChange change;
    change.slice = {QString::fromUtf8(key), year};
    change.value = std::move(value);
    return {change};
}

class StorageSwitchTest : public BooksFixture {
  protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::unique_ptr<FakeSwitchBackups> backups = std::make_unique<FakeSwitchBackups>();
    QString folder;
    QStringList steps;

    void SetUp() override {
        BooksFixture::SetUp();
        folder = await(Database::resolveDbPath());
        await(StorageService::loadConfig(folder));
    }
    // Books in local files, opened.
    void openLocal(int k) {
        auto files = std::make_shared<FileBackend>(folder, kPhone);
        await(files->writeSlices(QStringLiteral("MainDB"), slice("k", 0, Json(k))));
        await(files->writeSlices(QStringLiteral("SellDB"), slice("L", 1403, Json::array({{{"Tag", "t"}}}))));
        await(files->flush());
        await(Database::databaseInit(kPhone));
    }
    void switchTo(StorageKind kind, bool copy, std::optional<PgSettings> pg = std::nullopt) {
        std::function<void(const QString&)> onStep = [this](const QString& text) { steps << text; };
        await(StorageSwitch::switchStorage(copy, onStep, pg, kind));
    }
    Json openMain() const {
        const Json* k = Database::mainCTRL().store()->read(QStringLiteral("k"));
        return k ? *k : Json();
    }
    Json onServer(const char* section, const char* key, int year = 0) {
        const SectionSlices& slices = server->books[kPhone].sections[QString::fromUtf8(section)];
        const auto* years = slices.find(key);
        return years && years->count(year) ? years->at(year).value : Json();
    }
    StorageKind openKind() const {
        return StorageService::storageCTRL().backend->kind() == SliceBackend::Kind::files ? StorageKind::files
                                                                                           : StorageKind::postgres;
    }
};

} // namespace

TEST_F(StorageSwitchTest, BooksTravelToTheServerAndBackWithABackupBeforeEachMove) {
    openLocal(1);
    switchTo(StorageKind::postgres, true);
    EXPECT_EQ(onServer("MainDB", "k"), Json(1));
    EXPECT_EQ(onServer("SellDB", "L", 1403), Json::array({{{"Tag", "t"}}}));
    EXPECT_EQ(StorageService::storageCTRL().kind(), StorageKind::postgres);
    EXPECT_EQ(openKind(), StorageKind::postgres);
    EXPECT_EQ(openMain(), Json(1));
    ASSERT_EQ(backups->sources.size(), 1u) << "an empty server needs no backup of its own";
    EXPECT_FALSE(backups->sources[0]);
    EXPECT_EQ(backups->refreshes, 1);
    EXPECT_EQ(steps.front(), "پشتیبان از اطلاعات فعلی");
    EXPECT_TRUE(steps.contains("انتقال تنظیمات فروشگاه"));
    EXPECT_TRUE(steps.contains("انتقال حقوق و دستمزد"));
    EXPECT_EQ(steps.back(), "باز کردن اطلاعات از PostgreSQL");

    // Changed on the server; the local files still hold the older books, so
    // they are backed up before they are overwritten.
    await(Database::mainCTRL().store()->write(QStringLiteral("k"), Json(2)));
    await(StorageService::flush());
    steps.clear();
    switchTo(StorageKind::files, true);
    ASSERT_EQ(backups->sources.size(), 3u);
    EXPECT_FALSE(backups->sources[1]);
    EXPECT_EQ(backups->sources[2], SliceBackend::Kind::files);
    EXPECT_EQ(backups->seenMain.back(), Json(1)) << "the target's own books, before the copy";
    EXPECT_EQ(steps[1], "پشتیبان از اطلاعات قبلی فایل‌های محلی");
    EXPECT_EQ(openKind(), StorageKind::files);
    EXPECT_EQ(openMain(), Json(2));
}

TEST_F(StorageSwitchTest, WithoutCopyTheTargetsOwnBooksOpenAsTheyAre) {
    server->books[kPhone].sections[QStringLiteral("MainDB")].set("k", {{0, Json(9)}});
    openLocal(1);
    switchTo(StorageKind::postgres, false);
    EXPECT_EQ(openMain(), Json(9));
    EXPECT_TRUE(server->commits.empty()) << "nothing was written to the server";
    EXPECT_EQ(backups->sources.size(), 1u);
    switchTo(StorageKind::files, false);
    EXPECT_EQ(openMain(), Json(1));
}

TEST_F(StorageSwitchTest, BooksThatCannotBeOpenedAfterTheMoveLeaveThePreviousKindOpen) {
    openLocal(1);
    // The server's books read fine for the copy and fail once reopened.
    server->onLoad = [this](const QString& section) {
        if (steps.contains(QStringLiteral("باز کردن اطلاعات از PostgreSQL")) && section == QStringLiteral("SellDB"))
            throw StorageFailure(QStringLiteral("خواندن نشد"));
    };
    EXPECT_ANY_THROW(switchTo(StorageKind::postgres, true));
    EXPECT_EQ(StorageService::storageCTRL().kind(), StorageKind::files);
    EXPECT_EQ(openKind(), StorageKind::files);
    EXPECT_EQ(openMain(), Json(1));
    EXPECT_EQ(onServer("MainDB", "k"), Json(1)) << "the copy stays on the server";
    EXPECT_EQ(backups->refreshes, 1) << "the previous books were refreshed";
}

TEST_F(StorageSwitchTest, WithoutBackupsNothingMoves) {
    openLocal(1);
    backups.reset();
    PgSettings elsewhere;
    elsewhere.host = QStringLiteral("10.0.0.9");
    const PgSettings before = StorageService::storageCTRL().settings();
    try {
        switchTo(StorageKind::postgres, true, elsewhere);
        ADD_FAILURE() << "moved without a backup";
    } catch (const StorageFailure& f) {
        EXPECT_EQ(f.message(), StorageSwitch::noBackupText());
    }
    EXPECT_EQ(StorageService::storageCTRL().kind(), StorageKind::files);
    EXPECT_EQ(StorageService::storageCTRL().settings(), before);
    EXPECT_TRUE(server->books[kPhone].sections.empty());
    EXPECT_TRUE(steps.isEmpty());
}

// A switch that does not happen leaves the stored server as it was: its
// pinned certificate included.
TEST_F(StorageSwitchTest, AFailedSwitchRestoresTheServerSettingsWithTheKind) {
    openLocal(1);
    PgSettings pinned;
    pinned.host = QStringLiteral("10.0.0.7");
    pinned.ssl = true;
    pinned.certSha256 = QStringLiteral("AB:CD");
    await(StorageService::saveConfig(std::nullopt, pinned));
    PgSettings typed = pinned;
    typed.host = QStringLiteral("10.0.0.8");
    typed.certSha256.clear();

    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"the books fail to open on the server",
         [this] {
             server->onLoad = [this](const QString& section) {
                 if (steps.contains(QStringLiteral("باز کردن اطلاعات از PostgreSQL")) &&
                     section == QStringLiteral("SellDB"))
                     throw StorageFailure(QStringLiteral("خواندن نشد"));
             };
         }},
        {"the server cannot be reached for the copy",
         [this] { server->connectFailure = std::make_exception_ptr(StorageFailure(QStringLiteral("نرسید"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        steps.clear();
        server->onLoad = nullptr;
        server->connectFailure = nullptr;
        c.arrange();
        EXPECT_ANY_THROW(switchTo(StorageKind::postgres, true, typed));
        EXPECT_EQ(StorageService::storageCTRL().kind(), StorageKind::files);
        EXPECT_EQ(StorageService::storageCTRL().settings(), pinned);
        EXPECT_EQ(openKind(), StorageKind::files);
    }
    server->onLoad = nullptr;
    server->connectFailure = nullptr;

    // A switch that goes through keeps what was typed.
    switchTo(StorageKind::postgres, true, typed);
    EXPECT_EQ(StorageService::storageCTRL().settings(), typed);
}
