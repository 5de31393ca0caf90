#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include "container/Completion.h"
#include "platform/PlatformError.h"
#include "platform/testing/DyingFileSystem.h"
#include "platform/testing/FaultyFileSystem.h"
#include "platform/testing/ForwardingFileSystem.h"
#include "support/ContainerFixture.h"
#include "support/TestCrypto.h"
#include "support/TestPhone.h"

#include <QFileInfo>
#include <QProcess>
#include <QMutex>
#include <set>

namespace {


// The real files, every write noted in order; writes to files whose path
// contains a chosen fragment fail.
class WatchedFileSystem final : public ForwardingFileSystem {
public:
    struct Record {
        QString op;
        QString file; // name only
    };

    WatchedFileSystem() { FileSystem::install(this); }
    ~WatchedFileSystem() override { FileSystem::install(nullptr); }

    void failWritesTo(const QString& fragment) {
        QMutexLocker lock(&m_mutex);
        m_failing = fragment;
    }
    void heal() { failWritesTo({}); }
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_records.clear();
    }
    std::vector<Record> records() const {
        QMutexLocker lock(&m_mutex);
        return m_records;
    }
    void note(const QString& op, const QString& path) {
        QMutexLocker lock(&m_mutex);
        if (!m_failing.isEmpty() && path.contains(m_failing))
            throw PlatformError(op, path, QStringLiteral("injected failure"));
        m_records.push_back({op, QFileInfo(path).fileName()});
    }

    void writeAtomic(const QString& path, const QByteArray& bytes) override {
        note("write", path);
        m_real.writeAtomic(path, bytes);
    }
    std::unique_ptr<AppendableFile> openAppendable(const QString& path) override {
        note("open", path);
        return std::make_unique<Appendable>(*this, m_real.openAppendable(path));
    }
    void rename(const QString& from, const QString& to) override {
        note("rename", to);
        m_real.rename(from, to);
    }
    void copy(const QString& from, const QString& to) override {
        note("copy", to);
        m_real.copy(from, to);
    }

private:
    class Appendable final : public AppendableFile {
    public:
        Appendable(WatchedFileSystem& owner, std::unique_ptr<AppendableFile> real)
            : m_owner(owner), m_real(std::move(real)) {}
        void append(const QByteArray& bytes) override {
            m_owner.note("append", path());
            m_real->append(bytes);
        }
        void sync() override {
            m_owner.note("sync", path());
            m_real->sync();
        }
        std::int64_t size() const override { return m_real->size(); }
        const QString& path() const override { return m_real->path(); }

    private:
        WatchedFileSystem& m_owner;
        std::unique_ptr<AppendableFile> m_real;
    };

    mutable QMutex m_mutex; // containers' workers write from their threads
    QString m_failing;
    std::vector<Record> m_records;
};

// Index of the first record of that container (and op, when given); -1 when none.
int firstRecord(const std::vector<WatchedFileSystem::Record>& records, const QString& container,
                const QString& op = {}) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].file.section(u'.', 0, 0) == container && (op.isEmpty() || records[i].op == op))
            return int(i);
    return -1;
}

std::set<QString> writtenFiles(const std::vector<WatchedFileSystem::Record>& records) {
    std::set<QString> files;
    for (const auto& record : records)
        if (record.op == "write") files.insert(record.file);
    return files;
}

SliceChange slice(const QString& key, int year, Json value) { return {{key, year}, std::move(value), nullptr}; }
SliceChange noSlice(const QString& key, int year) { return {{key, year}, std::nullopt, nullptr}; }
// A slice handed over as its JSON text, the way a store does.
SliceChange sliceText(const QString& key, int year, std::string text) {
    return {{key, year}, std::nullopt, std::make_shared<const std::string>(std::move(text))};
}

// Comparable, readable text of a section's slices, key order included.
std::string text(const SectionSlices& slices) {
    Json out = Json::array();
    for (const auto& [key, years] : slices) {
        Json byYear = Json::object();
        for (const auto& [year, value] : years) byYear[std::to_string(year)] = value.value;
        out.push_back(Json::array({key, byYear}));
    }
    return out.dump();
}

QString boxName(int year, const QString& section = "SellDB", const QString& phone = kPhone) {
    return FileBackend::containerName(section, phone, year);
}

class FileBackendTest : public ContainerFixture {
protected:
    // Members, so that they outlive the containers whose files they hold open.
    std::optional<WatchedFileSystem> watched;
    std::optional<FaultyFileSystem> faulty;

