// The developer log: one line per message on the standard error stream, never
// shown to users or written to the books. Tests capture it with a sink.
#pragma once

#include <QString>
#include <functional>

namespace DevLog {
using Sink = std::function<void(const QString& line)>;

void write(const QString& line);
// Replaces where lines go; an empty sink restores standard error. Returns the
// previous sink.
Sink installSink(Sink sink);
} // namespace DevLog
