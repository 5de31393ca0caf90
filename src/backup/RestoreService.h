// Restoring a backup archive into the open books: the archive read and
// checked whole (files form or server form, another phone's archive
// included), then a restore point, then the books replaced whole or not at
// all and every section read again. Read-only books, closed books and an
// archive that is refused leave everything as it was: no restore point, no
// new backup time.
#pragma once

#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// A restore or reset that did not happen; message() is the Persian text.
class RestoreFailure : public UserFailure {
  public:
    using UserFailure::UserFailure;
};

namespace RestoreService {

// Asked only for a server-form backup of protected books whose key the open
// books do not hold; nullopt when the user declines.
using PasswordCallback = StorageService::PasswordAsk;

QString notFoundText(const QString& file);   // "فایل پشتیبان پیدا نشد: " + path
QString noBooksText();                       // an archive without any container file
QString pgUnreadableText();                  // a server-form entry that is not {"rows": […]}

// Why the open books cannot be replaced now (no books open, read-only
// books), or nullopt when they can. Checked before anything is made.
std::optional<QString> refusal();

// The books an archive holds, for `phone`: the server-form entry when there
// is one, else its container files renamed onto the phone (year suffixes
// kept). Changes nothing; throws BackupArchiveError for an unsafe or broken
// archive, RestoreFailure when it holds no books, BooksLocked for a declined
// or wrong password.
QCoro::Task<WholeBooks> booksFromArchive(QString file, QString phone, PasswordCallback askPassword);

// The whole restore; answers the restore-point file. Runs under the backups'
// one-at-a-time guard. Refused up front (RestoreFailure) while refusal()
// gives a reason; the archive is read and checked before the restore point
// is made; any failure before the replacement leaves the books as they
// were, and the replacement itself is whole or nothing.
QCoro::Task<QString> restoreFromZip(QString file, PasswordCallback askPassword);

// Replaces the open books with `books` (StorageService::replaceBooks) and
// has every controller take its section of them at once; what the old
// stores had not stored is dropped, never written over the new books. Then
// pages redraw and an empty users list gets the default administrator.
// Answers BackupService's session check: false when nobody is signed in any
// more. Used by the restore and the factory reset, inside their turn.
QCoro::Task<bool> replaceOpenBooks(WholeBooks books);

} // namespace RestoreService
