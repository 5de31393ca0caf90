#include "server/PgBackend.h"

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

namespace {

// The rows of one piece of a section read through a cursor.
constexpr int kLoadPieceRows = 4000;

// The value's text; a long list's records are encoded over a few threads.
std::string textOf(const Json& value) {
    const std::size_t count = value.is_array() ? value.size() : 0;
    if (count < 4096) return value.dump();
    std::vector<std::string> texts(count);
    splitOverThreads(count, partsFor(4), [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            texts[i] = value[i].dump();
    });
    std::size_t size = 1 + count;
    for (const std::string& text : texts)
        size += text.size();
    std::string out;
    out.reserve(size);
    out += '[';
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        out += texts[i];
    }
    out += ']';
    return out;
}

// The value with every object's members in the order of its comparison text
// (PgRows::canonicalText), as parsing that text would give, but without
// making and parsing the text: the server's jsonb keeps its own order.
Json inCanonicalOrder(Json&& value) {
    if (value.is_array()) {
        for (Json& item : value)
            item = inCanonicalOrder(std::move(item));
    } else if (value.is_object()) {
        auto& members = value.get_ref<Json::object_t&>();
        std::vector<std::pair<std::string, Json>> sorted;
        sorted.reserve(members.size());
        for (auto& [key, member] : members)
            sorted.emplace_back(key, inCanonicalOrder(std::move(member)));
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        Json out = Json::object();
        auto& into = out.get_ref<Json::object_t&>();
        into.reserve(sorted.size());
        for (auto& [key, member] : sorted)
            into.emplace_back(std::move(key), std::move(member));
        return out;
    }
    return std::move(value);
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

PgConnectOptions optionsOf(const PgSettings& login) {
    return PgConnectOptions::of(login, login.database);
}

// Column lists of one kind of row change, sent as parallel arrays.
struct Columns {
    PgTextArray s, k, r, v;
    std::vector<int> y;
    std::vector<double> pos;
    std::vector<PgMoment> seen;
    std::vector<bool> all;
    bool empty() const { return s.empty(); }
    std::size_t size() const { return s.size(); }
};

// Rows of one kind in parts of at most `maxChars` characters of values (and
// at least one row each): a statement's parameters are copied into the
// connection's buffer on the window's thread, so a year of records goes as
// several statements of the same transaction instead of one of tens of MB.
std::vector<Columns> inParts(const Columns& all, qsizetype maxChars) {
    std::vector<Columns> parts;
    qsizetype chars = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const qsizetype size = i < all.v.size() && all.v[i] ? all.v[i]->size() : 0;
        if (parts.empty() || (chars + size > maxChars && !parts.back().empty())) {
            parts.emplace_back();
            chars = 0;
        }
        Columns& part = parts.back();
        part.s.push_back(all.s[i]);
        part.k.push_back(all.k[i]);
        part.r.push_back(all.r[i]);
        part.y.push_back(all.y[i]);
        if (i < all.v.size()) part.v.push_back(all.v[i]);
        if (i < all.pos.size()) part.pos.push_back(all.pos[i]);
        if (i < all.seen.size()) part.seen.push_back(all.seen[i]);
        chars += size;
    }
    return parts;
}

// The parameters of a statement over rows of one kind: the phone and the
// columns the rows carry (positions, values and moments read only where
// they were given).
PgParams rowParams(const QString& phone, const Columns& rows) {
    PgParams p;
    p[QStringLiteral("phone")] = phone;
    p[QStringLiteral("s")] = rows.s;
    p[QStringLiteral("k")] = rows.k;
    p[QStringLiteral("y")] = rows.y;
    p[QStringLiteral("r")] = rows.r;
    if (!rows.pos.empty()) p[QStringLiteral("pos")] = rows.pos;
    if (!rows.v.empty()) p[QStringLiteral("v")] = rows.v;
    if (!rows.seen.empty()) p[QStringLiteral("seen")] = rows.seen;
    return p;
}

// What one statement of row values may carry.
constexpr qsizetype kStatementChars = 4 << 20;

struct RowAt {
    PgBackend::Address address;
    QString rid;
    friend auto operator<=>(const RowAt& a, const RowAt& b) {
        if (auto c = a.address <=> b.address; c != 0) return c;
        return a.rid.compare(b.rid) <=> 0;
    }
    friend bool operator==(const RowAt&, const RowAt&) = default;
};

// The opened form of a stored value; nullopt when it is sealed and there is
// no key.
std::optional<Json> openValue(const Json& stored, const std::optional<BooksCipher>& cipher) {
    if (!BooksCipher::isSealed(stored)) return stored;
    if (!cipher) return std::nullopt;
    return cipher->open(stored);
}

} // namespace

struct PgBackend::Pending {
    QString section;
    SliceMap slices;
    std::map<Address, qint64> seqs;
    bool done = false;
    std::exception_ptr failure;
    std::vector<std::shared_ptr<Completion>> waiters;

    void finish(std::exception_ptr f) {
        done = true;
        failure = f;
        for (auto& w : std::exchange(waiters, {}))
            w->finish();
    }
};

namespace {
QCoro::Task<void> waitDone(std::shared_ptr<PgBackend::Pending> p) {
    if (p->done) co_return;
    auto turn = std::make_shared<Completion>();
    p->waiters.push_back(turn);
    co_await Completion::wait(turn);
}
} // namespace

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
                                        "RAISE EXCEPTION 'این دفتر با نسخهی تازهتر توینل کار میکند. برای باز "
                                        "کردن آن، توینل را در این دستگاه "
                                        "بهروز کنید.'; END $$"));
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

// --- The serial queue --------------------------------------------------------

