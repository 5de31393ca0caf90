// Change notices: announcing a commit's sections and rows, following the
// versions, listening on a connection of its own, and the heartbeat that
// notices a lost one.
#include "server/PgBackend.h"
#include "server/PgBackendParts.h"

#include "container/Completion.h"
#include "platform/SecureRandom.h"
#include "server/PgErrors.h"
#include "storage/Background.h"
#include "storage/BooksStore.h"
#include "storage/StorageErrors.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <unordered_set>

// --- Change notices ----------------------------------------------------------------

QCoro::Task<void> PgBackend::announce(PgTransaction& tx, std::vector<QString> sections,
                                      std::optional<std::vector<RowAtKey>> rows,
                                      std::map<QString, qint64> versions) {
    Json notice = Json::object();
    notice["phone"] = m_phone.toStdString();
    Json names = Json::array();
    for (const QString& s : sections)
        names.push_back(s.toStdString());
    notice["sections"] = std::move(names);
    notice["from"] = m_instanceId.toStdString();
    if (!versions.empty()) {
        Json v = Json::object();
        // In the order of the sections.
        for (const QString& s : sections)
            if (auto found = versions.find(s); found != versions.end()) v[s.toStdString()] = found->second;
        notice["versions"] = std::move(v);
    }
    std::string text = notice.dump();
    if (rows && rows->size() <= static_cast<std::size_t>(noticeMaxRows)) {
        Json withRows = notice;
        Json list = Json::array();
        for (const RowAtKey& r : *rows)
            list.push_back(
                Json::array({r.section.toStdString(), r.key.toStdString(), r.year, r.rid.toStdString()}));
        withRows["rows"] = std::move(list);
        std::string longer = withRows.dump();
        if (longer.size() < static_cast<std::size_t>(noticeMaxBytes)) text = std::move(longer);
    }
    PgParams p;
    p[QStringLiteral("c")] = noticeChannel;
    p[QStringLiteral("p")] = QString::fromStdString(text);
    co_await tx.exec(QStringLiteral("SELECT pg_notify(@c, @p)"), p);
}

void PgBackend::recordOwnVersions(const std::map<QString, qint64>& versions) {
    for (const auto& [section, version] : versions) {
        m_ownBumps[section].insert(version);
        advance(section);
    }
    // What this computer wrote right on top of a guarded version is what it
    // holds: no guard trips on it. A gap is another computer's change.
    for (const std::weak_ptr<ReadGuard>& weak : m_guards)
        if (const std::shared_ptr<ReadGuard> guard = weak.lock())
            for (auto& [section, version] : guard->versions)
                if (const auto own = versions.find(section); own != versions.end() && own->second == version + 1)
                    version = own->second;
}

void PgBackend::advance(const QString& section) {
    const auto own = m_ownBumps.find(section);
    if (own == m_ownBumps.end()) return;
    qint64 reached = versionOf(section);
    while (own->second.count(reached + 1)) {
        own->second.erase(reached + 1);
        ++reached;
    }
    own->second.erase(own->second.begin(), own->second.upper_bound(reached));
    m_versions[section] = reached;
    if (own->second.empty()) m_ownBumps.erase(own);
}

QCoro::Task<void> PgBackend::listen() {
    if (m_closed || !m_onChange) co_return;
    std::shared_ptr<PgBackend> keep = shared_from_this();
    try {
        const PgConnectOptions options = optionsOf(m_settings);
        // close() waits for a connection being opened here: one still
        // connecting when the program ends would never be closed.
        auto opening = std::make_shared<Completion>();
        m_listenOpening = opening;
        std::unique_ptr<PgConnection> conn;
        std::exception_ptr failure;
        try {
            conn = co_await PgConnection::open(options);
        } catch (...) {
            failure = std::current_exception();
        }
        opening->finish();
        if (failure) std::rethrow_exception(failure);
        if (m_closed) {
            conn->close();
            co_return;
        }
        m_listenConn = std::move(conn);
        m_noticesLost = false;
        PgConnection* current = m_listenConn.get();
        QObject::connect(current, &PgConnection::notification, &m_context,
                         [this](const QString& channel, const QString& payload, int) {
                             if (channel == noticeChannel) notice(payload);
                         });
        QObject::connect(current, &PgConnection::closed, &m_context, [this, current] {
            if (m_listenConn.get() == current) lost();
        });
        const QString sql = QStringLiteral("LISTEN ") + noticeChannel;
        co_await current->exec(sql);
        // Changes made before the listening started.
        co_await catchUp();
    } catch (...) {
        lost();
    }
}

