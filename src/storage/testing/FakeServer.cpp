#include "storage/testing/FakeServer.h"

#include "storage/StorageErrors.h"

#include <QTimer>

namespace {
// Lets the event loop run for a while, as a network round trip would.
QCoro::Task<void> pause(int ms) {
    auto done = std::make_shared<Completion>();
    QTimer::singleShot(ms, [done] { done->finish(); });
    co_await Completion::wait(done);
}

void applyChange(SectionSlices& section, const SliceChange& change) {
    const std::string key = change.slice.key.toStdString();
    if (change.removes()) {
        if (auto* years = section.find(key)) years->erase(change.slice.year);
        return;
    }
    std::map<int, StoredSlice> years;
    if (auto* existing = section.find(key)) years = *existing;
    years[change.slice.year] = change.json();
    section.set(key, std::move(years));
}
} // namespace

QCoro::Task<SectionSlices> FakeMirrorBackend::load(QString section) {
    auto found = m_mirror->sections.find(section);
    co_return found == m_mirror->sections.end() ? SectionSlices() : found->second;
}

QCoro::Task<void> FakeMirrorBackend::writeSlices(QString, SliceMap) {
    throw BooksClosed();
    co_return;
}

QCoro::Task<void> FakeMirrorBackend::eraseSection(QString) {
    throw BooksClosed();
    co_return;
}

FakePostgresBackend::FakePostgresBackend(FakeServer& server, QString phone, PgSettings login,
                                         std::optional<BooksCipher> cipher)
    : m_server(server), m_phone(std::move(phone)), m_login(std::move(login)), m_cipher(std::move(cipher)) {
    m_conflicted = std::exchange(m_server.books[m_phone].conflictedUnsent, {});
}

QCoro::Task<SectionSlices> FakePostgresBackend::load(QString section) {
    ++m_server.loads[section];
    if (m_server.holdLoads.count(section)) {
        auto gate = std::make_shared<Completion>();
        m_server.m_held[section].push_back(gate);
        co_await Completion::wait(gate);
    }
    if (m_server.failLoads.count(section)) throw std::runtime_error("could not read " + section.toStdString());
    if (m_server.onLoad) m_server.onLoad(section);
    const auto& sections = m_server.books[m_phone].sections;
    auto found = sections.find(section);
    co_return found == sections.end() ? SectionSlices() : found->second;
}

QCoro::Task<void> FakePostgresBackend::writeSlices(QString section, SliceMap slices) {
    if (slices.empty()) co_return;
    if (m_closed || m_replaced) throw BooksClosed();
    std::vector<std::shared_ptr<Pending>> mine;
    for (SliceChange& change : slices) {
        auto pending = std::make_shared<Pending>(
            Pending{section, std::move(change), std::make_shared<Completion>(), {}});
        m_pending.push_back(pending);
        mine.push_back(pending);
    }
    if (m_holds == 0) drain();
    for (const auto& pending : mine) {
        co_await Completion::wait(pending->done);
        if (pending->failure) std::rethrow_exception(pending->failure);
    }
}

void FakePostgresBackend::drain() {
    std::vector<std::shared_ptr<Pending>> unit = std::exchange(m_pending, {});
    if (unit.empty()) return;
    std::exception_ptr failure = std::exchange(m_server.failNextCommit, nullptr);
    if (!failure) {
        std::vector<std::pair<QString, SliceChange>> committed;
        std::set<QString> sections;
        for (const auto& pending : unit) {
            applyChange(m_server.books[m_phone].sections[pending->section], pending->change);
            committed.emplace_back(pending->section, pending->change);
            sections.insert(pending->section);
        }
        for (const QString& section : sections)
            ++m_writes[section];
        m_server.commits.push_back(std::move(committed));
    }
    for (const auto& pending : unit) {
        pending->failure = failure;
        pending->done->finish();
    }
}

QCoro::Task<void> FakePostgresBackend::eraseSection(QString section) {
    if (m_closed || m_replaced) throw BooksClosed();
    m_server.books[m_phone].sections.erase(section);
    co_return;
}

QCoro::Task<void> FakePostgresBackend::replaceBooks(WholeBooks books) {
    if (m_closed || m_replaced || m_readOnly) throw BooksClosed();
    drain();
    if (std::exception_ptr failure = std::exchange(m_server.failNextCommit, nullptr))
        std::rethrow_exception(failure);
    std::map<QString, SectionSlices>& sections = m_server.books[m_phone].sections;
    for (auto& [section, slices] : books) {
        if (slices.empty())
            sections.erase(section);
        else
            sections[section] = std::move(slices);
        ++m_writes[section];
    }
    m_server.replacements.push_back(m_phone);
    // The old books' writes end here, as the real server's do.
    m_replaced = true;
    co_return;
}

QCoro::Task<void> FakePostgresBackend::flush() {
    if (m_holds == 0) drain();
    co_return;
}

QCoro::Task<void> FakePostgresBackend::close() {
    if (m_closed) co_return;
    ++m_server.closing;
    drain();
    if (m_server.closeDelayMs > 0) co_await pause(m_server.closeDelayMs);
    m_closed = true;
    m_onChange = nullptr;
    --m_server.closing;
    --m_server.liveBackends;
}

QCoro::Task<void> FakePostgresBackend::watch(RemoteChange onChange) {
    m_onChange = std::move(onChange);
    co_return;
}