QCoro::Task<void> PgBackend::enqueue(std::function<QCoro::Task<void>()> task) {
    if (m_queueBusy) {
        auto turn = std::make_shared<Completion>();
        m_queue.push_back(turn);
        co_await Completion::wait(turn);
    } else {
        m_queueBusy = true;
    }
    ++m_busy;
    std::exception_ptr failure;
    try {
        if ((!m_conn || !m_conn->isOpen() || m_conn.get() == m_deadConn) && !m_closed) {
            m_deadConn = nullptr;
            m_conn.reset();
            const PgConnectOptions options = optionsOf(m_settings);
            m_conn = co_await PgConnection::open(options);
        }
        if (!m_conn || !m_conn->isOpen())
            throw ServerOutOfReach(ServerOutOfReach::Why::socket, "the books' connection is closed");
        co_await task();
    } catch (...) {
        failure = std::current_exception();
    }
    --m_busy;
    if (m_queue.empty()) {
        m_queueBusy = false;
    } else {
        // The next task owns the queue now; it starts on a later turn of the loop.
        std::shared_ptr<Completion> next = m_queue.front();
        m_queue.erase(m_queue.begin());
        QTimer::singleShot(0, &m_context, [next] { next->finish(); });
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> PgBackend::serial(std::function<QCoro::Task<void>()> task) {
    drain();
    co_await enqueue(std::move(task));
}

// --- Writes -------------------------------------------------------------------

QCoro::Task<void> PgBackend::writeSlices(QString section, SliceMap slices) {
    if (m_openGroup == 0) m_openGroup = ++m_groupSeq;
    return writeInGroup(std::move(section), std::move(slices), m_openGroup);
}

QCoro::Task<void> PgBackend::writeInGroup(QString section, SliceMap slices, qint64 group) {
    if (slices.empty()) co_return;
    if (m_closed) throw BooksClosed();
    auto pending = std::make_shared<Pending>();
    pending->section = section;
    pending->slices = slices;
    for (const SliceChange& change : slices) {
        const Address address{section, change.slice.key, change.slice.year};
        const qint64 seq = ++m_outboxSeq;
        pending->seqs[address] = seq;
        // The slice's text is shared with the store, never copied: a year of
        // records is tens of megabytes.
        OutboxEntry entry;
        entry.text = change.removes() ? nullptr
                     : change.text    ? change.text
                                      : std::make_shared<const std::string>(change.value->dump());
        entry.seq = seq;
        entry.group = group;
        if (const auto earlier = m_outbox.find(address); earlier != m_outbox.end()) {
            // Unsent writes of one slice: the last value on the first base.
            entry.base = earlier->second.base;
            entry.since = earlier->second.since;
            if (const qint64 joined = earlier->second.group; joined != group)
                for (auto& [at, other] : m_outbox)
                    if (other.group == joined) other.group = group;
        } else {
            const auto known = m_known.find(address);
            entry.base = std::make_shared<const KnownRows>(known == m_known.end() ? KnownRows{} : known->second);
            entry.since = seq;
        }
        m_outbox[address] = std::move(entry);
    }
    if (m_mirror && !(m_outboxTimer && m_outboxTimer->isActive())) {
        if (!m_outboxTimer) {
            m_outboxTimer = new QTimer(&m_context);
            m_outboxTimer->setSingleShot(true);
            QObject::connect(m_outboxTimer, &QTimer::timeout, &m_context, [this] { saveOutbox(); });
        }
        m_outboxTimer->start(outboxSaveMs);
    }
    m_pending.push_back(pending);
    scheduleDrain();
    co_await waitDone(pending);
    if (pending->failure) std::rethrow_exception(pending->failure);
}

void PgBackend::scheduleDrain() {
    if (m_drainScheduled || m_holds > 0) return;
    m_drainScheduled = true;
    // After the current event: the writes of one save reach one commit.
    QTimer::singleShot(0, &m_context, [this] {
        m_drainScheduled = false;
        if (m_holds == 0) drain();
    });
}

void PgBackend::drain() {
    // Outside a batch, the writes after this commit make a group of their own.
    if (m_holds == 0) m_openGroup = 0;
    if (m_pending.empty()) return;
    std::vector<std::shared_ptr<Pending>> batch = std::exchange(m_pending, {});
    for (const auto& p : batch)
        m_inFlight.push_back(p);
    // The commit keeps the backend alive until it ends.
    [](std::shared_ptr<PgBackend> self, std::vector<std::shared_ptr<Pending>> batch) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            std::function<QCoro::Task<void>()> commitTask = [self, batch]() { return self->commit(batch); };
            co_await self->enqueue(std::move(commitTask));
        } catch (...) {
            failure = std::current_exception();
        }
        self->settle(batch, failure);
        for (const auto& p : batch) {
            std::erase(self->m_inFlight, p);
            p->finish(failure);
        }
    }(shared_from_this(), std::move(batch));
}

QCoro::Task<std::map<QString, qint64>> PgBackend::bump(PgTransaction& tx, std::vector<QString> sections) {
    std::map<QString, qint64> versions;
    PgTextArray names;
    for (const QString& s : sections)
        if (std::find(names.begin(), names.end(), std::optional<QString>(s)) == names.end())
            names.emplace_back(s);
    if (names.empty()) co_return versions;
    PgParams p;
    p[QStringLiteral("phone")] = m_phone;
    p[QStringLiteral("s")] = names;
    const PgResult r = co_await tx.exec(
        QStringLiteral("INSERT INTO tovinel_versions (phone, section, version) SELECT @phone, s, 1 FROM "
                       "unnest(@s::_text) AS s ON CONFLICT (phone, section) DO UPDATE SET version = "
                       "tovinel_versions.version + 1 RETURNING section, version"),
        p);
    for (int i = 0; i < r.rows(); ++i)
        versions[r.text(i, 0)] = r.toInt(i, 1);
    co_return versions;
}

