#include "platform/FileSystem.h"

#include "platform/PlatformError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
SystemFileSystem systemFileSystem;
std::atomic<FileSystem*> installedFileSystem{nullptr};

QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

[[noreturn]] void fail(const char* operation, const QString& path, const QString& reason) {
    throw PlatformError(QString::fromLatin1(operation), path, reason);
}

[[noreturn]] void failFile(const char* operation, const QFile& file) {
    fail(operation, file.fileName(), file.errorString());
}

// Forces a written file's data to the disk.
void syncOpenFile(QFile& file) {
    if (!file.flush()) failFile("flush", file);
#ifdef Q_OS_WIN
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        fail("sync", file.fileName(), QStringLiteral("FlushFileBuffers failed"));
#else
    int rc;
    do {
        rc = ::fsync(file.handle());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) fail("sync", file.fileName(), systemReason());
#endif
}

void writeFully(QFile& file, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) failFile("write", file);
        done += n;
    }
}

class SystemAppendableFile final : public AppendableFile {
public:
    explicit SystemAppendableFile(const QString& path) : m_path(path), m_file(path) {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) failFile("open", m_file);
    }
    void append(const QByteArray& bytes) override { writeFully(m_file, bytes); }
    void sync() override { syncOpenFile(m_file); }
    std::int64_t size() const override { return m_file.size(); }
    const QString& path() const override { return m_path; }

private:
    QString m_path;
    QFile m_file;
};
} // namespace

FileSystem& FileSystem::current() {
    FileSystem* fs = installedFileSystem.load();
    return fs ? *fs : systemFileSystem;
}

void FileSystem::install(FileSystem* fileSystem) { installedFileSystem.store(fileSystem); }

QString FileSystem::folderOf(const QString& path) {
    qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
}

bool SystemFileSystem::exists(const QString& path) const { return QFileInfo(path).isFile(); }

std::optional<QByteArray> SystemFileSystem::readAll(const QString& path) const {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) failFile("open", file);
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) failFile("read", file);
    return data;
}

std::optional<std::int64_t> SystemFileSystem::size(const QString& path) const {
    QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    return info.size();
}

void SystemFileSystem::writeAtomic(const QString& path, const QByteArray& bytes) {
    const QString tmp = tmpName(path);
    {
        QFile file(tmp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) failFile("open", file);
        writeFully(file, bytes);
        syncOpenFile(file);
    }
    rename(tmp, path);
    syncFolder(folderOf(path));
}

std::unique_ptr<AppendableFile> SystemFileSystem::openAppendable(const QString& path) {
    return std::make_unique<SystemAppendableFile>(path);
}

void SystemFileSystem::rename(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    if (!MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        throw PlatformError(QStringLiteral("rename"), from, QStringLiteral("MoveFileEx failed with code %1").arg(code),
                            PlatformError::kindOfWindowsCode(code));
    }
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail("rename", from, systemReason());
#endif
}

void SystemFileSystem::copy(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) failFile("open", source);
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) failFile("open", target);
    char buffer[65536];
    for (;;) {
        qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) failFile("read", source);
        if (n == 0) break;
        writeFully(target, QByteArray::fromRawData(buffer, static_cast<qsizetype>(n)));
    }
    syncOpenFile(target);
}

void SystemFileSystem::remove(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove()) failFile("remove", file);
}

void SystemFileSystem::makeFolders(const QString& path) {
    if (!QDir().mkpath(path)) fail("mkdir", path, QStringLiteral("could not create the folder"));
}

void SystemFileSystem::syncFolder(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path); // NTFS commits the rename itself with MOVEFILE_WRITE_THROUGH.
#else
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("open", path, systemReason());
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    QString reason = rc != 0 ? systemReason() : QString();
    ::close(fd);
    if (rc != 0) fail("sync", path, reason);
#endif
}

QStringList SystemFileSystem::listFiles(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList SystemFileSystem::listEntries(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void SystemFileSystem::removeFolder(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    // A link is removed itself, never followed into what it points at.
    if (!info.isDir() || info.isSymLink()) {
        QFile link(path);
        if (!link.remove()) failFile("remove", link);
        return;
    }
    if (!QDir(path).removeRecursively())
        fail("rmdir", path, QStringLiteral("could not remove the folder with everything in it"));
}

void SystemFileSystem::setOwnerOnly(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) fail("chmod", path, QStringLiteral("no such file or folder"));
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (info.isDir()) permissions |= QFile::ExeOwner;
    if (!QFile::setPermissions(path, permissions)) fail("chmod", path, QStringLiteral("could not set permissions"));
}

void SystemFileSystem::renameNoReplace(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    if (!MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()), MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        throw PlatformError(QStringLiteral("rename"), from, QStringLiteral("MoveFileEx failed with code %1").arg(code),
                            PlatformError::kindOfWindowsCode(code));
    }
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) fail("rename", from, systemReason());
#endif
    // A file system without renameat2: a hard link fails on an existing
    // target, then the old name goes.
    if (::link(source.constData(), target.constData()) != 0) fail("rename", from, systemReason());
    if (::unlink(source.constData()) != 0) fail("rename", from, systemReason());
#endif
}

std::optional<std::int64_t> SystemFileSystem::modifiedAt(const QString& path) const {
    QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    return info.lastModified().toMSecsSinceEpoch();
}

void SystemFileSystem::setModifiedAt(const QString& path, std::int64_t millis) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) failFile("open", file);
    if (!file.setFileTime(QDateTime::fromMSecsSinceEpoch(millis), QFileDevice::FileModificationTime))
        failFile("touch", file);
}
