// Restoring backups and the factory reset over real books in a temporary
// folder (and the fake server): round trips, another phone's archive,
// archives refused whole, writes of the replaced books dropped, refusals in
// read-only and closed books, the reset's end state.
#include "ArchiveCrafting.h"
#include "backup/BackupArchive.h"
#include "backup/BackupService.h"
#include "backup/FactoryResetService.h"
#include "backup/RestoreService.h"
#include "core/BusinessLogo.h"
#include "core/Database.h"
#include "platform/FileSystem.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakeDiskSpace.h"
#include "platform/testing/FaultyFileSystem.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/TestPhone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>

namespace {

const QString kOtherPhone = QStringLiteral("+989351112233");

Json personRecord(const char* tag, const char* name) { return {{"Tag", tag}, {"Name", name}}; }

// A zip written entry by entry as a hostile or broken archive would be.
struct RawEntry {
    std::string name;
    QByteArray bytes;
    bool symlink = false;
};
void writeZip(const QString& path, const std::vector<RawEntry>& entries) {
    std::vector<ArchiveCrafting::Entry> crafted;
    // libzip refuses a second entry of one name: it is given another of the
    // same length and renamed in the bytes.
    std::set<std::string> names;
    std::string twin;
    for (const RawEntry& entry : entries) {
        ArchiveCrafting::Entry e{entry.name, entry.bytes};
        if (entry.symlink) e.mode = 0120777;
        if (!names.insert(entry.name).second) {
            twin = entry.name;
            e.name[0] = '#';
        }
        crafted.push_back(e);
    }
    QByteArray bytes = ArchiveCrafting::zip(crafted);
    if (!twin.empty()) {
        std::string other = twin;
        other[0] = '#';
        bytes = ArchiveCrafting::renamed(bytes, other, twin);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class RestoreTest : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    std::unique_ptr<FakeServer> server;
    int seeded = 0;
    int sessionsEnded = 0;
    bool signedIn = true;

    void SetUp() override {
        BooksFixture::SetUp();
        BackupService::SessionHooks hooks;
        hooks.seedDefaultAdminIfEmpty = [this]() -> QCoro::Task<void> {
            ++seeded;
            co_return;
        };
        hooks.revalidateSession = [this] { return signedIn; };
        hooks.endSession = [this] { ++sessionsEnded; };
        BackupService::setSessionHooks(hooks);
        await(Database::databaseInit(kPhone));
    }
    void TearDown() override {
        BackupArchive::defaultLimits() = {};
        BackupService::setSessionHooks({});
        FileBackend::onReplaceStep = nullptr;
        BooksFixture::TearDown();
        server.reset();
    }
    void useServer() {
        server = std::make_unique<FakeServer>();
        await(StorageService::saveConfig(StorageKind::postgres));
        reopen(kPhone);
    }
    void reopen(const QString& phone) {
        forgetRun();
        registerControllers();
        await(Database::databaseInit(phone));
    }

    static void writePersons(Json list) {
        ASSERT_TRUE(await(Database::personCTRL().write(QStringLiteral("PersonsList"), std::move(list))).isStored());
    }
    static void writeTitle(const char* title) {
        Json spec = Json::object();
        spec["Title"] = title;
        ASSERT_TRUE(await(Database::mainCTRL().writeSetting(QStringLiteral("jobSpec"), spec)).isStored());
    }
    // What the tests compare: one list, one map and one setting.
    static Json shown() {
        return Json::array({Database::personCTRL().get(QStringLiteral("PersonsList")),
                            Database::productCTRL().get(QStringLiteral("ProductsList")),
                            Database::mainCTRL().jobSpec()});
    }
    // The same after the program opened the books again.
    Json stored(const QString& phone = kPhone) {
        await(StorageService::flush());
        reopen(phone);
        return shown();
    }
    void seedBooksA() {
        writePersons(Json::array({personRecord("p1", "علی"), personRecord("p2", "مریم")}));
        ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"),
                                                       Json::array({{{"Tag", "k1"}, {"Name", "چای"}}})))
                        .isStored());
        writeTitle("فروشگاه الف");
    }
    void changeToB() {
        writePersons(Json::array({personRecord("p3", "رضا")}));
        ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), Json::array())).isStored());
        writeTitle("فروشگاه ب");
    }
    static QString backupDir() { return BackupService::backupDir(); }
    static int backupCount() { return int(QDir(backupDir()).entryList({"*.zip"}, QDir::Files).size()); }
    static QStringList backupFiles() { return QDir(backupDir()).entryList(QDir::Files, QDir::Name); }
    // Scratch folders a restore left beside the books.
    static QStringList leftScratch() {
        return QDir(QFileInfo(BackupService::databaseDir()).path())
            .entryList({"accounting_restore_*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(RestoreTest, ARestoreBringsBackTheBackupAndItsRestorePointTheChange) {
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "fake server" : "files");
        if (onServer) useServer();
        seedBooksA();
        const Json a = shown();
        const QString backup = await(BackupService::createBackup(BackupKind::manual));
        clock.advanceMillis(5000);
        changeToB();
        const Json b = shown();
        ASSERT_NE(a, b);

        const QString restorePoint = await(RestoreService::restoreFromZip(backup, {}));
        EXPECT_EQ(BackupService::fromFileName(QFileInfo(restorePoint).fileName()), BackupKind::restorePoint);
        EXPECT_TRUE(leftScratch().isEmpty());
        EXPECT_EQ(shown(), a);
        EXPECT_EQ(Database::mainCTRL().lastBackupAt(), clock.nowMicros() / 1000);
        EXPECT_GE(seeded, 1);
        EXPECT_EQ(sessionsEnded, 0);
        EXPECT_EQ(stored(), a);

        clock.advanceMillis(5000);
        await(RestoreService::restoreFromZip(restorePoint, {}));
        EXPECT_EQ(shown(), b);
        EXPECT_EQ(stored(), b);
    }
}

