#include "platform/DevLog.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(DevLog, SinkReceivesEachLineAndCanBeRemoved) {
    QStringList lines;
    DevLog::installSink([&](const QString& line) { lines << line; });
    DevLog::write("one");
    DevLog::write("دو");
    DevLog::installSink({});
    DevLog::write("to stderr");
    EXPECT_EQ(lines, QStringList({"one", "دو"}));
}
