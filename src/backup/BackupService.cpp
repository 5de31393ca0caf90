#include "backup/BackupService.h"

#include "core/Database.h"
#include "platform/Clock.h"

namespace BackupService {

int daysSinceLastBackup(std::int64_t lastBackupAt, std::int64_t nowMillis) {
    if (lastBackupAt <= 0) return -1;
    if (nowMillis <= lastBackupAt) return 0;
    return static_cast<int>((nowMillis - lastBackupAt) / kDayMillis);
}

bool isBackupDue(std::int64_t lastBackupAt, std::int64_t nowMillis) {
    if (lastBackupAt <= 0) return true;
    if (nowMillis < lastBackupAt) return true;
    return nowMillis - lastBackupAt >= kDayMillis;
}

int daysSinceLastBackup() {
    return daysSinceLastBackup(Database::mainCTRL().lastBackupAt(), Clock::current().nowMillis());
}

bool isBackupDue() {
    return isBackupDue(Database::mainCTRL().lastBackupAt(), Clock::current().nowMillis());
}

} // namespace BackupService
