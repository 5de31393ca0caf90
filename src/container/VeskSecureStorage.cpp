#include "container/VeskSecureStorage.h"

#include "container/BuiltInSecrets.h"
#include "container/StorageWorker.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {
// The package's default container name, and the older storage's, whose files
// the default container converts.
const QString kDefaultName = QStringLiteral("VeskSecureStorage");
const QString kOlderDefaultName = QStringLiteral("SecureStorage");

// By folder and name: a container of the same name in another folder (an
// export beside the live books) is another container.
using ContainerPlace = std::pair<QString, QString>; // clean folder, name
std::map<ContainerPlace, VeskSecureStorage*>& registry() {
    static std::map<ContainerPlace, VeskSecureStorage*> containers;
    return containers;
}

QString joined(const QString& folder, const QString& file) { return QDir(folder).filePath(file); }
} // namespace

QString durabilityText(Durability) { return QStringLiteral("Durability.fsync"); }

ContainerArgumentError::ContainerArgumentError(const QString& name, const QString& message, const QString& value)
    : std::invalid_argument(
          QStringLiteral("Invalid argument (%1): %2: %3").arg(name, message, value).toStdString()),
      m_name(name), m_message(message), m_value(value) {}

VeskSecureStorage* VeskSecureStorage::open(const QString& container, const QByteArray& encryptionKey,
                                           const QString& path) {
    if (encryptionKey.size() != 32)
        throw ContainerArgumentError(QStringLiteral("encryptionKey"), QStringLiteral("must be 32 bytes (AES-256)"),
                                     QString::number(encryptionKey.size()));
    auto& containers = registry();
    const ContainerPlace place{QDir::cleanPath(path), container};
    if (auto found = containers.find(place); found != containers.end()) {
        VeskSecureStorage* open = found->second;
        QStringList differing;
        if (open->m_key != encryptionKey) differing << QStringLiteral("encryptionKey");
        if (differing.isEmpty()) return open;
        throw std::logic_error(QStringLiteral("Container \"%1\" is already open with a different %2. Use the same "
                                              "arguments, or none to get the open container.")
                                   .arg(container, differing.join(QStringLiteral(", ")))
                                   .toStdString());
    }
    if (containers.empty() && QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { shutdownAll(); });
    auto* storage = new VeskSecureStorage(container, encryptionKey, path);
    containers.emplace(place, storage);
    storage->start();
    return storage;
}

VeskSecureStorage* VeskSecureStorage::find(const QString& container) {
    for (const auto& [place, storage] : registry())
        if (place.second == container) return storage;
    return nullptr;
}

VeskSecureStorage* VeskSecureStorage::find(const QString& container, const QString& path) {
    auto found = registry().find({QDir::cleanPath(path), container});
    return found == registry().end() ? nullptr : found->second;
}

void VeskSecureStorage::close(VeskSecureStorage* storage, int timeoutMs) {
    if (!storage) return;
    auto& containers = registry();
    for (auto it = containers.begin(); it != containers.end(); ++it)
        if (it->second == storage) {
            containers.erase(it);
            break;
        }
    storage->shutdown(timeoutMs);
    delete storage;
}

void VeskSecureStorage::compactAll() {
    for (auto& [name, storage] : registry()) storage->compactNow();
}

void VeskSecureStorage::shutdownAll(int timeoutMs) {
    auto containers = std::move(registry());
    registry().clear();
    for (auto& [name, storage] : containers) {
        storage->shutdown(timeoutMs);
        delete storage;
    }
}

VeskSecureStorage::VeskSecureStorage(const QString& container, const QByteArray& key, const QString& path)
    : m_name(container), m_key(key), m_path(path), m_saveTimer(new QTimer(this)) {
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(0);
    connect(m_saveTimer, &QTimer::timeout, this, [this] { enqueue({[this] { return saveJob(); }, nullptr}); });
}

