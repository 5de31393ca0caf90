#include "auth/AccountService.h"

#include "auth/AuthContainer.h"
#include "auth/UserService.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "platform/FileSystem.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <QFileInfo>

namespace {

// The number a migration was started for; it resumes with it.
const QString kMigratingKey = QStringLiteral("LegacyMigrating");

BackupServices*& installedBackups() {
    static BackupServices* services = nullptr;
    return services;
}

QString readText(const QString& key) {
    VeskSecureStorage* box = AccountService::_db();
    if (!box) return {};
    const Json* value = box->read(key);
    if (!value || value->is_null()) return {};
    return JsonFields::asText(*value);
}

bool readFlag(const QString& key) {
    VeskSecureStorage* box = AccountService::_db();
    if (!box) return false;
    const Json* value = box->read(key);
    return value && value->is_boolean() && value->get<bool>();
}

QCoro::Task<void> writeJson(QString key, Json value) {
    VeskSecureStorage* box = AccountService::_db();
    if (!box) co_return;
    box->write(key, std::move(value));
    co_await box->flush();
}

QCoro::Task<void> removeKey(QString key) {
    VeskSecureStorage* box = AccountService::_db();
    if (!box) co_return;
    box->remove(key);
    co_await box->flush();
}

// The first section name the file name begins with.
std::optional<QString> sectionOfFile(const QString& file) {
    for (const Database::SectionEntry& section : Database::_sections())
        if (file.startsWith(section.name)) return section.name;
    return std::nullopt;
}

bool hasMainContainer(const QString& folder, const QString& phone) {
    return FileBackend::hasContainerFile(folder, QStringLiteral("MainDB") + phone);
}

// Whether the failure is the storage refusing these books (the lock), and its message.
std::optional<QString> unavailableMessage(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StorageUnavailable& unavailable) {
        return unavailable.message();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

void AccountController::setActivePhone(const QString& v) {
    if (m_activePhone == v) return;
    m_activePhone = v;
    Q_EMIT changed(QStringLiteral("activePhone"));
}

void AccountController::setLockReason(const QString& v) {
    if (m_lockReason == v) return;
    m_lockReason = v;
    Q_EMIT changed(QStringLiteral("lockReason"));
}

void AccountController::setLocked(bool v) {
    if (m_locked == v) return;
    m_locked = v;
    Q_EMIT changed(QStringLiteral("locked"));
}

void AccountController::setServerUrl(const QString& v) {
    if (m_serverUrl == v) return;
    m_serverUrl = v;
    Q_EMIT changed(QStringLiteral("serverUrl"));
}

BackupServices* BackupServices::current() { return installedBackups(); }
void BackupServices::install(BackupServices* services) { installedBackups() = services; }

AccountController& AccountService::accountCTRL() { return ControllerRegistry::get<AccountController>(); }

VeskSecureStorage* AccountService::_db() {
    auto* controller = ControllerRegistry::find<AccountController>();
    return controller ? controller->accountStore() : nullptr;
}

QCoro::Task<void> AccountService::init() {
    // A user removed or switched off on another computer (or by a restore)
    // does not stay signed in with the old rights. Connected once, also when
    // a failed start runs again.
    QObject::disconnect(&Database::usersCTRL(), &UsersController::changed, &accountCTRL(), nullptr);
    QObject::connect(&Database::usersCTRL(), &UsersController::changed, &accountCTRL(), [](const QString& key) {
        if (key != QLatin1String("UsersList") || !Database::usersCTRL().currentUser()) return;
        if (!UserService::revalidateSession()) UserService::endSession();
    });
    const QString folder = co_await Database::resolveDbPath();
    VeskSecureStorage* box = co_await FileBackend::openContainer(AuthContainer::name, folder);
    accountCTRL().setAccountStore(box);
    const QString url = readText(AuthContainer::serverUrl).trimmed();
    if (!url.isEmpty()) accountCTRL().setServerUrl(url);
    co_await StorageService::loadConfig(folder);
    const QString phone = storedPhone();
    if (!phone.isEmpty()) co_await _openPhone(phone);
}

QString AccountService::storedPhone() { return readText(AuthContainer::activePhone); }
QString AccountService::lastPhone() { return readText(AuthContainer::lastPhone); }

QCoro::Task<void> AccountService::writeKey(QString key, QString value) { co_await writeJson(key, Json(value.toStdString())); }

QCoro::Task<void> AccountService::confirmPhone(QString phone) {
    co_await writeKey(AuthContainer::lastPhone, phone);
    co_await writeKey(AuthContainer::activePhone, phone);
    co_await _openPhone(phone);
}

QCoro::Task<void> AccountService::_openPhone(QString phone) {
    UserService::logout();
    // Before the books open: opening makes the number's containers, and a
    // move that stopped half way would then skip the sections not moved yet.
    co_await migrateLegacyDataIfNeeded(phone);
    const bool opened = co_await openOrLock(phone);
    if (!opened) co_return;
    co_await UserService::seedDefaultAdminIfEmpty();
    Database::mainCTRL().applyThemeMode();
    AccountController& account = accountCTRL();
    account.setLockReason(QString());
    account.setLocked(false);
    account.setActivePhone(phone);
    Database::logSuccess(QStringLiteral("📱 Opened the database of ") + phone);
    _afterOpen();
}

void AccountService::_afterOpen() {
    if (BackupServices* backups = BackupServices::current()) backups->runDailyBackupIfDue();
}

void AccountService::_lock(const QString& message) {
    AccountController& account = accountCTRL();
    if (!account.activePhone().isEmpty())
        UserService::endSession();
    else
        UserService::logout();
    account.setLockReason(message);
    account.setLocked(true);
    account.setActivePhone(QString());
}

QCoro::Task<bool> AccountService::openOrLock(QString phone) {
    std::exception_ptr failure;
    try {
        co_await Database::databaseInit(phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    // An unusable storage is the lock; anything else is the caller's.
    const std::optional<QString> message = unavailableMessage(failure);
    if (!message) std::rethrow_exception(failure);
    _lock(*message);
    co_return false;
}

QCoro::Task<void> AccountService::reopen(bool popPages) {
    const QString phone = accountCTRL().activePhone();
    if (phone.isEmpty()) co_return;
    const bool opened = co_await openOrLock(phone);
    if (!opened) co_return;
    if (popPages && Database::hooks().popToFirstPage) Database::hooks().popToFirstPage();
}

QCoro::Task<void> AccountService::reloadBooks() { co_await reopen(true); }
QCoro::Task<void> AccountService::reopenBooks() { co_await reopen(false); }

QCoro::Task<void> AccountService::retryStorage() {
    const QString stored = storedPhone();
    StorageController& storage = StorageService::storageCTRL();
    if (stored.isEmpty()) {
        storage.setOpenError(QString());
        co_return;
    }
    if (!storage.openError().isEmpty() && accountCTRL().activePhone() != stored) co_await _openPhone(stored);
}

QCoro::Task<std::optional<QString>> AccountService::retryOpen() {
    const QString stored = storedPhone();
    if (stored.isEmpty()) co_return QStringLiteral("ابتدا با شماره همراه وارد شوید");
    if (accountCTRL().activePhone() != stored) co_await _openPhone(stored);
    co_return std::nullopt;
}

QCoro::Task<void> AccountService::signOut() {
    co_await removeKey(AuthContainer::token);
    co_await removeKey(AuthContainer::activePhone);
    UserService::endSession();
    StorageController& storage = StorageService::storageCTRL();
    storage.setLockedMeta(std::nullopt);
    storage.setOpenError(QString());
    AccountController& account = accountCTRL();
    account.setLocked(false);
    account.setLockReason(QString());
    account.setActivePhone(QString());
}

AuthApi AccountService::api() { return AuthApi(accountCTRL().serverUrl()); }

QCoro::Task<void> AccountService::smsBooksPassword(QString password, AuthApi::PasswordKind kind) {
    const QString phone = storedPhone();
    const QString token = readText(AuthContainer::token);
    if (phone.isEmpty() || token.isEmpty()) throw AuthApiException::unauthorized();
    AuthApi client = api();
    co_await client.smsBooksPassword(kind, password, phone, token);
}

QCoro::Task<void> AccountService::migrateLegacyDataIfNeeded(QString phone) {
    if (readFlag(AuthContainer::legacyMigrated)) co_return;
    if (phone == MainController::placeholderPhone()) {
        co_await writeJson(AuthContainer::legacyMigrated, true);
        co_return;
    }
    const QString folder = co_await Database::resolveDbPath();
    const int moved = co_await migrateContainerFiles(folder, phone);
    BackupServices* backups = BackupServices::current();
    if (!backups) {
        // Not marked done: the backups are given to the number once the
        // backup service is there.
        Database::logWarning(QStringLiteral("📦 Legacy migration to ") + phone + QStringLiteral(": ") +
                             QString::number(moved) + QStringLiteral(" container files; backups wait for the backup service"));
        co_return;
    }
    const int assigned = co_await backups->assignLegacyBackupsTo(phone);
    co_await writeJson(AuthContainer::legacyMigrated, true);
    co_await removeKey(kMigratingKey);
    Database::logSuccess(QStringLiteral("📦 Legacy migration to ") + phone + QStringLiteral(": ") +
                         QString::number(moved) + QStringLiteral(" container files, ") + QString::number(assigned) +
                         QStringLiteral(" backups"));
}

QCoro::Task<int> AccountService::migrateContainerFiles(QString folder, QString phone) {
    const QString placeholder = MainController::placeholderPhone();
    // Once begun for this number, a migration goes on file by file, even
    // though the number now has a main container of its own.
    const bool resuming = readText(kMigratingKey) == phone;
    if (!resuming) {
        if (!hasMainContainer(folder, placeholder) || hasMainContainer(folder, phone)) co_return 0;
        co_await writeKey(kMigratingKey, phone);
    }
    FileSystem& files = FileSystem::current();
    QStringList names;
    for (const QString& path : files.listFiles(folder)) names << QFileInfo(path).fileName();
    int moved = 0;
    for (const QString& name : names) {
        const std::optional<QString> section = sectionOfFile(name);
        if (!section) continue;
        const std::optional<int> year = FileBackend::yearOfContainerFile(name, *section, placeholder);
        if (!year) continue;
        const QString extension = name.mid(FileBackend::containerName(*section, placeholder, *year).size());
        const QString target = FileBackend::containerName(*section, phone, *year) + extension;
        if (files.exists(folder + QLatin1Char('/') + target)) continue;
        files.rename(folder + QLatin1Char('/') + name, folder + QLatin1Char('/') + target);
        ++moved;
    }
    co_return moved;
}

#include "moc_AccountService.cpp"
