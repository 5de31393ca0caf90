// How long ago the last backup was made, and whether one is due, at the edges
// of a day and for the times that are not a backup at all.
#include "backup/BackupService.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kHour = 60LL * 60 * 1000;
constexpr std::int64_t kDay = 24 * kHour;
// 2026-03-01 10:00 UTC.
constexpr std::int64_t kNow = 1772359200000LL;

struct Case {
    const char* name;
    std::int64_t lastBackupAt;
    int days;
    bool due;
};

const Case kCases[] = {
    {"never", 0, -1, true},
    {"a negative time is none", -5, -1, true},
    {"a minute ago", kNow - 60'000, 0, false},
    {"an hour ago", kNow - kHour, 0, false},
    {"a millisecond short of a day", kNow - kDay + 1, 0, false},
    {"exactly a day", kNow - kDay, 1, true},
    {"just under two days", kNow - 2 * kDay + 1, 1, true},
    {"three days and a bit", kNow - 3 * kDay - 5 * kHour, 3, true},
    {"this very moment", kNow, 0, false},
    {"ahead of the clock", kNow + kHour, 0, true},
    {"a year ahead of the clock", kNow + 365 * kDay, 0, true},
};

TEST(BackupServiceTest, DaysSinceAndDueFollowTheRecordedTime) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupService::daysSinceLastBackup(c.lastBackupAt, kNow), c.days);
        EXPECT_EQ(BackupService::isBackupDue(c.lastBackupAt, kNow), c.due);
    }
}

} // namespace