VeskSecureStorage::~VeskSecureStorage() { delete m_worker; }

void VeskSecureStorage::start() {
    WorkerInit init;
    init.config.password = BuiltInSecrets::legacyPassword;
    init.config.containerKey = m_key;
    FileSystem::current().makeFolders(m_path);
    init.snapshotPath = joined(m_path, m_name + QStringLiteral(".oss"));
    init.copyPath = joined(m_path, m_name + QStringLiteral(".ossbak"));
    init.logPath = joined(m_path, m_name + QStringLiteral(".osslog"));
    init.legacyPaths << joined(m_path, m_name + QStringLiteral(".gs")) << joined(m_path, m_name + QStringLiteral(".bak"));
    if (m_name == kDefaultName)
        init.legacyPaths << joined(m_path, kOlderDefaultName + QStringLiteral(".gs"))
                         << joined(m_path, kOlderDefaultName + QStringLiteral(".bak"));
    init.syncRecords = durability == Durability::fsync;

    WorkerPort port;
    port.ready = [this](WorkerReady ready) { onReady(ready); };
    port.loaded = [this](LoadedData data) { onLoaded(data); };
    port.reply = [this](FlushReply reply) { onReply(reply); };
    port.failed = [this](QString failure) { onFailed(failure); };
    m_worker = StorageWorker::start(std::move(init), this, std::move(port), QStringLiteral("VeskSecureStorage:") + m_name);
}

QCoro::Task<void> VeskSecureStorage::ready() {
    if (!m_opened) {
        // Woken from finishOpen(), also when the container is shut before it
        // opened: a waiter on the signal would sleep on if it were deleted.
        auto mine = std::make_shared<Completion>();
        m_openWaiters.push_back(mine);
        co_await Completion::wait(mine);
    }
    if (m_openError) throw StorageSaveError(*m_openError);
}

void VeskSecureStorage::finishOpen(std::optional<QString> error) {
    if (m_opened) return;
    m_opened = true;
    m_openError = std::move(error);
    Q_EMIT openFinished();
    for (const std::shared_ptr<Completion>& waiter : std::exchange(m_openWaiters, {})) waiter->finish();
}

void VeskSecureStorage::onReady(const WorkerReady& ready) {
    for (const QString& warning : ready.warnings) DevLog::write(warning);
    if (ready.loadFailed) m_loadFailed = true;
    if (ready.hasData || m_opened) return;
    // A new container: write its three files at once.
    m_rewriteAll = true;
    [](VeskSecureStorage* self) -> QCoro::Task<void> {
        try {
            co_await self->sendSave();
        } catch (const std::exception& e) {
            DevLog::write(QStringLiteral("VeskSecureStorage: saving failed (") + QString::fromUtf8(e.what()) + ")");
        }
        self->finishOpen();
    }(this);
}

void VeskSecureStorage::onLoaded(const LoadedData& data) {
    if (m_opened) return;
    m_values.clear();
    for (const auto& [key, text] : *data.values) m_values.set(key, text);
    finishOpen();
}

void VeskSecureStorage::onReply(const FlushReply& reply) {
    auto found = m_replies.find(reply.id);
    if (found == m_replies.end()) return;
    std::shared_ptr<Completion> completion = found->second;
    m_replies.erase(found);
    completion->finish(reply.error);
}

void VeskSecureStorage::onFailed(const QString& failure) {
    m_dead = QStringLiteral("VeskSecureStorage worker failed: ") + failure;
    auto replies = std::move(m_replies);
    m_replies.clear();
    for (auto& [id, completion] : replies) completion->finish(m_dead);
    finishOpen(m_dead);
}

const Json* VeskSecureStorage::read(const QString& key) {
    Value* value = m_values.find(key.toStdString());
    if (!value) return nullptr;
    if (auto* raw = std::get_if<RawJson>(value))
        *value = Json::parse(raw->text);
    else if (auto* shared = std::get_if<SharedText>(value))
        *value = Json::parse(**shared);
    return &std::get<Json>(*value);
}

