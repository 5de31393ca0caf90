// The names a backup archive is made of: kinds and their slugs, the file
// name and the pattern that reads it back, the shop slug, the stamp, the
// section of a container file and the same file named for another phone.
#include "backup/BackupKind.h"
#include "backup/BackupService.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace BackupService;

TEST(BackupNamesTest, KindsKeepTheirSlugsAndLabelsInIndexOrder) {
    const std::vector<std::pair<const char*, QString>> expected = {
        {"manual", QStringLiteral("دستی")},
        {"auto", QStringLiteral("خودکار")},
        {"restore-point", QStringLiteral("نقطه بازگشت")},
        {"pre-reset", QStringLiteral("پیش از پاک‌سازی")},
        {"pre-update", QStringLiteral("پیش از به\u200cروزرسانی")},
        {"exit", QStringLiteral("هنگام خروج")},
        {"pre-convert", QStringLiteral("پیش از انتقال پایگاه داده")},
    };
    ASSERT_EQ(allKinds().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(allKinds()[i]), i);
        EXPECT_EQ(slug(allKinds()[i]), QLatin1String(expected[i].first));
        EXPECT_EQ(label(allKinds()[i]), expected[i].second);
    }
}

TEST(BackupNamesTest, KindFromFileName) {
    struct Case {
        const char* name;
        BackupKind kind;
    };
    const Case cases[] = {
        {"backup_+989121234567_shop_1403-01-02_03-04-05_auto.zip", BackupKind::automatic},
        {"backup_1403-01-02_03-04-05_auto.zip", BackupKind::automatic},
        {"backup_+989121234567_1403-01-02_03-04-05_restore-point.zip", BackupKind::restorePoint},
        {"backup_+989121234567_1403-01-02_03-04-05_pre-convert.zip", BackupKind::preConvert},
        {"old_copy_exit.zip", BackupKind::onExit},
        {"something_pre-reset.zip", BackupKind::preReset},
        {"backup_+989121234567_1403-01-02_03-04-05_weird.zip", BackupKind::manual},
        {"notes.zip", BackupKind::manual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromFileName(QString::fromUtf8(c.name)), c.kind);
    }
}