    void TearDown() override {
        closeAll();
        ContainerFixture::TearDown();
        faulty.reset();
        watched.reset();
    }
    void closeAll() {
        VeskSecureStorage::shutdownAll();
        FileBackend::forgetOpenContainers();
    }
    QString path(const QString& file) const { return QDir(tmp.path()).filePath(file); }
    bool has(const QString& file) const { return QFile::exists(path(file)); }
    void make(const QString& file, const QByteArray& content) const {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray content(const QString& file) const {
        QFile f(path(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A container's worker may be rewriting a file beside the caller
    // (compaction writes "<name>.tmp" and renames it): such a file is not
    // yet an entry of the folder.
    QStringList entries(const QString& folder = {}) const {
        QStringList names = QDir(folder.isEmpty() ? tmp.path() : folder)
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".tmp")); });
        return names;
    }
};

TEST_F(FileBackendTest, RefusesPhonesThatAreNotE164BeforeAnyPathIsMade) {
    const QString refused[] = {
        "0912",          "09121234567",       "+98 912 123 4567", "../x",          "+",
        "",              "+123456",           "+1234567890123456", "989121234567", "++98912123456",
        "+98912123456a", "+98912/../../etc", "+989121234567\n",  "+۹۸۹۱۲۱۲۳۴۵۶۷", "+98.912123456",
    };
    for (const QString& phone : refused) {
        SCOPED_TRACE(phone.toStdString());
        EXPECT_FALSE(FileBackend::isValidPhone(phone));
        EXPECT_THROW(FileBackend(tmp.path(), phone), std::invalid_argument);
        EXPECT_THROW(FileBackend::containerName("SellDB", phone, 0), std::invalid_argument);
    }
    EXPECT_TRUE(entries().isEmpty());

    for (const QString& phone : {QStringLiteral("+1234567"), QStringLiteral("+123456789012345"), kPhone}) {
        SCOPED_TRACE(phone.toStdString());
        EXPECT_EQ(FileBackend(tmp.path(), phone).phone(), phone);
    }
}

TEST_F(FileBackendTest, ContainerNamesAndTheirRefusals) {
    EXPECT_EQ(FileBackend::containerName("SellDB", kPhone, 0), "SellDB+989121234567");
    EXPECT_EQ(FileBackend::containerName("SellDB", kPhone, 1402), "SellDB+989121234567_1402");
    EXPECT_EQ(FileBackend::containerName("MainDB", "+1234567", 1000), "MainDB+1234567_1000");
    EXPECT_EQ(FileBackend::containerName("MainDB", "+1234567", 9999), "MainDB+1234567_9999");

    const struct {
        const char* section;
        int year;
    } refused[] = {{"SellDB", -1}, {"SellDB", 99},    {"SellDB", 999}, {"SellDB", 10000},  {"", 0},
                   {"DB", 0},      {"Sell", 0},       {"../SellDB", 0}, {"Sell DB", 0},    {"SellDB2", 0},
                   {"دفترDB", 0},  {"Sell/DB", 1402}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.year));
        EXPECT_THROW(FileBackend::containerName(c.section, kPhone, c.year), std::invalid_argument);
    }
}

TEST_F(FileBackendTest, YearOfContainerFileComparesNamesAsPlainText) {
    const struct {
        const char* file;
        std::optional<int> year;
    } cases[] = {
        {"SellDB+989121234567.oss", 0},
        {"SellDB+989121234567.ossbak", 0},
        {"SellDB+989121234567.osslog", 0},
        {"SellDB+989121234567.gs", 0},
        {"SellDB+989121234567.bak", 0},
        {"SellDB+989121234567_1402.oss", 1402},
        {"/data/books.v2/SellDB+989121234567_1401.gs", 1401},
        {"SellDB+989121234567_14023.oss", std::nullopt},
        {"SellDB+989121234567_1402.oss.migrated", std::nullopt},
        {"SellDB+989121234567_140.oss", std::nullopt},
        {"SellDB+989121234567_14a2.oss", std::nullopt},
        {"SellDB+989121234567_۱۴۰۲.oss", std::nullopt},
        {"SellDB+989121234567_0999.oss", std::nullopt},
        {"SellDB+989121234567-1402.oss", std::nullopt},
        {"SellDB+989121234567.txt", std::nullopt},
        {"SellDB+989121234567", std::nullopt},
        {"books.oss/SellDB+989121234567", std::nullopt},
        {"SellDB989121234567.oss", std::nullopt},
        {"SellDBBB989121234567.oss", std::nullopt}, // what "SellDB+9891…" means as a pattern
        {"SellDB+9891212345678.oss", std::nullopt},
        {"SellDB+98912123456.oss", std::nullopt},
        {"BuyDB+989121234567.oss", std::nullopt},
        {"selldb+989121234567.oss", std::nullopt},
        {"XSellDB+989121234567.oss", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(FileBackend::yearOfContainerFile(QString::fromUtf8(c.file), "SellDB", kPhone), c.year);
    }
}

TEST_F(FileBackendTest, MainContainerFilesKeepOneFilePerContainer) {
    const struct {
        QStringList files;
        QStringList main;
    } cases[] = {
        {{"b/X.gs", "a/SellDB+98912345678.gs", "a/SellDB+98912345678.oss", "a/SellDB+98912345678.ossbak",
          "a/SellDB+98912345678.osslog", "a/SellDB+98912345678_1401.gs", "a/SellDB+98912345678_1401.bak",
          "a/SellDB+98912345678_1402.oss.migrated", "a/BuyDB+98912345678.bak"},
         {"a/SellDB+98912345678.oss", "a/SellDB+98912345678_1401.gs", "b/X.gs"}},
        {{"Y.oss", "Y.gs"}, {"Y.oss"}},
        {{"Y.gs", "Y.oss"}, {"Y.oss"}},
        {{"b.oss", "B.oss", "a.gs", "_.oss"}, {"B.oss", "_.oss", "a.gs", "b.oss"}}, // code-unit order
        {{"two/X.gs", "one/X.oss"}, {"one/X.oss", "two/X.gs"}},                       // other folder, other container
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.join(' ').toStdString());
        EXPECT_EQ(FileBackend::mainContainerFiles(c.files), c.main);
    }
}

