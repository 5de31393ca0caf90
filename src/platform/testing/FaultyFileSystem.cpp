#include "platform/testing/FaultyFileSystem.h"

#include "platform/PlatformError.h"

#include <QFile>

class FaultyAppendableAccess {
public:
    static bool shouldFail(FaultyFileSystem& fs, FaultyFileSystem::Op op) { return fs.shouldFail(op); }
    static bool shortWrites(FaultyFileSystem& fs) {
        QMutexLocker lock(&fs.m_mutex);
        return fs.m_shortWrites;
    }
    [[noreturn]] static void failWrite(FaultyFileSystem& fs, const QString& path) { fs.fail(FaultyFileSystem::Op::Append, path); }
};

namespace {
class FaultyAppendable final : public AppendableFile {
public:
    FaultyAppendable(FaultyFileSystem& owner, std::unique_ptr<AppendableFile> real)
        : m_owner(owner), m_real(std::move(real)) {}
    void append(const QByteArray& bytes) override {
        if (FaultyAppendableAccess::shouldFail(m_owner, FaultyFileSystem::Op::Append)) {
            if (FaultyAppendableAccess::shortWrites(m_owner)) m_real->append(bytes.left(bytes.size() / 2));
            FaultyAppendableAccess::failWrite(m_owner, path());
        }
        m_real->append(bytes);
    }
    void sync() override {
        m_owner.check(FaultyFileSystem::Op::Sync, path());
        m_real->sync();
    }
    std::int64_t size() const override { return m_real->size(); }
    const QString& path() const override { return m_real->path(); }

private:
    FaultyFileSystem& m_owner;
    std::unique_ptr<AppendableFile> m_real;
};
} // namespace

FaultyFileSystem::FaultyFileSystem() { FileSystem::install(this); }

FaultyFileSystem::~FaultyFileSystem() { FileSystem::install(nullptr); }

void FaultyFileSystem::failOn(Op op, int skip, int times) {
    QMutexLocker lock(&m_mutex);
    m_plans[op] = Plan{skip, times};
}

void FaultyFileSystem::failWritesAfter(int skip, int times) {
    QMutexLocker lock(&m_mutex);
    m_writesPlan = Plan{skip, times};
}

void FaultyFileSystem::heal() {
    QMutexLocker lock(&m_mutex);
    m_plans.clear();
    m_writesPlan.reset();
}

int FaultyFileSystem::calls(Op op) const {
    QMutexLocker lock(&m_mutex);
    auto it = m_calls.find(op);
    return it == m_calls.end() ? 0 : it->second;
}

void FaultyFileSystem::setShortWrites(bool on) {
    QMutexLocker lock(&m_mutex);
    m_shortWrites = on;
}

void FaultyFileSystem::setDiskFull(bool on) {
    QMutexLocker lock(&m_mutex);
    m_diskFull = on;
}

bool FaultyFileSystem::shouldFail(Op op) {
    QMutexLocker lock(&m_mutex);
    ++m_calls[op];
    if (m_diskFull && (op == Op::Append || op == Op::WriteAtomic || op == Op::Copy)) return true;
    const bool anyWrite =
        op == Op::Append || op == Op::WriteAtomic || op == Op::Rename || op == Op::Copy || op == Op::Remove ||
        op == Op::RemoveFolder || op == Op::RenameNoReplace;
    if (anyWrite && m_writesPlan) {
        Plan& plan = *m_writesPlan;
        if (plan.skip > 0) {
            --plan.skip;
        } else if (plan.times > 0) {
            --plan.times;
            return true;
        }
    }
    auto it = m_plans.find(op);
    if (it == m_plans.end()) return false;
    Plan& plan = it->second;
    if (plan.skip > 0) {
        --plan.skip;
        return false;
    }
    if (plan.times <= 0) return false;
    --plan.times;
    return true;
}

void FaultyFileSystem::failWrite(const QString& path) { fail(Op::WriteAtomic, path); }

