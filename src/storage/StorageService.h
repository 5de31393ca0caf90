// src/storage/ holds the section store (BooksStore: yearly slices, change
// detection by text, retries), the backend interface (SliceBackend), local
// files (FileBackend), the books password (BooksCipher), the storage failures,
// the storage service (StorageService, with its observable StorageController),
// the interfaces the server layer implements (ServerBackends.h; an in-memory
// FakeServer in src/storage/testing/), and the Jalali calendar (Jalali), which
// the store needs to slice by year.
//
// The one door to the books storage: it remembers where the books are kept
// ("StorageConfig"), opens the backend that serves a phone's books, falls
// back to a read-only view of the offline copy when the server is away,
// hands out section stores, groups writes that belong together, and keeps
// server logins and books keys. Everything runs on the window's thread.
#pragma once

#include "container/Json.h"
#include "storage/BooksCipher.h"
#include "storage/PgSettings.h"
#include "storage/ServerBackends.h"
#include "storage/SliceBackend.h"
#include "storage/StorageController.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <vector>

class BooksStore;

class StorageService {
  public:
    static StorageController& storageCTRL();

    // Reads "StorageConfig" from the folder, once per process.
    static QCoro::Task<void> loadConfig(QString folder);
    // Sets the kind and server settings that are given, then stores both.
    static QCoro::Task<void> saveConfig(std::optional<StorageKind> kind = std::nullopt,
                                        std::optional<PgSettings> pg = std::nullopt);

    // Opens the configured backend for the phone's books. One call at a
    // time: a second waits until the first has ended. Throws
    // StorageUnavailable with the reason to show.
    static QCoro::Task<std::shared_ptr<SliceBackend>> connect(QString folder, QString phone);
    static QCoro::Task<std::shared_ptr<SliceBackend>> backendFor(StorageKind kind, QString folder,
                                                                 QString phone);
    // The server could not be reached at all.
    static bool isOutOfReach(std::exception_ptr error);
    static QCoro::Task<std::shared_ptr<FileMirror>> openMirror(QString folder, QString phone);
    static void enterViewer(const QString& message);
    // False when the books must be opened again to leave the viewer.
    static bool leaveViewer();
    // The same books failed to open again over the server, which went away
    // meanwhile, while the open ones stay on other server books (the offline
    // copy, a closed connection): read-only mode comes back, and leaving it
    // opens the books again instead of leaving them apart from the
    // connection.
    static QCoro::Task<void> reopenFailed(std::shared_ptr<SliceBackend> open, QString phone,
                                          std::exception_ptr failure);
    // Whether the books refuse every write before it is tried: server books,
    // or their offline copy, open read-only. Local files never do. The
    // store's books, or without a store the open books. A change of several
    // writes asks first, so that none of them is half made.
    static bool refusesWrites(const BooksStore* store = nullptr);

    // The section's store over the open backend. Throws StorageUnavailable
    // while no backend is open, so nobody types into local files while the
    // server books failed to open.
    static QCoro::Task<BooksStore*> openSection(QString section, QString folder, QString phone);
    // Awaited as a section's whole read from its books begins; tests save
    // exactly then.
    static inline std::function<QCoro::Task<void>(QString section)> beforeSectionRead;
    // The next openSection of the store's section gives this store.
    static BooksStore* reuseOnce(BooksStore* store);
    static QCoro::Task<void> flush();

    // Runs `work` as one group of writes: on the server one commit, on local
    // files all of them or none. Throws GroupNotStored (Persian) when they
    // were not stored; the work's own failure passes on first.
    template <typename T> static QCoro::Task<T> batch(std::function<QCoro::Task<T>()> work);
    // The group batch() just ended was kept whole in the server's outbox
    // (the server did not answer): done for its writer, told as kept. Read
    // right after batch() returns, before anything else is awaited.
    static bool lastBatchKept() { return s_lastBatchKept; }

    // Another computer changed a section; installed by the books' hub.
    static RemoteChange onRemoteChange;

    // Server logins and books keys.
    static PgSettings loginFor(const PgSettings& settings, const QString& phone);
    static std::optional<QString> savedLogin(const PgSettings& settings, const QString& phone);
    // An empty password forgets the saved one.
    static QCoro::Task<void> saveLogin(PgSettings settings, QString phone, QString password);
    static QCoro::Task<void> adoptLogin(QString phone);
    static std::optional<PgSettings> adminFor(const PgSettings& settings);
    static QCoro::Task<void> saveAdmin(PgSettings settings);
    // Throws BooksLocked (wrong) when the password does not open the record.
    static QCoro::Task<void> unlock(QString password, Json meta, QString phone, bool remember);
    // The encryption record of the phone's server books when no known key
    // opens them, else nullopt.
    static QCoro::Task<std::optional<Json>> lockedMetaFor(QString phone);
    static QCoro::Task<bool> checkPassword(QString password);
    // Seals (or opens) the open server books; throws std::logic_error
    // "books are not on PostgreSQL" on any other backend.
    static QCoro::Task<void> encrypt(QString password, bool remember);
    static QCoro::Task<void> decrypt();