TEST_F(FileBackendTest, HasContainerFileWantsTheOssOrTheGsFile) {
    const struct {
        const char* label;
        QStringList present;
        bool found;
    } cases[] = {
        {"oss", {".oss"}, true},
        {"gs", {".gs"}, true},
        {"companions only", {".ossbak", ".osslog", ".bak", ".gs.migrated", ".oss.migrated"}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString folder = path(c.label);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& extension : c.present) make(QString(c.label) + "/MainDB" + kPhone + extension, "x");
        EXPECT_EQ(FileBackend::hasContainerFile(folder, "MainDB" + kPhone), c.found);
    }
    EXPECT_THROW(FileBackend::hasContainerFile(tmp.path(), "../MainDB" + kPhone), std::invalid_argument);
}

TEST_F(FileBackendTest, YearsOnDiskComeFromTheMainFilesOfThisSectionAndPhone) {
    EXPECT_EQ(FileBackend(path("missing"), kPhone).yearsOnDisk("SellDB"), std::vector<int>{0});

    for (const char* file : {"SellDB+989121234567_1402.gs", "SellDB+989121234567_1401.oss",
                             "SellDB+989121234567_1401.gs", "SellDB+989121234567_1399.ossbak",
                             "SellDB+989121234567_1400.osslog", "SellDB+989121234567_1403.oss.migrated",
                             "SellDB+989121234567.gs", "SellDB+98912123456_1398.oss", "BuyDB+989121234567_1397.oss"})
        make(file, "x");
    const FileBackend backend(tmp.path(), kPhone);
    EXPECT_EQ(backend.yearsOnDisk("SellDB"), (std::vector<int>{0, 1401, 1402}));
    EXPECT_EQ(backend.yearsOnDisk("BuyDB"), (std::vector<int>{0, 1397}));
    EXPECT_EQ(backend.yearsOnDisk("MainDB"), std::vector<int>{0});
}

TEST_F(FileBackendTest, RetiringOlderFilesNeedsTheOssAndSurvivesFailures) {
    using Op = FaultyFileSystem::Op;
    const struct {
        const char* label;
        QStringList present; // each file holds its own extension
        std::optional<Op> fault;
        std::map<QString, QString> after; // extension → whose content
    } cases[] = {
        {"no oss", {".gs", ".bak"}, std::nullopt, {{".gs", ".gs"}, {".bak", ".bak"}}},
        {"both",
         {".oss", ".gs", ".bak", ".gs.migrated"},
         std::nullopt,
         {{".oss", ".oss"}, {".gs.migrated", ".gs"}, {".bak.migrated", ".bak"}}},
        {"bak only", {".oss", ".bak"}, std::nullopt, {{".oss", ".oss"}, {".bak.migrated", ".bak"}}},
        {"move fails",
         {".oss", ".gs", ".bak"},
         Op::Rename,
         {{".oss", ".oss"}, {".gs", ".gs"}, {".bak.migrated", ".bak"}}},
        {"deletion fails",
         {".oss", ".gs", ".gs.migrated", ".bak"},
         Op::Remove,
         {{".oss", ".oss"}, {".gs", ".gs"}, {".gs.migrated", ".gs.migrated"}, {".bak.migrated", ".bak"}}},
    };
    const QString box = "SellDB" + kPhone;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString folder = path(c.label);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& extension : c.present) make(QString(c.label) + "/" + box + extension, extension.toUtf8());
        log.clear();
        {
            std::optional<FaultyFileSystem> fs;
            if (c.fault) fs.emplace().failOn(*c.fault);
            FileBackend::retireLegacyFiles(box, folder);
        }
        QStringList expected;
        for (const auto& [extension, from] : c.after) {
            expected << box + extension;
            EXPECT_EQ(content(QString(c.label) + "/" + box + extension), from.toUtf8()) << extension.toStdString();
        }
        expected.sort();
        EXPECT_EQ(entries(folder), expected);
        EXPECT_EQ(logHas("could not retire"), c.fault.has_value());
    }
}

