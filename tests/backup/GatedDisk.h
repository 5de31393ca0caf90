// A disk for tests of leaving the program: the real one, except that a
// journal's sync can be held at a gate and the finished backup's rename can
// be made to fail. Installs itself while alive.
#pragma once

#include "platform/PlatformError.h"
#include "platform/testing/ForwardingFileSystem.h"

#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>
#include <memory>

// The real disk, except that a journal's sync can be held at a gate (the
// containers' workers wait there, the window's thread never does) and the
// finished backup's rename can be made to fail. Every sync that went
// through is noted in order, beside the quit.
class GatedDisk final : public ForwardingFileSystem {
  public:
    GatedDisk() { FileSystem::install(this); }
    ~GatedDisk() override {
        openGate();
        FileSystem::install(nullptr);
    }

    void closeGate() {
        QMutexLocker lock(&m_mutex);
        m_closed = true;
    }
    void openGate() {
        QMutexLocker lock(&m_mutex);
        m_closed = false;
        m_opened.wakeAll();
    }
    int held() const {
        QMutexLocker lock(&m_mutex);
        return m_held;
    }
    void note(const QString& event) {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }
    QStringList events() const {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    bool failRenames = false;

    std::unique_ptr<AppendableFile> openAppendable(const QString& path) override {
        return std::make_unique<Gated>(*this, m_real.openAppendable(path));
    }
    void renameNoReplace(const QString& from, const QString& to) override {
        if (failRenames) throw PlatformError(QStringLiteral("renameNoReplace"), to, QStringLiteral("held by the test"));
        m_real.renameNoReplace(from, to);
    }

  private:
    class Gated final : public AppendableFile {
      public:
        Gated(GatedDisk& owner, std::unique_ptr<AppendableFile> real) : m_owner(owner), m_real(std::move(real)) {}
        void append(const QByteArray& bytes) override { m_real->append(bytes); }
        void sync() override {
            m_owner.wait();
            m_real->sync();
            m_owner.note(QStringLiteral("sync ") + QFileInfo(path()).fileName());
        }
        std::int64_t size() const override { return m_real->size(); }
        const QString& path() const override { return m_real->path(); }

      private:
        GatedDisk& m_owner;
        std::unique_ptr<AppendableFile> m_real;
    };
    void wait() {
        QMutexLocker lock(&m_mutex);
        ++m_held;
        while (m_closed) m_opened.wait(&m_mutex);
        --m_held;
    }

    mutable QMutex m_mutex;
    QWaitCondition m_opened;
    bool m_closed = false;
    int m_held = 0;
    QStringList m_events;
};

