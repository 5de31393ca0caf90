#include "platform/HostSystem.h"

#include <QSysInfo>
#include <atomic>

namespace {
RealHostSystem realHostSystem;
std::atomic<const HostSystem*> installedHostSystem{nullptr};
} // namespace

const HostSystem& HostSystem::current() {
    const HostSystem* system = installedHostSystem.load();
    return system ? *system : realHostSystem;
}

void HostSystem::install(const HostSystem* system) { installedHostSystem.store(system); }

HostSystem::Kind RealHostSystem::kind() const {
#if defined(Q_OS_WIN)
    return Kind::windows;
#elif defined(Q_OS_MACOS)
    return Kind::mac;
#elif defined(Q_OS_LINUX)
    return Kind::gnuLinux;
#else
    return Kind::other;
#endif
}

QString RealHostSystem::cpuArchitecture() const { return QSysInfo::currentCpuArchitecture(); }