    static QCoro::Task<std::optional<BooksCipher>> _keyFor(PgSettings settings, QString phone, Json meta);
    static QCoro::Task<void> _keep(BooksCipher cipher, QString phone, bool remember);
    // Writes changes that could not be sent to a file in the "NotSent"
    // folder beside the data folder (the open books' one when none is given).
    static QCoro::Task<void> _setAside(std::vector<UnsentChange> changes, QString phone,
                                       QString dataFolder = QString());

    // Moving books between storage forms. Whole books: section → key → year
    // → slice, for the twelve sections (absent: nothing stored).
    using WholeBooks = ::WholeBooks;
    // The twelve sections in their fixed order, and their labels in progress texts.
    static const std::vector<QString>& sectionNames();
    static QString sectionLabel(const QString& section);
    static QCoro::Task<WholeBooks> readAll(std::shared_ptr<SliceBackend> backend);
    // Replaces every section's data in the backend, then flushes it.
    static QCoro::Task<void> writeAll(std::shared_ptr<SliceBackend> backend, WholeBooks books,
                                      std::function<void(const QString& section)> onSection);
    // Replaces the open books whole with these (a section they lack is
    // emptied): one server transaction, or on files a staged swap that an
    // opening after a kill finishes. Refuses up front (StorageUnavailable)
    // while no books are open or they refuse writes. Afterwards the open
    // backend is a new one: the stores of the old books hear BooksClosed,
    // so their unsaved writes are dropped, never sent over the new books;
    // the caller opens every section again.
    static QCoro::Task<void> replaceBooks(WholeBooks books);
    // Whether that kind of storage already holds books of the phone (sealed
    // books count).
    static QCoro::Task<bool> hasBooks(StorageKind kind, QString folder, QString phone);
    // Copies every slice of the phone's books from one kind to the other;
    // the number of slices copied.
    static QCoro::Task<int> convert(QString folder, StorageKind from,
                                    std::function<void(const QString& section)> onSection, QString phone,
                                    StorageKind to);

    // Backups. Whole books written as one ".oss" container file per section
    // and year into the folder (the files written), and read back from the
    // phone's main container files there. Their temporary containers are
    // closed before these return, so the folder can be removed.
    static QCoro::Task<QStringList> exportToFiles(WholeBooks books, QString folder, QString phone);
    static QCoro::Task<WholeBooks> importFromFiles(QString folder, QString phone);
    // The server form: the stored rows as compact JSON, and as a psql script
    // that puts them back.
    static QString pgBackupJson(const std::vector<StoredRow>& rows, const QString& phone);
    static QString pgBackupSql(const std::vector<StoredRow>& rows, const QString& phone);
    // The books of a server-form JSON. Sealed rows are opened with the open
    // server books' key when it fits, else with the password `ask` gives
    // (nullopt: declined, BooksLocked). Throws StorageFailure for a text that
    // is not an object with a "rows" list.
    // The text of that failure: "فایل پشتیبان PostgreSQL قابل خواندن نیست."
    static QString pgBackupFormatText();
    using PasswordAsk = std::function<QCoro::Task<std::optional<QString>>()>;
    static QCoro::Task<WholeBooks> booksFromPgBackupJson(QString text, PasswordAsk ask);
    // The same from the elements of "rows", each parsed already (a reader
    // that streams the entry hands them over); they are used up.
    static QCoro::Task<WholeBooks> booksFromPgBackupRows(std::shared_ptr<std::vector<Json>> rows,
                                                         PasswordAsk ask);

    // Forgets every static state; for tests, after the containers were shut.
    static void resetForTests();

    // Sends writes kept from a closed backend to the open one of their phone.
    static QCoro::Task<void> resendHeldWrites();

  private:
    static QCoro::Task<void> runBatch(std::function<QCoro::Task<void>()> work);
    static inline bool s_lastBatchKept = false;
    static QCoro::Task<std::shared_ptr<MirrorBackend>> openViewer(QString folder, QString phone);
};

template <typename T> QCoro::Task<T> StorageService::batch(std::function<QCoro::Task<T>()> work) {
    if constexpr (std::is_void_v<T>) {
        co_await runBatch(std::move(work));
    } else {
        std::optional<T> result;
        std::function<QCoro::Task<void>()> inner = [&result, work = std::move(work)]() -> QCoro::Task<void> {
            T value = co_await work();
            result.emplace(std::move(value));
        };
        co_await runBatch(std::move(inner));
        co_return std::move(*result);
    }
}
