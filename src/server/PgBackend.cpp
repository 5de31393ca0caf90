// The server's books over one connection: the database and its tables,
// connecting with the books' key, and the lifecycle (closing, a new login,
// watching, a change of the books' key, rows read again after a notice).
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

// --- Database and tables ---------------------------------------------------

QCoro::Task<void> PgBackend::ensureDatabase(PgSettings login) {
    bool missing = false;
    try {
        const PgConnectOptions options = optionsOf(login);
        std::unique_ptr<PgConnection> probe = co_await PgConnection::open(options);
        probe->close();
    } catch (const PgServerError& e) {
        if (e.sqlState() != QLatin1String("3D000")) throw;
        missing = true;
    }
    if (!missing) co_return;
    const PgConnectOptions adminOptions = PgConnectOptions::of(login, QStringLiteral("postgres"));
    std::unique_ptr<PgConnection> admin = co_await PgConnection::open(adminOptions);
    const QString sql = QStringLiteral("CREATE DATABASE ") +
                        QString::fromUtf8(admin->quoteIdentifier(login.database)) +
                        QStringLiteral(" ENCODING 'UTF8'");
    try {
        co_await admin->exec(sql);
    } catch (const PgServerError& e) {
        // Another computer made it meanwhile.
        if (e.sqlState() != QLatin1String("42P04")) throw;
    }
    admin->close();
}

QCoro::Task<void> PgBackend::ensureTable(PgConnection& connection) {
    // Named: gcc 12 destroys a temporary argument of a co_await call twice.
    std::function<QCoro::Task<void>(PgTransaction&)> prepare = [](PgTransaction& tx) -> QCoro::Task<void> {
        // Computers preparing the same database wait here for each other.
        co_await tx.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('tovinel_rows'))"));
        co_await tx.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS tovinel_rows (phone text NOT NULL, section text NOT "
                           "NULL, key text NOT NULL, "
                           "year integer NOT NULL DEFAULT 0, rid text NOT NULL DEFAULT '', pos double "
                           "precision NOT NULL DEFAULT 0, "
                           "value jsonb NOT NULL, updated_at timestamptz NOT NULL DEFAULT now(), "
                           "PRIMARY KEY (phone, section, key, year, rid))"));
        co_await tx.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tovinel_versions (phone text NOT NULL, section text NOT NULL, "
            "version bigint NOT NULL DEFAULT 0, PRIMARY KEY (phone, section))"));
        const PgResult kind = co_await tx.exec(QStringLiteral(
            "SELECT c.relkind::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = 'public' AND c.relname = 'tovinel_books'"));
        if (kind.rows() == 0 || kind.text(0, 0) != QLatin1String("r")) co_return;

        // The older one-table layout: each slice becomes one row, the old
        // table is archived, and a view in its place stops older programs.
        co_await tx.exec(QStringLiteral(
            "INSERT INTO tovinel_rows (phone, section, key, year, rid, pos, value, updated_at) "
            "SELECT phone, section, key, year, '', 0, value, updated_at FROM tovinel_books ON CONFLICT DO "
            "NOTHING"));
        const PgResult taken =
            co_await tx.exec(QStringLiteral("SELECT to_regclass('public.tovinel_books_v1')"));
        QString archive = QStringLiteral("tovinel_books_v1");
        if (!taken.isNull(0, 0))
            archive += QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch());
        const QString rename = QStringLiteral("ALTER TABLE tovinel_books RENAME TO ") + archive;
        co_await tx.exec(rename);
        co_await tx.exec(QStringLiteral("CREATE OR REPLACE FUNCTION tovinel_update_required() RETURNS "
                                        "boolean LANGUAGE plpgsql AS $$ BEGIN "
                                        "RAISE EXCEPTION 'این دفتر با نسخه‌ی تازه‌تر توینل کار می‌کند. برای باز "
                                        "کردن آن، توینل را در این دستگاه "
                                        "به‌روز کنید.'; END $$"));
        const QString view = QStringLiteral("CREATE VIEW tovinel_books AS SELECT DISTINCT * FROM ") +
                             archive + QStringLiteral(" WHERE tovinel_update_required()");
        co_await tx.exec(view);
    };
    co_await connection.transaction(std::move(prepare));
}