QCoro::Task<void> PgBackend::commit(std::vector<std::shared_ptr<Pending>> batch) {
    // Writes queued behind a replacement of the books belong to the old ones:
    // dropped, never replayed from the offline copy.
    if (m_closed) {
        for (const auto& p : batch)
            for (const auto& [address, seq] : p->seqs) m_outbox.erase(address);
        throw BooksClosed();
    }
    // A slice written twice keeps its first place and its last value.
    std::vector<QString> sections;
    std::vector<Address> order;
    std::map<Address, SliceChange> last;
    for (const auto& p : batch) {
        if (std::find(sections.begin(), sections.end(), p->section) == sections.end())
            sections.push_back(p->section);
        for (const SliceChange& change : p->slices) {
            const Address address{p->section, change.slice.key, change.slice.year};
            if (!last.count(address)) order.push_back(address);
            last.insert_or_assign(address, change);
        }
    }

    // The rows of every slice, their texts and sealed forms: pure work, done
    // on a pool thread against a copy of what is known.
    enum class Kind { unchanged, insert, update };
    struct RowOut {
        QString rid;
        double pos = 0;
        std::string json;
        QString stored; // made on the pool thread: converting a year is not cheap
        Kind kind = Kind::unchanged;
        std::string given; // the store's text when it is not `json`
    };
    struct Prepared {
        Address address;
        bool removed = false;
        bool records = false;
        std::vector<RowOut> rows; // inserted or updated
        std::vector<QString> deletions;
        std::unordered_set<QString> kept; // the pool thread's own
    };
    struct Job {
        Address address;
        SliceChange change;
        KnownRows known;
    };
    // The known rows are lent to the pool thread and taken back after it:
    // copying a year of them would cost the window's thread more than the
    // whole write. Nothing else reads them meanwhile, as every server task
    // waits for this one.
    auto jobs = std::make_shared<std::vector<Job>>();
    for (const Address& a : order) {
        auto k = m_known.find(a);
        jobs->push_back({a, last.at(a), k == m_known.end() ? KnownRows{} : std::move(k->second)});
    }
    const std::optional<BooksCipher> cipher = m_cipher;
    // A slice handed over with its records: a record whose text is the one
    // last written is unchanged, neither parsed nor encoded; the others are
    // parsed alone. False when the records are not rows of their own (no or
    // repeated ids), as the slice's text then says what is stored.
    const auto prepareRecords = [cipher](Job& job, const PgPositions& previous, Prepared& p) -> bool {
        const SliceRecords* handed = job.change.records.get();
        if (!handed || !handed->list.holdsValue() || !handed->texts) return false;
        const JsonView list = handed->list;
        const std::vector<std::string>& texts = *handed->texts;
        const std::size_t count = handed->items.size();
        std::vector<QString> ids;
        ids.reserve(count);
        std::unordered_set<QString> seen;
        seen.reserve(count);
        for (const std::size_t at : handed->items) {
            if (at >= list.size() || at >= texts.size()) return false;
            std::optional<QString> id = BooksStore::recordIdOf(list[at]);
            if (!id || !seen.insert(*id).second) return false;
            ids.push_back(std::move(*id));
        }
        const PgPositions positions = PgRows::assignPositions(ids, previous);
        p.records = true;

        std::vector<std::optional<RowOut>> made(count);
        std::vector<Json> toSeal(cipher ? count : 0);
        splitOverThreads(count, partsForCount(count, 4096), [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const std::string& text = texts[handed->items[i]];
                const double pos = positions.at(ids[i]);
                // Members of distinct records only are changed here.
                const auto known = job.known.find(ids[i]);
                if (known != job.known.end() &&
                    (known->second.json == text || (!known->second.given.empty() && known->second.given == text))) {
                    if (known->second.pos == pos) continue;
                    RowOut o{ids[i], pos, known->second.json, {}, Kind::update, known->second.given};
                    if (cipher)
                        toSeal[i] = Json::parse(text);
                    else
                        o.stored = QString::fromStdString(text);
                    made[i] = std::move(o);
                    continue;
                }
                Json value = Json::parse(text);
                RowOut o{ids[i], pos, PgRows::canonicalText(value), {}, Kind::unchanged, {}};
                if (o.json != text) o.given = text;
                if (known != job.known.end() && known->second.json == o.json && known->second.pos == pos) {
                    known->second.given = std::move(o.given);
                    continue;
                }
                o.kind = known == job.known.end() ? Kind::insert : Kind::update;
                if (cipher)
                    toSeal[i] = std::move(value);
                else
                    o.stored = QString::fromStdString(text);
                made[i] = std::move(o);
            }
        });

        // The shell row, as PgRows::rowsOfSlice makes it.
        Json shell = Json::object();
        shell[PgRows::markerKey] = "list";
        RowOut head{QString(), 0, PgRows::canonicalText(shell), {}, Kind::unchanged, {}};
        const auto knownShell = job.known.find(QString());
        if (knownShell == job.known.end() || knownShell->second.json != head.json || knownShell->second.pos != 0) {
            head.kind = knownShell == job.known.end() ? Kind::insert : Kind::update;
            head.stored = QString::fromStdString(cipher ? cipher->seal(shell).dump() : shell.dump());
            p.rows.push_back(std::move(head));
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!made[i]) continue;
            if (cipher) made[i]->stored = QString::fromStdString(cipher->seal(toSeal[i]).dump());
            p.rows.push_back(std::move(*made[i]));
        }
        p.kept.reserve(count + 1);
        p.kept.insert(QString());
        for (QString& id : ids)
            p.kept.insert(std::move(id));
        return true;
    };
    std::function<std::vector<Prepared>()> prepareRows = [jobs, cipher, prepareRecords] {
        std::vector<Prepared> out;
        out.reserve(jobs->size());
        for (Job& job : *jobs) {
            Prepared p;
            p.address = job.address;
            p.removed = job.change.removes();
            PgPositions previous;
            if (!p.removed)
                for (const auto& [rid, k] : job.known)
                    previous[rid] = k.pos;
            if (!p.removed && !prepareRecords(job, previous, p)) {
                if (!job.change.value) ++slicesParsed;
                const PgRowMap rows = PgRows::rowsOfSlice(job.change.json(), previous);
                p.records = PgRows::storedAsRecords(rows);
                // The comparison texts of a long year over a few threads.
                std::vector<std::string> texts(rows.size());
                splitOverThreads(rows.size(), partsForCount(rows.size(), 4096), [&](std::size_t from, std::size_t to) {
                    for (std::size_t i = from; i < to; ++i)
                        texts[i] = PgRows::canonicalText(rows[i].second.value);
                });
                // Only the rows to send come back; the rest stay as known.
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    const auto& [rid, row] = rows[i];
                    RowOut o{rid, row.pos, std::move(texts[i]), {}, Kind::unchanged, {}};
                    const auto known = job.known.find(rid);
                    if (known != job.known.end() && known->second.json == o.json &&
                        known->second.pos == o.pos)
                        continue;
                    o.kind = known == job.known.end() ? Kind::insert : Kind::update;
                    o.stored =
                        QString::fromStdString(cipher ? cipher->seal(row.value).dump() : row.value.dump());
                    p.rows.push_back(std::move(o));
                }
                p.kept.reserve(rows.size());
                for (const auto& entry : rows)
                    p.kept.insert(entry.first);
            }
            for (const auto& [rid, k] : job.known)
                if (!p.kept.count(rid)) p.deletions.push_back(rid);
            p.kept.clear();
            out.push_back(std::move(p));
        }
        return out;
    };
    std::vector<Prepared> prepared;
    std::exception_ptr unprepared;
    try {
        prepared = co_await runInBackground<std::vector<Prepared>>(std::move(prepareRows));
    } catch (...) {
        unprepared = std::current_exception();
    }
    for (Job& job : *jobs)
        if (!job.known.empty()) m_known[job.address] = std::move(job.known);
    if (unprepared) std::rethrow_exception(unprepared);

    Columns deletions, updates, inserts, checks;
    std::vector<RowAt> insertedOrder;
    std::map<RowAt, std::string> shellInserts; // the '' rows inserted, by their plain text
    for (Prepared& p : prepared) {
        const KnownRows* known = nullptr;
        if (auto k = m_known.find(p.address); k != m_known.end()) known = &k->second;
        const auto add = [&](Columns& c, const QString& rid) {
            c.s.emplace_back(p.address.section);
            c.k.emplace_back(p.address.key);
            c.y.push_back(p.address.year);
            c.r.emplace_back(rid);
        };
        for (RowOut& o : p.rows) {
            if (o.kind == Kind::insert) {
                add(inserts, o.rid);
                inserts.pos.push_back(o.pos);
                inserts.v.emplace_back(std::move(o.stored));
                insertedOrder.push_back({p.address, o.rid});
                if (o.rid.isEmpty()) shellInserts[{p.address, o.rid}] = o.json;
            } else if (o.kind == Kind::update) {
                add(updates, o.rid);
                updates.pos.push_back(o.pos);
                updates.v.emplace_back(std::move(o.stored));
                updates.seen.push_back(known->at(o.rid).at);
            }
        }
        for (const QString& rid : p.deletions) {
            add(deletions, rid);
            deletions.seen.push_back(known->at(rid).at);
        }
        if (!(!p.removed && p.records)) {
            checks.s.emplace_back(p.address.section);
            checks.k.emplace_back(p.address.key);
            checks.y.push_back(p.address.year);
            checks.all.push_back(p.removed);
        }
    }

    std::map<RowAt, PgMoment> stamped;
    std::map<QString, qint64> versions;
    std::function<QCoro::Task<void>(PgTransaction&)> writeRows = [&](PgTransaction& tx) -> QCoro::Task<void> {
        const QString phoneName = QStringLiteral("phone");
        co_await checkCipher(tx);
        if (afterCipherCheck) co_await afterCipherCheck();
        if (!deletions.empty()) {
            PgParams p = rowParams(m_phone, deletions);
            const PgResult gone = co_await tx.exec(
                QStringLiteral(
                    "DELETE FROM tovinel_rows t USING unnest(@s::_text, @k::_text, @y::_int4, @r::_text, "
                    "@seen::_timestamptz) AS u(s, k, y, r, seen) WHERE t.phone = @phone AND t.section = u.s "
                    "AND t.key = u.k AND t.year = u.y AND t.rid = u.r AND t.updated_at = u.seen "
                    "RETURNING t.section"),
                p);
            if (static_cast<std::size_t>(gone.rows()) < deletions.size()) {
                // A row deleted elsewhere is no conflict; one changed elsewhere is.
                p.erase(QStringLiteral("seen"));
                const PgResult still = co_await tx.exec(
                    QStringLiteral(
                        "SELECT t.section FROM tovinel_rows t JOIN unnest(@s::_text, @k::_text, @y::_int4, "
                        "@r::_text) AS u(s, k, y, r) ON t.section = u.s AND t.key = u.k AND t.year = u.y "
                        "AND t.rid = u.r WHERE t.phone = @phone LIMIT 1"),
                    p);
                if (still.rows() > 0) throw BooksConflict();
            }
        }
        const auto stamp = [&](const PgResult& r) {
            for (int i = 0; i < r.rows(); ++i)
                stamped[{{r.text(i, 0), r.text(i, 1), static_cast<int>(r.toInt(i, 2))}, r.text(i, 3)}] =
                    r.toMoment(i, 4);
        };
        for (const Columns& part : inParts(updates, kStatementChars)) {
            const PgResult changed = co_await tx.exec(
                QStringLiteral(
                    "UPDATE tovinel_rows t SET value = u.v::jsonb, pos = u.pos, updated_at = "
                    "clock_timestamp() FROM unnest(@s::_text, @k::_text, @y::_int4, @r::_text, "
                    "@pos::_float8, @v::_text, @seen::_timestamptz) AS u(s, k, y, r, pos, v, seen) WHERE "
                    "t.phone = @phone AND t.section = u.s AND t.key = u.k AND t.year = u.y AND t.rid = u.r "
                    "AND t.updated_at = u.seen RETURNING t.section, t.key, t.year, t.rid, t.updated_at"),
                rowParams(m_phone, part));
            if (static_cast<std::size_t>(changed.rows()) < part.size()) throw BooksConflict();
            stamp(changed);
        }
        std::size_t insertedRows = 0;
        for (const Columns& part : inParts(inserts, kStatementChars)) {
            const PgResult added = co_await tx.exec(
                QStringLiteral(
                    "INSERT INTO tovinel_rows (phone, section, key, year, rid, pos, value, updated_at) "
                    "SELECT @phone, u.s, u.k, u.y, u.r, u.pos, u.v::jsonb, clock_timestamp() FROM "
                    "unnest(@s::_text, @k::_text, @y::_int4, @r::_text, @pos::_float8, @v::_text) AS "
                    "u(s, k, y, r, pos, v) ON CONFLICT DO NOTHING RETURNING section, key, year, rid, "
                    "updated_at"),
                rowParams(m_phone, part));
            stamp(added);
            insertedRows += static_cast<std::size_t>(added.rows());
        }
        if (!inserts.empty()) {
            if (insertedRows < inserts.size()) {
                for (const RowAt& row : insertedOrder) {
                    if (stamped.count(row)) continue;
                    // Two computers turned the same new slice into records: the
                    // same shell row is no conflict.
                    const auto shell = shellInserts.find(row);
                    if (shell == shellInserts.end() || !PgRows::isShellMarker(Json::parse(shell->second)))
                        throw BooksConflict();
                    PgParams q;
                    q[phoneName] = m_phone;
                    q[QStringLiteral("s")] = row.address.section;
                    q[QStringLiteral("k")] = row.address.key;
                    q[QStringLiteral("y")] = row.address.year;
                    q[QStringLiteral("r")] = QString();
                    const PgResult there = co_await tx.exec(
                        QStringLiteral(
                            "SELECT value::text, updated_at FROM tovinel_rows WHERE phone = @phone AND "
                            "section = @s AND key = @k AND year = @y AND rid = @r"),
                        q);
                    if (there.rows() == 0) throw BooksConflict();
                    std::optional<Json> opened =
                        openValue(Json::parse(there.bytes(0, 0).toStdString()), m_cipher);
                    if (!opened) {
                        const std::optional<Json> meta = co_await readMeta(&tx);
                        throw BooksLocked(meta.value_or(Json::object()), false);
                    }
                    if (PgRows::canonicalText(*opened) != shell->second) throw BooksConflict();
                    stamped[row] = there.toMoment(0, 1);
                }
            }
        }
        if (!checks.empty()) {
            PgParams p;
            p[phoneName] = m_phone;
            p[QStringLiteral("s")] = checks.s;
            p[QStringLiteral("k")] = checks.k;
            p[QStringLiteral("y")] = checks.y;
            p[QStringLiteral("all")] = checks.all;
            const PgResult extra = co_await tx.exec(
                QStringLiteral(
                    "SELECT t.section FROM tovinel_rows t JOIN unnest(@s::_text, @k::_text, @y::_int4, "
                    "@all::_bool) AS u(s, k, y, a) ON t.section = u.s AND t.key = u.k AND t.year = u.y "
                    "WHERE t.phone = @phone AND (u.a OR t.rid <> '') LIMIT 1"),
                p);
            if (extra.rows() > 0) throw BooksConflict();
        }
        versions = co_await bump(tx, sections);
        std::vector<RowAtKey> named;
        for (const Columns* c : {&inserts, &updates, &deletions})
            for (std::size_t i = 0; i < c->size(); ++i)
                named.push_back({*c->s[i], *c->k[i], c->y[i], *c->r[i]});
        std::optional<std::vector<RowAtKey>> rows = std::move(named);
        co_await announce(tx, sections, rows, versions);
    };
    co_await m_conn->transaction(std::move(writeRows));

    // Committed: remember the rows as now stored.
    recordOwnVersions(versions);
    // Changed in place: the unchanged rows of a year are most of it.
    for (Prepared& p : prepared) {
        KnownRows& rows = m_known[p.address];
        for (const QString& rid : p.deletions)
            rows.erase(rid);
        for (RowOut& o : p.rows)
            rows[o.rid] = Known{stamped.at({p.address, o.rid}), o.pos, std::move(o.json), std::move(o.given)};
        if (rows.empty()) m_known.erase(p.address);
    }
    for (const QString& s : sections)
        ++m_writeCounts[s];
    std::vector<Address> written;
    for (const Prepared& p : prepared)
        written.push_back(p.address);
    mirrorAddresses(written);
}

