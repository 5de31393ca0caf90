// A disk whose free space the test sets; every path is on it. Installs itself
// while alive.
#pragma once

#include "platform/DiskSpace.h"

#include <QStringList>

class FakeDiskSpace final : public DiskSpace {
public:
    explicit FakeDiskSpace(std::optional<std::int64_t> free) : m_free(free) { DiskSpace::install(this); }
    ~FakeDiskSpace() override { DiskSpace::install(nullptr); }
    FakeDiskSpace(const FakeDiskSpace&) = delete;
    FakeDiskSpace& operator=(const FakeDiskSpace&) = delete;

    void setFree(std::optional<std::int64_t> free) { m_free = free; }
    std::optional<std::int64_t> freeBytes(const QString& path) const override {
        asked << path;
        return m_free;
    }

    mutable QStringList asked;

private:
    std::optional<std::int64_t> m_free;
};
