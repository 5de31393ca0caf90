// src/backup/ holds backups of the books: names and kinds (BackupKind), the one
// archive reader (BackupArchive, its own library on container and platform so
// the fuzz target links it: plain names, regular files, no duplicates, capped
// entries and inflated bytes, refused whole), making
// (BackupService::createBackup: files or server form packed on a worker into
// "<name>.part", renamed without replacing), listing, verifying, pruning, the
// daily backup, one operation at a time (takeTurn), restore (RestoreService: a
// restore point, then the whole books replaced through
// StorageService::replaceBooks), the factory reset (FactoryResetService) and
// the exit flush (ExitFlush); pages in src/backup/ui/ (BackupPage, BackupRow,
// FactoryResetDialog, ExitGuard behind MainWindow::closeEvent,
// BackupProgressDialog).
//
// Backups of the books: making the zip archives (by hand, once a day, before
// risky operations), listing, verifying, deleting and pruning them, the time
// of the last backup, and the one turn that backup, restore, reset and a
// storage switch share. Names and archive layout: backup/BackupKind.h; the
// reader: backup/BackupArchive.h.
#pragma once

#include "backup/BackupKind.h"
#include "storage/SliceBackend.h"
#include "storage/StorageController.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <vector>

class Completion;

// One step of a backup: the part done (0..1) and the Persian step text.
struct BackupProgress {
    double fraction = 0;
    QString message;
    // 0..100, halves away from zero.
    int percent() const;
};

// One listed backup file.
struct BackupEntry {
    QString file;
    QDateTime modified;
    std::int64_t size = 0;
    StorageKind storage = StorageKind::files;

    QString name() const;
    // From the name; "" when it has none.
    QString phone() const;
    QString shopName() const;
    BackupKind kind() const;
    bool isAutomatic() const { return kind() == BackupKind::automatic; }
    // "12 KB", "3.4 MB".
    QString sizeLabel() const;
    // "1403/01/02  03:04" (Jalali, local time).
    QString dateLabel() const;
};

// A backup failed; what() is the Persian text.
class BackupError : public std::runtime_error {
  public:
    explicit BackupError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

  private:
    QString m_message;
};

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
// "lastBackupAt" of the open "MainDB" store, nullopt when none is open or
// the value is no number.
std::optional<std::int64_t> lastBackupAt();
// Sets the controller's field and stores it when "MainDB" is open.
QCoro::Task<void> setLastBackupAt(std::int64_t millis);

// <documents>/Accounting/Backup and …/Database, made when missing.
QString backupDir();
QString databaseDir();

// What a turn is taken for, so that texts tell what is under way.
enum class Work { backup, restore };

// Backup, restore, reset and switch take turns: a turn is held while one
// runs, and the next waits for it. The page asks isBusy() to refuse at once.
class Turn {
  public:
    Turn(Turn&&) noexcept = default;
    Turn& operator=(Turn&&) noexcept = default;
    ~Turn();
    // Ends the turn before the object goes.
    void release();

  private:
    friend QCoro::Task<Turn> takeTurn(Work work);
    explicit Turn(std::shared_ptr<Completion> done) : m_done(std::move(done)) {}
    std::shared_ptr<Completion> m_done;
};
QCoro::Task<Turn> takeTurn(Work work = Work::backup);
bool isBusy();
// What the turn now running was taken for; meaningful while isBusy().
Work busyWith();
// Calls `onChange` on `owner`'s thread, queued, each time a turn ends (the
// next may have begun by then), for as long as the owner lives.
void whenTurnEnds(QObject* owner, std::function<void()> onChange);
// "عملیات دیگری در حال انجام است. کمی بعد دوباره تلاش کنید."
QString busyText();

// Makes one backup of the active phone's books in the backup folder and
// answers its path. `source`: read the books from that backend instead of
// the open storage (a switch backing up its target). A caller that already
// holds the turn (restore, reset, switch) passes it as `held`; otherwise the
// backup takes its own. Throws BackupError (Persian) when packing fails;
// storage failures pass on as they are. A failure leaves no file and
// "lastBackupAt" as it was.
QCoro::Task<QString> createBackup(BackupKind kind = BackupKind::manual,
                                  std::function<void(const BackupProgress&)> onProgress = {},
                                  std::shared_ptr<SliceBackend> source = nullptr, const Turn* held = nullptr);

// The active phone's backups, newest first. Reads the "backup.json" of each
// file not seen before: the window lists through one of the two below.
std::vector<BackupEntry> listBackups();
// The same, listed and read on a worker.
QCoro::Task<std::vector<BackupEntry>> listBackupsInBackground();
// The same without reading any archive; nullopt when some file's storage
// kind is not known yet.
std::optional<std::vector<BackupEntry>> listKnownBackups();
// Deletes the file when it exists; throws BackupError when it stays.
void deleteBackup(const QString& file);
// nullopt when the backup holds every section of the books as they are now,
// else the Persian reason.
std::optional<QString> verifyBackup(const QString& file);
// Keeps the seven newest automatic backups of the active phone.
void pruneAutomaticBackups();
// After the books opened (a replacement cut by a kill is finished by then):
// removeLeftovers(), then a backup of kind automatic when one is due, then
// pruning. Never fails: a failure is logged.
QCoro::Task<void> runDailyBackupIfDue();
// What a backup or restore killed half way left: the active phone's
// unfinished zips in the backup folder and the restore's scratch folders.
// Nothing while a backup or restore of this program runs.
void removeLeftovers();
// Gives every phone-less backup file the phone; the number moved.
int assignLegacyBackupsTo(const QString& phone);

// Every section read again into its controller after the books were
// replaced; false when nobody is signed in any more.
QCoro::Task<bool> refreshAllSections();

// What backups need of users and sign-in, which live above this layer;
// set once by the program at start-up.
struct SessionHooks {
    // Adds the default administrator to an empty users list.
    std::function<QCoro::Task<void>()> seedDefaultAdminIfEmpty;
    // True when the signed-in user is still there and active.
    std::function<bool()> revalidateSession;
    // Signs out and returns to the first page.
    std::function<void()> endSession;
};
void setSessionHooks(SessionHooks hooks);
const SessionHooks& sessionHooks();

// Installs the backups the storage switch needs (SwitchBackups). The account
// part's BackupServices is installed by the program with these functions.
void install();
void uninstall();

// Names inside the service, shared with its tests.
// The main container file of each of the phone's containers in the folder.
QStringList containerFilesOf(const QString& folder, const QString& phone);
bool isContainerFileOf(const QString& name, const QString& phone);
// The indented "backup.json".
QByteArray backupInfoJson(const QString& phone, const QString& shop, BackupKind kind, bool postgres,
                          std::int64_t createdAtMicros);
// The storage kind a backup file says, cached by path, size and time.
StorageKind storageOf(const QString& file);

} // namespace BackupService