void PgBackend::settle(const std::vector<std::shared_ptr<Pending>>& batch, std::exception_ptr failure) {
    bool conflict = false;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const BooksConflict&) {
        conflict = true;
    } catch (...) {
    }
    const bool failed = failure && !conflict;
    if (!failed) {
        for (const auto& p : batch)
            for (const auto& [address, seq] : p->seqs) {
                auto entry = m_outbox.find(address);
                if (entry != m_outbox.end() && entry->second.seq <= seq) m_outbox.erase(entry);
            }
    }
    // A failed write is saved at once; a stored outbox (or one being stored
    // now) is brought up to date, so a committed write is never replayed.
    if (failed || m_outboxStored || m_outboxSaving) saveOutbox();
}

QCoro::Task<void> PgBackend::flush() {
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await serial(std::move(nothing));
    const std::vector<std::shared_ptr<Pending>> inFlight = m_inFlight;
    for (const auto& p : inFlight)
        co_await waitDone(p);
}

QCoro::Task<void> PgBackend::batch(std::function<QCoro::Task<void>()> work) {
    ++m_holds;
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    --m_holds;
    if (m_holds == 0) drain();
    if (failure) std::rethrow_exception(failure);
}

int PgBackend::writesTo(const QString& section) const {
    const auto found = m_writeCounts.find(section);
    return found == m_writeCounts.end() ? 0 : found->second;
}

