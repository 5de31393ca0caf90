// The background worker of one container: the only code that touches the
// container's files. It loads (snapshot, else copy, plus the journal), sets
// damaged files aside, converts older files, appends each save to the journal
// as a sealed record forced to disk, and folds the journal into a new snapshot
// and copy 300 ms after the last save or when the journal grows too large.
// Messages to and from it are plain values.
#pragma once

#include "container/OrderedMap.h"
#include "container/StorageCodec.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AppendableFile;
class QThread;
class QTimer;

struct WorkerInit {
    QString snapshotPath; // ".oss"
    QString copyPath;     // ".ossbak"
    QString logPath;      // ".osslog"
    QStringList legacyPaths; // pairs: a ".gs" file, then its ".bak"
    StorageCodecConfig config;
    bool syncRecords = true;
};

struct WorkerReady {
    bool hasData = false;
    // The files are there but could not be read: the container starts
    // empty and refuses every save.
    bool loadFailed = false;
    QStringList warnings;
};

// The loaded texts, shared with the worker: neither side changes a text.
struct LoadedData {
    std::shared_ptr<const SharedTextMap> values;
};

struct FlushRequest {
    qint64 id = 0;
    bool full = false;
    OrderedMap<std::shared_ptr<const std::string>> changes; // key → value text, or null when removed
};

struct CompactRequest {
    qint64 id = 0;
};

struct FlushReply {
    qint64 id = 0;
    std::optional<QString> error;
};

// Where a worker's messages go; called on the container's thread.
struct WorkerPort {
    std::function<void(WorkerReady)> ready;
    std::function<void(LoadedData)> loaded;
    std::function<void(FlushReply)> reply;
    std::function<void(QString)> failed; // the worker or the decode worker ended with this failure
};

// The set-aside names of a file: ".rejected", then ".rejected.2" … ".rejected.5".
QStringList rejectedPaths(const QString& path);

class StorageWorker final : public QObject {
    Q_OBJECT
public:
    // Starts the worker on a thread of its own named `threadName`. `context`
    // lives on the container's thread; the port's functions run there.
    static StorageWorker* start(WorkerInit init, QObject* context, WorkerPort port, const QString& threadName);
    // How long after the last save the journal is folded; read when a worker
    // starts. Tests lengthen it to tell a fold asked for from the timer's.
    static inline int compactDelayMs = 300;

    // Queue requests; each is answered by exactly one FlushReply (unless the
    // worker has died, which the port's `failed` reports).
    void post(FlushRequest request);
    void post(CompactRequest request);
    // Compacts what is pending, then ends the thread; waits at most
    // `timeoutMs` for it. Called once, from the container's thread.
    bool stop(int timeoutMs);

    ~StorageWorker() override;
    // The container goes: nothing is posted to it from now on, also by a
    // worker or a decode that is still running.
    void detach();

private:
    StorageWorker(WorkerInit init, QObject* context, WorkerPort port);

    // The loaded document for the container's side: its text, or the still
    // gzip-compressed payload.
    void run(); // start-up on the worker thread
    bool load(QStringList& warnings); // whether the container has data
    void flush(const FlushRequest& request);
    void compactIfNeeded();
    void afterLoad();
    void compact();

    struct Snapshot;
    Snapshot readSnapshot(const QString& path);
    bool replayLog(Snapshot& snapshot, bool fromCopy, QStringList& warnings);
    bool convertLegacy(QStringList& warnings);
    QString keepAside(const QString& path, QStringList& warnings);
    void keepLogAside(const QString& reason, QStringList& warnings);
    bool hasData(const QString& path) const;
    void resetLog(const QByteArray& fingerprint, qint64 snapshotSize);
    void closeLog();
    void restartTimer();
    void sendReply(qint64 id, std::optional<QString> error);
    void die(const QString& failure);
    void endThread();

    WorkerInit m_init;
    // Where replies go. A decode on the pool may outlive the container that
    // asked for it: it posts only while the container is there.
    struct Mailbox {
        QMutex mutex;
        QObject* context = nullptr;
        template <typename F> void post(F f);
    };
    std::shared_ptr<Mailbox> m_mailbox;
    WorkerPort m_port;
    QThread* m_thread = nullptr;
    std::unique_ptr<StorageCodec> m_codec;
    SharedTextMap m_values; // texts shared with the container's requests, never copied
    std::unique_ptr<AppendableFile> m_log;
    QByteArray m_logFingerprint;
    qint64 m_logRecords = 0;
    qint64 m_logBytes = 0;
    qint64 m_snapshotBytes = 0;
    QTimer* m_timer = nullptr;
    bool m_compactAfterLoad = false;
    // Set when loading failed as a whole: the unread files must not be
    // overwritten, so every save is refused with this reason.
    std::optional<QString> m_refuseWrites;
    bool m_dead = false;
};