std::shared_ptr<const std::string> VeskSecureStorage::unparsedText(const QString& key) {
    Value* value = m_values.find(key.toStdString());
    if (!value) return nullptr;
    if (auto* raw = std::get_if<RawJson>(value)) *value = std::make_shared<const std::string>(std::move(raw->text));
    if (auto* shared = std::get_if<SharedText>(value)) return *shared;
    return nullptr;
}

void VeskSecureStorage::writeInMemory(const QString& key, Json value) {
    std::string text = value.dump(); // throws before anything changes
    const std::string k = key.toStdString();
    m_values.set(k, std::move(value));
    markDirty(k);
    m_pending[k] = std::move(text);
}

void VeskSecureStorage::write(const QString& key, Json value) {
    writeInMemory(key, std::move(value));
    tryFlush();
}

void VeskSecureStorage::writeAll(const std::vector<std::pair<QString, Json>>& values) {
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(values.size());
    for (const auto& [key, value] : values) texts.emplace_back(key.toStdString(), value.dump());
    for (auto& [key, text] : texts) {
        m_values.set(key, RawJson{std::move(text)});
        markDirty(key);
        m_pending.erase(key);
    }
    tryFlush();
}

void VeskSecureStorage::writeRaw(const QString& key, std::string text) {
    const std::string k = key.toStdString();
    m_values.set(k, RawJson{std::move(text)});
    markDirty(k);
    m_pending.erase(k);
    tryFlush();
}

void VeskSecureStorage::writeRaw(const QString& key, std::shared_ptr<const std::string> text) {
    const std::string k = key.toStdString();
    m_values.set(k, std::move(text));
    markDirty(k);
    m_pending.erase(k);
    tryFlush();
}

void VeskSecureStorage::remove(const QString& key) {
    const std::string k = key.toStdString();
    m_values.remove(k);
    markDirty(k);
    m_pending.erase(k);
    tryFlush();
}

void VeskSecureStorage::erase() {
    m_values.clear();
    m_dirty.clear();
    m_pending.clear();
    m_cleared = true;
    Q_EMIT changed(QString());
    tryFlush();
}

void VeskSecureStorage::save() {
    m_rewriteAll = true;
    tryFlush();
}

QStringList VeskSecureStorage::getKeys() const {
    QStringList keys;
    for (const auto& [key, value] : m_values) keys << QString::fromStdString(key);
    return keys;
}

void VeskSecureStorage::markDirty(const std::string& key) {
    if (!m_dirty.contains(key)) m_dirty.set(key, 1);
}

void VeskSecureStorage::tryFlush() {
    if (m_saveScheduled) return;
    m_saveScheduled = true;
    // After the current run of work: several writes in a row become one save.
    m_saveTimer->start();
}

void VeskSecureStorage::enqueue(Job job) {
    m_jobs.push_back(std::move(job));
    if (!m_runningJobs) runJobs();
}

QCoro::Task<void> VeskSecureStorage::runJobs() {
    m_runningJobs = true;
    while (!m_jobs.empty()) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (job.run) {
            try {
                co_await job.run();
            } catch (...) {
                // Jobs report their own failures.
            }
        }
        if (job.done) job.done->finish();
    }
    m_runningJobs = false;
}

QCoro::Task<void> VeskSecureStorage::saveJob() {
    m_saveScheduled = false;
    try {
        co_await sendSave();
    } catch (const std::exception& e) {
        const QString failure = QString::fromUtf8(e.what());
        DevLog::write(QStringLiteral("VeskSecureStorage: saving failed (") + failure + ")");
        if (!m_heldFailure) m_heldFailure = failure;
    }
}