qint64 PgBackend::versionOf(const QString& section) const {
    const auto found = m_versions.find(section);
    return found == m_versions.end() ? 0 : found->second;
}

// --- Reads ----------------------------------------------------------------------

QCoro::Task<std::optional<Json>> PgBackend::readMeta(PgTransaction* tx) {
    PgParams p;
    p[QStringLiteral("phone")] = m_phone;
    p[QStringLiteral("s")] = QStringLiteral("__meta");
    p[QStringLiteral("k")] = QStringLiteral("encryption");
    // Inside a running task, never as a further task of the queue.
    const QString sql = QStringLiteral("SELECT value::text FROM tovinel_rows WHERE phone = @phone AND "
                                       "section = @s AND key = @k AND year = 0 AND "
                                       "rid = ''");
    PgResult r;
    if (tx)
        r = co_await tx->exec(sql, p);
    else
        r = co_await m_conn->exec(sql, p);
    if (r.rows() == 0) co_return std::nullopt;
    Json meta = Json::parse(r.bytes(0, 0).toStdString(), nullptr, false);
    if (!meta.is_object()) co_return std::nullopt;
    co_return meta;
}

QCoro::Task<std::optional<Json>> PgBackend::encryptionMeta() {
    std::optional<Json> meta;
    std::function<QCoro::Task<void>()> read = [&]() -> QCoro::Task<void> {
        meta = co_await readMeta(nullptr);
    };
    co_await serial(std::move(read));
    co_return meta;
}

