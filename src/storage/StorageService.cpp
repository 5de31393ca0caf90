#include "storage/StorageService.h"
#include "storage/StorageShutDown.h"

#include "container/Completion.h"
#include "container/VeskSecureStorage.h"
#include "platform/Clock.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/WriteOutcome.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <map>

namespace {

const QString kConfigName = QStringLiteral("StorageConfig");
const QString kNoteText = QStringLiteral("تغییرهایی که پیش از قطع اتصال ثبت شده بود و به سرور نرسید، چون "
                                         "همان اسناد در دستگاه دیگری تغییر کرده بود.");
// Writes that wait for the books' next writable backend.
const QString kHeldText = QStringLiteral("برخی تغییرها هنوز ذخیره نشده‌اند و پس از باز شدن دوباره‌ی دفتر "
                                         "ذخیره می‌شوند.");
const QString kNotOpenText = QStringLiteral("دفتر حساب باز نیست. ابتدا اتصال به محل ذخیره‌ی اطلاعات را "
                                            "برقرار کنید.");
const QString kConfigUnreadableText =
    QStringLiteral("تنظیمات محل ذخیره‌ی اطلاعات خوانده نشد.");
constexpr int kCloseWarningMs = 8000;

// A backend closed because the books moved to another one; the writes it
// refuses are kept for the next backend of the same phone.
struct Replaced {
    std::weak_ptr<SliceBackend> backend;
    QString phone;
};

struct Held {
    QPointer<BooksStore> store;
    QString phone;
};

struct State {
    StorageController* controller = nullptr;
    bool configLoaded = false;
    std::shared_ptr<Completion> configTail;
    std::shared_ptr<Completion> connectTail;
    bool connecting = false;
    std::map<QString, QPointer<BooksStore>> reuse;
    std::map<QString, BooksCipher> sessionKeys;
    std::vector<Replaced> replaced;
    std::vector<Held> held;
    // Backends whose books were replaced whole: what they refuse is dropped.
    std::vector<std::weak_ptr<SliceBackend>> dropped;
    // The open books stayed on other books than the connection's when they
    // failed to open on it.
    bool booksApart = false;
};

State& state() {
    static State s;
    return s;
}

// Takes a turn in a chain of calls that must not overlap; the turn ends when
// the returned guard is destroyed.
struct Turn {
    std::shared_ptr<Completion> before;
    std::shared_ptr<Completion> mine;
    ~Turn() {
        if (mine) mine->finish();
    }
};

Turn takeTurn(std::shared_ptr<Completion>& tail) {
    Turn turn{tail, std::make_shared<Completion>()};
    tail = turn.mine;
    return turn;
}

std::shared_ptr<PostgresBackend> serverBackend() {
    return std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend);
}

QString siblingFolder(const QString& dataFolder, const QStringList& names) {
    QString path = QDir::cleanPath(dataFolder + QStringLiteral("/.."));
    for (const QString& name : names)
        path += QLatin1Char('/') + name;
    return path;
}

QString loginId(const PgSettings& settings, const QString& phone) {
    return settings.display() + QLatin1Char('/') + PgSettings::pgDatabaseFor(phone);
}

QString keyId(const PgSettings& settings, const QString& phone) {
    return settings.display() + QLatin1Char('/') + settings.database + QLatin1Char('|') + phone;
}

QString adminId(const PgSettings& settings) {
    return settings.display();
}

const Json* configValue(const char* key) {
    VeskSecureStorage* config = StorageService::storageCTRL().config;
    return config ? config->read(QString::fromLatin1(key)) : nullptr;
}

// A copy of a stored map, empty when absent. Anything else stored there is
// not ours to overwrite.
Json configMap(const char* key) {
    const Json* stored = configValue(key);
    if (!stored || stored->is_null()) return Json::object();
    if (!stored->is_object())
        throw std::runtime_error(std::string("StorageConfig: ") + key + " is not a map");
    return *stored;
}

QCoro::Task<void> storeConfig(QString key, Json value) {
    VeskSecureStorage* config = StorageService::storageCTRL().config;
    if (!config) co_return;
    config->write(key, std::move(value));
    co_await config->flush();
}

