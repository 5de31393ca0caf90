// The archive reader against archives made by hand: a sound one reads back
// whole, a chunk at a time; every unsafe or broken one (a bomb over the ratio
// or the free space included) is refused with a Persian message and leaves
// nothing in the folder it was to be extracted into.
#include "backup/BackupArchive.h"
#include "backup/ArchiveCrafting.h"
#include "platform/DevLog.h"
#include "platform/testing/FakeDiskSpace.h"
#include "platform/testing/ForwardingFileSystem.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using Crafted = ArchiveCrafting::Entry;

bool isPersian(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    return false;
}

// A Latin letter outside the isolated runs of names: a library's English
// text that slipped into a message.
bool hasLatinOutsideNames(const QString& text) {
    int depth = 0;
    for (const QChar c : text) {
        if (c.unicode() == 0x2066) ++depth;
        else if (c.unicode() == 0x2069) --depth;
        else if (depth == 0 && c.isLetter() && c.unicode() < 0x0250) return true;
    }
    return false;
}

// Bytes that do not compress: a real container's.
QByteArray noise(qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qsizetype i = 0; i < size; ++i) out[i] = static_cast<char>(generator.generate() & 0xff);
    return out;
}

// Watches what reaches the disk: the largest single write and the total.
class WatchedWrites final : public ForwardingFileSystem {
  public:
    WatchedWrites() { FileSystem::install(this); }
    ~WatchedWrites() override { FileSystem::install(nullptr); }
    std::unique_ptr<AppendableFile> openAppendable(const QString& path) override {
        return std::make_unique<Watched>(m_real.openAppendable(path), *this);
    }
    qsizetype largest = 0;
    qsizetype total = 0;

  private:
    class Watched final : public AppendableFile {
      public:
        Watched(std::unique_ptr<AppendableFile> file, WatchedWrites& owner)
            : m_file(std::move(file)), m_owner(owner) {}
        void append(const QByteArray& bytes) override {
            m_owner.largest = std::max(m_owner.largest, bytes.size());
            m_owner.total += bytes.size();
            m_file->append(bytes);
        }
        void sync() override { m_file->sync(); }
        std::int64_t size() const override { return m_file->size(); }
        const QString& path() const override { return m_file->path(); }

      private:
        std::unique_ptr<AppendableFile> m_file;
        WatchedWrites& m_owner;
    };
};

TEST(BackupArchiveTest, ASoundArchiveReadsBackWhole) {
    const QByteArray zip = ArchiveCrafting::zip({
        {"backup.json", R"({"storage": "postgres"})", 0644, 1700000000},
        {"SellDB+989121234567.oss", QByteArray(5000, 'x'), 0600, 1700000100},
    });
    BackupArchive archive = BackupArchive::fromBytes(zip);
    ASSERT_EQ(archive.entries().size(), 2u);
    EXPECT_EQ(archive.entries()[0].name, QStringLiteral("backup.json"));
    EXPECT_EQ(archive.entries()[1].mode, 0600u);
    EXPECT_EQ(archive.entries()[1].size, 5000);
    EXPECT_EQ(archive.read(QStringLiteral("SellDB+989121234567.oss")), QByteArray(5000, 'x'));
    EXPECT_EQ(archive.readJson(QStringLiteral("backup.json"))["storage"], "postgres");

    QTemporaryDir dir;
    archive.extractTo(dir.path());
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, QStringList({QStringLiteral("SellDB+989121234567.oss"), QStringLiteral("backup.json")}));
}

struct Refusal {
    const char* name;
    QByteArray zip;
    BackupArchive::Limits limits;
};