QCoro::Task<SectionSlices> PgBackend::load(QString section) {
    struct Fetched {
        RowAt at;
        PgMoment updated;
        double pos = 0;
        QByteArray stored;
    };
    // One row of a slice to rebuild: an opened value of this load, or the
    // text known from an earlier one.
    struct Piece {
        QString rid;
        double pos = 0;
        std::optional<std::size_t> value;
        std::string json;
    };
    struct Opened {
        std::vector<std::string> json; // by fetched row; empty with `locked`
        std::vector<Json> values;      // the same, opened
        bool locked = false;
        // A whole section's rows are sorted out on the pool thread too.
        std::map<Address, KnownRows> fresh;
        std::map<Address, std::vector<Piece>> pieces;
    };
    std::map<Address, KnownRows> fresh;
    std::map<Address, std::vector<Piece>> pieces;
    auto values = std::make_shared<std::vector<Json>>();
    // Opens fetched rows; with `whole` they are every row of the section
    // and are sorted out into rows by address too.
    const auto openRows = [](const std::vector<Fetched>& fetchedRows,
                             const std::optional<BooksCipher>& cipher, bool whole) {
        Opened out;
        const std::size_t count = fetchedRows.size();
        out.json.resize(count);
        out.values.resize(count);
        std::atomic<bool> locked = false;
        // The rows are independent: a large section is split over a few threads.
        splitOverThreads(count, partsForCount(count, 4096), [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to && !locked; ++i) {
                std::optional<Json> value =
                    openValue(Json::parse(fetchedRows[i].stored.toStdString()), cipher);
                if (!value) {
                    locked = true;
                    return;
                }
                // In canonical order the plain text is the comparison text.
                out.values[i] = inCanonicalOrder(std::move(*value));
                out.json[i] = out.values[i].dump();
            }
        });
        if (locked) return Opened{{}, {}, true, {}, {}};
        if (whole) {
            // Every row of the section was read: these are all of them.
            for (std::size_t i = 0; i < count; ++i) {
                const Fetched& row = fetchedRows[i];
                out.pieces[row.at.address].push_back({row.at.rid, row.pos, i, {}});
                out.fresh[row.at.address][row.at.rid] = Known{row.updated, row.pos, std::move(out.json[i])};
            }
        }
        return out;
    };
    qint64 version = 0;
    std::function<QCoro::Task<void>()> readSection = [&]() -> QCoro::Task<void> {
        PgParams p;
        p[QStringLiteral("phone")] = m_phone;
        p[QStringLiteral("section")] = section;
        const PgResult v = co_await m_conn->exec(
            QStringLiteral(
                "SELECT version FROM tovinel_versions WHERE phone = @phone AND section = @section"),
            p);
        version = v.rows() > 0 ? v.toInt(0, 0) : 0;
        // Nothing of the section known here (its first load): every row is
        // read at once, without listing them first.
        const bool knownAny = std::any_of(m_known.begin(), m_known.end(),
                                          [&](const auto& entry) { return entry.first.section == section; });
        PgResult listed;
        if (knownAny)
            listed = co_await m_conn->exec(
                QStringLiteral(
                    "SELECT key, year, rid, pos, updated_at FROM tovinel_rows WHERE phone = @phone AND "
                    "section = @section"),
                p);
        // Only rows new or changed since they were last seen are fetched.
        PgTextArray ks, rs;
        std::vector<int> ys;
        for (int i = 0; i < listed.rows(); ++i) {
            const Address a{section, listed.text(i, 0), static_cast<int>(listed.toInt(i, 1))};
            const QString rid = listed.text(i, 2);
            const auto group = m_known.find(a);
            const Known* k = nullptr;
            if (group != m_known.end())
                if (auto r = group->second.find(rid); r != group->second.end()) k = &r->second;
            if (k && k->at == listed.toMoment(i, 4)) continue;
            ks.emplace_back(a.key);
            ys.push_back(a.year);
            rs.emplace_back(rid);
        }
        std::vector<Fetched> fetched;
        m_lastLoad = {};
        if (!knownAny || !ks.empty()) {
            PgResult rows;
            m_lastLoad.whole = !knownAny || 2 * ks.size() > static_cast<std::size_t>(listed.rows());
            if (m_lastLoad.whole) {
                // Read in pieces through a cursor: each piece is opened on the
                // pool while the server sends the next.
                const std::optional<BooksCipher> cipher = m_cipher;
                std::vector<std::shared_ptr<PoolJob<Opened>>> jobs;
                std::vector<std::size_t> offsets;
                std::size_t total = 0;
                // Reads one cursor's rows piece by piece, each piece handed to
                // the pool as it arrives.
                std::function<QCoro::Task<void>(PgTransaction&, QString)> readCursor =
                    [&](PgTransaction& tx, QString where) -> QCoro::Task<void> {
                    co_await tx.exec(
                        QStringLiteral("DECLARE tovinel_load NO SCROLL CURSOR FOR SELECT key, year, "
                                       "rid, pos, updated_at, value::text FROM tovinel_rows WHERE "
                                       "phone = @phone AND section = @section") +
                            where,
                        p);
                    for (;;) {
                        const PgResult piece = co_await tx.exec(
                            QStringLiteral("FETCH %1 FROM tovinel_load").arg(kLoadPieceRows));
                        if (piece.rows() == 0) break;
                        auto chunk = std::make_shared<std::vector<Fetched>>();
                        chunk->reserve(static_cast<std::size_t>(piece.rows()));
                        for (int i = 0; i < piece.rows(); ++i)
                            chunk->push_back(
                                {{{section, piece.text(i, 0), static_cast<int>(piece.toInt(i, 1))},
                                  piece.text(i, 2)},
                                 piece.toMoment(i, 4),
                                 piece.toDouble(i, 3),
                                 piece.bytes(i, 5)});
                        offsets.push_back(total);
                        total += chunk->size();
                        std::function<Opened()> open = [chunk, cipher, openRows] {
                            return openRows(*chunk, cipher, true);
                        };
                        jobs.push_back(startOnPool<Opened>(std::move(open)));
                    }
                };
                // Most of a large section's reading is the server turning its
                // values into text, one process per connection: a second
                // connection reads half of the rows in the same snapshot.
                const PgResult counted = co_await m_conn->exec(
                    QStringLiteral("SELECT count(*) FROM tovinel_rows WHERE phone = @phone AND section = @section"),
                    p);
                std::unique_ptr<PgConnection> helper;
                if (counted.rows() > 0 && counted.toInt(0, 0) >= splitLoadRows) {
                    try {
                        const PgConnectOptions options = optionsOf(m_settings);
                        helper = co_await PgConnection::open(options);
                    } catch (...) {
                        // One connection reads it all, as for a small section.
                        helper.reset();
                    }
                }
                std::function<QCoro::Task<void>(PgTransaction&)> readAll =
                    [&](PgTransaction& tx) -> QCoro::Task<void> {
                    if (!helper) {
                        co_await readCursor(tx, QString());
                        co_return;
                    }
                    co_await tx.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
                    const PgResult exported = co_await tx.exec(QStringLiteral("SELECT pg_export_snapshot()"));
                    const QString snapshot = exported.text(0, 0);
                    std::function<QCoro::Task<void>(PgTransaction&)> readOtherHalf =
                        [&](PgTransaction& other) -> QCoro::Task<void> {
                        co_await other.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
                        // SET takes no parameters: the snapshot's name (the server's
                        // own, hex digits and dashes) goes in as a literal.
                        if (snapshot.isEmpty() || !std::all_of(snapshot.begin(), snapshot.end(), [](QChar c) {
                                return c.isLetterOrNumber() || c == u'-';
                            }))
                            throw std::runtime_error("unexpected snapshot name");
                        co_await other.exec(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(snapshot));
                        co_await readCursor(other, QStringLiteral(" AND (hashtext(rid) & 1) = 1"));
                    };
                    // Both halves run at once; this transaction (and so its
                    // snapshot) stays open until the other half is read.
                    QCoro::Task<void> otherHalf = helper->transaction(std::move(readOtherHalf));
                    std::exception_ptr failure;
                    try {
                        co_await readCursor(tx, QStringLiteral(" AND (hashtext(rid) & 1) = 0"));
                    } catch (...) {
                        failure = std::current_exception();
                        helper->close();
                    }
                    try {
                        co_await std::move(otherHalf);
                    } catch (...) {
                        if (!failure) failure = std::current_exception();
                    }
                    if (failure) std::rethrow_exception(failure);
                };
                co_await m_conn->transaction(std::move(readAll));
                m_lastLoad.connections = helper ? 2 : 1;
                if (helper) helper->close();
                m_lastLoad.fetched = static_cast<int>(total);
                values->reserve(total);
                bool locked = false;
                for (std::size_t j = 0; j < jobs.size(); ++j) {
                    co_await Completion::wait(jobs[j]->done);
                    if (jobs[j]->failure) std::rethrow_exception(jobs[j]->failure);
                    Opened& part = *jobs[j]->result;
                    if (part.locked) {
                        locked = true;
                        break;
                    }
                    for (Json& value : part.values)
                        values->push_back(std::move(value));
                    for (auto& [address, rows] : part.pieces) {
                        std::vector<Piece>& into = pieces[address];
                        for (Piece& piece : rows) {
                            piece.value = *piece.value + offsets[j];
                            into.push_back(std::move(piece));
                        }
                    }
                    for (auto& [address, rows] : part.fresh)
                        fresh[address].merge(rows);
                }
                if (locked) {
                    const std::optional<Json> meta = co_await readMeta(nullptr);
                    throw BooksLocked(meta.value_or(Json::object()), false);
                }
                co_return;
            } else {
                p[QStringLiteral("k")] = ks;
                p[QStringLiteral("y")] = ys;
                p[QStringLiteral("r")] = rs;
                rows = co_await m_conn->exec(
                    QStringLiteral(
                        "SELECT t.key, t.year, t.rid, t.pos, t.updated_at, t.value::text FROM tovinel_rows "
                        "t JOIN unnest(@k::_text, @y::_int4, @r::_text) AS u(k, y, r) ON t.key = u.k AND "
                        "t.year = u.y AND t.rid = u.r WHERE t.phone = @phone AND t.section = @section"),
                    p);
            }
            fetched.reserve(static_cast<std::size_t>(rows.rows()));
            m_lastLoad.fetched = rows.rows();
            for (int i = 0; i < rows.rows(); ++i)
                fetched.push_back(
                    {{{section, rows.text(i, 0), static_cast<int>(rows.toInt(i, 1))}, rows.text(i, 2)},
                     rows.toMoment(i, 4),
                     rows.toDouble(i, 3),
                     rows.bytes(i, 5)});
        }
        // Decoding and opening the values is pure work for a pool thread.
        auto shared = std::make_shared<std::vector<Fetched>>(std::move(fetched));
        const std::optional<BooksCipher> cipher = m_cipher;
        const bool whole = m_lastLoad.whole;
        std::function<Opened()> openValues = [shared, cipher, whole, openRows] {
            return openRows(*shared, cipher, whole);
        };
        Opened opened = co_await runInBackground<Opened>(std::move(openValues));
        if (opened.locked) {
            const std::optional<Json> meta = co_await readMeta(nullptr);
            throw BooksLocked(meta.value_or(Json::object()), false);
        }
        if (whole) {
            fresh = std::move(opened.fresh);
            pieces = std::move(opened.pieces);
            *values = std::move(opened.values);
            co_return;
        }
        std::map<RowAt, std::size_t> byRow;
        for (std::size_t i = 0; i < shared->size(); ++i)
            byRow[(*shared)[i].at] = i;
        for (int i = 0; i < listed.rows(); ++i) {
            const RowAt at{{section, listed.text(i, 0), static_cast<int>(listed.toInt(i, 1))},
                           listed.text(i, 2)};
            if (auto f = byRow.find(at); f != byRow.end()) {
                const Fetched& row = (*shared)[f->second];
                pieces[at.address].push_back({at.rid, row.pos, f->second, {}});
                fresh[at.address][at.rid] = Known{row.updated, row.pos, std::move(opened.json[f->second])};
                continue;
            }
            const auto group = m_known.find(at.address);
            if (group == m_known.end()) continue;
            const auto k = group->second.find(at.rid);
            // Gone between the two reads: left out.
            if (k == group->second.end() || k->second.at != listed.toMoment(i, 4)) continue;
            pieces[at.address].push_back({at.rid, listed.toDouble(i, 3), std::nullopt, k->second.json});
            fresh[at.address][at.rid] = Known{k->second.at, listed.toDouble(i, 3), k->second.json, k->second.given};
        }
        *values = std::move(opened.values);
    };
    co_await serial(std::move(readSection));

    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->first.section == section)
            it = m_known.erase(it);
        else
            ++it;
    }
    for (auto& [address, rows] : fresh)
        m_known[address] = std::move(rows);
    if (m_sections.insert(section).second) m_sectionOrder.push_back(section);
    m_versions[section] = version;
    m_seen.erase(section);
    advance(section);
    mirrorSection(section);

    // The values opened above are used as they are, not parsed again; the
    // slice's text is made here too, off the window's thread.
    auto groups = std::make_shared<std::map<Address, std::vector<Piece>>>(std::move(pieces));
    std::function<SectionSlices()> assemble = [groups, values] {
        SectionSlices out;
        for (auto& [address, rows] : *groups) {
            std::sort(rows.begin(), rows.end(), [](const Piece& a, const Piece& b) { return a.rid < b.rid; });
            PgRowMap map;
            map.reserve(rows.size());
            for (Piece& piece : rows)
                map.emplace_back(piece.rid, PgRow{piece.pos, piece.value ? std::move((*values)[*piece.value])
                                                                         : Json::parse(piece.json)});
            const std::string key = address.key.toStdString();
            std::map<int, StoredSlice>* years = out.find(key);
            if (!years) years = &out.set(key, {});
            Json slice = PgRows::assembleSlice(std::move(map));
            auto text = std::make_shared<const std::string>(textOf(slice));
            years->emplace(address.year, StoredSlice(std::move(slice), std::move(text)));
        }
        return out;
    };
    SectionSlices slices = co_await runInBackground<SectionSlices>(std::move(assemble));
    co_return slices;
}