TEST_F(FileBackendTest, WritesTheYearsAscendingAndYearZeroLastEachFlushedFirst) {
    watched.emplace();
    FileBackend backend(tmp.path(), kPhone);
    await(backend.writeSlices("SellDB", {slice("a", 1402, 1), slice("b", 0, 2), slice("c", 1401, 3), slice("d", 1402, 4)}));

    const auto records = watched->records();
    const int open1401 = firstRecord(records, boxName(1401)), durable1401 = firstRecord(records, boxName(1401), "sync");
    const int open1402 = firstRecord(records, boxName(1402)), durable1402 = firstRecord(records, boxName(1402), "sync");
    const int open0 = firstRecord(records, boxName(0)), durable0 = firstRecord(records, boxName(0), "sync");
    ASSERT_GE(open1401, 0);
    ASSERT_GE(durable0, 0);
    EXPECT_LT(open1401, durable1401);
    EXPECT_LT(durable1401, open1402); // 1402 untouched until 1401's change is on disk
    EXPECT_LT(open1402, durable1402);
    EXPECT_LT(durable1402, open0);
    EXPECT_LT(open0, durable0);

    closeAll();
    EXPECT_EQ(text(await(FileBackend(tmp.path(), kPhone).load("SellDB"))),
              R"([["b",{"0":2}],["c",{"1401":3}],["a",{"1402":1}],["d",{"1402":4}]])");
}

TEST_F(FileBackendTest, FailedFlushStopsTheCallWithEarlierYearsWrittenAndLaterOnesUntouched) {
    watched.emplace();
    watched->failWritesTo(boxName(1402) + ".");
    FileBackend backend(tmp.path(), kPhone);
    EXPECT_THROW(await(backend.writeSlices("SellDB", {slice("a", 1402, 1), slice("b", 0, 2), slice("c", 1401, 3)})),
                 StorageSaveError);
    EXPECT_TRUE(has(boxName(1401) + ".oss"));
    EXPECT_EQ(firstRecord(watched->records(), boxName(0)), -1);
    EXPECT_FALSE(has(boxName(0) + ".oss"));
    EXPECT_FALSE(has(boxName(0) + ".osslog"));

    closeAll();
    watched->heal();
    EXPECT_EQ(text(await(FileBackend(tmp.path(), kPhone).load("SellDB"))), R"([["c",{"1401":3}]])");
}

TEST_F(FileBackendTest, RefusesABadSliceBeforeWritingAnything) {
    FileBackend backend(tmp.path(), kPhone);
    EXPECT_THROW(await(backend.writeSlices("SellDB", {slice("a", 1402, 1), slice("b", 99, 2)})), std::invalid_argument);
    EXPECT_THROW(await(backend.writeSlices("../SellDB", {slice("a", 0, 1)})), std::invalid_argument);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_TRUE(backend.openContainers().empty());
}

TEST_F(FileBackendTest, SlicesReadBackAfterEveryContainerIsClosed) {
    const Json invoices1401 = Json::array({{{"Tag", "INV_1"}, {"Total", "1250000"}}});
    const Json invoices1402 = Json::array({{{"Tag", "INV_7"}, {"Lines", Json::array({1, 2.5, nullptr})}}});
    const Json shop = {{"name", "فروشگاه نمونه"}, {"rate", 0.09}};
    FileBackend backend(tmp.path(), kPhone);
    await(backend.writeSlices("SellDB", {slice("نام", 0, shop), sliceText("invoices", 1402, invoices1402.dump()),
                                         slice("settings", 0, {{"mode", 1}}), slice("invoices", 1401, invoices1401),
                                         slice("extra", 1402, 2.5)}));
    // Neighbours that must not leak in.
    await(backend.writeSlices("BuyDB", {slice("invoices", 1401, "buy")}));
    await(FileBackend(tmp.path(), "+98912123456").writeSlices("SellDB", {slice("invoices", 1401, "other phone")}));

    SectionSlices expected;
    expected.set("نام", {{0, shop}});
    expected.set("settings", {{0, Json{{"mode", 1}}}});
    expected.set("invoices", {{1401, invoices1401}, {1402, invoices1402}});
    expected.set("extra", {{1402, Json(2.5)}});
    EXPECT_EQ(text(await(backend.load("SellDB"))), text(expected));

    closeAll();
    FileBackend reopened(tmp.path(), kPhone);
    EXPECT_TRUE(reopened.openContainers().empty());
    EXPECT_EQ(text(await(reopened.load("SellDB"))), text(expected));
    EXPECT_EQ(text(await(reopened.load("BuyDB"))), R"([["invoices",{"1401":"buy"}]])");
}

