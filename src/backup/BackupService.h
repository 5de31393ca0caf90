// Backups of the books. For now: how long ago the last backup was made and
// whether another is due, worked out from "lastBackupAt" (milliseconds since
// the epoch, 0 when none was ever made) and the clock.
#pragma once

#include <cstdint>

namespace BackupService {

inline constexpr std::int64_t kDayMillis = 24LL * 60 * 60 * 1000;

// Whole days since the backup, rounded down; -1 when none is recorded (0 or
// less). A time later than now (the clock was moved back) counts as today.
int daysSinceLastBackup(std::int64_t lastBackupAt, std::int64_t nowMillis);
// True when no backup is recorded, when 24 hours or more have passed since
// it, or when its time lies ahead of now: a time the clock cannot vouch for
// must not hide that a backup is owed.
bool isBackupDue(std::int64_t lastBackupAt, std::int64_t nowMillis);

// The same for the open books' "lastBackupAt" and the program's clock.
int daysSinceLastBackup();
bool isBackupDue();

} // namespace BackupService
