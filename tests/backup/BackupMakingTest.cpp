// Making backups of real books: what the archive holds in each form, the
// progress it reports, that a backup never overwrites a file and that a
// failure leaves nothing behind; in read-only mode it packs what the user
// sees. Then listing, verifying, the daily backup, pruning and the move of
// phone-less backups.
#include "backup/BackupArchive.h"
#include "backup/BackupPacking.h"
#include "backup/BackupService.h"

#include "core/Database.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString kPhone = QStringLiteral("+989121234567");

Json person(const char* tag, const char* name) {
    Json p = Json::object();
    p["Tag"] = tag;
    p["Name"] = name;
    return p;
}

class BackupMakingTest : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0))};
    std::unique_ptr<FakeServer> server;

    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(kPhone));
        ASSERT_TRUE(await(Database::personCTRL().write(QStringLiteral("PersonsList"),
                                                       Json::array({person("P1", "علی 'رضایی'")})))
                        .isStored());
        Json spec = Json::object();
        spec["Title"] = "نان  و شیرینی!";
        ASSERT_TRUE(await(Database::mainCTRL().writeSetting(QStringLiteral("jobSpec"), spec)).isStored());
    }
    void TearDown() override {
        BooksFixture::TearDown();
        server.reset();
    }
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        forgetRun();
        registerControllers();
        await(Database::databaseInit(kPhone));
    }
    static QString dataDir() { return BackupService::databaseDir(); }
    static QString backupDir() { return BackupService::backupDir(); }
    static QStringList backupFiles() { return FileSystem::current().listFiles(backupDir()); }
    static QStringList names(BackupArchive& archive) {
        QStringList out;
        for (const auto& e : archive.entries())
            out << e.name;
        return out;
    }
};

