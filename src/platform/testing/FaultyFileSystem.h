// The real file system with failures on demand: a test names an operation and
// how many calls of it succeed first. Installs itself while alive. Files it
// opened for appending refer to it: whoever holds them (a container's
// worker) must end before it goes.
#pragma once

#include "platform/testing/ForwardingFileSystem.h"

#include <QMutex>
#include <map>
#include <optional>

class FaultyFileSystem final : public ForwardingFileSystem {
public:
    enum class Op { ReadAll, WriteAtomic, OpenAppendable, Append, Sync, Rename, Copy, Remove, MakeFolders, SyncFolder, SetModifiedAt,
                    RemoveFolder, SetOwnerOnly, RenameNoReplace };

    FaultyFileSystem();
    ~FaultyFileSystem() override;
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    // The next `times` calls of `op` fail after `skip` more calls succeed.
    void failOn(Op op, int skip = 0, int times = 1);
    // The same over every kind of write (atomic write, append, rename, copy,
    // remove), counted together: "the disk stops after n writes".
    void failWritesAfter(int skip, int times = 1);
    void heal();
    // An injected failure of an append or an atomic write first writes half
    // of the bytes (the torn write a crash or a full disk leaves).
    void setShortWrites(bool on);
    // Every append and atomic write fails with "No space left on device"
    // until turned off.
    void setDiskFull(bool on);
    int calls(Op op) const;
    // Atomic writes to this path fail as a file another program holds open
    // (what Windows reports for a document open in a viewer), until released.
    void holdByAnotherProgram(const QString& path);
    void release(const QString& path);

    // Throws PlatformError when a plan says this call fails.
    void check(Op op, const QString& path);

    std::optional<QByteArray> readAll(const QString& path) const override;
    void writeAtomic(const QString& path, const QByteArray& bytes) override;
    std::unique_ptr<AppendableFile> openAppendable(const QString& path) override;
    void rename(const QString& from, const QString& to) override;
    void copy(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    void makeFolders(const QString& path) override;
    void syncFolder(const QString& path) override;
    void setModifiedAt(const QString& path, std::int64_t millis) override;
    void removeFolder(const QString& path) override;
    void setOwnerOnly(const QString& path) override;
    void renameNoReplace(const QString& from, const QString& to) override;

private:
    struct Plan {
        int skip = 0;
        int times = 0;
    };
    mutable QMutex m_mutex; // the container's worker thread calls in too
    bool shouldFail(Op op);
    [[noreturn]] void failWrite(const QString& path);
    [[noreturn]] void fail(Op op, const QString& path);
    friend class FaultyAppendableAccess;

    std::map<Op, Plan> m_plans;
    std::optional<Plan> m_writesPlan;
    bool m_shortWrites = false;
    bool m_diskFull = false;
    QStringList m_held;
    mutable std::map<Op, int> m_calls;
};
