#include "container/StorageWorker.h"

#include "platform/Clock.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

#include <QThread>
#include <QThreadPool>
#include <openssl/crypto.h>
#include <QTimer>

namespace {
constexpr qint64 kMinLogBound = 65536;
constexpr int kRejectedCopies = 5;

FileSystem& fs() { return FileSystem::current(); }

QString text(const std::exception& e) { return QString::fromUtf8(e.what()); }

template <typename F>
void postTo(QObject* context, F f) {
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}
} // namespace

// Under the lock, so the container cannot be deleted between the check and
// the post; an event posted before it goes is dropped with it.
template <typename F> void StorageWorker::Mailbox::post(F f) {
    QMutexLocker lock(&mutex);
    if (context) postTo(context, std::move(f));
}

void StorageWorker::detach() {
    QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->context = nullptr;
}

QStringList rejectedPaths(const QString& path) {
    QStringList names{path + QStringLiteral(".rejected")};
    for (int i = 2; i <= kRejectedCopies; ++i) names << path + QStringLiteral(".rejected.%1").arg(i);
    return names;
}

struct StorageWorker::Snapshot {
    TextMap values;
    bool rewrite = false;
    QByteArray fingerprint;
    qint64 size = 0;
};

StorageWorker::StorageWorker(WorkerInit init, QObject* context, WorkerPort port)
    : m_init(std::move(init)), m_mailbox(std::make_shared<Mailbox>()), m_port(std::move(port)) {
    m_mailbox->context = context;
}

StorageWorker::~StorageWorker() {
    detach();
    if (m_thread && m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait(5000);
    }
    if (m_thread && !m_thread->isRunning()) delete m_thread;
}

StorageWorker* StorageWorker::start(WorkerInit init, QObject* context, WorkerPort port, const QString& threadName) {
    auto* worker = new StorageWorker(std::move(init), context, std::move(port));
    worker->m_thread = new QThread;
    worker->m_thread->setObjectName(threadName);
    worker->moveToThread(worker->m_thread);
    QObject::connect(worker->m_thread, &QThread::started, worker, [worker] { worker->run(); });
    worker->m_thread->start();
    return worker;
}

void StorageWorker::post(FlushRequest request) {
    postTo(this, [this, request = std::move(request)] {
        if (m_dead) return;
        try {
            flush(request);
            sendReply(request.id, std::nullopt);
        } catch (const std::exception& e) {
            sendReply(request.id, text(e));
        } catch (...) {
            sendReply(request.id, QStringLiteral("unknown failure"));
        }
    });
}

void StorageWorker::post(CompactRequest request) {
    postTo(this, [this, request] {
        if (m_dead) return;
        try {
            compactIfNeeded();
            sendReply(request.id, std::nullopt);
        } catch (const std::exception& e) {
            sendReply(request.id, text(e));
        }
    });
}

bool StorageWorker::stop(int timeoutMs) {
    postTo(this, [this] {
        if (!m_dead && !m_refuseWrites) {
            try {
                compactIfNeeded();
            } catch (const std::exception& e) {
                DevLog::write(QStringLiteral("VeskSecureStorage: last compaction failed (") + text(e) + ")");
            }
        }
        if (m_timer) m_timer->stop();
        closeLog();
        endThread();
    });
    return m_thread->wait(timeoutMs);
}

void StorageWorker::sendReply(qint64 id, std::optional<QString> error) {
    m_mailbox->post([f = m_port.reply, reply = FlushReply{id, std::move(error)}] { f(reply); });
}

void StorageWorker::die(const QString& failure) {
    m_dead = true;
    if (m_timer) m_timer->stop();
    closeLog();
    m_mailbox->post([f = m_port.failed, failure] { f(failure); });
    endThread();
}

void StorageWorker::endThread() {
    // OpenSSL keeps random generators per thread and frees them when the
    // thread exits, which can be after wait() has returned to the owner;
    // freed here, nothing of the thread's outlives the wait.
    OPENSSL_thread_stop();
    QThread::currentThread()->quit();
}

void StorageWorker::run() {
    m_codec = std::make_unique<StorageCodec>(m_init.config);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(compactDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Nobody waits for this one; what it did not write stays in the journal.
        try {
            compactIfNeeded();
        } catch (const std::exception& e) {
            DevLog::write(QStringLiteral("VeskSecureStorage: delayed compaction failed (") + text(e) + ")");
        }
    });

    WorkerReady ready;
    try {
        ready.hasData = load(ready.warnings);
    } catch (const std::exception& e) {
        ready.warnings << QStringLiteral("Could not load ") + m_init.snapshotPath + QStringLiteral(": ") + text(e);
        m_values.clear();
        ready.hasData = true;
        m_refuseWrites = QStringLiteral("saving is refused: the container's files could not be loaded (") + text(e) +
                         QStringLiteral("), so they are left untouched");
        ready.loadFailed = true;
    }
    m_mailbox->post([f = m_port.ready, ready] { f(ready); });
    // The texts the worker keeps are handed over as they are: never
    // changed, they are shared, not decoded a second time.
    if (ready.hasData)
        m_mailbox->post([f = m_port.loaded, values = std::make_shared<const SharedTextMap>(m_values)] {
            f(LoadedData{values});
        });

    try {
        afterLoad();
    } catch (const std::exception& e) {
        die(text(e));
    }
}