TEST_F(BackupMakingTest, FilesFormHoldsTheInfoAndEachContainersMainFileOnly) {
    FileSystem& fs = FileSystem::current();
    // Beside the live books: an older container with only its ".gs", copies
    // and journals, another phone's file and an export's leftover.
    fs.writeAtomic(QDir(dataDir()).filePath(QStringLiteral("BuyDB+989121234567_1402.gs")), "legacy");
    fs.writeAtomic(QDir(dataDir()).filePath(QStringLiteral("BuyDB+989121234567_1402.bak")), "legacy copy");
    fs.writeAtomic(QDir(dataDir()).filePath(QStringLiteral("SellDB+989121234567.osslog")), "journal");
    fs.writeAtomic(QDir(dataDir()).filePath(QStringLiteral("SellDB+14155550100.oss")), "someone else");
    fs.writeAtomic(QDir(dataDir()).filePath(QStringLiteral("SellDB+989121234567__export1.oss")), "scratch");
    ::chmod(
        QFile::encodeName(QDir(dataDir()).filePath(QStringLiteral("BuyDB+989121234567_1402.gs"))).constData(),
        0600);
    fs.setModifiedAt(QDir(dataDir()).filePath(QStringLiteral("BuyDB+989121234567_1402.gs")), 1600000000000);

    std::vector<BackupProgress> steps;
    const QString file = await(BackupService::createBackup(
        BackupKind::manual, [&steps](const BackupProgress& p) { steps.push_back(p); }));

    EXPECT_EQ(QFileInfo(file).fileName(),
              QStringLiteral("backup_+989121234567_نان-و-شیرینی_1404-12-10_10-00-00_manual.zip"));
    BackupArchive archive = BackupArchive::open(file);
    QStringList expected = BackupService::containerFilesOf(dataDir(), kPhone);
    for (QString& path : expected)
        path = QFileInfo(path).fileName();
    EXPECT_TRUE(expected.contains(QStringLiteral("BuyDB+989121234567_1402.gs")));
    EXPECT_TRUE(expected.contains(QStringLiteral("PersonsDB+989121234567.oss")));
    EXPECT_EQ(names(archive), QStringList{QStringLiteral("backup.json")} + expected);
    for (const QString& name : names(archive)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.endsWith(QStringLiteral(".osslog")) || name.endsWith(QStringLiteral(".ossbak")) ||
                     name.endsWith(QStringLiteral(".bak")) || name.contains(QStringLiteral("+1415")) ||
                     name.contains(QStringLiteral("__export")));
    }

    EXPECT_EQ(
        QString::fromUtf8(archive.read(QStringLiteral("backup.json"))),
        QStringLiteral("{\n  \"phone\": \"+989121234567\",\n  \"shop\": \"نان  و شیرینی!\",\n  \"kind\": "
                       "\"manual\",\n  \"storage\": \"files\",\n  \"createdAt\": \"") +
            BackupService::isoUtcText(clock.nowMicros()) + QStringLiteral("\"\n}"));
    EXPECT_EQ(archive.entries()[0].mode, 0644u);
    for (const auto& e : archive.entries()) {
        if (e.name == QStringLiteral("backup.json")) continue;
        SCOPED_TRACE(e.name.toStdString());
        const QString path = QDir(dataDir()).filePath(e.name);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(e.mode, st.st_mode & 07777);
        // Zip times count in steps of two seconds.
        EXPECT_NEAR(static_cast<double>(e.modifiedSecs), static_cast<double>(st.st_mtime), 2.0);
        EXPECT_EQ(archive.read(e.name), *fs.readAll(path));
    }

    ASSERT_GE(steps.size(), 16u);
    EXPECT_EQ(steps.front().message, QStringLiteral("در حال آماده‌سازی ..."));
    EXPECT_EQ(steps[1].message, QStringLiteral("ذخیره اطلاعات تنظیمات فروشگاه"));
    EXPECT_DOUBLE_EQ(steps[1].fraction, 0.05);
    EXPECT_EQ(steps.back().message, QStringLiteral("انجام شد"));
    EXPECT_EQ(steps.back().percent(), 100);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i].fraction, steps[i - 1].fraction) << i;
    int packed = 0;
    for (const BackupProgress& p : steps)
        packed += p.message.startsWith(QStringLiteral("فشرده‌سازی ")) ? 1 : 0;
    EXPECT_EQ(packed, expected.size());

    EXPECT_EQ(BackupService::lastBackupAt(), clock.nowMicros() / 1000);
    EXPECT_EQ(BackupService::verifyBackup(file), std::nullopt);
    EXPECT_FALSE(fs.exists(BackupPacking::partName(file)));
}

TEST_F(BackupMakingTest, ServerFormCarriesTheRowsAndReadsBackToTheSameBooks) {
    useServer();
    const StorageService::WholeBooks live =
        await(StorageService::readAll(StorageService::storageCTRL().backend));
    std::vector<BackupProgress> steps;
    const QString file = await(BackupService::createBackup(
        BackupKind::automatic, [&steps](const BackupProgress& p) { steps.push_back(p); }));
    BackupArchive archive = BackupArchive::open(file);
    EXPECT_EQ(names(archive),
              QStringList({QStringLiteral("backup.json"), QStringLiteral("tovinel_books.json"),
                           QStringLiteral("tovinel_books.sql")}));
    EXPECT_EQ(archive.readJson(QStringLiteral("backup.json"))["storage"], "postgres");

    // 0.38 comes after 0.4: the books are read once everything was flushed.
    std::vector<QString> order;
    for (const BackupProgress& p : steps)
        if (p.fraction >= 0.35 && p.fraction < 0.5) order.push_back(p.message);
    const std::vector<QString> expectedOrder = {QStringLiteral("در انتظار نوشته شدن روی دیسک ..."),
                                                QStringLiteral("اطلاعات ذخیره شد"),
                                                QStringLiteral("خواندن اطلاعات از PostgreSQL"),
                                                QStringLiteral("فشرده‌سازی tovinel_books.json")};
    EXPECT_EQ(order, expectedOrder);

    const QString json = QString::fromUtf8(archive.read(QStringLiteral("tovinel_books.json")));
    const StorageService::WholeBooks restored =
        await(StorageService::booksFromPgBackupJson(json, StorageService::PasswordAsk()));
    for (const QString& section : StorageService::sectionNames()) {
        SCOPED_TRACE(section.toStdString());
        const auto a = restored.find(section);
        const auto b = live.find(section);
        const bool liveHas = b != live.end() && !b->second.empty();
        ASSERT_EQ(a != restored.end(), liveHas);
        if (!liveHas) continue;
        for (const auto& [key, years] : b->second) {
            const auto* got = a->second.find(key);
            ASSERT_NE(got, nullptr) << key;
            for (const auto& [year, slice] : years)
                EXPECT_EQ(got->at(year).value, slice.value) << key;
        }
    }
    EXPECT_EQ(BackupService::verifyBackup(file), std::nullopt);
}

