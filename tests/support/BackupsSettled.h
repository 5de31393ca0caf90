// Opening books starts the daily backup without waiting for it: a test lets
// it end before the window or the process goes, so none is cut off mid-file.
#pragma once

#include "backup/BackupService.h"

#include <QDeadlineTimer>
#include <QTest>

inline bool backupsSettled(int limitMs = 60000) {
    QDeadlineTimer deadline(limitMs);
    while (BackupService::isBusy() && !deadline.hasExpired()) QTest::qWait(10);
    return !BackupService::isBusy();
}