bool StorageWorker::hasData(const QString& path) const { return fs().size(path).value_or(0) > 0; }

bool StorageWorker::load(QStringList& warnings) {
    const bool snapshotHasData = hasData(m_init.snapshotPath);
    const bool copyHasData = hasData(m_init.copyPath);
    if (!snapshotHasData && !copyHasData) {
        keepLogAside(QStringLiteral("no snapshot was found"), warnings);
        return convertLegacy(warnings);
    }

    if (snapshotHasData) {
        try {
            Snapshot snapshot = readSnapshot(m_init.snapshotPath);
            const bool replayed = replayLog(snapshot, false, warnings);
            m_values = StorageCodec::share(std::move(snapshot.values));
            if (snapshot.rewrite)
                compact();
            else if (replayed)
                m_compactAfterLoad = true;
            else
                resetLog(snapshot.fingerprint, snapshot.size);
            return true;
        } catch (const PlatformError&) {
            throw; // a disk that cannot be read is not a damaged file: leave everything as it is
        } catch (const std::exception& e) {
            warnings << QStringLiteral("Corrupted box, recovering backup file (") + text(e) + ")";
        }
    }

    m_values.clear();
    try {
        Snapshot copy = readSnapshot(m_init.copyPath);
        replayLog(copy, true, warnings);
        m_values = StorageCodec::share(std::move(copy.values));
    } catch (const PlatformError&) {
        throw;
    } catch (const std::exception& e) {
        warnings << QStringLiteral("Can not recover Corrupted box (") + text(e) + ")";
        // Nothing readable is overwritten: both files go aside before the
        // empty container is written over them.
        if (snapshotHasData)
            warnings << QStringLiteral("Previous file kept as ") + keepAside(m_init.snapshotPath, warnings);
        if (copyHasData) warnings << QStringLiteral("Previous file kept as ") + keepAside(m_init.copyPath, warnings);
        keepLogAside(QStringLiteral("the snapshot could not be read"), warnings);
        m_values.clear();
    }
    compact();
    return true;
}

StorageWorker::Snapshot StorageWorker::readSnapshot(const QString& path) {
    std::optional<QByteArray> bytes = fs().readAll(path);
    // A missing file is as unreadable as a damaged one; a failing disk is not.
    if (!bytes) throw StorageFormatException("file not found");
    DecodedDocument decoded = m_codec->decode(*bytes);
    Snapshot snapshot;
    if (decoded.rewrite) {
        const Json document = StorageCodec::parseJson(decoded.text);
        if (!document.is_object()) throw StorageFormatException("container is not a JSON object");
        for (const auto& [key, value] : document.items()) snapshot.values.set(key, value.dump());
    } else {
        snapshot.values = StorageCodec::splitDocument(decoded.text);
    }
    snapshot.rewrite = decoded.rewrite;
    snapshot.fingerprint = StorageCodec::fingerprintOf(*bytes);
    snapshot.size = bytes->size();
    return snapshot;
}

bool StorageWorker::replayLog(Snapshot& snapshot, bool fromCopy, QStringList& warnings) {
    std::optional<QByteArray> journal = fs().readAll(m_init.logPath);
    if (!journal) return false;
    std::optional<QByteArray> fingerprint = StorageCodec::readLogHeader(*journal);
    if (!fingerprint) {
        keepLogAside(QStringLiteral("its header is not valid"), warnings);
        return true;
    }
    if (*fingerprint != snapshot.fingerprint) {
        if (fromCopy) keepLogAside(QStringLiteral("it belongs to a snapshot that could not be read"), warnings);
        return true;
    }
    const JournalReplay replay = replayJournalRecords(*m_codec, *journal, snapshot.fingerprint, snapshot.values);
    if (replay.complete) return replay.applied > 0;
    keepLogAside(QStringLiteral("%1 bytes at its end are incomplete or damaged; %2 changes were applied")
                     .arg(journal->size() - replay.end)
                     .arg(replay.applied),
                 warnings);
    return true;
}

bool StorageWorker::convertLegacy(QStringList& warnings) {
    for (const QString& path : m_init.legacyPaths) {
        if (!hasData(path)) continue;
        try {
            Snapshot legacy = readSnapshot(path);
            m_values = StorageCodec::share(std::move(legacy.values));
            compact();
            warnings << QStringLiteral("Converted ") + path + QStringLiteral(" to ") + m_init.snapshotPath;
            return true;
        } catch (const PlatformError&) {
            throw;
        } catch (const std::exception& e) {
            m_values.clear();
            warnings << QStringLiteral("Could not read ") + path + QStringLiteral(", left untouched (") + text(e) + ")";
        }
    }
    return false;
}