std::vector<Refusal> refusals() {
    std::vector<Refusal> out;
    const auto one = [](const char* name, QByteArray bytes = "data") {
        return std::vector<Crafted>{{"backup.json", "{}", 0644, 0}, {name, std::move(bytes), 0644, 0}};
    };
    // Names libzip would not write are put in place afterwards, same length.
    out.push_back(
        {"a parent folder", ArchiveCrafting::renamed(ArchiveCrafting::zip(one("qq.x")), "qq.x", "../x"), {}});
    out.push_back(
        {"from the root", ArchiveCrafting::renamed(ArchiveCrafting::zip(one("qx")), "qx", "/x"), {}});
    out.push_back(
        {"a backslash", ArchiveCrafting::renamed(ArchiveCrafting::zip(one("aqb")), "aqb", "a\\b"), {}});
    out.push_back({"a drive", ArchiveCrafting::renamed(ArchiveCrafting::zip(one("Cqx")), "Cqx", "C:x"), {}});
    out.push_back({"a folder inside", ArchiveCrafting::zip(one("sub/x.oss")), {}});
    {
        std::vector<Crafted> link = one("link.oss", "/etc/passwd");
        link[1].mode = 0120777; // a symbolic link
        out.push_back({"a symlink", ArchiveCrafting::zip(link), {}});
    }
    {
        std::vector<Crafted> twice = {
            {"backup.json", "{}", 0644, 0}, {"qa.oss", "1", 0644, 0}, {"qb.oss", "2", 0644, 0}};
        out.push_back(
            {"a duplicate", ArchiveCrafting::renamed(ArchiveCrafting::zip(twice), "qb.oss", "qa.oss"), {}});
        out.push_back({"a duplicate but for case",
                       ArchiveCrafting::renamed(ArchiveCrafting::zip(twice), "qb.oss", "QA.oss"),
                       {}});
    }
    // Ten megabytes of zeros deflate to a few kilobytes.
    out.push_back({"a bomb that declares 100 bytes",
                   ArchiveCrafting::withDeclaredSize(
                       ArchiveCrafting::zip(one("big.oss", QByteArray(10 << 20, '\0'))), "big.oss", 100),
                   {}});
    {
        BackupArchive::Limits small;
        small.maxBytes = 1 << 20;
        out.push_back({"more than the cap inflates",
                       ArchiveCrafting::zip(one("big.oss", QByteArray(4 << 20, '\0'))), small});
        BackupArchive::Limits few;
        few.maxEntries = 3;
        std::vector<Crafted> many = one("a.oss");
        many.push_back({"b.oss", "b", 0644, 0});
        many.push_back({"c.oss", "c", 0644, 0});
        out.push_back({"more entries than the cap", ArchiveCrafting::zip(many), few});
        // Four megabytes of zeros in a few kilobytes: far over a ratio of 100.
        BackupArchive::Limits ratio;
        ratio.maxRatio = 100;
        ratio.ratioFloor = 64 << 10;
        out.push_back({"a bomb over the ratio", ArchiveCrafting::zip(one("big.oss", QByteArray(4 << 20, '\0'))),
                       ratio});
    }
    {
        const QByteArray whole = ArchiveCrafting::zip(one("a.oss", QByteArray(50000, 'q')));
        out.push_back({"a truncated zip", whole.left(whole.size() / 2), {}});
        QByteArray flipped = whole;
        const qsizetype inside = whole.indexOf("a.oss") + 5 + 8; // a.oss's compressed bytes
        flipped[inside] = static_cast<char>(flipped[inside] ^ 0x55);
        out.push_back({"a corrupted entry", flipped, {}});
    }
    out.push_back({"not a zip at all", QByteArray("PK\x03\x04 but nothing else"), {}});
    return out;
}

TEST(BackupArchiveTest, UnsafeOrBrokenArchivesAreRefusedWholeBeforeAnythingIsWritten) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        try {
            BackupArchive archive = BackupArchive::fromBytes(r.zip, r.limits);
            archive.extractTo(dir.path());
            ADD_FAILURE() << "accepted";
        } catch (const BackupArchiveError& e) {
            EXPECT_TRUE(isPersian(e.message())) << e.message().toStdString();
            EXPECT_FALSE(hasLatinOutsideNames(e.message())) << e.message().toStdString();
            if (qEnvironmentVariableIsSet("SHOW_REFUSALS")) std::cerr << r.name << ": " << e.what() << "\n";
        }
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    }
}

