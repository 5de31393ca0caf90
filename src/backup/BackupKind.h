// The names a backup archive is made of: its kinds, the file name, the
// pattern that reads a name back, the section labels and the container-file
// names inside. Writers and readers of archives share these.
#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Index order is part of the format: the first kind whose slug fits wins.
enum class BackupKind { manual, automatic, restorePoint, preReset, preUpdate, onExit, preConvert };

namespace BackupService {

// Every kind in index order.
const std::vector<BackupKind>& allKinds();
// "manual", "auto", "restore-point", … as written into names and "backup.json".
QString slug(BackupKind kind);
// The Persian text lists and badges show.
QString label(BackupKind kind);
// The kind a file name (without folder) says; `manual` when it says none.
BackupKind fromFileName(const QString& name);

// Groups: 1 phone, 2 shop slug, 3 stamp, 4 kind slug; 1 and 2 may be empty.
const QRegularExpression& backupNamePattern();

// The twelve sections in order, each with its Persian label.
struct SectionLabel {
    QString key;
    QString label;
};
const std::vector<SectionLabel>& sectionLabels();
// The first section key (table order) the name starts with.
std::optional<QString> sectionKeyOfFile(const QString& name);
// Its section's label, else the name itself.
QString sectionNameForFile(const QString& name);
// ".oss", ".ossbak", ".osslog", ".gs", ".bak".
const std::vector<QString>& containerExtensions();
// The same container file named for `phone`: the key, the phone, the year
// suffix when the name had one, the extension. nullopt for a name without a
// section key at its start or without a container extension.
std::optional<QString> containerFileForPhone(const QString& name, const QString& phone);
// "tovinel_books.json" or "tovinel_books.sql".
bool isPgBackupFile(const QString& name);
inline const QString kPgJsonEntry = QStringLiteral("tovinel_books.json");
inline const QString kPgSqlEntry = QStringLiteral("tovinel_books.sql");
inline const QString kInfoEntry = QStringLiteral("backup.json");

// The shop title as a file-name part: letters and digits, runs of anything
// else as one "-", at most 40 characters; "" for the placeholder title.
QString backupNameSlug(const QString& shopTitle);
// "1403-01-02_03-04-05": the Jalali date and local time of the moment.
QString fileStamp(const QDateTime& moment);
// "backup_<phone>_[<slug>_]<stamp>_<kind>.zip".
QString backupFileName(const QString& phone, const QString& shopSlug, const QString& stamp, BackupKind kind);
// The moment in UTC as ISO-8601 with milliseconds, microseconds only when
// not zero, and "Z".
QString isoUtcText(std::int64_t micros);

} // namespace BackupService