TEST_F(BackupMakingTest, ReadOnlyModePacksTheMirrorNeverTheOlderFiles) {
    auto mirror = std::make_shared<FakeFileMirror>();
    SectionSlices persons;
    persons.set("PersonsList",
                std::map<int, StoredSlice>{{0, StoredSlice(Json::array({person("P9", "از سرور")}))}});
    mirror->sections[QStringLiteral("PersonsDB")] = persons;
    StorageController& storage = StorageService::storageCTRL();
    const std::shared_ptr<SliceBackend> live = storage.backend;
    storage.backend = std::make_shared<FakeMirrorBackend>(mirror, std::nullopt);

    const QString file = await(BackupService::createBackup());
    QTemporaryDir out;
    BackupArchive archive = BackupArchive::open(file);
    archive.extractTo(out.path());
    EXPECT_EQ(archive.readJson(QStringLiteral("backup.json"))["storage"], "files");
    const StorageService::WholeBooks books = await(StorageService::importFromFiles(out.path(), kPhone));
    ASSERT_TRUE(books.count(QStringLiteral("PersonsDB")));
    EXPECT_EQ(books.at(QStringLiteral("PersonsDB")).find("PersonsList")->at(0).value[0]["Tag"], "P9");

    // Sealed books would leave the mirror opened in plain files.
    FileSystem::current().remove(file);
    storage.backend = std::make_shared<FakeMirrorBackend>(
        mirror, BooksCipher::deriveSync(QStringLiteral("pw"), QByteArray(16, 's'), 1));
    try {
        await(BackupService::createBackup());
        ADD_FAILURE() << "sealed books were packed";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("رمز")));
    }
    EXPECT_TRUE(backupFiles().isEmpty());
    storage.backend = live;
}

TEST_F(BackupMakingTest, BackupsInOneSecondOrAtOnceNeverOverwrite) {
    FileSystem& fs = FileSystem::current();
    // Another program's file holds the first name already.
    const QString theirs =
        QDir(backupDir())
            .filePath(QStringLiteral("backup_+989121234567_نان-و-شیرینی_1404-12-10_10-00-00_manual.zip"));
    fs.writeAtomic(theirs, "theirs");
    const QString first = await(BackupService::createBackup());
    const QString second = await(BackupService::createBackup());
    auto a = BackupService::createBackup(BackupKind::manual);
    auto b = BackupService::createBackup(BackupKind::manual);
    const QString third = await(std::move(a));
    const QString fourth = await(std::move(b));
    EXPECT_EQ(*fs.readAll(theirs), QByteArray("theirs"));
    const QStringList made = {first, second, third, fourth};
    for (int i = 0; i < made.size(); ++i)
        EXPECT_TRUE(made[i].endsWith(QStringLiteral("10-00-0%1_manual.zip").arg(i + 1)))
            << made[i].toStdString();
    EXPECT_EQ(backupFiles().size(), 5);
}

