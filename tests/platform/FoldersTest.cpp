#include "platform/Folders.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Folders, FixedFoldersOverrideTheSystemAndAreCreated) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    FixedFolders fixed(tmp.path());
    Folders::install(&fixed);
    EXPECT_EQ(Folders::current().documents(), tmp.path() + "/Documents");
    EXPECT_EQ(Folders::current().downloads(), tmp.path() + "/Downloads");
    EXPECT_TRUE(QDir(Folders::current().documents()).exists());
    Folders::install(nullptr);
    EXPECT_NE(Folders::current().documents(), tmp.path() + "/Documents");
    EXPECT_FALSE(Folders::current().documents().contains('\\'));
}
