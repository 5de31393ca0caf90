#include "platform/DiskSpace.h"

#include <QStorageInfo>
#include <atomic>

namespace {
SystemDiskSpace systemDiskSpace;
std::atomic<DiskSpace*> installedDiskSpace{nullptr};
} // namespace

DiskSpace& DiskSpace::current() {
    DiskSpace* disk = installedDiskSpace.load();
    return disk ? *disk : systemDiskSpace;
}

void DiskSpace::install(DiskSpace* disk) { installedDiskSpace.store(disk); }

std::optional<std::int64_t> SystemDiskSpace::freeBytes(const QString& path) const {
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    const qint64 free = storage.bytesAvailable();
    if (free < 0) return std::nullopt;
    return free;
}
