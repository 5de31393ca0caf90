// Switching the open books between local files and the server: a backup of
// the current books first (and of the target's, when it already holds some
// and is to be overwritten), the copy, then the books reopened on the new
// kind, or on the previous one when that fails.
#pragma once

#include "storage/PgSettings.h"
#include "storage/SliceBackend.h"
#include "storage/StorageController.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// What a switch needs of the backups; the backup area installs it.
class SwitchBackups {
  public:
    virtual ~SwitchBackups() = default;
    // A backup made before converting: of the open books when `source` is
    // null, else of what that backend holds.
    virtual QCoro::Task<void> preConvertBackup(std::shared_ptr<SliceBackend> source) = 0;
    // Every section's controller read again after the books were reopened.
    virtual QCoro::Task<void> refreshAllSections() = 0;

    // nullptr until the backup service installs itself.
    static SwitchBackups* current();
    static void install(SwitchBackups* backups);
};

namespace StorageSwitch {
// The refusal while no backup can be made.
QString noBackupText();
// Unless `target` is the current kind, backs up, stores the server settings
// when given, copies the books when `copy` (the target's own books are
// otherwise opened as they are) and reopens them on the target; a failure
// stores the previous kind and server settings again. `onStep` hears each
// progress text.
QCoro::Task<void> switchStorage(bool copy, std::function<void(const QString&)> onStep, std::optional<PgSettings> pg,
                                StorageKind target);
} // namespace StorageSwitch
