#include "platform/DevLog.h"

#include <QMutex>
#include <cstdio>

namespace {
QMutex sinkMutex;
DevLog::Sink& sinkSlot() {
    static DevLog::Sink sink;
    return sink;
}
} // namespace

void DevLog::write(const QString& line) {
    QMutexLocker lock(&sinkMutex);
    if (sinkSlot()) {
        sinkSlot()(line);
        return;
    }
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

DevLog::Sink DevLog::installSink(Sink sink) {
    QMutexLocker lock(&sinkMutex);
    Sink previous = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return previous;
}
