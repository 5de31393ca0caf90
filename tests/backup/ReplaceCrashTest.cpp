// The file swap of a whole-books replacement killed at every change it makes
// to the disk, by a child process: an opening afterwards finds the old books
// or the new, whole, never a mix. The reset (no books at all) the same way.
#include "ReplaceBooks.h"

#include "container/VeskSecureStorage.h"
#include "platform/FileSystem.h"
#include "support/TestPhone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kReplaceChild = QStringLiteral(REPLACE_CHILD);

void shutContainers() {
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
}

TEST(ReplaceCrashTest, AKillAtAnyStepLeavesTheOldBooksOrTheNewWhole) {
    const struct {
        const char* mode;
        ReplaceBooks::Plain target;
    } cases[] = {{"b", ReplaceBooks::booksB()}, {"empty", {}}};
    // The first books once; each round starts from a copy of their files.
    QTemporaryDir original;
    ASSERT_TRUE(original.isValid());
    {
        FileBackend backend(original.path(), kPhone);
        ReplaceBooks::write(backend, ReplaceBooks::booksA());
    }
    shutContainers();
    const QStringList originalFiles = QDir(original.path()).entryList(QDir::Files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        int died = 0, oldSeen = 0, newSeen = 0;
        bool finished = false;
        for (int nth = 1; nth < 400 && !finished; ++nth) {
            QTemporaryDir tmp;
            ASSERT_TRUE(tmp.isValid());
            const QString folder = tmp.path() + QStringLiteral("/Accounting/Database");
            FileSystem::current().makeFolders(folder);
            for (const QString& name : originalFiles)
                ASSERT_TRUE(QFile::copy(QDir(original.path()).filePath(name), QDir(folder).filePath(name)));

            QProcess child;
            child.start(kReplaceChild, {folder, kPhone, QString::number(nth), QString::fromLatin1(c.mode)});
            ASSERT_TRUE(child.waitForFinished(60'000));
            ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
            const int code = child.exitCode();
            ASSERT_TRUE(code == 0 || code == 77) << code << child.readAllStandardError().toStdString();
            finished = code == 0;
            died += code == 77;

            ReplaceBooks::Plain found;
            {
                FileBackend backend(folder, kPhone);
                found = ReplaceBooks::read(backend);
            }
            shutContainers();
            if (finished) {
                EXPECT_EQ(found, c.target) << nth;
            } else {
                const bool isOld = found == ReplaceBooks::booksA();
                const bool isNew = found == c.target;
                EXPECT_TRUE(isOld || isNew) << "a mix after a kill at change " << nth;
                oldSeen += isOld;
                newSeen += isNew;
            }
            // Nothing of the replacement is left lying about, nor a marker
            // cut while it was written.
            EXPECT_FALSE(QFileInfo::exists(FileBackend::replacementMarker(folder, kPhone))) << nth;
            EXPECT_FALSE(
                QFileInfo::exists(FileSystem::tmpName(FileBackend::replacementMarker(folder, kPhone))))
                << nth;
            EXPECT_FALSE(QFileInfo::exists(FileBackend::stagingFolder(folder, kPhone))) << nth;
        }
        EXPECT_TRUE(finished);
        // The kills landed before and after the point of no return.
        EXPECT_GT(oldSeen, 0);
        EXPECT_GT(newSeen, 0);
        EXPECT_GT(died, 3);
    }
}

} // namespace
