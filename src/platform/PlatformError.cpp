#include "platform/PlatformError.h"

PlatformError::PlatformError(const QString& operation, const QString& path, const QString& reason)
    : std::runtime_error((operation + QStringLiteral(" ") + path + QStringLiteral(": ") + reason).toStdString()),
      m_operation(operation), m_path(path), m_reason(reason) {}