QCoro::Task<void> VeskSecureStorage::sendSave() {
    const bool full = m_rewriteAll || m_cleared;
    if (!full && m_dirty.empty()) co_return;

    FlushRequest request;
    request.full = full;
    // Texts travel to the worker shared, so a large one is never copied here.
    auto textOf = [this](const std::string& key, const Value& value, bool usePending) -> SharedText {
        if (usePending)
            if (auto p = m_pending.find(key); p != m_pending.end())
                return std::make_shared<const std::string>(std::move(p->second));
        if (auto* shared = std::get_if<SharedText>(&value)) return *shared;
        if (auto* raw = std::get_if<RawJson>(&value)) return std::make_shared<const std::string>(raw->text);
        return std::make_shared<const std::string>(std::get<Json>(value).dump());
    };
    if (m_rewriteAll) {
        for (const auto& [key, value] : m_values) request.changes.set(key, textOf(key, value, false));
    } else {
        for (const auto& [key, mark] : m_dirty) {
            const Value* value = m_values.find(key);
            request.changes.set(key, value ? textOf(key, *value, true) : nullptr);
        }
    }
    m_rewriteAll = false;
    m_cleared = false;
    m_dirty.clear();
    m_pending.clear();

    if (m_dead) {
        m_rewriteAll = true;
        throw StorageSaveError(*m_dead);
    }
    request.id = m_nextId++;
    auto completion = std::make_shared<Completion>();
    m_replies.emplace(request.id, completion);
    m_worker->post(std::move(request));
    try {
        co_await Completion::wait(completion);
    } catch (...) {
        m_rewriteAll = true; // the next save rewrites the whole container
        throw;
    }
}

QCoro::Task<void> VeskSecureStorage::flush() {
    m_heldFailure.reset();
    // A save still waiting for its turn would run after this flush and
    // report, to the next flush, a failure from before it.
    m_saveTimer->stop();
    m_saveScheduled = false;
    enqueue({[this] { return saveJob(); }, nullptr});
    auto done = std::make_shared<Completion>();
    enqueue({nullptr, done});
    co_await Completion::wait(done);
    if (m_heldFailure) {
        const QString failure = *std::exchange(m_heldFailure, std::nullopt);
        throw StorageSaveError(failure);
    }
}

void VeskSecureStorage::compactNow() {
    if (!m_worker || m_dead) return;
    const qint64 id = m_nextId++;
    auto completion = std::make_shared<Completion>();
    m_replies.emplace(id, completion);
    m_worker->post(CompactRequest{id});
    [](std::shared_ptr<Completion> c) -> QCoro::Task<void> {
        try {
            co_await Completion::wait(c);
        } catch (const std::exception& e) {
            DevLog::write(QStringLiteral("VeskSecureStorage: compaction failed (") + QString::fromUtf8(e.what()) + ")");
        }
    }(completion);
}

void VeskSecureStorage::shutdown(int timeoutMs) {
    // Changes not yet handed to the worker go now, ahead of its last
    // compaction: a write made just before the program quits is kept.
    m_saveTimer->stop();
    if (m_worker && !m_dead && (m_rewriteAll || m_cleared || !m_dirty.empty())) {
        m_saveScheduled = false;
        [](VeskSecureStorage* self) -> QCoro::Task<void> {
            try {
                co_await self->sendSave();
            } catch (...) {
                // Told through the log by the worker; nobody waits here.
            }
        }(this);
    }
    if (m_worker && !m_worker->stop(timeoutMs)) {
        m_worker->detach();
        DevLog::write(QStringLiteral("VeskSecureStorage: worker of ") + m_name + QStringLiteral(" did not stop in time"));
        m_worker = nullptr; // still running: leaving it is safer than deleting it under its thread
    }
    // Replies still queued for this object are answered now, so that no
    // waiter is left hanging.
    QCoreApplication::sendPostedEvents(this);
    onFailed(QStringLiteral("container closed"));
}

#include "moc_VeskSecureStorage.cpp"