QCoro::Task<void> FakePostgresBackend::catchUp() {
    ++m_catchUps;
    co_return;
}

QCoro::Task<void> FakePostgresBackend::batch(std::function<QCoro::Task<void>()> work) {
    ++m_holds;
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (--m_holds == 0) drain();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<Json>> FakePostgresBackend::encryptionMeta() {
    std::optional<Json> meta = m_server.books[m_phone].meta; // QCoro moves from an lvalue
    co_return meta;
}

QCoro::Task<void> FakePostgresBackend::setCipher(std::optional<BooksCipher> cipher) {
    m_cipher = cipher;
    if (cipher)
        m_server.books[m_phone].meta = cipher->meta();
    else
        m_server.books[m_phone].meta.reset();
    co_return;
}

QCoro::Task<void> FakePostgresBackend::useLogin(PgSettings login) {
    m_login = std::move(login);
    co_return;
}

int FakePostgresBackend::writesTo(const QString& section) const {
    auto found = m_writes.find(section);
    return found == m_writes.end() ? 0 : found->second;
}

QCoro::Task<std::optional<RowPatches>> FakePostgresBackend::refreshRows(QString section, RowRefs rows,
                                                                         std::optional<qint64> version) {
    m_server.refreshCalls.push_back({section, std::move(rows), version});
    std::optional<RowPatches> patches = std::exchange(m_server.nextPatches, std::nullopt);
    co_return patches;
}

QCoro::Task<int> FakePostgresBackend::claimNumber(bool fillGaps, QString claimKey, QString tag,
                                                 std::set<int> used, int preferred) {
    if (m_server.claimFailure) std::rethrow_exception(m_server.claimFailure);
    std::map<int, QString>& claims = m_server.claims[m_phone][claimKey];
    for (auto it = claims.begin(); it != claims.end();) {
        if (it->second == tag)
            it = claims.erase(it);
        else
            used.insert((it++)->first);
    }
    int number = preferred;
    if (number < 1 || used.count(number)) {
        if (fillGaps) {
            number = 1;
            while (used.count(number))
                ++number;
        } else {
            number = used.empty() ? 1 : *used.rbegin() + 1;
        }
    }
    claims[number] = tag;
    co_return number;
}

void FakePostgresBackend::announce(const QString& section, const std::optional<RowRefs>& rows,
                                   std::optional<qint64> version) {
    if (m_onChange) m_onChange(section, rows, version);
}

FakeServer::FakeServer() {
    ServerAccess::install(this);
}

FakeServer::~FakeServer() {
    if (ServerAccess::current() == this) ServerAccess::install(nullptr);
}

QCoro::Task<std::shared_ptr<PostgresBackend>> FakeServer::connect(PgSettings login, QString phone,
                                                                  PostgresBackend::KeyCallback keyFor,
                                                                  std::shared_ptr<FileMirror>) {
    ++connects;
    if (closing > 0) closeOverlappedOpen = true;
    if (connectDelayMs > 0) co_await pause(connectDelayMs);
    if (closing > 0) closeOverlappedOpen = true;
    if (!reachable) throw ServerOutOfReach(ServerOutOfReach::Why::socket, "Connection refused");
    if (connectFailure) std::rethrow_exception(connectFailure);
    std::optional<BooksCipher> cipher;
    if (const std::optional<Json> meta = books[phone].meta) {
        cipher = co_await keyFor(*meta);
        if (!cipher || !cipher->fits(*meta)) throw BooksLocked(*meta, cipher.has_value());
    }
    auto backend = std::make_shared<FakePostgresBackend>(*this, phone, login, cipher);
    backends.push_back(backend);
    maxLiveBackends = std::max(maxLiveBackends, ++liveBackends);
    co_return backend;
}

QCoro::Task<std::shared_ptr<FileMirror>> FakeServer::openMirror(QString, QString phone, QString identity) {
    auto& mirror = mirrors[phone];
    if (!mirror) mirror = std::make_shared<FakeFileMirror>();
    if (!mirror->identity.isEmpty() && mirror->identity != identity) {
        // Another server's copy is of no use.
        *mirror = FakeFileMirror();
    }
    mirror->identity = identity;
    mirror->dropped = std::exchange(mirror->dropNext, {});
    std::shared_ptr<FileMirror> result = mirror; // QCoro moves from an lvalue
    co_return result;
}

std::shared_ptr<MirrorBackend> FakeServer::mirrorBackend(std::shared_ptr<FileMirror> mirror,
                                                         std::optional<BooksCipher> cipher) {
    return std::make_shared<FakeMirrorBackend>(std::static_pointer_cast<FakeFileMirror>(std::move(mirror)),
                                               std::move(cipher));
}

QString FakeServer::describePgError(std::exception_ptr error, const std::optional<PgSettings>&) const {
    try {
        std::rethrow_exception(error);
    } catch (const ServerOutOfReach&) {
        return unreachableText();
    } catch (const StorageFailure& failure) {
        return failure.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

void FakeServer::releaseLoads(const QString& section) {
    holdLoads.erase(section);
    for (const auto& gate : std::exchange(m_held[section], {}))
        QTimer::singleShot(0, [gate] { gate->finish(); });
}

int FakeServer::heldLoads(const QString& section) const {
    auto found = m_held.find(section);
    return found == m_held.end() ? 0 : static_cast<int>(found->second.size());
}
