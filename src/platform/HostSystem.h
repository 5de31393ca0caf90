// The operating system and processor this program runs on, as the system
// reports them (for the PostgreSQL set-up's system check). Tests install a
// double.
#pragma once

#include <QString>

class HostSystem {
public:
    enum class Kind { windows, mac, gnuLinux, other };

    virtual ~HostSystem() = default;
    virtual Kind kind() const = 0;
    // The processor's architecture in the system's words ("x86_64", "arm64").
    virtual QString cpuArchitecture() const = 0;

    static const HostSystem& current();
    // Installs a system (not owned); nullptr restores the real one.
    static void install(const HostSystem* system);
};

class RealHostSystem final : public HostSystem {
public:
    Kind kind() const override;
    QString cpuArchitecture() const override;
};