QCoro::Task<std::shared_ptr<PgBackend>> PgBackend::connect(PgSettings login, QString phone,
                                                           KeyCallback keyFor) {
    co_await ensureDatabase(login);
    const PgConnectOptions options = optionsOf(login);
    std::unique_ptr<PgConnection> conn = co_await PgConnection::open(options);
    co_await ensureTable(*conn);
    auto backend = std::make_shared<PgBackend>(login, phone, std::move(conn));
    std::optional<Json> meta;
    try {
        meta = co_await backend->encryptionMeta();
    } catch (...) {
        backend->m_closed = true;
        backend->m_conn->close();
        throw;
    }
    if (meta) {
        QCoro::Task<std::optional<BooksCipher>> asking = keyFor(*meta);
        std::optional<BooksCipher> cipher = co_await std::move(asking);
        if (!cipher || !cipher->fits(*meta)) {
            backend->m_closed = true;
            if (backend->m_conn) backend->m_conn->close();
            throw BooksLocked(*meta, cipher.has_value());
        }
        backend->m_cipher = cipher;
    }
    co_return backend;
}

PgBackend::PgBackend(PgSettings settings, QString phone, std::unique_ptr<PgConnection> connection)
    : m_settings(std::move(settings)), m_phone(std::move(phone)), m_conn(std::move(connection)),
      m_instanceId(QString::fromLatin1(SecureRandom::current().bytes(16).toHex())) {}

PgBackend::~PgBackend() = default;

// --- Lifecycle ----------------------------------------------------------------------

QCoro::Task<void> PgBackend::close() {
    try {
        co_await flush();
    } catch (...) {
    }
    m_closed = true;
    if (m_listenOpening && !m_listenOpening->done()) co_await Completion::wait(m_listenOpening);
    if (m_outboxTimer) m_outboxTimer->stop();
    // Also when the outbox is empty now: a save under way may still store
    // entries that have been committed since.
    saveOutbox();
    co_await outboxSaved();
    if (m_listenRetry) m_listenRetry->stop();
    if (m_heartbeat) m_heartbeat->stop();
    if (PgConnection* listening = m_listenConn.release()) {
        listening->disconnect(&m_context);
        listening->close();
        listening->deleteLater();
    }
    if (m_conn) m_conn->close();
}

QCoro::Task<void> PgBackend::useLogin(PgSettings login) {
    m_settings = login;
    // The queue opens a connection with the new login before its next task.
    std::function<QCoro::Task<void>()> closeConnection = [this]() -> QCoro::Task<void> {
        m_conn->close();
        co_return;
    };
    co_await serial(std::move(closeConnection));
}

QCoro::Task<void> PgBackend::watch(RemoteChange onChange) {
    m_onChange = std::move(onChange);
    co_await listen();
    if (!m_heartbeat && !m_closed) {
        m_heartbeat = new QTimer(&m_context);
        QObject::connect(m_heartbeat, &QTimer::timeout, &m_context,
                         [this] { QCoro::Task<void> beat = heartbeat(); });
        m_heartbeat->start(heartbeatMs);
    }
}

QCoro::Task<void> PgBackend::catchUp() {
    if (!m_listenConn) co_return;
    PgParams p;
    p[QStringLiteral("phone")] = m_phone;
    const PgResult r = co_await m_listenConn->exec(
        QStringLiteral("SELECT section, version FROM tovinel_versions WHERE phone = @phone"), p,
        probeLimitMs);
    std::map<QString, qint64> server;
    for (int i = 0; i < r.rows(); ++i)
        server[r.text(i, 0)] = r.toInt(i, 1);
    const std::vector<QString> order = m_sectionOrder;
    for (const QString& section : order) {
        const auto found = server.find(section);
        const qint64 there = found == server.end() ? 0 : found->second;
        const auto seen = m_seen.find(section);
        if (there != versionOf(section) && !(seen != m_seen.end() && seen->second == there) && m_onChange)
            m_onChange(section, std::nullopt, std::nullopt);
    }
}

