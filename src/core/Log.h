// Coloured one-line messages for the developer log. Each helper takes one value
// of any kind and writes ESC "[" code "m", the value as text, ESC "[0m".
#pragma once

#include "container/Json.h"

#include <QString>
#include <string>
#include <type_traits>

namespace Database {

enum class LogColour { Error = 31, Success = 32, Warning = 33, Info = 34, Magenta = 35, Cyan = 36, White = 37, Notice = 38 };

// The text of one log value: texts as they are, numbers in their usual form,
// JSON as compact JSON.
QString logText(const QString& value);
QString logText(const char* value);
QString logText(const std::string& value);
QString logText(const Json& value);
QString logText(bool value);
template <typename T>
    requires std::is_arithmetic_v<T>
QString logText(T value) {
    if constexpr (std::is_floating_point_v<T>)
        return logText(Json(static_cast<double>(value)));
    else
        return QString::number(value);
}

// The coloured line exactly as written.
QString logLine(LogColour colour, const QString& text);
void logColoured(LogColour colour, const QString& text);

template <typename T> void logError(const T& v) { logColoured(LogColour::Error, logText(v)); }
template <typename T> void logSuccess(const T& v) { logColoured(LogColour::Success, logText(v)); }
template <typename T> void logWarning(const T& v) { logColoured(LogColour::Warning, logText(v)); }
template <typename T> void logInfo(const T& v) { logColoured(LogColour::Info, logText(v)); }
template <typename T> void logMagenta(const T& v) { logColoured(LogColour::Magenta, logText(v)); }
template <typename T> void logCyan(const T& v) { logColoured(LogColour::Cyan, logText(v)); }
template <typename T> void logWhite(const T& v) { logColoured(LogColour::White, logText(v)); }
template <typename T> void logNotice(const T& v) { logColoured(LogColour::Notice, logText(v)); }

} // namespace Database
