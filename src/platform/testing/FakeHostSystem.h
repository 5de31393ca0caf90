// A set operating system and processor; installs itself while alive.
#pragma once

#include "platform/HostSystem.h"

class FakeHostSystem final : public HostSystem {
public:
    explicit FakeHostSystem(Kind kind, QString cpu = QStringLiteral("x86_64")) : system(kind), cpu(std::move(cpu)) {
        HostSystem::install(this);
    }
    ~FakeHostSystem() override { HostSystem::install(nullptr); }
    FakeHostSystem(const FakeHostSystem&) = delete;
    FakeHostSystem& operator=(const FakeHostSystem&) = delete;

    Kind kind() const override { return system; }
    QString cpuArchitecture() const override { return cpu; }

    Kind system;
    QString cpu;
};