QCoro::Task<void> PgBackend::eraseSection(QString section) {
    if (m_closed) throw BooksClosed();
    std::map<QString, qint64> versions;
    std::function<QCoro::Task<void>()> erase = [&]() -> QCoro::Task<void> {
        std::function<QCoro::Task<void>(PgTransaction&)> eraseRows =
            [&](PgTransaction& tx) -> QCoro::Task<void> {
            PgParams p;
            p[QStringLiteral("phone")] = m_phone;
            p[QStringLiteral("section")] = section;
            co_await tx.exec(
                QStringLiteral("DELETE FROM tovinel_rows WHERE phone = @phone AND section = @section"), p);
            std::vector<QString> names{section};
            versions = co_await bump(tx, names);
            recordOwnVersions(versions);
            const std::optional<std::vector<RowAtKey>> noRows;
            co_await announce(tx, names, noRows, versions);
        };
        co_await m_conn->transaction(std::move(eraseRows));
    };
    co_await serial(std::move(erase));
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->first.section == section)
            it = m_known.erase(it);
        else
            ++it;
    }
    ++m_writeCounts[section];
    if (m_mirror) m_mirror->dropSection(section);
}

QCoro::Task<void> PgBackend::replaceBooks(WholeBooks books) {
    if (m_closed || m_readOnly) throw BooksClosed();
    // The rows of every slice, sealed when the books are: pure work, on a
    // pool thread.
    std::vector<QString> sections;
    for (const auto& [section, slices] : books) sections.push_back(section);
    const std::optional<BooksCipher> cipher = m_cipher;
    auto shared = std::make_shared<WholeBooks>(std::move(books));
    std::function<Columns()> prepareRows = [shared, cipher] {
        Columns rows;
        for (const auto& [section, slices] : *shared)
            for (const auto& [key, years] : slices)
                for (const auto& [year, slice] : years)
                    for (auto& [rid, row] : PgRows::rowsOfSlice(slice.value, PgPositions{})) {
                        rows.s.emplace_back(section);
                        rows.k.emplace_back(QString::fromStdString(key));
                        rows.y.push_back(year);
                        rows.r.emplace_back(rid);
                        rows.pos.push_back(row.pos);
                        rows.v.emplace_back(
                            QString::fromStdString(cipher ? cipher->seal(row.value).dump() : row.value.dump()));
                    }
        return rows;
    };
    const Columns inserts = co_await runInBackground<Columns>(std::move(prepareRows));
    shared.reset();

    std::function<QCoro::Task<void>()> replace = [&]() -> QCoro::Task<void> {
        std::function<QCoro::Task<void>(PgTransaction&)> rewrite = [&](PgTransaction& tx) -> QCoro::Task<void> {
            co_await checkCipher(tx);
            PgParams p;
            p[QStringLiteral("phone")] = m_phone;
            PgTextArray names;
            for (const QString& section : sections) names.emplace_back(section);
            p[QStringLiteral("s")] = names;
            co_await tx.exec(QStringLiteral("DELETE FROM tovinel_rows WHERE phone = @phone AND section = "
                                            "ANY(@s::_text)"),
                             p);
            for (const Columns& part : inParts(inserts, kStatementChars)) {
                co_await tx.exec(
                    QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, pos, value, "
                                   "updated_at) SELECT @phone, u.s, u.k, u.y, u.r, u.pos, u.v::jsonb, "
                                   "clock_timestamp() FROM unnest(@s::_text, @k::_text, @y::_int4, @r::_text, "
                                   "@pos::_float8, @v::_text) AS u(s, k, y, r, pos, v)"),
                    rowParams(m_phone, part));
            }
            const std::map<QString, qint64> versions = co_await bump(tx, sections);
            recordOwnVersions(versions);
            // Every computer reads the whole books again.
            const std::vector<QString> everything{QStringLiteral("*")};
            const std::optional<std::vector<RowAtKey>> noRows;
            const std::map<QString, qint64> noVersions;
            co_await announce(tx, everything, noRows, noVersions);
        };
        co_await m_conn->transaction(std::move(rewrite));
    };
    co_await serial(std::move(replace));

    // Committed. What this backend knew, and what it had not sent, belong to
    // the old books: nothing of them is sent again, here or at the next
    // connection through the offline copy.
    m_closed = true;
    m_known.clear();
    m_outbox.clear();
    if (m_mirror) {
        for (const QString& section : sections) m_mirror->dropSection(section);
        saveOutbox();
    }
}