// A section whose files are there but cannot be read loads as nothing: the
// backend tells that apart from a section that is empty.
TEST_F(FileBackendTest, ASectionWhoseFilesCannotBeReadIsUnreadable) {
    FileBackend backend(tmp.path(), kPhone);
    await(backend.writeSlices("SellDB", {slice("invoices", 1401, "sell 1401"), slice("settings", 0, 1)}));
    await(backend.writeSlices("BuyDB", {slice("settings", 0, 2)}));
    closeAll();

    FileBackend reopened(tmp.path(), kPhone);
    EXPECT_FALSE(reopened.unreadable("SellDB"));
    {
        FaultyFileSystem failing;
        // The year's container is opened first, alone: only its reads fail.
        failing.failOn(FaultyFileSystem::Op::ReadAll, 0, 1000);
        await(FileBackend::openContainer(FileBackend::containerName("SellDB", kPhone, 1401), tmp.path()));
    }
    EXPECT_EQ(text(await(reopened.load("SellDB"))), R"([["settings",{"0":1}]])");
    EXPECT_TRUE(reopened.unreadable("SellDB"));
    EXPECT_EQ(text(await(reopened.load("BuyDB"))), R"([["settings",{"0":2}]])");
    EXPECT_FALSE(reopened.unreadable("BuyDB"));
    EXPECT_FALSE(reopened.unreadable("UsersDB")); // nothing stored is nothing unread
}

TEST_F(FileBackendTest, NullSliceRemovesTheKeyAndKeepsTheFiles) {
    FileBackend backend(tmp.path(), kPhone);
    await(backend.writeSlices("SellDB", {slice("a", 1401, 1), slice("b", 1401, 2), slice("a", 0, "zero")}));
    await(backend.writeSlices("SellDB", {noSlice("a", 1401)}));
    EXPECT_EQ(text(await(backend.load("SellDB"))), R"([["a",{"0":"zero"}],["b",{"1401":2}]])");

    await(backend.writeSlices("SellDB", {noSlice("b", 1401), noSlice("never there", 1401)}));
    EXPECT_EQ(text(await(backend.load("SellDB"))), R"([["a",{"0":"zero"}]])");
    for (const char* extension : {".oss", ".ossbak", ".osslog"}) EXPECT_TRUE(has(boxName(1401) + extension)) << extension;

    closeAll();
    FileBackend reopened(tmp.path(), kPhone);
    EXPECT_EQ(reopened.yearsOnDisk("SellDB"), (std::vector<int>{0, 1401}));
    EXPECT_EQ(text(await(reopened.load("SellDB"))), R"([["a",{"0":"zero"}]])");
}

TEST_F(FileBackendTest, EraseSectionEmptiesEveryYearAndDeletesNoFile) {
    FileBackend backend(tmp.path(), kPhone);
    await(backend.writeSlices("SellDB", {slice("a", 0, 1), slice("b", 1401, 2), slice("c", 1402, 3)}));
    await(backend.writeSlices("BuyDB", {slice("a", 0, "kept")}));
    const QStringList before = entries();

    await(backend.eraseSection("SellDB"));
    EXPECT_TRUE(await(backend.load("SellDB")).empty());
    EXPECT_EQ(entries(), before);

    closeAll();
    FileBackend reopened(tmp.path(), kPhone);
    EXPECT_TRUE(await(reopened.load("SellDB")).empty());
    EXPECT_EQ(text(await(reopened.load("BuyDB"))), R"([["a",{"0":"kept"}]])");
}

TEST_F(FileBackendTest, LoadingAPhoneWithoutFilesGivesNothingAndLeavesYearZeroFiles) {
    const QString folder = path("data");
    FileBackend backend(folder, kPhone);
    EXPECT_TRUE(await(backend.load("SellDB")).empty());
    EXPECT_EQ(entries(folder), QStringList({boxName(0) + ".oss", boxName(0) + ".ossbak", boxName(0) + ".osslog"}));
}

TEST_F(FileBackendTest, GsBesideOssCountsOnceAndOpeningRetiresIt) {
    await(FileBackend(tmp.path(), kPhone).writeSlices("SellDB", {slice("a", 0, "current")}));
    closeAll();
    make(boxName(0) + ".gs", "older");
    make(boxName(0) + ".bak", "older copy");
    make(boxName(0) + ".gs.migrated", "stale");

    FileBackend backend(tmp.path(), kPhone);
    EXPECT_EQ(FileBackend::mainContainerFiles(entries()), QStringList{boxName(0) + ".oss"});
    EXPECT_EQ(backend.yearsOnDisk("SellDB"), std::vector<int>{0});
    EXPECT_EQ(text(await(backend.load("SellDB"))), R"([["a",{"0":"current"}]])");
    EXPECT_FALSE(has(boxName(0) + ".gs"));
    EXPECT_FALSE(has(boxName(0) + ".bak"));
    EXPECT_EQ(content(boxName(0) + ".gs.migrated"), "older");
    EXPECT_EQ(content(boxName(0) + ".bak.migrated"), "older copy");
}