TEST_F(RestoreTest, AnotherPhonesArchiveRestoresIntoThisOne) {
    seedBooksA();
    const Json a = shown();
    const QString backup = await(BackupService::createBackup(BackupKind::manual));
    reopen(kOtherPhone);
    ASSERT_NE(shown(), a);
    signedIn = false;
    await(RestoreService::restoreFromZip(backup, {}));
    EXPECT_EQ(shown(), a);
    // Nobody signed in after the books changed: the session ends.
    EXPECT_EQ(sessionsEnded, 1);
    EXPECT_EQ(stored(kOtherPhone), a);
    // The first phone's books are untouched.
    EXPECT_EQ(stored(kPhone), a);
    EXPECT_TRUE(QDir(BackupService::databaseDir()).entryList({"*" + kOtherPhone + "*.oss"}).size() >= 3);
}

TEST_F(RestoreTest, AnArchiveThatIsUnsafeOrHoldsNoBooksIsRefusedBeforeAnyChange) {
    seedBooksA();
    const Json a = shown();
    const QString good = await(BackupService::createBackup(BackupKind::manual));
    // A real container file of these books, to smuggle beside a bad entry.
    const QString persons = QDir(BackupService::databaseDir()).filePath("PersonsDB" + kPhone + ".oss");
    QFile file(persons);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray container = file.readAll();
    const std::string name = ("PersonsDB" + kPhone + ".oss").toStdString();
    const QByteArray info = R"({"phone": "x", "storage": "files"})";
    changeToB();
    const Json b = shown();

    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
    };
    const std::vector<Case> cases = {
        {"parent folder", {{"backup.json", info}, {name, container}, {"../x", "x"}}},
        {"root", {{"backup.json", info}, {name, container}, {"/x", "x"}}},
        {"backslash", {{"backup.json", info}, {name, container}, {"a\\b", "x"}}},
        {"symlink", {{"backup.json", info}, {name, container}, {"SellDB" + kPhone.toStdString() + ".oss", "/etc/passwd", true}}},
        {"duplicate", {{"backup.json", info}, {name, container}, {name, container}}},
        {"undecodable container", {{"backup.json", info}, {name, container}, {"SellDB" + kPhone.toStdString() + ".oss", "not a container"}}},
        {"only backup.json", {{"backup.json", info}}},
        {"bad server form", {{"backup.json", info}, {"tovinel_books.json", R"({"rows": 5})"}}},
    };
    // Four megabytes of zeros deflate to a few kilobytes: far over the ratio
    // once the floor that spares small archives is lowered. They start as a
    // container does, so the caps are what refuses them.
    const std::string sell = "SellDB" + kPhone.toStdString() + ".oss";
    BackupArchive::defaultLimits().ratioFloor = 256 << 10;
    const QByteArray zeros = container.left(BackupArchive::kHeadBytes) + QByteArray(4 << 20, '\0');
    const std::vector<Case> bombs = {
        {"a bomb over the ratio", {{"backup.json", info}, {name, container}, {sell, zeros}}},
        {"a bomb that declares less", {{"backup.json", info}, {name, container}, {sell, zeros}}},
    };
    const QString tooLarge = QStringLiteral("حجم بازشده فایل پشتیبان بیش از اندازه است.");
    // Refused before anything is written: no restore point, no new backup
    // time, the books as they were, no scratch folder left.
    const QStringList files = backupFiles();
    const std::int64_t lastBackup = Database::mainCTRL().lastBackupAt();
    clock.advanceMillis(60'000);
    const auto refused = [&](const QString& path) {
        const std::exception_ptr failure = failureOf(RestoreService::restoreFromZip(path, {}));
        EXPECT_TRUE(failure);
        EXPECT_EQ(shown(), b);
        EXPECT_EQ(backupFiles(), files);
        EXPECT_EQ(Database::mainCTRL().lastBackupAt(), lastBackup);
        EXPECT_EQ(BackupService::lastBackupAt().value_or(0), lastBackup);
        EXPECT_TRUE(leftScratch().isEmpty()) << leftScratch().join(' ').toStdString();
        return failure ? userFailureText(failure) : QString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QDir(tmp.path()).filePath("crafted.zip");
        writeZip(path, c.entries);
        EXPECT_FALSE(refused(path).isEmpty());
    }
    for (const Case& c : bombs) {
        SCOPED_TRACE(c.what);
        const QString path = QDir(tmp.path()).filePath("bomb.zip");
        writeZip(path, c.entries);
        if (c.what == std::string("a bomb that declares less")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray forged = ArchiveCrafting::withDeclaredSize(file.readAll(), sell, 1000);
            file.close();
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(forged);
        }
        EXPECT_EQ(refused(path), tooLarge);
    }
    BackupArchive::defaultLimits() = {};
    {
        // A sound backup that the disk has no room to inflate.
        FakeDiskSpace disk(std::int64_t(1024));
        EXPECT_EQ(refused(good), QStringLiteral("فضای خالی دیسک برای باز کردن این پشتیبان کافی نیست."));
        EXPECT_FALSE(disk.asked.isEmpty());
    }
    // A zip cut short.
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = QDir(tmp.path()).filePath("cut.zip");
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2));
    out.close();
    EXPECT_TRUE(failureOf(RestoreService::restoreFromZip(cut, {})));
    EXPECT_TRUE(is<RestoreFailure>(failureOf(RestoreService::restoreFromZip(tmp.path() + "/none.zip", {}))));
    EXPECT_EQ(stored(), b);
}

