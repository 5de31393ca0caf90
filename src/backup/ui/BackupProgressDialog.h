// A backup of one kind made while the user waits: a modal card that neither a
// click beside it nor Escape closes, with the step text and the percentage.
#pragma once

#include "backup/BackupKind.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace BackupProgressDialog {

inline constexpr int kMaxWidth = 320;

// The backup's file, or nothing when it failed (the failure is logged).
QCoro::Task<std::optional<QString>> runBackupWithProgress(QWidget* context, BackupKind kind, QString title);

// "۱۳٪": the whole percentage in Persian digits.
QString percentText(int percent);

} // namespace BackupProgressDialog