QString textOf(const Json& value, const QString& fallback) {
    if (value.is_null()) return fallback;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

std::optional<QByteArray> base64(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(value.get<std::string>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

void onSaveResult(std::exception_ptr error) {
    StorageController& c = StorageService::storageCTRL();
    if (!error) {
        c.setSaveError(QString());
        if (serverBackend()) c.setRevision(c.revision() + 1);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const BooksConflict& conflict) {
        c.setConflict(conflict.message());
    } catch (...) {
        c.setSaveError(PostgresBackend::describePgError(error));
    }
}

bool writable(const std::shared_ptr<SliceBackend>& backend) {
    return backend && !backend->readOnly();
}

// A write refused by a closed backend: kept when that backend was closed only
// because the same books were opened again.
bool onClosedWrite(BooksStore& store) {
    State& s = state();
    std::erase_if(s.replaced, [](const Replaced& r) { return r.backend.expired(); });
    auto replaced = std::find_if(s.replaced.begin(), s.replaced.end(),
                                 [&](const Replaced& r) { return r.backend.lock() == store.backend(); });
    if (replaced == s.replaced.end()) return false;
    const bool known =
        std::any_of(s.held.begin(), s.held.end(), [&](const Held& h) { return h.store == &store; });
    if (!known) s.held.push_back({QPointer<BooksStore>(&store), replaced->phone});
    StorageController& c = StorageService::storageCTRL();
    if (!s.connecting && writable(c.backend) && c.phone == replaced->phone) {
        // Already reopened: send it on once this write has settled.
        QTimer::singleShot(0, [] {
            []() -> QCoro::Task<void> {
                try {
                    co_await StorageService::resendHeldWrites();
                } catch (...) {
                    DevLog::write(QStringLiteral("Sending kept changes failed: ") +
                                  describeFailure(std::current_exception()));
                }
            }();
        });
    } else {
        c.setSaveError(kHeldText);
    }
    return true;
}

} // namespace

RemoteChange StorageService::onRemoteChange;

StorageController& StorageService::storageCTRL() {
    State& s = state();
    if (!s.controller) s.controller = new StorageController;
    return *s.controller;
}

QCoro::Task<void> StorageService::loadConfig(QString folder) {
    State& s = state();
    Turn turn = takeTurn(s.configTail);
    if (turn.before && !turn.before->done()) co_await Completion::wait(turn.before);
    if (s.configLoaded) co_return;
    StorageController& c = storageCTRL();
    VeskSecureStorage* config = co_await FileBackend::openContainer(kConfigName, folder);
    c.config = config;
    s.configLoaded = true;
    const Json* backend = config->read(QStringLiteral("Backend"));
    c.setKind(StorageKinds::fromSlug(
        backend && backend->is_string() ? QString::fromStdString(backend->get<std::string>()) : QString()));
    if (const Json* pg = config->read(QStringLiteral("Postgres")); pg && pg->is_object())
        c.setSettings(PgSettings::fromJson(*pg));
    BooksStore::onSaveResult = onSaveResult;
    BooksStore::onKept = [] { Q_EMIT StorageService::storageCTRL().changeKept(); };
    BooksStore::onClosedWrite = ::onClosedWrite;
    BooksStore::onMovedOn = [](const BooksStore& store) {
        const StorageController& c = StorageService::storageCTRL();
        return c.backend && c.backend != store.backend() && c.backend->kind() != SliceBackend::Kind::files &&
               writable(c.backend) && !c.viewer();
    };
}

QCoro::Task<void> StorageService::saveConfig(std::optional<StorageKind> kind, std::optional<PgSettings> pg) {
    StorageController& c = storageCTRL();
    if (kind) c.setKind(*kind);
    if (pg) c.setSettings(*pg);
    co_await storeConfig(QStringLiteral("Backend"), Json(StorageKinds::slug(c.kind()).toStdString()));
    co_await storeConfig(QStringLiteral("Postgres"), c.settings().toJson());
}

QCoro::Task<std::shared_ptr<SliceBackend>> StorageService::connect(QString folder, QString phone) {
    State& s = state();
    Turn turn = takeTurn(s.connectTail);
    if (turn.before && !turn.before->done()) co_await Completion::wait(turn.before);
    s.connecting = true;
    struct Connecting {
        ~Connecting() { state().connecting = false; }
    } connecting;
    StorageController& c = storageCTRL();

    std::exception_ptr configFailure;
    try {
        co_await loadConfig(folder);
    } catch (...) {
        configFailure = std::current_exception();
    }
    if (configFailure) {
        DevLog::write(QStringLiteral("StorageConfig could not be read: ") + describeFailure(configFailure));
        c.setOpenError(kConfigUnreadableText);
        throw StorageUnavailable(kConfigUnreadableText);
    }

    if (auto old = serverBackend()) {
        // Writes the old backend refuses from now on wait for the new one,
        // unless its books were replaced: those writes are dropped.
        std::erase_if(s.dropped, [](const std::weak_ptr<SliceBackend>& d) { return d.expired(); });
        const bool replacedBooks = std::any_of(s.dropped.begin(), s.dropped.end(), [&](const auto& d) {
            return d.lock() == std::static_pointer_cast<SliceBackend>(old);
        });
        if (!replacedBooks) s.replaced.push_back({old, c.phone});
        // The new backend takes the offline copy over, so the old one must be
        // entirely gone first, however long its close takes.
        QTimer slow;
        slow.setSingleShot(true);
        QObject::connect(&slow, &QTimer::timeout, [] {
            DevLog::write(
                QStringLiteral("Closing the server books takes longer than 8 s; still waiting for it"));
        });
        slow.start(kCloseWarningMs);
        std::exception_ptr closeFailure;
        try {
            co_await old->close();
        } catch (...) {
            closeFailure = std::current_exception();
        }
        if (closeFailure)
            DevLog::write(QStringLiteral("Closing the server books failed: ") + describeFailure(closeFailure));
    }
    c.backend = nullptr;

    std::shared_ptr<SliceBackend> opened;
    std::exception_ptr failure;
    try {
        opened = co_await backendFor(c.kind(), folder, phone);
    } catch (...) {
        failure = std::current_exception();
    }

    s.booksApart = false;
    if (opened) {
        c.backend = opened;
        c.setViewer(false);
        c.setOpenError(QString());
        c.setConflict(QString());
        c.setSaveError(QString());
        c.setLockedMeta(std::nullopt);
        const auto pg = std::dynamic_pointer_cast<PostgresBackend>(opened);
        c.setEncrypted(pg && pg->cipher().has_value());
    } else {
        std::optional<Json> lockedMeta;
        QString lockedText;
        try {
            std::rethrow_exception(failure);
        } catch (const BooksLocked& locked) {
            lockedMeta = locked.meta();
            lockedText = locked.message();
        } catch (...) {
        }
        if (lockedMeta) {
            c.setViewer(false);
            c.setLockedMeta(lockedMeta);
            c.setOpenError(lockedText);
            throw StorageUnavailable(lockedText);
        }
        c.setLockedMeta(std::nullopt);
        std::shared_ptr<MirrorBackend> view;
        if (isOutOfReach(failure)) view = co_await openViewer(folder, phone);
        const QString text = PostgresBackend::describePgError(failure, loginFor(c.settings(), phone));
        if (!view) {
            // No books are open now, so read-only mode ends with them: a mode
            // left standing would hide the connection notice and keep a
            // reachable server from reopening the books.
            c.setViewer(false);
            c.setOpenError(text);
            throw StorageUnavailable(text);
        }
        c.backend = view;
        c.setOpenError(QString());
        c.setConflict(QString());
        c.setSaveError(QString());
        c.setEncrypted(view->hasCipher());
        enterViewer(text);
    }

    c.phone = phone;
    c.folder = folder;
    if (writable(c.backend)) {
        co_await resendHeldWrites();
        // What read-only mode counted as unsent has been sent again since.
        c.setUnsent(c.backend->unsentCount().value_or(0));
    } else if (std::any_of(s.held.begin(), s.held.end(),
                           [&](const Held& h) { return h.store && h.phone == phone; })) {
        c.setSaveError(kHeldText);
    }

    const auto pg = serverBackend();
    if (pg && !pg->conflictedUnsent().empty()) co_await _setAside(pg->conflictedUnsent(), phone);
    if (pg) {
        [](std::shared_ptr<PostgresBackend> backend) -> QCoro::Task<void> {
            try {
                co_await backend->watch([](const QString& section, const std::optional<RowRefs>& rows,
                                           std::optional<qint64> version) {
                    if (onRemoteChange) onRemoteChange(section, rows, version);
                });
            } catch (...) {
                DevLog::write(QStringLiteral("Watching the server for changes failed: ") +
                              describeFailure(std::current_exception()));
            }
        }(pg);
    }
    // A copy: QCoro moves from whatever lvalue it is given.
    std::shared_ptr<SliceBackend> result = c.backend;
    co_return result;
}

QCoro::Task<void> StorageService::resendHeldWrites() {
    State& s = state();
    StorageController& c = storageCTRL();
    std::erase_if(s.held, [](const Held& h) { return !h.store; });
    std::vector<QPointer<BooksStore>> mine;
    for (auto it = s.held.begin(); it != s.held.end();) {
        if (it->phone == c.phone) {
            mine.push_back(it->store);
            it = s.held.erase(it);
        } else {
            ++it;
        }
    }
    const std::shared_ptr<SliceBackend> backend = c.backend;
    for (const QPointer<BooksStore>& store : mine) {
        if (!store) continue;
        DevLog::write(QStringLiteral("Sending the unsaved changes of ") + store->section() +
                      QStringLiteral(" to the reopened books"));
        co_await store->rebind(backend);
    }
    // Sent before anybody reads the books again. A failed write is reported
    // by its store, which tries it again.
    try {
        co_await backend->flush();
    } catch (...) {
        DevLog::write(QStringLiteral("Kept changes are not stored yet: ") +
                      describeFailure(std::current_exception()));
    }
}

QCoro::Task<std::shared_ptr<SliceBackend>> StorageService::backendFor(StorageKind kind, QString folder,
                                                                      QString phone) {
    if (kind == StorageKind::files) co_return std::make_shared<FileBackend>(folder, phone);
    const PgSettings settings = storageCTRL().settings();
    const PgSettings login = loginFor(settings, phone);
    std::shared_ptr<FileMirror> mirror = co_await openMirror(folder, phone);
    PostgresBackend::KeyCallback keyFor = [settings, phone](Json meta) {
        return _keyFor(settings, phone, meta);
    };
    std::shared_ptr<PostgresBackend> backend =
        co_await PostgresBackend::connect(login, phone, keyFor, mirror);
    co_return backend;
}

bool StorageService::isOutOfReach(std::exception_ptr error) {
    // By type only: the server layer reports an unreachable server as
    // ServerOutOfReach; words in a message decide nothing.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ServerOutOfReach&) {
        return true;
    } catch (...) {
    }
    return false;
}

QCoro::Task<std::shared_ptr<FileMirror>> StorageService::openMirror(QString folder, QString phone) {
    ServerAccess* access = ServerAccess::current();
    if (!access) throw StorageUnavailable(ServerAccess::unavailableText());
    const QString mirrorFolder = siblingFolder(folder, {QStringLiteral("Mirror")});
    FileSystem::current().makeFolders(mirrorFolder);
    const PgSettings login = loginFor(storageCTRL().settings(), phone);
    const QString identity = login.display() + QLatin1Char('/') + login.database;
    std::shared_ptr<FileMirror> mirror = co_await access->openMirror(mirrorFolder, phone, identity);
    if (const std::vector<UnsentChange> dropped = mirror->droppedOutbox(); !dropped.empty()) {
        DevLog::write(QStringLiteral("The offline copy belonged to another server; its unsent changes are set "
                                     "aside"));
        co_await _setAside(dropped, phone, folder);
    }
    co_return mirror;
}

QCoro::Task<std::shared_ptr<MirrorBackend>> StorageService::openViewer(QString folder, QString phone) {
    StorageController& c = storageCTRL();
    std::exception_ptr failure;
    try {
        std::shared_ptr<FileMirror> mirror = co_await openMirror(folder, phone);
        if (!mirror->hasRows() && mirror->outboxSize() == 0) co_return std::shared_ptr<MirrorBackend>();
        std::optional<BooksCipher> key;
        if (const std::optional<Json> meta = mirror->meta(); meta && !meta->is_null()) {
            key = co_await _keyFor(c.settings(), phone, *meta);
            if (!key) co_return std::shared_ptr<MirrorBackend>();
        }
        c.setViewerSince(mirror->syncedAt());
        co_return ServerAccess::current()->mirrorBackend(mirror, key);
    } catch (...) {
        failure = std::current_exception();
    }
    DevLog::write(QStringLiteral("No copy to view: ") + describeFailure(failure));
    co_return std::shared_ptr<MirrorBackend>();
}

void StorageService::enterViewer(const QString& message) {
    StorageController& c = storageCTRL();
    if (auto pg = serverBackend()) {
        pg->setReadOnly(true);
        c.setViewerSince(Clock::current().nowLocal());
        c.setUnsent(pg->unsentCount().value_or(0));
    } else if (c.backend && c.backend->kind() == SliceBackend::Kind::mirror) {
        c.setUnsent(c.backend->unsentCount().value_or(0));
    } else {
        return;
    }
    c.setViewerMessage(message);
    c.setViewer(true);
}

bool StorageService::leaveViewer() {
    StorageController& c = storageCTRL();
    auto pg = serverBackend();
    if (!pg || state().booksApart) return false;
    pg->setReadOnly(false);
    c.setUnsent(pg->unsentCount().value_or(0));
    c.setViewer(false);
    [](std::shared_ptr<PostgresBackend> backend) -> QCoro::Task<void> {
        try {
            co_await backend->catchUp();
        } catch (...) {
        }
    }(pg);
    return true;
}

QCoro::Task<void> StorageService::reopenFailed(std::shared_ptr<SliceBackend> open, QString phone,
                                              std::exception_ptr failure) {
    State& s = state();
    StorageController& c = storageCTRL();
    const auto apart = [&] {
        return isOutOfReach(failure) && open && open->kind() != SliceBackend::Kind::files && open != c.backend &&
               serverBackend() && writable(c.backend) && c.phone == phone;
    };
    if (!apart()) co_return;
    Turn turn = takeTurn(s.connectTail);
    if (turn.before && !turn.before->done()) co_await Completion::wait(turn.before);
    if (!apart()) co_return;
    const QString text = PostgresBackend::describePgError(failure, loginFor(c.settings(), phone));
    DevLog::write(QStringLiteral("The books did not open again on the server; read-only mode goes on: ") +
                  describeFailure(failure));
    // The connection stays, read-only, and is not closed here: whoever
    // closes it may still be at it. Leaving read-only mode opens the books
    // again through a new one (and the offline copy while the server is
    // away).
    s.booksApart = true;
    enterViewer(text);
}

bool StorageService::refusesWrites(const BooksStore* store) {
    const std::shared_ptr<SliceBackend>& backend = store ? store->backend() : storageCTRL().backend;
    return backend && backend->kind() != SliceBackend::Kind::files && backend->readOnly();
}

QCoro::Task<void> StorageService::_setAside(std::vector<UnsentChange> changes, QString phone,
                                            QString dataFolder) {
    StorageController& c = storageCTRL();
    try {
        FileSystem& files = FileSystem::current();
        const QString folder = siblingFolder(dataFolder.isEmpty() ? c.folder : dataFolder,
                                             {QStringLiteral("Backup"), QStringLiteral("NotSent")});
        files.makeFolders(folder);
        // The phone becomes part of a file name; only a plain number may.
        const QString who = FileBackend::isValidPhone(phone) ? phone : PgSettings::phoneDigits(phone);
        const QString stem = QStringLiteral("not-sent_") + who + QLatin1Char('_') +
                             Clock::current().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
        // Two set-asides within one second must not overwrite each other.
        QString path = folder + QLatin1Char('/') + stem + QStringLiteral(".json");
        for (int n = 2; files.exists(path); ++n)
            path = folder + QLatin1Char('/') + stem + QLatin1Char('_') + QString::number(n) +
                   QStringLiteral(".json");

        // Sealed books stay sealed in the file: the values are kept as the
        // server keeps them.
        std::optional<BooksCipher> cipher;
        if (auto pg = serverBackend()) cipher = pg->cipher();
        Json list = Json::array();
        for (const UnsentChange& change : changes) {
            Json entry = Json::object();
            if (change.unreadable) {
                // Kept exactly as stored: it may open with an earlier key.
                entry["stored"] = *change.unreadable;
                list.push_back(std::move(entry));
                continue;
            }
            entry["section"] = change.section.toStdString();
            entry["key"] = change.key.toStdString();
            entry["year"] = change.year;
            if (!change.value)
                entry["value"] = nullptr;
            else
                entry["value"] = cipher ? cipher->seal(*change.value) : *change.value;
            list.push_back(std::move(entry));
        }
        Json doc = Json::object();
        doc["phone"] = phone.toStdString();
        doc["note"] = kNoteText.toStdString();
        doc["changes"] = std::move(list);
        files.writeAtomic(path, QByteArray::fromStdString(doc.dump(2)));
        c.setSetAsidePath(path);
    } catch (...) {
        DevLog::write(QStringLiteral("Could not set unsent changes aside: ") +
                      describeFailure(std::current_exception()));
    }
    co_return;
}

QCoro::Task<void> StorageService::replaceBooks(WholeBooks books) {
    State& s = state();
    StorageController& c = storageCTRL();
    const auto refusal = [&c]() -> std::optional<QString> {
        if (!c.backend) return c.openError().isEmpty() ? kNotOpenText : c.openError();
        if (c.backend->readOnly() || c.viewer()) return WriteOutcome::readOnlyText();
        return std::nullopt;
    };
    if (const std::optional<QString> reason = refusal()) throw StorageUnavailable(*reason);
    std::shared_ptr<SliceBackend> backend;
    QString folder, phone;
    {
        // No connection changes under the replacement.
        Turn turn = takeTurn(s.connectTail);
        if (turn.before && !turn.before->done()) co_await Completion::wait(turn.before);
        if (const std::optional<QString> reason = refusal()) throw StorageUnavailable(*reason);
        backend = c.backend;
        folder = c.folder;
        phone = c.phone;
        // Every section: one the new books lack is emptied.
        WholeBooks whole;
        for (const QString& section : sectionNames()) {
            auto found = books.find(section);
            whole[section] = found == books.end() ? SectionSlices() : std::move(found->second);
        }
        books.clear();
        std::exception_ptr failure;
        try {
            co_await backend->replaceBooks(std::move(whole));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Files past their marker are the new books already, whatever
            // failed after it: the next opening finishes the swap.
            if (backend->kind() == SliceBackend::Kind::files &&
                FileSystem::current().exists(FileBackend::replacementMarker(folder, phone))) {
                s.dropped.push_back(backend);
                c.backend = std::make_shared<FileBackend>(folder, phone);
            }
            std::rethrow_exception(failure);
        }
        // The old backend refuses from now on; nothing it refuses is kept.
        s.dropped.push_back(backend);
        std::erase_if(s.held, [&](const Held& h) { return !h.store || h.phone == phone; });
        DevLog::write(QStringLiteral("The books were replaced whole"));
        if (backend->kind() == SliceBackend::Kind::files) {
            c.backend = std::make_shared<FileBackend>(folder, phone);
            c.setSaveError(QString());
            c.setConflict(QString());
            co_return;
        }
    }
    // On the server a new connection serves the new books.
    co_await connect(folder, phone);
}

QCoro::Task<BooksStore*> StorageService::openSection(QString section, QString folder, QString phone) {
    State& s = state();
    if (auto it = s.reuse.find(section); it != s.reuse.end()) {
        QPointer<BooksStore> store = it->second;
        s.reuse.erase(it);
        if (store) co_return store.data();
    }
    StorageController& c = storageCTRL();
    if (!c.backend) throw StorageUnavailable(c.openError().isEmpty() ? kNotOpenText : c.openError());
    std::shared_ptr<SliceBackend> backend;
    if (c.phone == phone && (c.backend->kind() != SliceBackend::Kind::files || c.folder == folder))
        backend = c.backend;
    else
        backend = std::make_shared<FileBackend>(folder, phone);
    if (beforeSectionRead) co_await beforeSectionRead(section);
    BooksStore* store = co_await BooksStore::open(section, backend);
    co_return store;
}

BooksStore* StorageService::reuseOnce(BooksStore* store) {
    state().reuse[store->section()] = store;
    return store;
}

QCoro::Task<void> StorageService::flush() {
    if (std::shared_ptr<SliceBackend> backend = storageCTRL().backend) co_await backend->flush();
}

QCoro::Task<void> StorageService::runBatch(std::function<QCoro::Task<void>()> work) {
    BooksStore::GroupTicket ticket = BooksStore::joinGroup();
    std::exception_ptr failure;
    try {
        if (auto pg = serverBackend())
            co_await pg->batch(std::move(work));
        else
            co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    // What the work wrote before it failed is still one unit.
    bool kept = false;
    try {
        kept = co_await BooksStore::leaveGroup(std::move(ticket));
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    s_lastBatchKept = kept && !failure;
    if (failure) std::rethrow_exception(failure);
}

PgSettings StorageService::loginFor(const PgSettings& settings, const QString& phone) {
    return settings.forPhone(phone, savedLogin(settings, phone));
}

std::optional<QString> StorageService::savedLogin(const PgSettings& settings, const QString& phone) {
    const Json* logins = configValue("PgLogins");
    if (!logins || !logins->is_object()) return std::nullopt;
    auto entry = logins->find(loginId(settings, phone).toStdString());
    if (entry == logins->end() || !entry->is_string() || entry->get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(entry->get<std::string>());
}

QCoro::Task<void> StorageService::saveLogin(PgSettings settings, QString phone, QString password) {
    Json logins = configMap("PgLogins");
    const std::string id = loginId(settings, phone).toStdString();
    if (password.isEmpty())
        logins.erase(id);
    else
        logins[id] = password.toStdString();
    co_await storeConfig(QStringLiteral("PgLogins"), std::move(logins));
}

QCoro::Task<void> StorageService::adoptLogin(QString phone) {
    auto pg = serverBackend();
    if (!pg || pg->phone() != phone) co_return;
    co_await pg->useLogin(loginFor(storageCTRL().settings(), phone));
}

std::optional<PgSettings> StorageService::adminFor(const PgSettings& settings) {
    const Json* admins = configValue("PgAdmins");
    if (!admins || !admins->is_object()) return std::nullopt;
    auto entry = admins->find(adminId(settings).toStdString());
    if (entry == admins->end() || !entry->is_object()) return std::nullopt;
    const Json user = entry->value("User", Json());
    const Json password = entry->value("Password", Json());
    return settings.copyWith(
        {.user = textOf(user, QStringLiteral("postgres")), .password = textOf(password, QString())});
}

QCoro::Task<void> StorageService::saveAdmin(PgSettings settings) {
    Json admins = configMap("PgAdmins");
    Json entry = Json::object();
    entry["User"] = settings.user.toStdString();
    entry["Password"] = settings.password.toStdString();
    admins[adminId(settings).toStdString()] = std::move(entry);
    co_await storeConfig(QStringLiteral("PgAdmins"), std::move(admins));
}

QCoro::Task<std::optional<BooksCipher>> StorageService::_keyFor(PgSettings settings, QString phone,
                                                                Json meta) {
    State& s = state();
    const QString id = keyId(settings, phone);
    if (auto known = s.sessionKeys.find(id); known != s.sessionKeys.end() && known->second.fits(meta)) {
        BooksCipher cipher = known->second; // QCoro would move from the map's entry
        co_return cipher;
    }
    const Json* keys = configValue("PgKeys");
    if (!keys || !keys->is_object()) co_return std::nullopt;
    auto entry = keys->find(id.toStdString());
    if (entry == keys->end() || !entry->is_object()) co_return std::nullopt;
    const std::optional<QByteArray> key = base64(entry->value("key", Json()));
    const std::optional<QByteArray> salt = base64(entry->value("salt", Json()));
    const Json iter = entry->value("iter", Json());
    if (!key || !salt || !iter.is_number_integer()) co_return std::nullopt;
    try {
        BooksCipher cipher = BooksCipher::fromKey(*key, *salt, iter.get<int>());
        if (!cipher.fits(meta)) co_return std::nullopt;
        s.sessionKeys.insert_or_assign(id, cipher);
        co_return cipher;
    } catch (const std::invalid_argument&) {
        // A damaged entry is no key.
    }
    co_return std::nullopt;
}

QCoro::Task<void> StorageService::_keep(BooksCipher cipher, QString phone, bool remember) {
    const QString id = keyId(storageCTRL().settings(), phone);
    state().sessionKeys.insert_or_assign(id, cipher);
    Json keys = configMap("PgKeys");
    if (remember) {
        Json entry = Json::object();
        entry["key"] = cipher.key().toBase64().toStdString();
        entry["salt"] = cipher.salt().toBase64().toStdString();
        entry["iter"] = cipher.iterations();
        keys[id.toStdString()] = std::move(entry);
    } else {
        keys.erase(id.toStdString());
    }
    co_await storeConfig(QStringLiteral("PgKeys"), std::move(keys));
}

QCoro::Task<void> StorageService::unlock(QString password, Json meta, QString phone, bool remember) {
    BooksCipher cipher = co_await BooksCipher::unlock(password, meta);
    co_await _keep(cipher, phone, remember);
}

QCoro::Task<std::optional<Json>> StorageService::lockedMetaFor(QString phone) {
    const PgSettings settings = storageCTRL().settings();
    PostgresBackend::KeyCallback keyFor = [settings, phone](Json meta) {
        return _keyFor(settings, phone, meta);
    };
    std::exception_ptr failure;
    try {
        std::shared_ptr<PostgresBackend> backend =
            co_await PostgresBackend::connect(loginFor(settings, phone), phone, keyFor, nullptr);
        co_await backend->close();
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const BooksLocked& locked) {
        co_return locked.meta();
    }
    co_return std::nullopt;
}

QCoro::Task<bool> StorageService::checkPassword(QString password) {
    auto pg = serverBackend();
    if (!pg) co_return true;
    const std::optional<Json> meta = co_await pg->encryptionMeta();
    if (!meta || meta->is_null()) co_return true;
    try {
        co_await BooksCipher::unlock(password, *meta);
        co_return true;
    } catch (const BooksLocked&) {
    }
    co_return false;
}

QCoro::Task<void> StorageService::encrypt(QString password, bool remember) {
    auto pg = serverBackend();
    if (!pg) throw std::logic_error("books are not on PostgreSQL");
    co_await pg->flush();
    BooksCipher cipher = co_await BooksCipher::create(password);
    co_await pg->setCipher(cipher);
    co_await _keep(cipher, pg->phone(), remember);
    storageCTRL().setEncrypted(true);
}

QCoro::Task<void> StorageService::decrypt() {
    auto pg = serverBackend();
    if (!pg) throw std::logic_error("books are not on PostgreSQL");
    co_await pg->flush();
    co_await pg->setCipher(std::nullopt);
    storageCTRL().setEncrypted(false);
    // The books are open now; a key kept for them is a secret kept for
    // nothing.
    const QString id = keyId(storageCTRL().settings(), pg->phone());
    state().sessionKeys.erase(id);
    Json keys = configMap("PgKeys");
    if (keys.contains(id.toStdString())) {
        keys.erase(id.toStdString());
        co_await storeConfig(QStringLiteral("PgKeys"), std::move(keys));
    }
}

void shutDownStorage() {
    State& s = state();
    delete s.controller;
    s = State();
}

void StorageService::resetForTests() {
    shutDownStorage();
    onRemoteChange = nullptr;
    BooksStore::onSaveResult = nullptr;
    BooksStore::onKept = nullptr;
    BooksStore::onClosedWrite = nullptr;
    BooksStore::onMovedOn = nullptr;
}

// The server paths, through whatever the server layer installed.

namespace {
ServerAccess*& installedAccess() {
    static ServerAccess* access = nullptr;
    return access;
}
} // namespace

ServerAccess* ServerAccess::current() {
    return installedAccess();
}
void ServerAccess::install(ServerAccess* access) {
    installedAccess() = access;
}

QString ServerAccess::unavailableText() {
    return QStringLiteral("اتصال به سرور PostgreSQL در این نسخه از برنامه هنوز فراهم نیست.");
}

QCoro::Task<std::shared_ptr<PostgresBackend>> PostgresBackend::connect(PgSettings login, QString phone,
                                                                       KeyCallback keyFor,
                                                                       std::shared_ptr<FileMirror> mirror) {
    ServerAccess* access = ServerAccess::current();
    if (!access) throw StorageUnavailable(ServerAccess::unavailableText());
    std::shared_ptr<PostgresBackend> backend =
        co_await access->connect(std::move(login), std::move(phone), std::move(keyFor), std::move(mirror));
    co_return backend;
}

QString PostgresBackend::describePgError(std::exception_ptr error, const std::optional<PgSettings>& login) {
    if (ServerAccess* access = ServerAccess::current()) {
        try {
            return access->describePgError(error, login);
        } catch (...) {
        }
    }
    return userFailureText(error);
}