// A write the old books could not store yet is theirs: it is dropped, never
// written over the restored books when its retry comes.
TEST_F(RestoreTest, AnUnsavedWriteOfTheReplacedBooksIsDropped) {
    seedBooksA();
    const Json a = shown();
    const QString backup = await(BackupService::createBackup(BackupKind::manual));
    {
        FaultyFileSystem faulty;
        reopen(kPhone);
        ASSERT_EQ(shown(), a);
        BooksStore* old = Database::personCTRL().store();
        faulty.setDiskFull(true);
        const WriteOutcome outcome = await(
            Database::personCTRL().write(QStringLiteral("PersonsList"), Json::array({personRecord("p9", "late")})));
        ASSERT_EQ(outcome.status, WriteOutcome::Status::unsaved);
        faulty.setDiskFull(false);
        await(RestoreService::restoreFromZip(backup, {}));
        EXPECT_NE(Database::personCTRL().store(), old);
    }
    EXPECT_EQ(shown(), a);
    BooksStore::retryAllNow();
    await(StorageService::flush());
    EXPECT_EQ(shown(), a);
    EXPECT_EQ(stored(), a);
}

TEST_F(RestoreTest, ReadOnlyOrClosedBooksRefuseRestoreAndResetUpFront) {
    useServer();
    seedBooksA();
    const QString backup = await(BackupService::createBackup(BackupKind::manual));
    changeToB();
    const Json b = shown();
    const int backups = backupCount();
    const std::size_t commits = server->commits.size();
    StorageService::enterViewer(QStringLiteral("test"));
    ASSERT_TRUE(StorageService::refusesWrites());

    const std::exception_ptr restore = failureOf(RestoreService::restoreFromZip(backup, {}));
    ASSERT_TRUE(is<RestoreFailure>(restore));
    EXPECT_EQ(userFailureText(restore), WriteOutcome::readOnlyText());
    const std::exception_ptr reset = failureOf(FactoryResetService::resetToFactory({}));
    ASSERT_TRUE(is<RestoreFailure>(reset));
    EXPECT_EQ(userFailureText(reset), WriteOutcome::readOnlyText());
    EXPECT_TRUE(is<StorageUnavailable>(failureOf(StorageService::replaceBooks(WholeBooks()))));
    // Nothing made, nothing sent, nothing changed.
    EXPECT_EQ(backupCount(), backups);
    EXPECT_EQ(server->commits.size(), commits);
    EXPECT_TRUE(server->replacements.empty());
    EXPECT_EQ(shown(), b);

    // No books open at all.
    forgetRun();
    registerControllers();
    EXPECT_EQ(userFailureText(failureOf(RestoreService::restoreFromZip(backup, {}))), WriteOutcome::notOpenText());
    EXPECT_TRUE(is<RestoreFailure>(failureOf(FactoryResetService::resetToFactory({}))));
    EXPECT_EQ(backupCount(), backups);
}

