// The real file system, except that the process ends at one chosen call
// the way a crash or a power cut would: no destructor, buffer or handler
// runs. Installs itself while alive. For child processes of crash tests.
#pragma once

#include "platform/testing/ForwardingFileSystem.h"

#include <QString>
#include <cstdint>

class DyingFileSystem final : public ForwardingFileSystem {
public:
    // The exit code of a process that ended at its chosen call.
    static constexpr int diedExitCode = 77;

    // "<op>:<stage>:<nth>:<cut>": op is atomic, append or copy; stage "mid"
    // ends inside the call (a torn write, `cut` picking where it stops),
    // anything else right after it; nth counts that op's calls from 1.
    explicit DyingFileSystem(const QString& point);
    ~DyingFileSystem() override;

    void writeAtomic(const QString& path, const QByteArray& bytes) override;
    std::unique_ptr<AppendableFile> openAppendable(const QString& path) override;
    void copy(const QString& from, const QString& to) override;

private:
    class Appendable;
    bool reached(const char* op);
    // Somewhere strictly inside: at least one byte written, at least one missing.
    qsizetype cut(qsizetype size) const;
    static void writePart(const QString& path, const QByteArray& bytes, qsizetype size);
    [[noreturn]] static void die();

    QString m_op;
    bool m_mid = false;
    int m_nth = 0;
    std::uint32_t m_cut = 0;
    int m_calls = 0; // the worker thread is the only caller
};
