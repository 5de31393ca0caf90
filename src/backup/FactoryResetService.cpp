#include "backup/FactoryResetService.h"

#include "backup/BackupService.h"
#include "backup/RestoreService.h"
#include "core/BusinessLogo.h"
#include "core/Database.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <QFileInfo>

namespace {
void reportReset(const std::function<void(const BackupProgress&)>& onProgress, double fraction,
                 const QString& message) {
    if (!onProgress) return;
    BackupProgress progress;
    progress.fraction = fraction;
    progress.message = message;
    onProgress(progress);
}
} // namespace

QString FactoryResetService::confirmationPhrase() { return QStringLiteral("حذف کامل اطلاعات"); }

QStringList FactoryResetService::acknowledgements() {
    return {QStringLiteral("می‌دانم که همه فاکتورها و اسناد مالی حذف می‌شوند."),
            QStringLiteral("می‌دانم که همه اشخاص، کالاها و حساب‌ها حذف می‌شوند."),
            QStringLiteral("می‌دانم که این عملیات برگشت‌ناپذیر است و تنها راه بازگشت، بازیابی از نسخه پشتیبان است.")};
}

bool FactoryResetService::phraseMatches(const QString& typed) { return typed.trimmed() == confirmationPhrase(); }

QString FactoryResetService::unsoundBackupText(const QString& message) {
    return QStringLiteral("نسخه پشتیبان معتبر نیست، بنابراین هیچ اطلاعاتی حذف نشد.\n\n") + message;
}

void FactoryResetService::_deleteLogoFolder() {
    try {
        FileSystem::current().removeFolder(BusinessLogo::folder());
    } catch (const std::exception& e) {
        Database::logWarning(QStringLiteral("Could not remove the logo folder: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Database::logWarning(QStringLiteral("Could not remove the logo folder: unknown failure"));
    }
}

QCoro::Task<FactoryResetResult> FactoryResetService::resetToFactory(
    std::function<void(const BackupProgress&)> onProgress) {
    // Erased writes of read-only books would be told as done: refused first.
    if (const std::optional<QString> reason = RestoreService::refusal()) throw RestoreFailure(*reason);
    BackupService::Turn turn = co_await BackupService::takeTurn();
    if (const std::optional<QString> reason = RestoreService::refusal()) throw RestoreFailure(*reason);

    // The backup fills the first half of the bar.
    std::function<void(const BackupProgress&)> halved = [onProgress](const BackupProgress& step) {
        if (!onProgress) return;
        BackupProgress half = step;
        half.fraction = step.fraction / 2;
        onProgress(half);
    };
    const QString backupFile = co_await BackupService::createBackup(BackupKind::preReset, halved, nullptr, &turn);

    reportReset(onProgress, 0.53, QStringLiteral("بررسی سلامت نسخه پشتیبان"));
    if (const std::optional<QString> problem = BackupService::verifyBackup(backupFile)) {
        Database::logError(QStringLiteral("Pre-reset backup rejected: ") + *problem);
        throw RestoreFailure(unsoundBackupText(*problem));
    }
    Database::logSuccess(QStringLiteral("🗄 Pre-reset backup verified: ") + QFileInfo(backupFile).fileName());

    // Every section is emptied at once: whole or not at all.
    const std::vector<BackupService::SectionLabel>& sections = BackupService::sectionLabels();
    const double count = double(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i)
        reportReset(onProgress, double(i) / count * 0.32 + 0.58, QStringLiteral("پاک‌سازی ") + sections[i].label);
    co_await RestoreService::replaceOpenBooks(WholeBooks());
    co_await StorageService::flush();

    reportReset(onProgress, 0.92, QStringLiteral("پاک‌سازی فایل‌های جانبی"));
    _deleteLogoFolder();

    reportReset(onProgress, 0.95, QStringLiteral("بازگردانی تنظیمات کارخانه"));
    co_await Database::mainCTRL().setDarkMode(false);
    // A reset counts as a backup: no automatic one follows for a day.
    co_await BackupService::setLastBackupAt(Clock::current().nowMicros() / 1000);

    reportReset(onProgress, 1.0, QStringLiteral("انجام شد"));
    Database::logSuccess(QStringLiteral("Factory reset complete — ") + QString::number(sections.size()) +
                         QStringLiteral(" sections cleared."));
    co_return FactoryResetResult{backupFile};
}