TEST_F(RestoreTest, OnTheServerAFailedReplacementChangesNothingAndTheOldBackendWritesNoMore) {
    useServer();
    seedBooksA();
    const Json a = shown();
    const auto before = server->books[kPhone].sections;
    const std::shared_ptr<SliceBackend> first = StorageService::storageCTRL().backend;

    WholeBooks replacement;
    replacement[QStringLiteral("PersonsDB")].set("PersonsList", {{0, StoredSlice(Json::array({personRecord("n", "نو")}))}});
    server->failNextCommit = std::make_exception_ptr(std::runtime_error("server said no"));
    EXPECT_TRUE(failureOf(RestoreService::replaceOpenBooks(replacement)));
    EXPECT_EQ(server->books[kPhone].sections.size(), before.size());
    EXPECT_EQ(StorageService::storageCTRL().backend, first);
    EXPECT_EQ(shown(), a);
    // The books go on as before.
    writeTitle("پس از شکست");

    BooksStore* oldPersons = Database::personCTRL().store();
    await(RestoreService::replaceOpenBooks(replacement));
    EXPECT_EQ(server->replacements, std::vector<QString>{kPhone});
    EXPECT_NE(StorageService::storageCTRL().backend, first);
    EXPECT_EQ(Database::personCTRL().get(QStringLiteral("PersonsList")), Json::array({personRecord("n", "نو")}));
    EXPECT_TRUE(Database::productCTRL().get(QStringLiteral("ProductsList")).empty());
    // Only the twelve sections were in it; the server holds nothing else of them.
    EXPECT_FALSE(server->books[kPhone].sections.count(QStringLiteral("ProductsDB")));
    SliceChange late;
    late.slice = {QStringLiteral("PersonsList"), 0};
    late.value = Json::array();
    EXPECT_TRUE(is<BooksClosed>(failureOf(first->writeSlices(QStringLiteral("PersonsDB"), SliceMap{late}))));
    if (oldPersons) {
        const WriteOutcome late = await(oldPersons->write(QStringLiteral("PersonsList"), Json::array()));
        EXPECT_FALSE(late.isStored());
    }
    EXPECT_EQ(stored(), shown());
    EXPECT_EQ(Database::personCTRL().get(QStringLiteral("PersonsList")), Json::array({personRecord("n", "نو")}));
}