TEST(BackupArchiveTest, EntriesReachTheDiskAChunkAtATimeAndNoMoreThanTheyDeclare) {
    const QByteArray big = noise(1 << 20);
    const struct {
        const char* name;
        QByteArray zip;
        bool sound;
    } cases[] = {
        {"a sound megabyte", ArchiveCrafting::zip({{"backup.json", "{}", 0644, 0}, {"a.oss", big, 0644, 0}}), true},
        {"ten megabytes declared as 100 bytes",
         ArchiveCrafting::withDeclaredSize(
             ArchiveCrafting::zip({{"backup.json", "{}", 0644, 0}, {"b.oss", QByteArray(10 << 20, '\0'), 0644, 0}}),
             "b.oss", 100),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        WatchedWrites writes;
        try {
            BackupArchive::fromBytes(c.zip).extractTo(dir.path());
            EXPECT_TRUE(c.sound);
        } catch (const BackupArchiveError& e) {
            EXPECT_FALSE(c.sound) << e.what();
        }
        EXPECT_LE(writes.largest, 64 << 10);
        if (c.sound) {
            EXPECT_EQ(writes.total, big.size() + 2);
            QFile file(QDir(dir.path()).filePath(QStringLiteral("a.oss")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), big);
        } else {
            EXPECT_LE(writes.total, 100 + 2);
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        }
    }
}

TEST(BackupArchiveTest, AnArchiveIsInflatedOnlyWhenTheDiskKeepsAsMuchFreeAgain) {
    const QByteArray zip = ArchiveCrafting::zip({{"backup.json", "{}", 0644, 0}, {"a.oss", noise(1 << 20), 0644, 0}});
    const struct {
        const char* name;
        std::optional<std::int64_t> free;
        bool accepted;
    } cases[] = {
        {"half a megabyte free", 512 << 10, false},
        {"just under twice the archive", (2 << 20) + 2, false},
        {"twice the archive", (2 << 20) + 4, true},
        {"plenty", 1LL << 40, true},
        {"the system cannot tell", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDiskSpace disk(c.free);
        QTemporaryDir dir;
        try {
            BackupArchive::fromBytes(zip).extractTo(dir.path());
            EXPECT_TRUE(c.accepted);
        } catch (const BackupArchiveError& e) {
            EXPECT_FALSE(c.accepted);
            EXPECT_EQ(e.message(), QStringLiteral("فضای خالی دیسک برای باز کردن این پشتیبان کافی نیست."));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), c.accepted ? 2 : 0);
        EXPECT_EQ(disk.asked, QStringList{dir.path()});
    }
}

TEST(BackupArchiveTest, TheLibrarysOwnWordsGoToTheDeveloperLogOnly) {
    QStringList logged;
    const DevLog::Sink previous = DevLog::installSink([&logged](const QString& line) { logged << line; });
    try {
        BackupArchive::fromBytes(QByteArray("PK\x03\x04 but nothing else"));
        ADD_FAILURE() << "accepted";
    } catch (const BackupArchiveError& e) {
        EXPECT_EQ(e.message(), BackupArchive::unreadableText());
    }
    DevLog::installSink(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Backup archive unreadable: "))) << logged[0].toStdString();
}

TEST(BackupArchiveTest, ANameInAMessageIsALeftToRightRunOfItsOwn) {
    std::vector<Crafted> link = {{"backup.json", "{}", 0644, 0}, {"SellDB+989121234567_1403.oss", "x", 0120777, 0}};
    try {
        BackupArchive::fromBytes(ArchiveCrafting::zip(link));
        ADD_FAILURE() << "accepted";
    } catch (const BackupArchiveError& e) {
        EXPECT_TRUE(e.message().endsWith(QChar(0x2066) + QStringLiteral("SellDB+989121234567_1403.oss") + QChar(0x2069)))
            << e.message().toStdString();
    }
}

TEST(BackupArchiveTest, JsonThatCannotBeReadIsRefused) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"bad JSON", "{\"rows\": [1, 2,"},
        {"nested 100,000 deep", QByteArray::fromStdString(deep)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupArchive archive =
            BackupArchive::fromBytes(ArchiveCrafting::zip({{"tovinel_books.json", c.text, 0644, 0}}));
        EXPECT_THROW(archive.readJson(QStringLiteral("tovinel_books.json")), BackupArchiveError);
    }
}

