// The factory reset: a pre-reset backup, verified, then every section of the
// open books replaced by nothing at once, the logo folder removed, the
// default administrator seeded, the light theme, and "lastBackupAt" set to
// the moment of the reset. A backup that is not sound erases nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

struct BackupProgress;

struct FactoryResetResult {
    QString backupFile;
};

class FactoryResetService {
  public:
    // What the user types to confirm, and the three acknowledgements.
    static QString confirmationPhrase();           // "حذف کامل اطلاعات"
    static QStringList acknowledgements();
    // The typed text, trimmed at both ends, is the phrase exactly (an inner
    // blank more or less does not pass).
    static bool phraseMatches(const QString& typed);

    // "نسخه پشتیبان معتبر نیست، بنابراین هیچ اطلاعاتی حذف نشد.\n\n" + message
    static QString unsoundBackupText(const QString& message);

    // The reset. Refused up front (RestoreFailure) in read-only books or
    // without open books; runs under the backups' one-at-a-time guard.
    // Reports: the backup's own reports with their fractions halved, 0.53
    // "بررسی سلامت نسخه پشتیبان", 0.58 … 0.9 "پاک‌سازی " + each section's
    // label, 0.92 "پاک‌سازی فایل‌های جانبی", 0.95 "بازگردانی تنظیمات کارخانه",
    // 1.0 "انجام شد". Fails with RestoreFailure(unsoundBackupText) when
    // the backup is not sound; passes every other failure on. The caller
    // ends the session after success.
    static QCoro::Task<FactoryResetResult> resetToFactory(std::function<void(const BackupProgress&)> onProgress);

    // Removes the "Logo" folder beside the data folder; never fails.
    static void _deleteLogoFolder();
};