TEST_F(RestoreTest, TheResetPhraseIsTrimmedButOtherwiseExact) {
    const QString phrase = FactoryResetService::confirmationPhrase();
    const struct {
        QString typed;
        bool passes;
    } cases[] = {
        {phrase, true},
        {"  " + phrase + "\t ", true},
        {QStringLiteral("حذف  کامل اطلاعات"), false},
        {QStringLiteral("حذفکامل اطلاعات"), false},
        {QStringLiteral("حذف کامل اطلاعاط"), false},
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(FactoryResetService::phraseMatches(c.typed), c.passes) << c.typed.toStdString();
    EXPECT_EQ(FactoryResetService::acknowledgements().size(), 3);
}

TEST_F(RestoreTest, AResetEmptiesEverySectionAndLeavesAFreshState) {
    seedBooksA();
    await(Database::mainCTRL().setDarkMode(true));
    FileSystem::current().makeFolders(BusinessLogo::folder());
    FileSystem::current().writeAtomic(BusinessLogo::folder() + "/Logo.svg", "<svg/>");
    clock.advanceMillis(60'000);

    std::vector<BackupProgress> steps;
    const FactoryResetResult result =
        await(FactoryResetService::resetToFactory([&steps](const BackupProgress& step) { steps.push_back(step); }));
    EXPECT_TRUE(QFileInfo::exists(result.backupFile));
    EXPECT_EQ(BackupService::fromFileName(QFileInfo(result.backupFile).fileName()), BackupKind::preReset);
    EXPECT_TRUE(Database::personCTRL().get(QStringLiteral("PersonsList")).empty());
    EXPECT_TRUE(Database::productCTRL().get(QStringLiteral("ProductsList")).empty());
    EXPECT_FALSE(Database::mainCTRL().darkMode());
    EXPECT_EQ(Database::mainCTRL().lastBackupAt(), clock.nowMicros() / 1000);
    EXPECT_EQ(BackupService::lastBackupAt(), clock.nowMicros() / 1000);
    EXPECT_FALSE(QFileInfo::exists(BusinessLogo::folder()));
    EXPECT_GE(seeded, 1);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().fraction, 1.0);
    EXPECT_EQ(steps.back().message, QStringLiteral("انجام شد"));
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].fraction, steps[i].fraction) << i;
    const auto verifying = std::find_if(steps.begin(), steps.end(), [](const BackupProgress& s) {
        return s.message == QStringLiteral("بررسی سلامت نسخه پشتیبان");
    });
    ASSERT_NE(verifying, steps.end());
    for (auto it = steps.begin(); it != verifying; ++it) EXPECT_LE(it->fraction, 0.5);

    const Json after = stored();
    EXPECT_TRUE(after[0].empty());
    EXPECT_TRUE(after[1].empty());
    EXPECT_FALSE(Database::mainCTRL().darkMode());
    // The pre-reset backup brings everything back.
    await(RestoreService::restoreFromZip(result.backupFile, {}));
    EXPECT_EQ(Database::personCTRL().get(QStringLiteral("PersonsList")).size(), 2u);
}

TEST_F(RestoreTest, AResetWhoseBackupFailsErasesNothing) {
    seedBooksA();
    const Json a = shown();
    // The backup folder cannot be made: no backup, no reset.
    const QString folder = backupDir();
    FileSystem::current().removeFolder(folder);
    FileSystem::current().writeAtomic(folder, "a file where the folder goes");
    EXPECT_TRUE(failureOf(FactoryResetService::resetToFactory({})));
    EXPECT_EQ(shown(), a);
    EXPECT_EQ(stored(), a);
}

} // namespace