QCoro::Task<void> PgBackend::checkCipher(PgTransaction& tx) {
    // Shared with other commits, exclusive for a change of the books' key: a
    // commit never lands between the change's read and its rewrite, and one
    // that waited for a change finds the new record and is refused instead of
    // storing rows in the old form.
    PgParams p;
    p[QStringLiteral("lock")] = QStringLiteral("tovinel_cipher|") + m_phone;
    p[QStringLiteral("phone")] = m_phone;
    PgParams lock;
    lock[QStringLiteral("lock")] = p[QStringLiteral("lock")];
    co_await tx.exec(QStringLiteral("SELECT pg_advisory_xact_lock_shared(hashtext(@lock))"), lock);
    // A statement of its own: one that waited for the lock must read the
    // record as the change left it, not as its own start saw it.
    p.erase(QStringLiteral("lock"));
    const PgResult r = co_await tx.exec(
        QStringLiteral("SELECT value::text FROM tovinel_rows WHERE phone = @phone AND section = '__meta' AND "
                       "key = 'encryption' AND year = 0 AND rid = ''"),
        p);
    if (r.rows() == 0) {
        if (m_cipher) throw BooksConflict();
        co_return;
    }
    const Json meta = Json::parse(r.bytes(0, 0).toStdString(), nullptr, false);
    if (!m_cipher || !m_cipher->fits(meta)) throw BooksConflict();
}

