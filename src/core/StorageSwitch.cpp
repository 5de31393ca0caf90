#include "core/StorageSwitch.h"

#include "core/Database.h"
#include "core/Log.h"
#include "storage/ServerBackends.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

namespace {
SwitchBackups* g_backups = nullptr;

QCoro::Task<void> reopen(QString phone) {
    co_await Database::databaseInit(phone);
    if (SwitchBackups* backups = SwitchBackups::current()) co_await backups->refreshAllSections();
}

// The target's own books are backed up before they are overwritten; then
// every section is copied.
QCoro::Task<void> copyBooks(SwitchBackups& backups, QString folder, QString phone, StorageKind current,
                            StorageKind target, std::function<void(const QString&)> step) {
    if (co_await StorageService::hasBooks(target, folder, phone)) {
        step(QStringLiteral("پشتیبان از اطلاعات قبلی ") + StorageKinds::label(target));
        std::shared_ptr<SliceBackend> there = co_await StorageService::backendFor(target, folder, phone);
        std::exception_ptr failure;
        try {
            co_await backups.preConvertBackup(there);
        } catch (...) {
            failure = std::current_exception();
        }
        if (auto server = std::dynamic_pointer_cast<PostgresBackend>(there)) co_await server->close();
        if (failure) std::rethrow_exception(failure);
    }
    std::function<void(const QString&)> onSection = [&step](const QString& section) {
        step(QStringLiteral("انتقال ") + StorageService::sectionLabel(section));
    };
    co_await StorageService::convert(folder, current, onSection, phone, target);
}
} // namespace

SwitchBackups* SwitchBackups::current() { return g_backups; }
void SwitchBackups::install(SwitchBackups* backups) { g_backups = backups; }

QString StorageSwitch::noBackupText() {
    return QStringLiteral("پیش از جابهجایی دفتر باید از اطلاعات پشتیبان گرفته شود، ولی پشتیبانگیری در این نسخه "
                          "در دسترس نیست؛ چیزی تغییر نکرد.");
}

QCoro::Task<void> StorageSwitch::switchStorage(bool copy, std::function<void(const QString&)> onStep,
                                               std::optional<PgSettings> pg, StorageKind target) {
    const auto step = [&onStep](const QString& text) {
        if (onStep) onStep(text);
    };
    StorageController& c = StorageService::storageCTRL();
    const StorageKind current = c.kind();
    const QString phone = Database::mainCTRL().phone();
    const QString folder = co_await Database::resolveDbPath();
    if (target == current) {
        if (pg) co_await StorageService::saveConfig(std::nullopt, pg);
        co_return;
    }
    // Books are never moved without a backup to go back to.
    SwitchBackups* backups = SwitchBackups::current();
    if (!backups) throw StorageFailure(noBackupText());

    step(QStringLiteral("پشتیبان از اطلاعات فعلی"));
    std::shared_ptr<SliceBackend> currentBooks;
    co_await backups->preConvertBackup(currentBooks);

    // The typed server is stored only once the move goes ahead, and the
    // previous one comes back with the previous kind when it fails: a move
    // that never happened must not change the server or drop its pinned
    // certificate.
    const PgSettings previousSettings = c.settings();
    if (pg) co_await StorageService::saveConfig(std::nullopt, pg);
    std::exception_ptr failure;
    try {
        if (copy) co_await copyBooks(*backups, folder, phone, current, target, step);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (pg) co_await StorageService::saveConfig(current, previousSettings);
        std::rethrow_exception(failure);
    }

    step(QStringLiteral("باز کردن اطلاعات از ") + StorageKinds::label(target));
    co_await StorageService::saveConfig(target);
    try {
        co_await reopen(phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Back to the previous kind and server; the copied books stay in the target.
    Database::logError(QStringLiteral("Opening the books after the switch failed: ") + describeFailure(failure));
    co_await StorageService::saveConfig(current, previousSettings);
    try {
        co_await reopen(phone);
    } catch (...) {
        Database::logError(QStringLiteral("Reopening the previous books failed: ") + describeFailure(std::current_exception()));
    }
    std::rethrow_exception(failure);
}
