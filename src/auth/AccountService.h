// src/auth/ holds the account phone (AccountService, AccountController: opening
// the remembered books, the lock, signing out, moving older books), the
// program's users (UserService, Permissions), the account service client
// (AuthApi) and phone numbers with their country table (PhoneNumbers, generated
// by scripts/gen-countries.sh).
//
// The account phone: whose books open at start-up, opening them, the lock
// that tells why they could not be opened, reopening when the storage asks,
// signing the number out, and moving the books of older versions (kept under
// one placeholder number) to the first number confirmed.
#pragma once

#include "auth/AuthApi.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "container/VeskSecureStorage.h"

class AccountController final : public QObject {
    Q_OBJECT
public:
    // The number whose books are open; empty while none are.
    const QString& activePhone() const { return m_activePhone; }
    // Why the stored number's books could not be opened; empty when nothing failed.
    const QString& lockReason() const { return m_lockReason; }
    bool locked() const { return m_locked; }
    const QString& serverUrl() const { return m_serverUrl; }
    VeskSecureStorage* accountStore() const { return m_accountStore; }

    void setActivePhone(const QString& v);
    void setLockReason(const QString& v);
    void setLocked(bool v);
    void setServerUrl(const QString& v);
    void setAccountStore(VeskSecureStorage* store) { m_accountStore = store; }

    // The account service's own address, unless "ServerUrl" replaces it.
    static QString builtInServerUrl() { return AuthApi::defaultBaseUrl(); }

Q_SIGNALS:
    void changed(const QString& field);

private:
    QString m_activePhone;
    QString m_lockReason;
    bool m_locked = false;
    QString m_serverUrl = builtInServerUrl();
    QPointer<VeskSecureStorage> m_accountStore;
};

// What the account phone needs of the backups; the backup area installs it.
class BackupServices {
public:
    virtual ~BackupServices() = default;
    // Started after books open; never fails.
    virtual void runDailyBackupIfDue() = 0;
    // Gives every backup without a number in its name to the phone; the
    // number of backups moved.
    virtual QCoro::Task<int> assignLegacyBackupsTo(QString phone) = 0;

    // nullptr until the backup service installs itself.
    static BackupServices* current();
    static void install(BackupServices* services);
};

class AccountService {
public:
    static AccountController& accountCTRL();
    static VeskSecureStorage* _db();

    // Start-up: the account container, the service address, the storage
    // configuration, then the remembered number's books.
    static QCoro::Task<void> init();
    static QString storedPhone();
    static QString lastPhone();
    // Makes a confirmed E.164 number the account phone and opens its books.
    static QCoro::Task<void> confirmPhone(QString phone);
    static QCoro::Task<void> _openPhone(QString phone);
    static void _afterOpen();
    static void _lock(const QString& message);
    // Reopens the active number's books and returns to the first page.
    static QCoro::Task<void> reloadBooks();
    // Reopens them in place.
    static QCoro::Task<void> reopenBooks();
    static QCoro::Task<void> retryStorage();
    // A message for the phone page, or nothing.
    static QCoro::Task<std::optional<QString>> retryOpen();
    static QCoro::Task<void> signOut();

    // A new client of the account service at the account's address.
    static AuthApi api();
    // Texts the password to the account phone; throws AuthApiException.
    static QCoro::Task<void> smsBooksPassword(QString password, AuthApi::PasswordKind kind);

    // Moves the older books to the number unless that was done; runs before
    // every opening of a number's books, so a move that stopped goes on.
    static QCoro::Task<void> migrateLegacyDataIfNeeded(QString phone);
    // Moves the placeholder number's container files in the folder to the
    // phone; the number of files moved.
    static QCoro::Task<int> migrateContainerFiles(QString folder, QString phone);

private:
    static QCoro::Task<void> reopen(bool popPages);
    // Opens the phone's books; false when the storage refused them and the
    // number is locked.
    static QCoro::Task<bool> openOrLock(QString phone);
    static QCoro::Task<void> writeKey(QString key, QString value);
};
