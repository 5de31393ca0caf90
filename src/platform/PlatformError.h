// The one failure kind of the platform layer: an operating-system call that did
// not do what was asked. Carries the path and the system's own reason.
#pragma once

#include <QString>
#include <stdexcept>

class PlatformError : public std::runtime_error {
public:
    PlatformError(const QString& operation, const QString& path, const QString& reason);

    const QString& operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

private:
    QString m_operation;
    QString m_path;
    QString m_reason;
};
