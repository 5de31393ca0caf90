#include "platform/PlatformError.h"

PlatformError::PlatformError(const QString& operation, const QString& path, const QString& reason, Kind kind)
    : std::runtime_error((operation + QStringLiteral(" ") + path + QStringLiteral(": ") + reason).toStdString()),
      m_operation(operation), m_path(path), m_reason(reason), m_kind(kind) {}

PlatformError::Kind PlatformError::kindOfWindowsCode(unsigned long code) {
    // ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION.
    return code == 5 || code == 32 || code == 33 ? Kind::HeldByAnotherProgram : Kind::Other;
}