TEST_F(FileBackendTest, OlderFormatFileIsReadAndThenRetired) {
    const Json document = {{"invoices", Json::array({{{"Tag", "INV_1"}, {"Name", "علی"}}})}, {"count", 2}};
    const QByteArray older = QByteArray::fromStdString(legacyEnvelope(document.dump(), QByteArray(16, '\x07')).dump());
    make(boxName(1401) + ".gs", older);

    FileBackend backend(tmp.path(), kPhone);
    EXPECT_EQ(text(await(backend.load("SellDB"))),
              Json::array({Json::array({"invoices", {{"1401", document["invoices"]}}}),
                           Json::array({"count", {{"1401", 2}}})})
                  .dump());
    EXPECT_TRUE(has(boxName(1401) + ".oss"));
    EXPECT_FALSE(has(boxName(1401) + ".gs"));
    EXPECT_EQ(content(boxName(1401) + ".gs.migrated"), older);
}

TEST_F(FileBackendTest, OpenContainersAndFlushBelongToThePhone) {
    watched.emplace();
    const QString phone = "+9891212345", longer = "+98912123456"; // one's name is a prefix of the other's
    FileBackend backend(tmp.path(), phone), other(tmp.path(), longer);
    await(backend.writeSlices("SellDB", {slice("a", 0, 1), slice("b", 1401, 2)}));
    await(backend.writeSlices("BuyDB", {slice("c", 0, 3)}));
    await(other.writeSlices("SellDB", {slice("d", 0, 4)}));

    const auto names = [](const std::vector<VeskSecureStorage*>& boxes) {
        QStringList out;
        for (VeskSecureStorage* box : boxes) out << box->name();
        return out;
    };
    const QStringList mine = {"BuyDB" + phone, "SellDB" + phone, "SellDB" + phone + "_1401"};
    EXPECT_EQ(names(backend.openContainers()), mine);
    EXPECT_EQ(names(other.openContainers()), QStringList{"SellDB" + longer});
    EXPECT_EQ(FileBackend(path("elsewhere"), phone).openContainers(), backend.openContainers());
    EXPECT_FALSE(backend.isMine("StorageConfig"));
    EXPECT_FALSE(backend.isMine("SellDB" + longer));

    watched->clear();
    await(backend.flush());
    std::set<QString> rewritten;
    for (const QString& box : mine) rewritten.insert(box + ".oss");
    std::set<QString> snapshots;
    for (const QString& file : writtenFiles(watched->records()))
        if (file.endsWith(".oss")) snapshots.insert(file);
    EXPECT_EQ(snapshots, rewritten);
}

TEST_F(FileBackendTest, FlushFailurePassesOnAfterEveryContainerFinished) {
    watched.emplace();
    FileBackend backend(tmp.path(), kPhone);
    await(backend.writeSlices("BuyDB", {slice("a", 0, 1)}));
    await(backend.writeSlices("SellDB", {slice("b", 0, 2), slice("c", 1401, 3)}));

    watched->clear();
    watched->failWritesTo(boxName(0, "BuyDB") + "."); // the first of the three
    EXPECT_THROW(await(backend.flush()), StorageSaveError);
    const auto written = writtenFiles(watched->records());
    EXPECT_TRUE(written.count(boxName(0) + ".oss"));
    EXPECT_TRUE(written.count(boxName(1401) + ".oss"));

    watched->heal();
    await(backend.flush());
    closeAll();
    EXPECT_EQ(text(await(FileBackend(tmp.path(), kPhone).load("BuyDB"))), R"([["a",{"0":1}]])");
}

TEST_F(FileBackendTest, LargeValuesLoadInTheirPlacesAsSmallOnesDo) {
    // Above 256 KiB a value is parsed on a pool thread; the keys keep their order.
    Json large = Json::array();
    for (int i = 0; i < 7000; ++i) large.push_back({{"Tag", "SEL_" + std::to_string(i)}, {"Total Price", 10.5 * i}});
    ASSERT_GT(large.dump().size(), 256u * 1024);
    {
        FileBackend backend(tmp.path(), kPhone);
        await(backend.writeSlices("SellDB", {slice("small", 0, 1), sliceText("large", 0, large.dump()),
                                             slice("large", 1402, large), slice("after", 0, "x"),
                                             sliceText("small", 1402, "[2.0]")}));
    }
    closeAll();
    const SectionSlices loaded = await(FileBackend(tmp.path(), kPhone).load("SellDB"));
    std::vector<std::string> keys;
    for (const auto& [key, years] : loaded) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"small", "large", "after"}));
    EXPECT_EQ(loaded.find("large")->at(0).value, large);
    EXPECT_EQ(loaded.find("large")->at(1402).value, large);
    EXPECT_EQ(loaded.find("small")->at(1402).value.dump(), "[2.0]");
}

