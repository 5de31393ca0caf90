// The folder operations of the file seam: listing every entry, removing a
// folder tree, owner-only permissions and a rename that never replaces; and
// the faulty double failing them on demand.
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/SecureRandom.h"
#include "platform/testing/FaultyFileSystem.h"
#include "platform/testing/ScriptedRandom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void putFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FileSystemFoldersTest, ListsFilesAndFoldersSorted) {
    QTemporaryDir dir;
    SystemFileSystem fs;
    putFile(dir.filePath("b.txt"), "b");
    putFile(dir.filePath(".hidden"), "h");
    QDir(dir.path()).mkdir("a-folder");
    EXPECT_EQ(fs.listEntries(dir.path()), (QStringList{".hidden", "a-folder", "b.txt"}));
    EXPECT_EQ(fs.listFiles(dir.path()), (QStringList{".hidden", "b.txt"}));
    EXPECT_TRUE(fs.listEntries(dir.filePath("missing")).isEmpty());
}

TEST(FileSystemFoldersTest, RemovesATreeButNeverFollowsALinkOut) {
    QTemporaryDir dir;
    SystemFileSystem fs;
    putFile(dir.filePath("tree/one/two/file"), "x");
    putFile(dir.filePath("outside/keep"), "keep");
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), dir.filePath("tree/link")));
    fs.removeFolder(dir.filePath("tree"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree")));
    EXPECT_EQ(contentOf(dir.filePath("outside/keep")), QByteArray("keep"));
    EXPECT_NO_THROW(fs.removeFolder(dir.filePath("tree")));
}

TEST(FileSystemFoldersTest, OwnerOnlyLeavesNothingToOthers) {
    QTemporaryDir dir;
    SystemFileSystem fs;
    putFile(dir.filePath("private/file"), "secret");
    QFile::setPermissions(dir.filePath("private/file"), QFile::Permissions(0x7777));
    fs.setOwnerOnly(dir.filePath("private"));
    fs.setOwnerOnly(dir.filePath("private/file"));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions folder = QFileInfo(dir.filePath("private")).permissions();
    const QFile::Permissions file = QFileInfo(dir.filePath("private/file")).permissions();
    EXPECT_FALSE(folder & others);
    EXPECT_FALSE(file & others);
    EXPECT_TRUE(folder & QFile::ExeOwner);
    EXPECT_FALSE(file & QFile::ExeOwner);
    EXPECT_TRUE(file & QFile::WriteOwner);
    EXPECT_THROW(fs.setOwnerOnly(dir.filePath("missing")), PlatformError);
}

TEST(FileSystemFoldersTest, RenameNoReplaceRefusesAnExistingTarget) {
    QTemporaryDir dir;
    SystemFileSystem fs;
    putFile(dir.filePath("new"), "new");
    putFile(dir.filePath("old"), "old");
    EXPECT_THROW(fs.renameNoReplace(dir.filePath("new"), dir.filePath("old")), PlatformError);
    EXPECT_EQ(contentOf(dir.filePath("new")), QByteArray("new"));
    EXPECT_EQ(contentOf(dir.filePath("old")), QByteArray("old"));
    fs.renameNoReplace(dir.filePath("new"), dir.filePath("free"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new")));
    EXPECT_EQ(contentOf(dir.filePath("free")), QByteArray("new"));
    EXPECT_THROW(fs.renameNoReplace(dir.filePath("gone"), dir.filePath("other")), PlatformError);
}

TEST(FileSystemFoldersTest, FaultyDoubleFailsTheNewOperations) {
    QTemporaryDir dir;
    putFile(dir.filePath("f/a"), "a");
    FaultyFileSystem faulty;
    faulty.failOn(FaultyFileSystem::Op::RemoveFolder);
    faulty.failOn(FaultyFileSystem::Op::SetOwnerOnly);
    faulty.failOn(FaultyFileSystem::Op::RenameNoReplace);
    FileSystem& fs = FileSystem::current();
    EXPECT_THROW(fs.removeFolder(dir.filePath("f")), PlatformError);
    EXPECT_THROW(fs.setOwnerOnly(dir.filePath("f")), PlatformError);
    EXPECT_THROW(fs.renameNoReplace(dir.filePath("f/a"), dir.filePath("f/b")), PlatformError);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("f/a")));
    fs.renameNoReplace(dir.filePath("f/a"), dir.filePath("f/b"));
    EXPECT_EQ(fs.listEntries(dir.filePath("f")), QStringList{"b"});
    fs.removeFolder(dir.filePath("f"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("f")));
    EXPECT_EQ(faulty.calls(FaultyFileSystem::Op::RemoveFolder), 2);
}

TEST(SecureRandomUniformTest, DrawsAgainInsteadOfFoldingTheLastBlock) {
    struct Case {
        int n;
        std::vector<std::uint8_t> bytes;
        int value;
        std::size_t drawn;
    };
    const Case cases[] = {
        {10, {255, 250, 249}, 9, 3},   // 250..255 thrown away, 249 % 10
        {26, {234, 233}, 25, 2},       // 234..255 thrown away
        {57, {228, 56}, 56, 2},        // 228..255 thrown away
        {256, {255}, 255, 1},          // every byte fits
        {1, {200}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ScriptedRandom random(c.bytes);
        EXPECT_EQ(SecureRandom::current().uniformBelow(c.n), c.value);
        EXPECT_EQ(random.drawn(), c.drawn);
    }
}

} // namespace
