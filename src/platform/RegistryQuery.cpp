#include "platform/RegistryQuery.h"

#include <atomic>

#ifdef Q_OS_WIN
#include <QProcess>
#endif

namespace {
SystemRegistryQuery systemRegistry;
std::atomic<RegistryQuery*> installedRegistry{nullptr};
} // namespace

RegistryQuery& RegistryQuery::current() {
    RegistryQuery* query = installedRegistry.load();
    return query ? *query : systemRegistry;
}

void RegistryQuery::install(RegistryQuery* query) { installedRegistry.store(query); }

std::optional<QString> SystemRegistryQuery::query(const QString& key, const QString& value) {
#ifdef Q_OS_WIN
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags |= 0x08000000; // CREATE_NO_WINDOW
    });
    process.start(QStringLiteral("reg"), {QStringLiteral("query"), key, QStringLiteral("/v"), value});
    if (!process.waitForStarted(5000)) return std::nullopt;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
#else
    Q_UNUSED(key);
    Q_UNUSED(value);
    return std::nullopt;
#endif
}
