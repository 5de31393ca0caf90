// Packing a backup zip on a worker thread: "backup.json" first, then each
// file under its own name with its time and mode, written to "<zip>.part",
// forced to disk and only then renamed onto a name that no file holds.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <qcoro/qcorotask.h>

namespace BackupPacking {

// The partial file beside a zip while it is written.
inline QString partName(const QString& zipPath) {
    return zipPath + QStringLiteral(".part");
}

// Packs into partName(zipPath) on a pool thread, telling `onFile` the index
// of each file just before it is packed (on the calling thread). Throws
// BackupError with the worker's text; a failure leaves no ".part".
QCoro::Task<void> zipInBackground(QByteArray infoJson, std::function<void(int)> onFile, QStringList paths,
                                  QString zipPath, std::int64_t packedAtSecs);

} // namespace BackupPacking