void StorageWorker::keepLogAside(const QString& reason, QStringList& warnings) {
    if (!hasData(m_init.logPath)) return;
    const QString aside = keepAside(m_init.logPath, warnings);
    warnings << QStringLiteral("Change log not fully used (") + reason + QStringLiteral("); kept as ") + aside;
}

QString StorageWorker::keepAside(const QString& path, QStringList& warnings) {
    const QStringList candidates = rejectedPaths(path);
    QString chosen;
    for (const QString& candidate : candidates) {
        if (!fs().exists(candidate)) {
            chosen = candidate;
            break;
        }
    }
    if (chosen.isEmpty()) {
        std::int64_t oldest = 0;
        for (const QString& candidate : candidates) {
            const std::int64_t when = fs().modifiedAt(candidate).value_or(0);
            if (chosen.isEmpty() || when <= oldest) {
                chosen = candidate;
                oldest = when;
            }
        }
        warnings << chosen + QStringLiteral(" replaced: at most %1 rejected copies are kept").arg(kRejectedCopies);
    }
    fs().copy(path, chosen);
    fs().setModifiedAt(chosen, Clock::current().nowMillis());
    return chosen;
}

void StorageWorker::flush(const FlushRequest& request) {
    if (m_refuseWrites) throw std::runtime_error(m_refuseWrites->toStdString());
    if (request.full) m_values.clear();

    const qint64 bound = std::max(m_snapshotBytes, kMinLogBound);
    qint64 estimate = m_logBytes;
    // A text has at most as many UTF-16 units as UTF-8 bytes and at least a
    // third of them: a large text is only counted when the bounds disagree.
    const auto add = [&](const std::string& text) {
        const qint64 bytes = qint64(text.size());
        if (estimate + bytes <= bound || estimate + bytes / 3 > bound)
            estimate += bytes;
        else
            estimate += qint64(StorageCodec::utf16Units(text));
    };
    for (const auto& [key, value] : request.changes) {
        add(key);
        if (value) {
            add(*value);
            m_values.set(key, value);
        } else {
            m_values.remove(key);
        }
    }

    if (!request.full && m_log && !m_logFingerprint.isEmpty() && estimate <= bound) {
        TextMap set;
        std::vector<std::string> removed;
        for (const auto& [key, value] : request.changes) {
            if (value)
                set.set(key, *value);
            else
                removed.push_back(key);
        }
        const QByteArray record = m_codec->encodeLogRecord(StorageCodec::recordPayload(set, removed),
                                                           m_logFingerprint, static_cast<std::uint32_t>(m_logRecords));
        try {
            m_log->append(record);
            if (m_init.syncRecords) m_log->sync();
        } catch (const std::exception& e) {
            // A journal that may hold half a record is never appended to
            // again: the compaction below starts a new one.
            DevLog::write(QStringLiteral("VeskSecureStorage: journal append failed (") + text(e) + ")");
            closeLog();
            compact();
            return;
        }
        ++m_logRecords;
        m_logBytes += record.size();
        if (m_logBytes > bound) {
            compact();
            return;
        }
        restartTimer();
        return;
    }
    compact();
}

void StorageWorker::restartTimer() { m_timer->start(); }

void StorageWorker::compactIfNeeded() {
    if (m_refuseWrites) throw std::runtime_error(m_refuseWrites->toStdString());
    if (m_logRecords > 0 || !m_log) compact();
}

void StorageWorker::afterLoad() {
    if (m_refuseWrites || !m_compactAfterLoad) return;
    m_compactAfterLoad = false;
    compact();
}

void StorageWorker::compact() {
    m_timer->stop();
    // Closed first: if anything below fails, the next save compacts again
    // instead of appending to a journal whose snapshot was not written.
    closeLog();
    const QByteArray bytes = m_codec->encodeSharedDocument(m_values);
    fs().writeAtomic(m_init.snapshotPath, bytes);
    fs().writeAtomic(m_init.copyPath, bytes);
    resetLog(StorageCodec::fingerprintOf(bytes), bytes.size());
}

void StorageWorker::resetLog(const QByteArray& fingerprint, qint64 snapshotSize) {
    closeLog();
    fs().writeAtomic(m_init.logPath, StorageCodec::logHeader(fingerprint));
    m_log = fs().openAppendable(m_init.logPath);
    m_logFingerprint = fingerprint;
    m_logRecords = 0;
    m_logBytes = 0;
    m_snapshotBytes = snapshotSize;
}

void StorageWorker::closeLog() {
    m_logFingerprint.clear();
    m_log.reset();
}

#include "moc_StorageWorker.cpp"