void PgBackend::tellServerLost() {
    if (m_closed || !serverLost) return;
    // Later, not inside the connection's signal or a task's failure.
    QTimer::singleShot(0, &m_context, [] {
        if (serverLost) serverLost();
    });
}

void PgBackend::lost() {
    m_noticesLost = true;
    // Taken out first: closing may resume a statement waiting on it, whose
    // failure comes back here. Possibly inside the connection's own signal,
    // so it is deleted later.
    if (PgConnection* gone = m_listenConn.release()) {
        gone->disconnect(&m_context);
        gone->close();
        gone->deleteLater();
        // The server closed the connection that was listening: it stopped,
        // or the way to it broke. Also the main connection is dead then.
        if (!m_closed) {
            if (m_conn) m_deadConn = m_conn.get();
            tellServerLost();
        }
    }
    if (m_closed || (m_listenRetry && m_listenRetry->isActive())) return;
    if (!m_listenRetry) {
        m_listenRetry = new QTimer(&m_context);
        m_listenRetry->setSingleShot(true);
        QObject::connect(m_listenRetry, &QTimer::timeout, &m_context,
                         [this] { QCoro::Task<void> again = listen(); });
    }
    m_listenRetry->start(listenRetryMs);
}

qint64 PgBackend::expected(const QString& section) const {
    const auto seen = m_seen.find(section);
    qint64 next = (seen != m_seen.end() ? seen->second : versionOf(section)) + 1;
    const auto own = m_ownBumps.find(section);
    while (own != m_ownBumps.end() && own->second.count(next))
        ++next;
    return next;
}

void PgBackend::notice(const QString& payload) {
    try {
        const Json n = Json::parse(payload.toStdString());
        if (!n.is_object()) return;
        const auto text = [](const Json& v) {
            return v.is_string() ? qs(v.get<std::string>()) : qs(v.dump());
        };
        if (!n.contains("phone") || text(n.at("phone")) != m_phone) return;
        if (n.contains("from") && text(n.at("from")) == m_instanceId) return;
        const Json versions =
            n.contains("versions") && n.at("versions").is_object() ? n.at("versions") : Json::object();
        const std::optional<Json> rows =
            n.contains("rows") && n.at("rows").is_array() ? std::optional<Json>(n.at("rows")) : std::nullopt;
        const Json sections =
            n.contains("sections") && n.at("sections").is_array() ? n.at("sections") : Json::array();
        for (const Json& entry : sections) {
            const QString section = text(entry);
            if (section == QLatin1String("*")) {
                if (m_onChange) m_onChange(section, std::nullopt, std::nullopt);
                continue;
            }
            if (!m_sections.count(section)) continue;
            const auto version = versions.find(section.toStdString());
            if (version != versions.end() && version->is_number() && rows &&
                version->get<qint64>() == expected(section)) {
                const qint64 v = version->get<qint64>();
                m_seen[section] = v;
                if (!m_onChange) continue;
                RowRefs named;
                for (const Json& row : *rows) {
                    if (!row.is_array() || row.size() != 4 || text(row[0]) != section) continue;
                    named.insert({text(row[1]), row[2].get<int>(), text(row[3])});
                }
                m_onChange(section, named, v);
            } else {
                m_seen.erase(section);
                if (m_onChange) m_onChange(section, std::nullopt, std::nullopt);
            }
        }
    } catch (...) {
        // A malformed notice is dropped.
    }
}

QCoro::Task<bool> PgBackend::probe(PgConnection* connection) {
    try {
        co_await connection->exec(QStringLiteral("SELECT 1"), PgParams(), probeLimitMs);
        co_return true;
    } catch (...) {
    }
    connection->close();
    co_return false;
}

QCoro::Task<void> PgBackend::heartbeat() {
    if (m_closed) co_return;
    std::shared_ptr<PgBackend> keep = shared_from_this();
    const int tick = ++m_ticks;
    if (m_listenConn) {
        PgConnection* listening = m_listenConn.get();
        const bool alive = co_await probe(listening);
        if (!alive && m_listenConn.get() == listening) {
            lost();
            co_return;
        }
    }
    if (m_busy == 0 && m_conn && m_conn->isOpen() && m_conn.get() != m_deadConn) {
        PgConnection* main = m_conn.get();
        const bool alive = co_await probe(main);
        if (!alive && m_conn.get() == main) {
            m_deadConn = main;
            tellServerLost();
        }
    }
    if (tick % 3 == 0) {
        try {
            co_await catchUp();
        } catch (...) {
        }
    }
}