TEST_F(BackupMakingTest, AFailedPackingOrRenameLeavesNoFileAndNoNewBackupTime) {
    const std::int64_t before = Database::mainCTRL().lastBackupAt();
    {
        FaultyFileSystem faulty;
        faulty.failOn(FaultyFileSystem::Op::RenameNoReplace);
        EXPECT_THROW(await(BackupService::createBackup()), BackupError);
    }
    EXPECT_TRUE(backupFiles().isEmpty());
    EXPECT_EQ(Database::mainCTRL().lastBackupAt(), before);

    // A file gone between listing and packing.
    QTemporaryDir src;
    const QString kept = QDir(src.path()).filePath(QStringLiteral("MainDB+989121234567.oss"));
    FileSystem::current().writeAtomic(kept, "x");
    const QString zip = QDir(backupDir()).filePath(QStringLiteral("gone.zip"));
    EXPECT_THROW(await(BackupPacking::zipInBackground(
                     "{}", [](int) {},
                     {kept, QDir(src.path()).filePath(QStringLiteral("SellDB+989121234567.oss"))}, zip, 0)),
                 BackupError);
    EXPECT_TRUE(backupFiles().isEmpty());
}

// The backup folder replaced by a file: the user reads in Persian what
// happened and what to do, with the folder's path as a left-to-right run; the
// system's own words go to the developer log.
TEST_F(BackupMakingTest, AFolderThatCannotBeMadeIsToldInPersian) {
    const QString dir = backupDir();
    ASSERT_TRUE(QDir(dir).removeRecursively());
    FileSystem::current().writeAtomic(dir, "not a folder");
    QStringList logged;
    const DevLog::Sink previous = DevLog::installSink([&logged](const QString& line) { logged << line; });
    QString message;
    try {
        await(BackupService::createBackup());
    } catch (const BackupError& e) {
        message = e.message();
    }
    DevLog::installSink(previous);
    ASSERT_TRUE(QFile::remove(dir));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.startsWith(QStringLiteral("فایل پشتیبان ساخته نشد: پوشه "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QChar(0x2066) + QDir::toNativeSeparators(dir) + QChar(0x2069))) << message.toStdString();
    static const QRegularExpression isolated(QStringLiteral("\\x{2066}[^\\x{2069}]*\\x{2069}"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    EXPECT_FALSE(QString(message).remove(isolated).contains(latin)) << message.toStdString();
    EXPECT_TRUE(logged.join('\n').contains(QStringLiteral("could not create the folder"))) << logged.join('\n').toStdString();
}

TEST_F(BackupMakingTest, DailyBackupIsDueAtTwentyFourHoursNotBefore) {
    const std::int64_t now = clock.nowMicros() / 1000;
    constexpr std::int64_t minute = 60'000;
    ASSERT_TRUE(await(Database::mainCTRL().writeSetting(QStringLiteral("lastBackupAt"),
                                                        Json(now - 24 * 60 * minute + minute)))
                    .isStored());
    await(BackupService::runDailyBackupIfDue());
    EXPECT_TRUE(backupFiles().isEmpty());
    ASSERT_TRUE(
        await(Database::mainCTRL().writeSetting(QStringLiteral("lastBackupAt"), Json(now - 24 * 60 * minute)))
            .isStored());
    await(BackupService::runDailyBackupIfDue());
    ASSERT_EQ(backupFiles().size(), 1);
    EXPECT_TRUE(backupFiles()[0].endsWith(QStringLiteral("_auto.zip")));
    EXPECT_EQ(BackupService::lastBackupAt(), now);
    // A text is no backup time: due.
    ASSERT_TRUE(await(Database::mainCTRL().writeSetting(QStringLiteral("lastBackupAt"), Json("yesterday")))
                    .isStored());
    EXPECT_TRUE(BackupService::isBackupDue());
}

TEST_F(BackupMakingTest, PruningKeepsSevenAutomaticAndEveryOtherKind) {
    FileSystem& fs = FileSystem::current();
    QStringList autos;
    const auto make = [&](const QString& name, int age) {
        const QString path = QDir(backupDir()).filePath(name);
        fs.writeAtomic(path, "zip");
        fs.setModifiedAt(path, 1700000000000 - age * 1000LL);
        return path;
    };
    for (int i = 0; i < 9; ++i)
        autos << make(QStringLiteral("backup_+989121234567_1404-01-%1_10-00-00_auto.zip").arg(10 + i),
                      100 - i);
    const QString manual = make(QStringLiteral("backup_+989121234567_1404-01-01_10-00-00_manual.zip"), 500);
    const QString point =
        make(QStringLiteral("backup_+989121234567_1404-01-01_10-00-00_restore-point.zip"), 600);
    const QString other = make(QStringLiteral("backup_+14155550100_1404-01-01_10-00-00_auto.zip"), 700);
    BackupService::pruneAutomaticBackups();
    // The two oldest automatic ones go.
    EXPECT_FALSE(fs.exists(autos[0]));
    EXPECT_FALSE(fs.exists(autos[1]));
    for (int i = 2; i < 9; ++i)
        EXPECT_TRUE(fs.exists(autos[i])) << i;
    EXPECT_TRUE(fs.exists(manual));
    EXPECT_TRUE(fs.exists(point));
    EXPECT_TRUE(fs.exists(other));
    // Listing: this phone's only, newest first.
    const std::vector<BackupEntry> listed = BackupService::listBackups();
    ASSERT_EQ(listed.size(), 9u);
    EXPECT_EQ(listed.front().file, autos[8]);
    EXPECT_EQ(listed.back().file, point);
}

// A backup killed while libzip wrote its temporary file, one killed after
// packing but before the rename, and a restore killed while it inflated:
// the next start, once the books are open, removes what they left, and
// nothing else.
TEST_F(BackupMakingTest, AStartRemovesWhatAKilledBackupOrRestoreLeft) {
    FileSystem& fs = FileSystem::current();
    const QString made = await(BackupService::createBackup(BackupKind::manual));
    const QString prefix = QStringLiteral("backup_") + kPhone + QStringLiteral("_1404-12-01_10-00-0");
    const QStringList left = {prefix + QStringLiteral("0_restore-point.zip.part.Xq7Lm2"),
                              prefix + QStringLiteral("1_manual.zip.part")};
    const QStringList kept = {// Another phone's books may be open in another window.
                              QStringLiteral("backup_+14155550100_1404-12-01_10-00-00_auto.zip.part.Ab12Cd"),
                              // Not a backup of this program.
                              QStringLiteral("notes.zip.part"),
                              prefix + QStringLiteral("2_manual.zip.partial")};
    for (const QString& name : left + kept)
        fs.writeAtomic(QDir(backupDir()).filePath(name), QByteArray(19 << 10, 'z'));
    const QString scratch = FileSystem::folderOf(dataDir()) + QStringLiteral("/accounting_restore_Kd93Qe");
    fs.makeFolders(scratch + QStringLiteral("/archive"));
    fs.writeAtomic(scratch + QStringLiteral("/archive/PersonsDB") + kPhone + QStringLiteral(".oss"), "half");

    await(BackupService::runDailyBackupIfDue());

    for (const QString& name : left)
        EXPECT_FALSE(fs.exists(QDir(backupDir()).filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(fs.exists(QDir(backupDir()).filePath(name))) << name.toStdString();
    EXPECT_TRUE(fs.exists(made));
    EXPECT_FALSE(QFileInfo::exists(scratch));
}

TEST_F(BackupMakingTest, LegacyBackupsMoveOntoThePhoneOnce) {
    FileSystem& fs = FileSystem::current();
    const QStringList legacy = {QStringLiteral("backup_1403-01-02_03-04-05_auto.zip"),
                                QStringLiteral("backup_shop_1403-01-02_03-04-06_manual.zip"),
                                QStringLiteral("backup_1403-01-02_03-04-07_exit.zip")};
    for (const QString& name : legacy)
        fs.writeAtomic(QDir(backupDir()).filePath(name), name.toUtf8());
    // The third's new name is taken: it stays.
    fs.writeAtomic(
        QDir(backupDir()).filePath(QStringLiteral("backup_+989121234567_1403-01-02_03-04-07_exit.zip")), "x");
    fs.writeAtomic(QDir(backupDir()).filePath(QStringLiteral("notes.zip")), "x");

    EXPECT_EQ(BackupService::assignLegacyBackupsTo(kPhone), 2);
    EXPECT_EQ(BackupService::assignLegacyBackupsTo(kPhone), 0);
    QStringList files = backupFiles();
    files.sort();
    QStringList expected = {QStringLiteral("backup_+989121234567_1403-01-02_03-04-05_auto.zip"),
                            QStringLiteral("backup_+989121234567_1403-01-02_03-04-07_exit.zip"),
                            QStringLiteral("backup_+989121234567_shop_1403-01-02_03-04-06_manual.zip"),
                            QStringLiteral("backup_1403-01-02_03-04-07_exit.zip"),
                            QStringLiteral("notes.zip")};
    expected.sort();
    EXPECT_EQ(files, expected);
}

TEST_F(BackupMakingTest, VerifyingNamesWhatTheBackupLacks) {
    const QString file = await(BackupService::createBackup());
    EXPECT_EQ(BackupService::verifyBackup(file), std::nullopt);
    EXPECT_EQ(BackupService::verifyBackup(file + QStringLiteral(".missing")),
              QStringLiteral("فایل پشتیبان ساخته نشد."));
    // A container that came after the backup is missing from it.
    FileSystem::current().writeAtomic(
        QDir(dataDir()).filePath(QStringLiteral("BanksDB+989121234567_1402.gs")), "x");
    const std::optional<QString> answer = BackupService::verifyBackup(file);
    ASSERT_TRUE(answer);
    EXPECT_EQ(
        *answer,
        QStringLiteral("این بخش‌ها در نسخه پشتیبان نیستند: بانک‌ها"));
}

TEST_F(BackupMakingTest, ExportAndImportBesideTheOpenBooksTouchOnlyTheirFolder) {
    BooksStore* store = Database::personCTRL().store();
    const StorageService::WholeBooks live =
        await(StorageService::readAll(StorageService::storageCTRL().backend));
    QTemporaryDir scratch;
    // The same phone's containers in another folder are other containers.
    auto other = std::make_shared<FileBackend>(scratch.path(), kPhone);
    StorageService::WholeBooks changed = live;
    changed[QStringLiteral("PersonsDB")].set(
        "PersonsList", std::map<int, StoredSlice>{{0, StoredSlice(Json::array({person("X", "دیگری")}))}});
    await(StorageService::writeAll(other, changed, {}));
    EXPECT_EQ((*store->value(QStringLiteral("PersonsList")))[0]["Tag"], "P1");

    QTemporaryDir exported;
    const QStringList files = await(StorageService::exportToFiles(live, exported.path(), kPhone));
    EXPECT_FALSE(files.isEmpty());
    for (const QString& name : FileSystem::current().listFiles(exported.path())) {
        if (!name.contains(QStringLiteral("__export"))) continue;
        EXPECT_EQ(VeskSecureStorage::find(name.left(name.lastIndexOf(QLatin1Char('.'))), exported.path()),
                  nullptr)
            << name.toStdString();
    }
    const StorageService::WholeBooks back = await(StorageService::importFromFiles(exported.path(), kPhone));
    EXPECT_EQ(back.at(QStringLiteral("PersonsDB")).find("PersonsList")->at(0).value,
              live.at(QStringLiteral("PersonsDB")).find("PersonsList")->at(0).value);
    // The live books are as they were, in memory and on disk.
    await(StorageService::flush());
    const StorageService::WholeBooks after =
        await(StorageService::readAll(StorageService::storageCTRL().backend));
    EXPECT_EQ(after.at(QStringLiteral("PersonsDB")).find("PersonsList")->at(0).value[0]["Tag"], "P1");
    EXPECT_TRUE(QDir(exported.path()).removeRecursively());
}

} // namespace
