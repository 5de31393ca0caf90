// The free space of a disk, behind one seam so that tests can make a disk
// look full without filling one.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Bytes this user may still write on the disk that holds the path (a
    // folder that exists); nullopt when the system cannot tell.
    virtual std::optional<std::int64_t> freeBytes(const QString& path) const = 0;

    static DiskSpace& current();
    // Installs a disk (not owned); nullptr restores the real one.
    static void install(DiskSpace* disk);
};

class SystemDiskSpace final : public DiskSpace {
public:
    std::optional<std::int64_t> freeBytes(const QString& path) const override;
};