TEST_F(FileBackendTest, OpenContainerUsesTheBuiltInKey) {
    EXPECT_EQ(FileBackend::containerKey(),
              QCryptographicHash::hash(QByteArray(BuiltInSecrets::containerPassPhrase), QCryptographicHash::Sha256));
    EXPECT_EQ(FileBackend::containerKey().size(), 32);

    VeskSecureStorage* box = await(FileBackend::openContainer("StorageConfig", tmp.path()));
    box->write("kind", "files");
    await(box->flush());
    closeAll();
    VeskSecureStorage* reopened = VeskSecureStorage::open("StorageConfig", testContainerKey(), tmp.path());
    await(reopened->ready());
    ASSERT_NE(reopened->read("kind"), nullptr);
    EXPECT_EQ(*reopened->read("kind"), "files");

    for (const QString& bad : {QString(), QStringLiteral(".."), QStringLiteral("../StorageConfig"),
                              QStringLiteral("sub/StorageConfig"), QStringLiteral("sub\\StorageConfig")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(await(FileBackend::openContainer(bad, tmp.path())), std::invalid_argument);
    }
    EXPECT_EQ(entries(), QStringList({"StorageConfig.oss", "StorageConfig.ossbak", "StorageConfig.osslog"}));
}

TEST_F(FileBackendTest, DescribesItselfAsLocalFiles) {
    const FileBackend backend(tmp.path(), kPhone);
    EXPECT_EQ(backend.kind(), SliceBackend::Kind::files);
    EXPECT_EQ(backend.label(), "فایل‌های محلی");
    EXPECT_FALSE(backend.readOnly());
    EXPECT_EQ(backend.unsentCount(), std::nullopt);
}

} // namespace

TEST_F(FileBackendTest, StoreOverFilesReadsBackEveryYearAfterAReopen) {
    auto backend = std::make_shared<FileBackend>(tmp.path(), kPhone);
    std::unique_ptr<BooksStore> store(await(BooksStore::open("SellDB", backend)));
    Json invoices = Json::array();
    for (int i = 0; i < 300; ++i)
        invoices.push_back({{"Tag", "SEL_" + std::to_string(i)},
                            {"date", i % 3 == 0 ? "1401/12/29" : (i % 3 == 1 ? "1402/01/01" : "")},
                            {"Total Price", 1000.5 * i}});
    await(store->write("AccSellFactorsList", invoices));
    await(store->write("Settings", Json{{"vatRate", 10.0}}));
    EXPECT_FALSE(store->hasUnsaved());
    store.reset();
    closeAll();

    backend = std::make_shared<FileBackend>(tmp.path(), kPhone);
    EXPECT_EQ(backend->yearsOnDisk("SellDB"), (std::vector<int>{0, 1401, 1402}));
    store.reset(await(BooksStore::open("SellDB", backend)));
    // Year 0 first, then the years ascending; each year keeps its order.
    Json expected = Json::array();
    for (int year : {0, 1401, 1402})
        for (const Json& invoice : invoices)
            if (BooksStore::yearOfRecord(invoice) == year) expected.push_back(invoice);
    EXPECT_EQ(*store->read("AccSellFactorsList"), expected);
    EXPECT_EQ(store->read("Settings")->dump(), R"({"vatRate":10.0})");
}

namespace {
// Three sections written as one group, over the files of one folder.
struct GroupBooks {
    std::shared_ptr<FileBackend> backend;
    std::vector<std::unique_ptr<BooksStore>> stores;

    static inline const std::vector<QString> sections = {"TransferDB", "SellDB", "AccountsDB"};

    explicit GroupBooks(const QString& folder) : backend(std::make_shared<FileBackend>(folder, kPhone)) {
        for (const QString& section : sections) stores.emplace_back(await(BooksStore::open(section, backend)));
    }
    QCoro::Task<void> writeAll(int value) {
        for (auto& store : stores) {
            Json list = Json::array();
            list.push_back(value);
            co_await store->write("List", std::move(list));
        }
    }
    std::string dump() const {
        std::string out;
        for (const auto& store : stores) out += (store->read("List") ? store->read("List")->dump() : "none") + " ";
        return out;
    }
    // The value every store holds, or -1 when they differ.
    int same() const {
        std::set<Json> values;
        for (const auto& store : stores) values.insert(store->read("List") ? *store->read("List") : Json());
        return values.size() == 1 && values.begin()->is_array() ? values.begin()->at(0).get<int>() : -1;
    }
};
} // namespace