void FaultyFileSystem::fail(Op op, const QString& path) {
    static const char* const names[] = {"read",  "write",  "open",   "append", "sync",  "rename",
                                        "copy",  "remove", "mkdir",  "sync",   "touch",
                                        "rmdir", "chmod",  "rename"};
    bool full;
    {
        QMutexLocker lock(&m_mutex);
        full = m_diskFull;
    }
    const bool writes = op == Op::WriteAtomic || op == Op::Append || op == Op::Copy;
    throw PlatformError(QString::fromLatin1(names[int(op)]), path,
                        full && writes ? QStringLiteral("No space left on device") : QStringLiteral("injected failure"));
}

void FaultyFileSystem::check(Op op, const QString& path) {
    if (shouldFail(op)) fail(op, path);
}

std::optional<QByteArray> FaultyFileSystem::readAll(const QString& path) const {
    const_cast<FaultyFileSystem*>(this)->check(Op::ReadAll, path);
    return m_real.readAll(path);
}

void FaultyFileSystem::holdByAnotherProgram(const QString& path) {
    QMutexLocker lock(&m_mutex);
    if (!m_held.contains(path)) m_held << path;
}

void FaultyFileSystem::release(const QString& path) {
    QMutexLocker lock(&m_mutex);
    m_held.removeAll(path);
}

void FaultyFileSystem::writeAtomic(const QString& path, const QByteArray& bytes) {
    if (shouldFail(Op::WriteAtomic)) {
        bool torn;
        {
            QMutexLocker lock(&m_mutex);
            torn = m_shortWrites;
        }
        // A torn write never reaches the target: only its .tmp is half written.
        if (torn) {
            QFile tmp(tmpName(path));
            if (tmp.open(QIODevice::WriteOnly | QIODevice::Truncate)) tmp.write(bytes.left(bytes.size() / 2));
        }
        failWrite(path);
    }
    bool held;
    {
        QMutexLocker lock(&m_mutex);
        held = m_held.contains(path);
    }
    // The replacing rename is what a held file refuses; the new content was
    // written beside it first.
    if (held) {
        m_real.writeAtomic(tmpName(path), bytes);
        throw PlatformError(QStringLiteral("rename"), tmpName(path), QStringLiteral("MoveFileEx failed with code 32"),
                            PlatformError::Kind::HeldByAnotherProgram);
    }
    // The same steps as the real one, with the rename and the folder sync
    // going through this double so that they can fail too.
    m_real.writeAtomic(tmpName(path), bytes);
    rename(tmpName(path), path);
    syncFolder(folderOf(path));
}

std::unique_ptr<AppendableFile> FaultyFileSystem::openAppendable(const QString& path) {
    check(Op::OpenAppendable, path);
    return std::make_unique<FaultyAppendable>(*this, m_real.openAppendable(path));
}

void FaultyFileSystem::rename(const QString& from, const QString& to) {
    check(Op::Rename, from);
    m_real.rename(from, to);
}

void FaultyFileSystem::copy(const QString& from, const QString& to) {
    check(Op::Copy, from);
    m_real.copy(from, to);
}

void FaultyFileSystem::remove(const QString& path) {
    check(Op::Remove, path);
    m_real.remove(path);
}

void FaultyFileSystem::makeFolders(const QString& path) {
    check(Op::MakeFolders, path);
    m_real.makeFolders(path);
}

void FaultyFileSystem::syncFolder(const QString& path) {
    check(Op::SyncFolder, path);
    m_real.syncFolder(path);
}

void FaultyFileSystem::setModifiedAt(const QString& path, std::int64_t millis) {
    check(Op::SetModifiedAt, path);
    m_real.setModifiedAt(path, millis);
}

void FaultyFileSystem::removeFolder(const QString& path) {
    check(Op::RemoveFolder, path);
    m_real.removeFolder(path);
}

void FaultyFileSystem::setOwnerOnly(const QString& path) {
    check(Op::SetOwnerOnly, path);
    m_real.setOwnerOnly(path);
}

void FaultyFileSystem::renameNoReplace(const QString& from, const QString& to) {
    check(Op::RenameNoReplace, from);
    m_real.renameNoReplace(from, to);
}