// A list member read element by element as the entry inflates: brackets,
// commas and quotes inside strings, an escape cut by a chunk's end, the same
// name deeper down; an element or the rest over the bound is refused, and so
// is every list a parser would refuse.
TEST(BackupArchiveTest, RecordsOfAListAreHandedOverOneByOneWithinTheirBound) {
    const std::string longText = std::string(65536 - 11, 'a'); // its escape ends the first chunk
    const struct {
        const char* name;
        std::string text;
        std::vector<Json> records; // each parsed
        const char* rest;          // parsed; nullptr: refused
        bool tooLarge = false;
    } cases[] = {
        {"mixed elements",
         R"({"format":"x","rows":[{"a":"]},["},[1,2],"s\"]",3,null],"z":true})",
         {Json{{"a", "]},["}}, Json::array({1, 2}), "s\"]", 3, nullptr},
         R"({"format":"x","rows":[],"z":true})"},
        {"blanks and the same name deeper",
         "{ \"rows\" : [ 1 ,\n2 ] , \"more\": {\"rows\": [9]}}",
         {1, 2},
         R"({"rows":[],"more":{"rows":[9]}})"},
        {"empty", R"({"rows":[]})", {}, R"({"rows":[]})"},
        {"an escape across chunks",
         "{\"rows\":[\"" + longText + "\\\"\"]}",
         {longText + "\""},
         R"({"rows":[]})"},
        {"no list", R"({"rows":5})", {}, R"({"rows":5})"},
        {"a trailing comma", R"({"rows":[1,]})", {1}, nullptr},
        {"a leading comma", R"({"rows":[,1]})", {}, nullptr},
        {"no comma", R"({"rows":[1 2]})", {}, nullptr},
        {"twice", R"({"rows":[1],"rows":[2]})", {1}, nullptr},
        {"cut short", R"({"rows":[1)", {}, nullptr},
        {"an unclosed object", R"({"rows":[1])", {1}, nullptr},
        {"an element over the bound",
         R"({"rows":[1,")" + std::string(100, 'b') + R"("]})",
         {1},
         nullptr,
         true},
        {"the rest over the bound",
         R"({"other":")" + std::string(100, 'b') + R"(","rows":[]})",
         {},
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupArchive::Limits limits;
        if (c.tooLarge) limits.maxRecordBytes = 64;
        BackupArchive archive = BackupArchive::fromBytes(
            ArchiveCrafting::zip({{"tovinel_books.json", QByteArray::fromStdString(c.text), 0644, 0}}),
            limits);
        std::vector<Json> records;
        const auto read = [&] {
            return archive.readRecords(
                QStringLiteral("tovinel_books.json"), "rows", [&](std::string_view record) {
                    records.push_back(BackupArchive::parseJson(
                        QStringLiteral("tovinel_books.json"),
                        QByteArray::fromRawData(record.data(), static_cast<qsizetype>(record.size()))));
                });
        };
        if (c.rest) {
            EXPECT_EQ(read(), Json::parse(c.rest));
        } else {
            try {
                read();
                ADD_FAILURE() << "not refused";
            } catch (const BackupArchiveError& e) {
                const QString name = QStringLiteral("tovinel_books.json");
                EXPECT_EQ(e.message(), c.tooLarge ? BackupArchive::recordTooLargeText(name)
                                                  : BackupArchive::notJsonText(name));
            }
        }
        EXPECT_EQ(records, c.records);
    }
}

// "backup.json" is a few hundred bytes: a large one is never inflated, and
// its archive lists as local files.
TEST(BackupArchiveTest, ALargeDescriptionIsRefusedBeforeItIsRead) {
    const QByteArray large = "{\"storage\": \"postgres\", \"pad\": \"" + QByteArray(70 << 10, ' ') + "\"}";
    EXPECT_THROW(BackupArchive::fromBytes(ArchiveCrafting::zip({{"backup.json", large, 0644, 0}})),
                 BackupArchiveError);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("large.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ArchiveCrafting::zip({{"backup.json", large, 0644, 0}}));
    file.close();
    EXPECT_EQ(BackupArchive::storageOf(path), QStringLiteral("files"));
}

TEST(BackupArchiveTest, StorageOfAFileIsFilesUnlessItsInfoSaysPostgres) {
    QTemporaryDir dir;
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = QDir(dir.path()).filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    EXPECT_EQ(BackupArchive::storageOf(write(
                  "pg.zip", ArchiveCrafting::zip({{"backup.json", R"({"storage":"postgres"})", 0644, 0}}))),
              QStringLiteral("postgres"));
    EXPECT_EQ(BackupArchive::storageOf(write(
                  "files.zip", ArchiveCrafting::zip({{"backup.json", R"({"storage":"files"})", 0644, 0}}))),
              QStringLiteral("files"));
    EXPECT_EQ(BackupArchive::storageOf(write("none.zip", ArchiveCrafting::zip({{"a.oss", "x", 0644, 0}}))),
              QStringLiteral("files"));
    EXPECT_EQ(BackupArchive::storageOf(write("text.zip", "just text")), QStringLiteral("files"));
    EXPECT_EQ(BackupArchive::storageOf(QDir(dir.path()).filePath(QStringLiteral("missing.zip"))),
              QStringLiteral("files"));
}

} // namespace
