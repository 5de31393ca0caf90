// A file system that hands every call to the real one; test doubles derive
// from it and override only the calls they watch or break.
#pragma once

#include "platform/FileSystem.h"

class ForwardingFileSystem : public FileSystem {
public:
    bool exists(const QString& path) const override { return m_real.exists(path); }
    std::optional<QByteArray> readAll(const QString& path) const override { return m_real.readAll(path); }
    std::optional<std::int64_t> size(const QString& path) const override { return m_real.size(path); }
    void writeAtomic(const QString& path, const QByteArray& bytes) override { m_real.writeAtomic(path, bytes); }
    std::unique_ptr<AppendableFile> openAppendable(const QString& path) override { return m_real.openAppendable(path); }
    void rename(const QString& from, const QString& to) override { m_real.rename(from, to); }
    void copy(const QString& from, const QString& to) override { m_real.copy(from, to); }
    void remove(const QString& path) override { m_real.remove(path); }
    void makeFolders(const QString& path) override { m_real.makeFolders(path); }
    void syncFolder(const QString& path) override { m_real.syncFolder(path); }
    QStringList listFiles(const QString& folder) const override { return m_real.listFiles(folder); }
    QStringList listEntries(const QString& folder) const override { return m_real.listEntries(folder); }
    void removeFolder(const QString& path) override { m_real.removeFolder(path); }
    void setOwnerOnly(const QString& path) override { m_real.setOwnerOnly(path); }
    void renameNoReplace(const QString& from, const QString& to) override { m_real.renameNoReplace(from, to); }
    std::optional<std::int64_t> modifiedAt(const QString& path) const override { return m_real.modifiedAt(path); }
    void setModifiedAt(const QString& path, std::int64_t millis) override { m_real.setModifiedAt(path, millis); }

protected:
    SystemFileSystem m_real;
};
