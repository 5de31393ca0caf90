// Reading one value of the Windows registry through the system's "reg query"
// command (its text output), for the processor check. Elsewhere there is no
// registry and every query gives nothing. Tests install a double.
#pragma once

#include <QString>
#include <optional>

class RegistryQuery {
public:
    virtual ~RegistryQuery() = default;
    // The standard output of `reg query <key> /v <value>`; nullopt when the
    // command could not be run.
    virtual std::optional<QString> query(const QString& key, const QString& value) = 0;

    static RegistryQuery& current();
    // Installs a query (not owned); nullptr restores the system's.
    static void install(RegistryQuery* query);
};

class SystemRegistryQuery final : public RegistryQuery {
public:
    std::optional<QString> query(const QString& key, const QString& value) override;
};