// Each write of a three-section group fails in turn (once: a full disk that
// clears; for good: the process killed at that point, which leaves the
// files as they are). The group answers the failure, memory and retries hold
// none of it, and the books opened again hold all of the group or none.
TEST_F(FileBackendTest, AGroupOfWritesIsWholeOrNothingOnFiles) {
    for (const bool killed : {false, true}) {
        bool finished = false;
        for (int step = 0; step < 40 && !finished; ++step) {
            SCOPED_TRACE(QStringLiteral("killed=%1 step=%2").arg(killed).arg(step).toStdString());
            const QString folder = tmp.path() + QStringLiteral("/%1-%2").arg(killed).arg(step);
            QDir().mkpath(folder);
            closeAll();
            {
                GroupBooks books(folder);
                await(books.writeAll(1));
                await(StorageService::batch<void>([&]() { return books.writeAll(2); }));
                ASSERT_EQ(books.same(), 2);
            }
            closeAll();

            // Opened through the double, so that its journals can fail.
            faulty.emplace();
            faulty->setShortWrites(true);
            bool stored = false;
            {
                GroupBooks books(folder);
                ASSERT_EQ(books.same(), 2);
                faulty->failWritesAfter(step, killed ? 1'000'000 : 1);
                const std::exception_ptr failure =
                    failureOf(StorageService::batch<void>([&]() { return books.writeAll(3); }));
                stored = !failure;
                if (failure) {
                    EXPECT_TRUE(is<GroupNotStored>(failure));
                    EXPECT_EQ(books.same(), 2) << books.dump();
                    for (const auto& store : books.stores) {
                        EXPECT_FALSE(store->hasUnsaved());
                        EXPECT_FALSE(store->retryPending());
                    }
                } else {
                    EXPECT_EQ(books.same(), 3);
                    finished = true;
                }
            }
            closeAll();
            faulty.reset();

            GroupBooks reopened(folder);
            // A killed process never told anyone: all of the group or none.
            if (killed && !stored)
                EXPECT_TRUE(reopened.same() == 2 || reopened.same() == 3) << reopened.dump();
            else
                EXPECT_EQ(reopened.same(), stored ? 3 : 2) << "not all of the group, nor none: " << reopened.dump();
            // The books go on: the next group is stored whole.
            await(StorageService::batch<void>([&]() { return reopened.writeAll(4); }));
            EXPECT_EQ(reopened.same(), 4);
        }
        EXPECT_TRUE(finished) << "the group never got through";
    }
}

// A real process, ended abruptly at each journal append and each atomic file
// write in turn (whole or torn), while it opens the books and writes one
// group of three sections: the books opened again hold all of the group or
// none, and all of it when the process had said it was stored.
TEST_F(FileBackendTest, AProcessKilledAtAnyStepOfAGroupLeavesAllOrNone) {
    int kills = 0;
    for (const char* point : {"append:end", "append:mid", "atomic:end", "atomic:mid"}) {
        bool ranThrough = false;
        for (int nth = 1; nth <= 40 && !ranThrough; ++nth) {
            SCOPED_TRACE(QStringLiteral("%1 call %2").arg(QLatin1String(point)).arg(nth).toStdString());
            const QString folder = tmp.path() + QStringLiteral("/%1-%2").arg(QString::fromLatin1(point).replace(u':', u'-')).arg(nth);
            QDir().mkpath(folder);
            closeAll();
            {
                GroupBooks books(folder);
                await(StorageService::batch<void>([&]() { return books.writeAll(2); }));
            }
            closeAll();

            QProcess child;
            child.start(QStringLiteral(GROUP_CHILD),
                        {folder, QStringLiteral("3"), QStringLiteral("--die-at"),
                         QStringLiteral("%1:%2:%3").arg(QLatin1String(point)).arg(nth).arg(nth * 7919)});
            ASSERT_TRUE(child.waitForFinished(60'000)) << "the child hung";
            const bool died = child.exitStatus() == QProcess::NormalExit && child.exitCode() == DyingFileSystem::diedExitCode;
            ASSERT_TRUE(died || child.exitCode() == 0) << child.readAllStandardError().toStdString();
            const bool stored = child.readAllStandardOutput().trimmed() == "stored";
            ranThrough = !died;
            kills += died;

            GroupBooks reopened(folder);
            const int value = reopened.same();
            EXPECT_TRUE(value == 2 || value == 3) << "half a group: " << reopened.dump();
            if (stored) {
                EXPECT_EQ(value, 3) << "said stored, but the books lost it";
            }
        }
        EXPECT_TRUE(ranThrough) << point << ": the child never got past its last such call";
    }
    EXPECT_GT(kills, 8);
}
