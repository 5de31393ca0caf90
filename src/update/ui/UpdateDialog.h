// The user's side of updating: the check started from the settings page, the
// offer of a newer version with its notes, the download with its progress,
// the backup before installing and the start of the installer.
#pragma once

#include "update/UpdateManifest.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <qcoro/qcorotask.h>
#include <vector>

class QWidget;

namespace UpdateDialog {

inline constexpr int kOfferWidth = 440;
inline constexpr int kDownloadWidth = 380;
inline constexpr int kNotesMaxHeight = 240;

// 0xFF3D6AA8 in the dark theme, 0xFF00776B in the light one.
QColor kUpdateButtonColor();

QCoro::Task<void> checkForUpdateInteractive(QWidget* context);
QCoro::Task<void> showUpdateAvailableDialog(QWidget* context, UpdateInfo latest, QString currentVersion,
                                            std::vector<UpdateInfo> releases);
QCoro::Task<void> _downloadAndInstall(QWidget* context, UpdateInfo info);
// True: go on installing.
QCoro::Task<bool> _backupBeforeUpdate(QWidget* context);
// A message with a "بستن" button; completes when it is closed.
QCoro::Task<void> _tell(QWidget* context, QString title, QString text);
// Bytes as megabytes with one decimal: 1572864 gives "1.5".
QString _mb(std::int64_t bytes);

// The offer's body, for the look alone (tests, screenshots).
QWidget* offerBody(const UpdateInfo& latest, const QString& currentVersion, const std::vector<UpdateInfo>& releases);
// The status line of the download.
QString downloadStatus(std::int64_t received, std::int64_t total);

} // namespace UpdateDialog
