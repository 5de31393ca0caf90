// The one failure kind of the platform layer: an operating-system call that did
// not do what was asked. Carries the path and the system's own reason.
#pragma once

#include <QString>
#include <stdexcept>

class PlatformError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        // Another program holds the file open or locked (Windows: access
        // denied, sharing or lock violation). Linux reports no such case.
        HeldByAnotherProgram,
    };

    PlatformError(const QString& operation, const QString& path, const QString& reason, Kind kind = Kind::Other);

    Kind kind() const { return m_kind; }
    bool heldByAnotherProgram() const { return m_kind == Kind::HeldByAnotherProgram; }
    // The kind a Windows error code stands for (5, 32 and 33 are held files).
    static Kind kindOfWindowsCode(unsigned long code);

    const QString& operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

private:
    QString m_operation;
    QString m_path;
    QString m_reason;
    Kind m_kind;
};
