// src/container/ holds the encrypted key-value container (VeskSecureStorage):
// the byte formats (StorageCodec: the envelope in StorageCodec.cpp, compression
// in StorageCodecCompression.cpp, the journal in StorageCodecJournal.cpp,
// splitting the document text in StorageCodecSplitting.cpp, what they share in
// StorageCodecParts.h), the worker thread that owns the files (StorageWorker),
// insertion-ordered maps, the built-in secrets (generated from build settings),
// and the compact list form (JsonTape: a long list of records as 12-byte nodes
// with interned keys and one text buffer per chunk of 256 records, about one
// byte of memory per byte of stored text, dumping byte for byte as read; a
// changed record makes one chunk again) with the one read-only view readers
// take (JsonView, over a tape's node or an ordinary Json).
//
// The named, encrypted, persistent map from text keys to JSON values behind
// every local store. Reads and writes work on memory and return at once; the
// container's worker saves in the background, and flush() waits until every
// change made before it is on disk. One instance per folder and name for the
// process.
#pragma once

#include "container/Completion.h"
#include "container/Json.h"
#include "container/OrderedMap.h"
#include "container/StorageCodec.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <unordered_map>
#include <variant>

class QTimer;
class StorageWorker;
struct WorkerReady;
struct LoadedData;
struct FlushReply;

// Every container forces each journal record to disk before its save counts.
enum class Durability { fsync };
QString durabilityText(Durability durability);

// A bad argument to open(); what() reads "Invalid argument (name): message: value".
class ContainerArgumentError : public std::invalid_argument {
public:
    ContainerArgumentError(const QString& name, const QString& message, const QString& value);
    const QString& name() const { return m_name; }
    const QString& message() const { return m_message; }
    const QString& value() const { return m_value; }

private:
    QString m_name, m_message, m_value;
};

class VeskSecureStorage final : public QObject {
    Q_OBJECT
public:
    // The open container of that name, or a new one whose opening has
    // started. Throws ContainerArgumentError for a key that is not 32 bytes
    // and std::logic_error when the name is open in that folder with another
    // key. The same name in another folder is another container.
    static VeskSecureStorage* open(const QString& container, const QByteArray& encryptionKey, const QString& path);
    // The open container of that name (in any folder), or nullptr.
    static VeskSecureStorage* find(const QString& container);
    // The open container of that name in that folder, or nullptr.
    static VeskSecureStorage* find(const QString& container, const QString& path);
    // Saves what is pending, ends the container's worker (waiting at most
    // timeoutMs) and forgets it; the pointer is gone afterwards. For
    // containers of a folder about to be removed. Not from code its own
    // flush or opening resumed: wait for a later turn of the event loop.
    static void close(VeskSecureStorage* storage, int timeoutMs = 5000);
    // Asks every open container to fold its journal (window hidden, program
    // paused). Nobody waits for it.
    static void compactAll();
    // Compacts, ends every worker (waiting at most timeoutMs for each) and
    // forgets every container. Runs when the application quits.
    static void shutdownAll(int timeoutMs = 5000);

    // Completes once the container is loaded; throws StorageSaveError when
    // opening failed.
    QCoro::Task<void> ready();
    bool isOpen() const { return m_opened && !m_openError; }
    // Its files could not be read when it opened: it holds nothing of them
    // and refuses every save, so that they stay as they are.
    bool loadFailed() const { return m_loadFailed; }
    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }
    static constexpr Durability durability = Durability::fsync;

    // The key's value, parsed on first read and kept; nullptr when missing.
    const Json* read(const QString& key);
    // The key's JSON text while no read() has parsed it, shared so that a
    // large value can be parsed on another thread; nullptr when missing or
    // already parsed.
    std::shared_ptr<const std::string> unparsedText(const QString& key);
    // writeInMemory, then a save is scheduled.
    void write(const QString& key, Json value);
    // Sets the value and marks it for the next save; throws (changing nothing)
    // when the value cannot be encoded as JSON.
    void writeInMemory(const QString& key, Json value);
    // Every value encoded first, so one bad value changes nothing.
    void writeAll(const std::vector<std::pair<QString, Json>>& values);
    // Sets a value from its JSON text, which the caller vouches for; parsed
    // only when read. How a large slice reaches the disk without being
    // encoded again on the window's thread.
    void writeRaw(const QString& key, std::string text);
    void writeRaw(const QString& key, std::shared_ptr<const std::string> text);
    void remove(const QString& key);
    // Empties the container; observers hear changed("").
    void erase();
    // The next save rewrites every key.
    void save();
    // Waits until every change made before the call is saved; throws
    // StorageSaveError with the first failure met while waiting.
    QCoro::Task<void> flush();
    QStringList getKeys() const;

    ~VeskSecureStorage() override;

Q_SIGNALS:
    void changed(const QString& key);
    void openFinished();

private:
    VeskSecureStorage(const QString& container, const QByteArray& key, const QString& path);

    // A value not read yet: its own text, or a text shared with the writer.
    using SharedText = std::shared_ptr<const std::string>;
    using Value = std::variant<RawJson, Json, SharedText>;
    struct Job {
        std::function<QCoro::Task<void>()> run;
        std::shared_ptr<Completion> done;
    };

    void start();
    void onReady(const WorkerReady& ready);
    void onLoaded(const LoadedData& data);
    void onReply(const FlushReply& reply);
    void onFailed(const QString& failure);
    void finishOpen(std::optional<QString> error = std::nullopt);
    void markDirty(const std::string& key);
    void tryFlush();
    void enqueue(Job job);
    QCoro::Task<void> runJobs();
    QCoro::Task<void> saveJob();
    QCoro::Task<void> sendSave();
    void compactNow();
    void shutdown(int timeoutMs);

    QString m_name;
    QByteArray m_key;
    QString m_path;
    StorageWorker* m_worker = nullptr;

    OrderedMap<Value> m_values;
    OrderedMap<char> m_dirty;                                // keys in the order first marked
    std::unordered_map<std::string, std::string> m_pending;  // texts made when written
    bool m_cleared = false;
    bool m_rewriteAll = false;
    bool m_saveScheduled = false;
    // The pending save of tryFlush(); flush() takes it over, so none is left
    // to run after it with changes that flush already took.
    QTimer* m_saveTimer = nullptr;
    std::optional<QString> m_heldFailure;

    std::map<qint64, std::shared_ptr<Completion>> m_replies;
    qint64 m_nextId = 0;
    std::deque<Job> m_jobs;
    bool m_runningJobs = false;

    bool m_opened = false;
    std::vector<std::shared_ptr<Completion>> m_openWaiters;
    bool m_loadFailed = false;
    std::optional<QString> m_openError;
    std::optional<QString> m_dead; // the worker is gone; every save fails with this
};