QCoro::Task<void> PgBackend::setCipher(std::optional<BooksCipher> cipher) {
    std::map<RowAt, PgMoment> stamped;
    std::function<QCoro::Task<void>()> rewrite = [&]() -> QCoro::Task<void> {
        std::function<QCoro::Task<void>(PgTransaction&)> pass = [&](PgTransaction& tx) -> QCoro::Task<void> {
            PgParams p;
            p[QStringLiteral("phone")] = m_phone;
            p[QStringLiteral("lock")] = QStringLiteral("tovinel_cipher|") + m_phone;
            co_await tx.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(@lock))"), p);
            const PgResult rows = co_await tx.exec(
                QStringLiteral(
                    "SELECT section, key, year, rid, value::text FROM tovinel_rows WHERE phone = @phone AND "
                    "section NOT IN ('__meta', '__claims')"),
                p);
            if (afterCipherRead) co_await afterCipherRead();
            // Opening and sealing every row is pure work for a pool thread.
            auto texts = std::make_shared<std::vector<QByteArray>>();
            texts->reserve(static_cast<std::size_t>(rows.rows()));
            for (int i = 0; i < rows.rows(); ++i)
                texts->push_back(rows.bytes(i, 4));
            struct Resealed {
                PgTextArray values;
                bool locked = false;
            };
            const std::optional<BooksCipher> current = m_cipher;
            std::function<Resealed()> reseal = [texts, current, cipher] {
                Resealed out;
                out.values.reserve(texts->size());
                for (const QByteArray& text : *texts) {
                    std::optional<Json> opened = openValue(Json::parse(text.toStdString()), current);
                    if (!opened) return Resealed{{}, true};
                    const Json stored = cipher ? cipher->seal(*opened) : *opened;
                    out.values.emplace_back(QString::fromStdString(stored.dump()));
                }
                return out;
            };
            const Resealed resealed = co_await runInBackground<Resealed>(std::move(reseal));
            if (resealed.locked) {
                const std::optional<Json> meta = co_await readMeta(&tx);
                throw BooksLocked(meta.value_or(Json::object()), false);
            }
            if (rows.rows() > 0) {
                PgTextArray ss, ks, rs;
                std::vector<int> ys;
                for (int i = 0; i < rows.rows(); ++i) {
                    ss.emplace_back(rows.text(i, 0));
                    ks.emplace_back(rows.text(i, 1));
                    ys.push_back(static_cast<int>(rows.toInt(i, 2)));
                    rs.emplace_back(rows.text(i, 3));
                }
                PgParams u;
                u[QStringLiteral("phone")] = m_phone;
                u[QStringLiteral("s")] = ss;
                u[QStringLiteral("k")] = ks;
                u[QStringLiteral("y")] = ys;
                u[QStringLiteral("r")] = rs;
                u[QStringLiteral("v")] = resealed.values;
                const PgResult done = co_await tx.exec(
                    QStringLiteral(
                        "UPDATE tovinel_rows t SET value = u.v::jsonb, updated_at = clock_timestamp() FROM "
                        "unnest(@s::_text, @k::_text, @y::_int4, @r::_text, @v::_text) AS u(s, k, y, r, v) "
                        "WHERE t.phone = @phone AND t.section = u.s AND t.key = u.k AND t.year = u.y AND "
                        "t.rid = u.r RETURNING t.section, t.key, t.year, t.rid, t.updated_at"),
                    u);
                for (int i = 0; i < done.rows(); ++i)
                    stamped[{{done.text(i, 0), done.text(i, 1), static_cast<int>(done.toInt(i, 2))},
                             done.text(i, 3)}] = done.toMoment(i, 4);
            }
            PgParams m;
            m[QStringLiteral("phone")] = m_phone;
            m[QStringLiteral("s")] = QStringLiteral("__meta");
            m[QStringLiteral("k")] = QStringLiteral("encryption");
            if (cipher) {
                m[QStringLiteral("v")] = QString::fromStdString(cipher->meta().dump());
                co_await tx.exec(
                    QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, value) "
                                   "VALUES (@phone, @s, @k, 0, '', @v::jsonb) ON CONFLICT (phone, section, "
                                   "key, year, rid) DO UPDATE SET value = EXCLUDED.value, updated_at = "
                                   "now()"),
                    m);
            } else {
                co_await tx.exec(
                    QStringLiteral(
                        "DELETE FROM tovinel_rows WHERE phone = @phone AND section = @s AND key = @k"),
                    m);
            }
            const PgResult names = co_await tx.exec(
                QStringLiteral(
                    "SELECT DISTINCT section FROM tovinel_rows WHERE phone = @phone AND section NOT IN "
                    "('__meta', '__claims')"),
                p);
            std::vector<QString> sectionNames;
            for (int i = 0; i < names.rows(); ++i)
                sectionNames.push_back(names.text(i, 0));
            const std::map<QString, qint64> versions = co_await bump(tx, sectionNames);
            recordOwnVersions(versions);
            const std::vector<QString> everything{QStringLiteral("*")};
            const std::optional<std::vector<RowAtKey>> noRows;
            const std::map<QString, qint64> noVersions;
            co_await announce(tx, everything, noRows, noVersions);
        };
        co_await m_conn->transaction(std::move(pass));
    };
    co_await serial(std::move(rewrite));
    m_cipher = cipher;
    // The opened values did not change; only their update times did.
    for (const auto& [row, at] : stamped) {
        const auto group = m_known.find(row.address);
        if (group == m_known.end()) continue;
        if (auto known = group->second.find(row.rid); known != group->second.end()) known->second.at = at;
    }
    // Only now the mirror: its failure must not leave stale update times
    // here, which would make this computer's next write a false conflict.
    if (m_mirror) {
        m_mirror->clearRows();
        m_mirror->setMeta(m_cipher ? std::optional<Json>(m_cipher->meta()) : std::nullopt);
        // The rows known here again, in the new form, so that the offline copy
        // still shows the books.
        std::vector<Address> all;
        for (const auto& [address, rows] : m_known)
            all.push_back(address);
        mirrorAddresses(all);
        if (m_outboxStored) saveOutbox();
    }
}

