#include "platform/testing/FaultyFileSystem.h"

#include "platform/PlatformError.h"

namespace {
class FaultyAppendable final : public AppendableFile {
public:
    FaultyAppendable(FaultyFileSystem& owner, std::unique_ptr<AppendableFile> real)
        : m_owner(owner), m_real(std::move(real)) {}
    void append(const QByteArray& bytes) override {
        m_owner.check(FaultyFileSystem::Op::Append, path());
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

void FaultyFileSystem::failOn(Op op, int skip, int times) { m_plans[op] = Plan{skip, times}; }

int FaultyFileSystem::calls(Op op) const {
    auto it = m_calls.find(op);
    return it == m_calls.end() ? 0 : it->second;
}

void FaultyFileSystem::check(Op op, const QString& path) {
    ++m_calls[op];
    auto it = m_plans.find(op);
    if (it == m_plans.end()) return;
    Plan& plan = it->second;
    if (plan.skip > 0) {
        --plan.skip;
        return;
    }
    if (plan.times <= 0) return;
    --plan.times;
    throw PlatformError(QStringLiteral("injected"), path, QStringLiteral("injected failure"));
}

bool FaultyFileSystem::exists(const QString& path) const { return m_real.exists(path); }

std::optional<QByteArray> FaultyFileSystem::readAll(const QString& path) const {
    const_cast<FaultyFileSystem*>(this)->check(Op::ReadAll, path);
    return m_real.readAll(path);
}

std::optional<std::int64_t> FaultyFileSystem::size(const QString& path) const { return m_real.size(path); }

void FaultyFileSystem::writeAtomic(const QString& path, const QByteArray& bytes) {
    check(Op::WriteAtomic, path);
    m_real.writeAtomic(path, bytes);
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

QStringList FaultyFileSystem::listFiles(const QString& folder) const { return m_real.listFiles(folder); }

std::optional<std::int64_t> FaultyFileSystem::modifiedAt(const QString& path) const {
    return m_real.modifiedAt(path);
}

void FaultyFileSystem::setModifiedAt(const QString& path, std::int64_t millis) {
    check(Op::SetModifiedAt, path);
    m_real.setModifiedAt(path, millis);
}
