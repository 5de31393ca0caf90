// src/platform/ holds the seams to the operating system: clock, secure random
// bytes, documents and downloads folders, file operations (atomic replace,
// append, fsync, modification times), the developer log, the desktop shell
// (DesktopShell: a file or folder opened as one local-file URL; the real one is
// installed by main.cpp), the allocator setting applied first in main
// (Allocator::tune: glibc's fast bins off, so a big list freed on a pool thread
// never stalls the window's next allocation; blocks of 4 MiB and more mapped on
// their own, so a save's buffers go back to the system). Also: an elevated run
// that waits for the exit code (ElevatedRun), the registry query of the
// processor (RegistryQuery), the network interfaces (NetworkInterfaces), a
// one-file chooser (FileChooser; the QFileDialog one lives in widgets), pauses
// tests step (Waits), the installer launch (InstallerLaunch), addresses shown
// without query or user (Addresses) and CPU work split over a few threads
// (ThreadParts.h: partsFor, runInParts, and splitOverThreads, the one cutting
// of a long list into ranges, used by the store, the server, the codec and the
// domain indexes). Test doubles in src/platform/testing/.
//
// Every file operation the storage needs, behind one seam so that tests can
// inject failures. Paths use forward slashes. Failures throw PlatformError.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

// A file kept open for appending (a journal). Data reaches the disk only after
// sync() returns.
class AppendableFile {
public:
    virtual ~AppendableFile() = default;
    virtual void append(const QByteArray& bytes) = 0;
    virtual void sync() = 0;
    virtual std::int64_t size() const = 0;
    virtual const QString& path() const = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool exists(const QString& path) const = 0;
    // Whole content; nullopt when the file does not exist.
    virtual std::optional<QByteArray> readAll(const QString& path) const = 0;
    // Size in bytes; nullopt when the file does not exist.
    virtual std::optional<std::int64_t> size(const QString& path) const = 0;

    // Writes the content to path + ".tmp", forces it to disk, renames it over
    // path and then forces the folder, so that a crash leaves either the old
    // or the new content, never a mix.
    virtual void writeAtomic(const QString& path, const QByteArray& bytes) = 0;
    // Opens (creating when missing) a file for appending at its end.
    virtual std::unique_ptr<AppendableFile> openAppendable(const QString& path) = 0;
    // Renames, replacing an existing target.
    virtual void rename(const QString& from, const QString& to) = 0;
    // Copies, replacing an existing target, and forces the copy to disk.
    virtual void copy(const QString& from, const QString& to) = 0;
    // Removes a file; a missing file is not an error.
    virtual void remove(const QString& path) = 0;
    virtual void makeFolders(const QString& path) = 0;
    virtual void syncFolder(const QString& path) = 0;
    // Names (not paths) of the plain files in a folder, sorted.
    virtual QStringList listFiles(const QString& folder) const = 0;
    // Names of every entry of a folder, folders included, sorted; empty when
    // the folder is missing.
    virtual QStringList listEntries(const QString& folder) const = 0;
    // Removes a folder with everything in it; a missing folder is not an error.
    virtual void removeFolder(const QString& path) = 0;
    // Leaves a file or folder to its owner alone (read and write, and entry
    // into a folder); nobody else may read it.
    virtual void setOwnerOnly(const QString& path) = 0;
    // Renames, failing when the target exists; never replaces anything.
    virtual void renameNoReplace(const QString& from, const QString& to) = 0;

    // Modification time in milliseconds since the epoch; nullopt when missing.
    virtual std::optional<std::int64_t> modifiedAt(const QString& path) const = 0;
    virtual void setModifiedAt(const QString& path, std::int64_t millis) = 0;

    static FileSystem& current();
    // Installs a file system (not owned); nullptr restores the real one.
    static void install(FileSystem* fileSystem);

    static QString tmpName(const QString& path) { return path + QStringLiteral(".tmp"); }
    static QString folderOf(const QString& path);
};

// The operating system's files.
class SystemFileSystem final : public FileSystem {
public:
    bool exists(const QString& path) const override;
    std::optional<QByteArray> readAll(const QString& path) const override;
    std::optional<std::int64_t> size(const QString& path) const override;
    void writeAtomic(const QString& path, const QByteArray& bytes) override;
    std::unique_ptr<AppendableFile> openAppendable(const QString& path) override;
    void rename(const QString& from, const QString& to) override;
    void copy(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    void makeFolders(const QString& path) override;
    void syncFolder(const QString& path) override;
    QStringList listFiles(const QString& folder) const override;
    QStringList listEntries(const QString& folder) const override;
    void removeFolder(const QString& path) override;
    void setOwnerOnly(const QString& path) override;
    void renameNoReplace(const QString& from, const QString& to) override;
    std::optional<std::int64_t> modifiedAt(const QString& path) const override;
    void setModifiedAt(const QString& path, std::int64_t millis) override;
};
