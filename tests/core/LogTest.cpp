#include "core/Log.h"
#include "platform/DevLog.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(Log, EachHelperWritesOneColouredLine) {
    QStringList lines;
    DevLog::installSink([&](const QString& line) { lines << line; });
    Database::logError("boom");
    Database::logSuccess(QStringLiteral("ok"));
    Database::logWarning(3);
    Database::logInfo(2.5);
    Database::logMagenta(Json{{"a", 1}});
    Database::logCyan(std::string("c"));
    Database::logWhite(true);
    Database::logNotice("🔄 SellDB updated from another computer");
    DevLog::installSink({});
    const QStringList expected = {
        "\x1b[31mboom\x1b[0m", "\x1b[32mok\x1b[0m",          "\x1b[33m3\x1b[0m",    "\x1b[34m2.5\x1b[0m",
        "\x1b[35m{\"a\":1}\x1b[0m", "\x1b[36mc\x1b[0m", "\x1b[37mtrue\x1b[0m",
        QString::fromUtf8("\x1b[38m🔄 SellDB updated from another computer\x1b[0m"),
    };
    EXPECT_EQ(lines, expected);
}
