#include "platform/Folders.h"

#include <QDir>
#include <QStandardPaths>
#include <atomic>

namespace {
const SystemFolders systemFolders;
std::atomic<const Folders*> installedFolders{nullptr};

QString standardOr(QStandardPaths::StandardLocation location, const QString& fallback) {
    QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) path = QDir::home().filePath(fallback);
    return QDir::fromNativeSeparators(path);
}
} // namespace

const Folders& Folders::current() {
    const Folders* folders = installedFolders.load();
    return folders ? *folders : systemFolders;
}

void Folders::install(const Folders* folders) { installedFolders.store(folders); }

QString SystemFolders::documents() const { return standardOr(QStandardPaths::DocumentsLocation, "Documents"); }

QString SystemFolders::downloads() const { return standardOr(QStandardPaths::DownloadLocation, "Downloads"); }

FixedFolders::FixedFolders(QString root) : m_root(QDir::fromNativeSeparators(std::move(root))) {}

QString FixedFolders::documents() const {
    QString path = m_root + QStringLiteral("/Documents");
    QDir().mkpath(path);
    return path;
}

QString FixedFolders::downloads() const {
    QString path = m_root + QStringLiteral("/Downloads");
    QDir().mkpath(path);
    return path;
}