QCoro::Task<std::optional<RowPatches>> PgBackend::refreshRows(QString section, RowRefs rows,
                                                              std::optional<qint64> version) {
    if (!m_sections.count(section) || rows.empty()) co_return std::nullopt;
    std::optional<RowPatches> result;
    std::function<QCoro::Task<void>()> refresh = [&]() -> QCoro::Task<void> {
        if (beforeRowsRead) co_await beforeRowsRead(section);
        PgParams p;
        p[QStringLiteral("phone")] = m_phone;
        p[QStringLiteral("section")] = section;
        PgTextArray ks, rs;
        std::vector<int> ys;
        for (const RowRef& row : rows) {
            ks.emplace_back(row.key);
            ys.push_back(row.year);
            rs.emplace_back(row.rid);
        }
        p[QStringLiteral("k")] = ks;
        p[QStringLiteral("y")] = ys;
        p[QStringLiteral("r")] = rs;
        const PgResult fetched = co_await m_conn->exec(
            QStringLiteral(
                "SELECT t.key, t.year, t.rid, t.pos, t.updated_at, t.value::text FROM tovinel_rows t JOIN "
                "unnest(@k::_text, @y::_int4, @r::_text) AS u(k, y, r) ON t.key = u.k AND t.year = u.y AND "
                "t.rid = u.r WHERE t.phone = @phone AND t.section = @section"),
            p);
        std::map<RowRef, int> byRef;
        for (int i = 0; i < fetched.rows(); ++i)
            byRef[{fetched.text(i, 0), static_cast<int>(fetched.toInt(i, 1)), fetched.text(i, 2)}] = i;

        struct Change {
            std::set<QString> gone;
            std::map<QString, Json> records;
        };
        std::map<std::pair<QString, int>, Change> changes;
        bool whole = false;
        for (const RowRef& row : rows) {
            const Address address{section, row.key, row.year};
            const auto group = m_known.find(address);
            const Known* known = nullptr;
            if (group != m_known.end())
                if (auto k = group->second.find(row.rid); k != group->second.end()) known = &k->second;
            const auto found = byRef.find(row);
            if (found == byRef.end()) {
                // Deleted on the server.
                if (!known) continue;
                group->second.erase(row.rid);
                if (group->second.empty()) m_known.erase(group);
                changes[{row.key, row.year}].gone.insert(row.rid);
                if (row.rid.isEmpty()) whole = true;
                continue;
            }
            const int i = found->second;
            const PgMoment at = fetched.toMoment(i, 4);
            // A record merged here is read even so: the store holds its own.
            if (known && known->at == at && known->view.empty()) continue;
            std::optional<Json> opened = openValue(Json::parse(fetched.bytes(i, 5).toStdString()), m_cipher);
            if (!opened) {
                const std::optional<Json> meta = co_await readMeta(nullptr);
                throw BooksLocked(meta.value_or(Json::object()), false);
            }
            m_known[address][row.rid] = Known{at, fetched.toDouble(i, 3), PgRows::canonicalText(*opened)};
            changes[{row.key, row.year}].records[row.rid] = std::move(*opened);
            if (row.rid.isEmpty()) whole = true;
        }
        if (version && *version > versionOf(section)) m_versions[section] = *version;
        advance(section);
        if (const auto seen = m_seen.find(section);
            seen != m_seen.end() && versionOf(section) >= seen->second)
            m_seen.erase(seen);
        std::vector<Address> touched;
        for (const auto& [slice, change] : changes)
            touched.push_back({section, slice.first, slice.second});
        mirrorAddresses(touched);
        if (whole) co_return;

        RowPatches patches;
        for (auto& [slice, change] : changes) {
            const auto group = m_known.find({section, slice.first, slice.second});
            if (group == m_known.end()) co_return;
            const auto shell = group->second.find(QString());
            if (shell == group->second.end()) co_return;
            const Json marker = Json::parse(shell->second.json.str());
            if (!PgRows::isShellMarker(marker)) co_return;
            const Json& kind = marker.at(PgRows::markerKey);
            if (kind != "list" && kind != "map") co_return;
            RowPatch patch;
            patch.gone = change.gone;
            patch.kind = QString::fromStdString(kind.get<std::string>());
            for (const auto& [rid, k] : group->second)
                if (!rid.isEmpty()) patch.positions[rid] = k.pos;
            patch.records = std::move(change.records);
            patches.emplace_back(SliceKey{slice.first, slice.second}, std::move(patch));
        }
        result = std::move(patches);
    };
    co_await serial(std::move(refresh));
    co_return result;
}

