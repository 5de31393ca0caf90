#include "core/Log.h"

#include "platform/DevLog.h"

namespace Database {

QString logText(const QString& value) { return value; }
QString logText(const char* value) { return value ? QString::fromUtf8(value) : QStringLiteral("null"); }
QString logText(const std::string& value) { return QString::fromStdString(value); }
QString logText(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}
QString logText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString logLine(LogColour colour, const QString& text) {
    return QStringLiteral("\x1b[%1m").arg(static_cast<int>(colour)) + text + QStringLiteral("\x1b[0m");
}

void logColoured(LogColour colour, const QString& text) { DevLog::write(logLine(colour, text)); }

} // namespace Database
