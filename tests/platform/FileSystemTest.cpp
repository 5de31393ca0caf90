#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "platform/testing/FaultyFileSystem.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class FileSystemTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString path(const QString& name) const { return tmp.path() + "/" + name; }
    FileSystem& fs() { return FileSystem::current(); }
};
} // namespace

TEST_F(FileSystemTest, AtomicWriteReplacesContentAndLeavesNoTmp) {
    const QString target = path("books.oss");
    fs().writeAtomic(target, "first");
    fs().writeAtomic(target, "second, longer content");
    EXPECT_EQ(fs().readAll(target).value(), QByteArray("second, longer content"));
    EXPECT_FALSE(fs().exists(FileSystem::tmpName(target)));
    EXPECT_EQ(fs().size(target).value(), 22);
}

TEST_F(FileSystemTest, MissingFilesAreNotErrors) {
    EXPECT_FALSE(fs().readAll(path("none")).has_value());
    EXPECT_FALSE(fs().size(path("none")).has_value());
    EXPECT_FALSE(fs().modifiedAt(path("none")).has_value());
    EXPECT_NO_THROW(fs().remove(path("none")));
}

TEST_F(FileSystemTest, AppendKeepsEarlierBytesAndReportsSize) {
    const QString journal = path("books.osslog");
    {
        auto file = fs().openAppendable(journal);
        file->append("abc");
        file->sync();
        EXPECT_EQ(file->size(), 3);
    }
    {
        auto file = fs().openAppendable(journal);
        file->append("def");
        file->sync();
        EXPECT_EQ(file->size(), 6);
    }
    EXPECT_EQ(fs().readAll(journal).value(), QByteArray("abcdef"));
}

TEST_F(FileSystemTest, RenameAndCopyReplaceTheTarget) {
    fs().writeAtomic(path("a"), "A");
    fs().writeAtomic(path("b"), "B");
    fs().copy(path("a"), path("c"));
    fs().rename(path("b"), path("a"));
    EXPECT_EQ(fs().readAll(path("a")).value(), QByteArray("B"));
    EXPECT_EQ(fs().readAll(path("c")).value(), QByteArray("A"));
    EXPECT_FALSE(fs().exists(path("b")));
    EXPECT_EQ(fs().listFiles(tmp.path()), QStringList({"a", "c"}));
}

TEST_F(FileSystemTest, ModificationTimeCanBeReadAndSet) {
    fs().writeAtomic(path("a"), "A");
    const std::int64_t when = 1'600'000'000'000;
    fs().setModifiedAt(path("a"), when);
    EXPECT_EQ(fs().modifiedAt(path("a")).value(), when);
}

TEST_F(FileSystemTest, FailuresCarryThePathAndTheReason) {
    try {
        fs().rename(path("missing"), path("x"));
        FAIL() << "rename of a missing file succeeded";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.path(), path("missing"));
        EXPECT_FALSE(e.reason().isEmpty());
    }
    EXPECT_THROW(fs().writeAtomic(path("no/such/folder/file"), "x"), PlatformError);
}

TEST_F(FileSystemTest, LeftoverTmpOfAnInterruptedWriteDoesNotDisturbTheNext) {
    const QString target = path("books.oss");
    fs().writeAtomic(target, "old");
    // A crash between writing the .tmp and the rename leaves both files.
    QFile stale(FileSystem::tmpName(target));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("partial garbage that is longer than the new content");
    stale.close();
    EXPECT_EQ(fs().readAll(target).value(), QByteArray("old"));
    fs().writeAtomic(target, "new");
    EXPECT_EQ(fs().readAll(target).value(), QByteArray("new"));
    EXPECT_FALSE(fs().exists(FileSystem::tmpName(target)));
}

TEST_F(FileSystemTest, InjectedFailureOfAnAtomicWriteKeepsTheOldContent) {
    const QString target = path("books.oss");
    fs().writeAtomic(target, "old");
    FaultyFileSystem faulty;
    faulty.failOn(FaultyFileSystem::Op::WriteAtomic);
    EXPECT_THROW(FileSystem::current().writeAtomic(target, "new"), PlatformError);
    EXPECT_EQ(FileSystem::current().readAll(target).value(), QByteArray("old"));
    FileSystem::current().writeAtomic(target, "new");
    EXPECT_EQ(FileSystem::current().readAll(target).value(), QByteArray("new"));
}

TEST_F(FileSystemTest, InjectedFailuresSkipThenFailThenHeal) {
    FaultyFileSystem faulty;
    faulty.failOn(FaultyFileSystem::Op::Sync, 1, 2);
    auto file = FileSystem::current().openAppendable(path("j"));
    file->append("x");
    EXPECT_NO_THROW(file->sync());
    EXPECT_THROW(file->sync(), PlatformError);
    EXPECT_THROW(file->sync(), PlatformError);
    EXPECT_NO_THROW(file->sync());
    faulty.failOn(FaultyFileSystem::Op::Append);
    faulty.heal();
    EXPECT_NO_THROW(file->append("y"));
    EXPECT_EQ(faulty.calls(FaultyFileSystem::Op::Sync), 4);
}
