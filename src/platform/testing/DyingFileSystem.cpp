#include "platform/testing/DyingFileSystem.h"

#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

class DyingFileSystem::Appendable final : public AppendableFile {
public:
    Appendable(DyingFileSystem& owner, std::unique_ptr<AppendableFile> real) : m_owner(owner), m_real(std::move(real)) {}
    void append(const QByteArray& bytes) override {
        const bool here = m_owner.reached("append");
        m_real->append(here && m_owner.m_mid ? bytes.left(m_owner.cut(bytes.size())) : bytes);
        if (here) {
            m_real->sync(); // what reached the disk before the crash
            die();
        }
    }
    void sync() override { m_real->sync(); }
    std::int64_t size() const override { return m_real->size(); }
    const QString& path() const override { return m_real->path(); }

private:
    DyingFileSystem& m_owner;
    std::unique_ptr<AppendableFile> m_real;
};

DyingFileSystem::DyingFileSystem(const QString& point) {
    const QStringList parts = point.split(':');
    m_op = parts.value(0);
    m_mid = parts.value(1) == "mid";
    m_nth = parts.value(2).toInt();
    m_cut = parts.value(3).toUInt();
    install(this);
}

DyingFileSystem::~DyingFileSystem() { install(nullptr); }

void DyingFileSystem::writeAtomic(const QString& path, const QByteArray& bytes) {
    const bool here = reached("atomic");
    if (here && m_mid) {
        writePart(tmpName(path), bytes, bytes.size());
        die();
    }
    m_real.writeAtomic(path, bytes);
    if (here) die();
}

std::unique_ptr<AppendableFile> DyingFileSystem::openAppendable(const QString& path) {
    return std::make_unique<Appendable>(*this, m_real.openAppendable(path));
}

void DyingFileSystem::copy(const QString& from, const QString& to) {
    if (reached("copy")) {
        const QByteArray bytes = m_real.readAll(from).value_or(QByteArray());
        writePart(to, bytes, cut(bytes.size()));
        die();
    }
    m_real.copy(from, to);
}

bool DyingFileSystem::reached(const char* op) { return m_op == QLatin1String(op) && ++m_calls == m_nth; }

qsizetype DyingFileSystem::cut(qsizetype size) const {
    return size < 2 ? 0 : 1 + qsizetype(m_cut % std::uint32_t(size - 1));
}

void DyingFileSystem::writePart(const QString& path, const QByteArray& bytes, qsizetype size) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes.constData(), size);
}

void DyingFileSystem::die() {
    std::fflush(stdout);
    std::_Exit(diedExitCode);
}