QCoro::Task<std::vector<PgBackend::StoredRow>> PgBackend::storedRows() {
    std::vector<StoredRow> out;
    std::function<QCoro::Task<void>()> read = [&]() -> QCoro::Task<void> {
        PgParams p;
        p[QStringLiteral("phone")] = m_phone;
        p[QStringLiteral("claims")] = QStringLiteral("__claims");
        const PgResult r = co_await m_conn->exec(
            QStringLiteral(
                "SELECT section, key, year, rid, pos, value::text FROM tovinel_rows WHERE phone = @phone "
                "AND section <> @claims ORDER BY section, key, year, pos, rid"),
            p);
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({r.text(i, 0), r.text(i, 1), static_cast<int>(r.toInt(i, 2)), r.text(i, 3),
                           r.toDouble(i, 4), Json::parse(r.bytes(i, 5).toStdString())});
    };
    co_await serial(std::move(read));
    co_return out;
}

QCoro::Task<std::set<QString>> PgBackend::sections() {
    std::set<QString> out;
    std::function<QCoro::Task<void>()> read = [&]() -> QCoro::Task<void> {
        PgParams p;
        p[QStringLiteral("phone")] = m_phone;
        const PgResult r = co_await m_conn->exec(
            QStringLiteral(
                "SELECT DISTINCT section FROM tovinel_rows WHERE phone = @phone AND section NOT IN "
                "('__meta', '__claims')"),
            p);
        for (int i = 0; i < r.rows(); ++i)
            out.insert(r.text(i, 0));
    };
    co_await serial(std::move(read));
    co_return out;
}

QCoro::Task<std::vector<PgBackend::ForeignRow>> PgBackend::rowsOf(PgSettings settings, QString database,
                                                                  QString phone) {
    std::vector<ForeignRow> out;
    std::unique_ptr<PgConnection> conn;
    try {
        const PgConnectOptions options = PgConnectOptions::of(settings, database);
        conn = co_await PgConnection::open(options);
    } catch (const PgServerError& e) {
        if (e.sqlState() != QLatin1String("3D000")) throw;
    }
    if (!conn) co_return out;
    PgParams p;
    p[QStringLiteral("phone")] = phone;
    const PgResult rowsTable =
        co_await conn->exec(QStringLiteral("SELECT to_regclass('public.tovinel_rows')"));
    PgResult r;
    if (!rowsTable.isNull(0, 0)) {
        r = co_await conn->exec(
            QStringLiteral("SELECT phone, section, key, year, rid, pos, value::text, updated_at "
                           "FROM tovinel_rows WHERE phone = @phone"),
            p);
    } else {
        const PgResult older =
            co_await conn->exec(QStringLiteral("SELECT to_regclass('public.tovinel_books')"));
        if (older.isNull(0, 0)) co_return out;
        r = co_await conn->exec(
            QStringLiteral("SELECT phone, section, key, year, '', 0::float8, value::text, "
                           "updated_at FROM tovinel_books WHERE phone = @phone"),
            p);
    }
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), static_cast<int>(r.toInt(i, 3)),
                       r.text(i, 4), r.toDouble(i, 5), r.text(i, 6), r.toMoment(i, 7)});
    conn->close();
    co_return out;
}