// --- Number claims ----------------------------------------------------------------

QCoro::Task<int> PgBackend::claimNumber(bool fillGaps, QString claimKey, QString tag, std::set<int> used,
                                        int preferred) {
    int chosen = 0;
    std::function<QCoro::Task<void>()> claim = [&]() -> QCoro::Task<void> {
        std::function<QCoro::Task<void>(PgTransaction&)> claimRow =
            [&](PgTransaction& tx) -> QCoro::Task<void> {
            PgParams lock;
            lock[QStringLiteral("lock")] = m_phone + QLatin1Char('|') + claimKey;
            co_await tx.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(@lock))"), lock);
            // The claim's moment is the server's, so claims of computers whose
            // clocks disagree lapse alike.
            const PgResult clock = co_await tx.exec(QStringLiteral("SELECT now()"));
            const PgMoment now = clock.toMoment(0, 0);
            PgParams p;
            p[QStringLiteral("phone")] = m_phone;
            p[QStringLiteral("s")] = QStringLiteral("__claims");
            p[QStringLiteral("k")] = claimKey;
            const PgResult claims = co_await tx.exec(
                QStringLiteral(
                    "SELECT rid, value::text FROM tovinel_rows WHERE phone = @phone AND section = @s AND "
                    "key = @k"),
                p);
            static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,9}$"));
            std::set<int> taken = used;
            PgTextArray drop;
            std::vector<QString> own;
            for (int i = 0; i < claims.rows(); ++i) {
                const QString rid = claims.text(i, 0);
                if (!decimal.match(rid).hasMatch()) continue;
                const Json value = Json::parse(claims.bytes(i, 1).toStdString(), nullptr, false);
                if (!value.is_object()) continue;
                const auto claimTag = value.find("tag");
                if (claimTag != value.end() && claimTag->is_string() &&
                    qs(claimTag->get<std::string>()) == tag) {
                    own.push_back(rid);
                    continue;
                }
                const int number = rid.toInt();
                std::optional<PgMoment> at;
                if (const auto a = value.find("at"); a != value.end()) {
                    const std::string text = a->is_string() ? a->get<std::string>() : a->dump();
                    at = PgMoment::parse(QByteArray::fromStdString(text));
                }
                const bool stale = !at || now.micros - at->micros >= claimLifeMicros;
                if (!stale)
                    taken.insert(number);
                else if (!used.count(number))
                    drop.emplace_back(rid);
            }
            if (preferred >= 1 && !taken.count(preferred)) {
                chosen = preferred;
            } else if (fillGaps) {
                chosen = 1;
                while (taken.count(chosen))
                    ++chosen;
            } else {
                chosen = taken.empty() ? 1 : std::max(1, *taken.rbegin() + 1);
            }
            const QString chosenId = QString::number(chosen);
            for (const QString& rid : own)
                if (rid != chosenId) drop.emplace_back(rid);
            if (!drop.empty()) {
                PgParams d = p;
                d[QStringLiteral("r")] = drop;
                co_await tx.exec(
                    QStringLiteral("DELETE FROM tovinel_rows WHERE phone = @phone AND section = @s AND "
                                   "key = @k AND rid = ANY(@r::_text)"),
                    d);
            }
            Json value = Json::object();
            value["tag"] = tag.toStdString();
            value["at"] = now.isoText().toStdString();
            PgParams w = p;
            w[QStringLiteral("r")] = chosenId;
            w[QStringLiteral("v")] = QString::fromStdString(value.dump());
            co_await tx.exec(
                QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, value) VALUES "
                               "(@phone, @s, @k, 0, @r, @v::jsonb) ON CONFLICT (phone, section, key, "
                               "year, rid) DO UPDATE SET value = EXCLUDED.value, updated_at = now()"),
                w);
        };
        co_await m_conn->transaction(std::move(claimRow));
    };
    co_await serial(std::move(claim));
    co_return chosen;
}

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
            if (known && known->at == at) continue;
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

void PgBackend::lost() {
    // Taken out first: closing may resume a statement waiting on it, whose
    // failure comes back here. Possibly inside the connection's own signal,
    // so it is deleted later.
    if (PgConnection* gone = m_listenConn.release()) {
        gone->disconnect(&m_context);
        gone->close();
        gone->deleteLater();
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
            if (m_conn) m_deadConn = m_conn.get();
            co_return;
        }
    }
    if (m_busy == 0 && m_conn && m_conn->isOpen() && m_conn.get() != m_deadConn) {
        PgConnection* main = m_conn.get();
        const bool alive = co_await probe(main);
        if (!alive && m_conn.get() == main) m_deadConn = main;
    }
    if (tick % 3 == 0) {
        try {
            co_await catchUp();
        } catch (...) {
        }
    }
}