TEST(BackupNamesTest, PatternReadsPhoneSlugStampAndKind) {
    struct Case {
        const char* name;
        bool matches;
        const char* phone;
        const char* shop;
        const char* stamp;
        const char* kind;
    };
    const Case cases[] = {
        {"backup_+989121234567_my-shop_1403-01-02_03-04-05_manual.zip", true, "+989121234567", "my-shop",
         "1403-01-02_03-04-05", "manual"},
        {"backup_1403-01-02_03-04-05_auto.zip", true, "", "", "1403-01-02_03-04-05", "auto"},
        {"backup_+989121234567_1403-01-02_03-04-05_exit.zip", true, "+989121234567", "",
         "1403-01-02_03-04-05", "exit"},
        {"Backup_1403-01-02_03-04-05_auto.zip", false, "", "", "", ""},
        {"backup_1403-01-02_03-04-05_auto.ZIP", false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegularExpressionMatch m = backupNamePattern().match(QString::fromUtf8(c.name));
        ASSERT_EQ(m.hasMatch(), c.matches);
        if (!c.matches) continue;
        EXPECT_EQ(m.captured(1), QString::fromUtf8(c.phone));
        EXPECT_EQ(m.captured(2), QString::fromUtf8(c.shop));
        EXPECT_EQ(m.captured(3), QString::fromUtf8(c.stamp));
        EXPECT_EQ(m.captured(4), QString::fromUtf8(c.kind));
    }
}

TEST(BackupNamesTest, ShopSlug) {
    struct Case {
        QString title;
        QString slug;
    };
    const Case cases[] = {
        {QStringLiteral("  فروشگاه    مرکزی!!"), QStringLiteral("فروشگاه-مرکزی")},
        {QStringLiteral("?!... --"), QString()},
        {QStringLiteral(""), QString()},
        {QStringLiteral("عنوان فروشگاه"), QString()},
        {QStringLiteral("  عنوان فروشگاه "), QString()},
        {QStringLiteral("Shop No. ۱۲ (north)"), QStringLiteral("Shop-No-۱۲-north")},
        {QString(60, QLatin1Char('a')), QString(40, QLatin1Char('a'))},
        {QString(40, QLatin1Char('b')), QString(40, QLatin1Char('b'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(backupNameSlug(c.title), c.slug);
    }
}

TEST(BackupNamesTest, StampAndFileName) {
    // 1403-01-02 is 2024-03-21.
    const QDateTime moment(QDate(2024, 3, 21), QTime(3, 4, 5));
    EXPECT_EQ(fileStamp(moment), QStringLiteral("1403-01-02_03-04-05"));
    EXPECT_EQ(fileStamp(QDateTime(QDate(2024, 3, 21), QTime(23, 59, 59))),
              QStringLiteral("1403-01-02_23-59-59"));
    EXPECT_EQ(backupFileName(QStringLiteral("+989121234567"), QStringLiteral("shop"), fileStamp(moment),
                             BackupKind::automatic),
              QStringLiteral("backup_+989121234567_shop_1403-01-02_03-04-05_auto.zip"));
    // No slug, no slug part.
    EXPECT_EQ(
        backupFileName(QStringLiteral("+989121234567"), QString(), fileStamp(moment), BackupKind::onExit),
        QStringLiteral("backup_+989121234567_1403-01-02_03-04-05_exit.zip"));
    // The name reads back as it was made.
    const QString name =
        backupFileName(QStringLiteral("+989121234567"), backupNameSlug(QStringLiteral("نان و شیرینی")),
                       fileStamp(moment), BackupKind::preConvert);
    EXPECT_EQ(fromFileName(name), BackupKind::preConvert);
    EXPECT_EQ(backupNamePattern().match(name).captured(2), QStringLiteral("نان-و-شیرینی"));
}

TEST(BackupNamesTest, CreatedAtIsUtcWithMicrosecondsOnlyWhenThere) {
    const std::int64_t base =
        QDateTime(QDate(2024, 3, 21), QTime(3, 4, 5, 120), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(isoUtcText(base), QStringLiteral("2024-03-21T03:04:05.120Z"));
    EXPECT_EQ(isoUtcText(base + 7), QStringLiteral("2024-03-21T03:04:05.120007Z"));
}

TEST(BackupNamesTest, SectionOfAFile) {
    struct Case {
        const char* name;
        std::optional<QString> key;
        QString label;
    };
    const Case cases[] = {
        {"ProductionDB+989121234567.oss", QStringLiteral("ProductionDB"), QStringLiteral("تولید")},
        {"ProductsDB+989121234567_1403.oss", QStringLiteral("ProductsDB"), QStringLiteral("کالا و خدمات")},
        {"ExpencesDB+989121234567.osslog", QStringLiteral("ExpencesDB"), QStringLiteral("هزینه\u200cها")},
        {"tovinel_books.json", std::nullopt, QStringLiteral("tovinel_books.json")},
        {"mainDB+989121234567.oss", std::nullopt, QStringLiteral("mainDB+989121234567.oss")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sectionKeyOfFile(QString::fromUtf8(c.name)), c.key);
        EXPECT_EQ(sectionNameForFile(QString::fromUtf8(c.name)), c.label);
    }
    ASSERT_EQ(sectionLabels().size(), 12u);
    EXPECT_EQ(sectionLabels().front().key, QStringLiteral("MainDB"));
    EXPECT_EQ(sectionLabels().back().key, QStringLiteral("PayrollDB"));
}

TEST(BackupNamesTest, ContainerFileForAnotherPhone) {
    const QString other = QStringLiteral("+14155550100");
    struct Case {
        const char* name;
        std::optional<QString> renamed;
    };
    const Case cases[] = {
        {"SellDB+989121234567_1403.osslog", QStringLiteral("SellDB+14155550100_1403.osslog")},
        {"SellDB+989121234567.oss", QStringLiteral("SellDB+14155550100.oss")},
        {"MainDB+989000000000.gs", QStringLiteral("MainDB+14155550100.gs")},
        {"BuyDB_1402.bak", QStringLiteral("BuyDB+14155550100_1402.bak")},
        {"SellDB+989121234567.txt", std::nullopt},
        {"notes+989121234567.oss", std::nullopt},
        {"backup.json", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(containerFileForPhone(QString::fromUtf8(c.name), other), c.renamed);
    }
    EXPECT_TRUE(
        isContainerFileOf(QStringLiteral("SellDB+989121234567_1403.oss"), QStringLiteral("+989121234567")));
    EXPECT_FALSE(isContainerFileOf(QStringLiteral("SellDB+989121234567_1403.oss"), other));
    EXPECT_FALSE(isContainerFileOf(QStringLiteral("SellDB+989121234567__export12.oss"),
                                   QStringLiteral("+989121234567")));
}

TEST(BackupNamesTest, ProgressPercentRoundsHalvesAway) {
    struct Case {
        double fraction;
        int percent;
    };
    const Case cases[] = {{0, 0}, {0.005, 1}, {0.004, 0}, {0.385, 39}, {1, 100}, {1.7, 100}, {-0.3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ((BackupProgress{c.fraction, QString()}.percent()), c.percent) << c.fraction;
}

} // namespace
