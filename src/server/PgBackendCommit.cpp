// The backend's serial queue and its writes: slices queued into one commit,
// the guarded commit of changed rows only, and settling the writes after it.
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
#include <set>
#include <unordered_set>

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
// A record's «شناسه», when it has one.
std::optional<long long> idOf(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto id = record.find("ID");
    if (id == record.end()) return std::nullopt;
    if (id->is_number_integer()) return id->get<long long>();
    if (id->is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(id->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

bool isNumberedList(const PgBackend::Address& address) {
    return std::any_of(std::begin(PgBackend::numberedLists), std::end(PgBackend::numberedLists),
                       [&](const PgBackend::NumberedList& list) {
                           return address.section == QLatin1String(list.section) &&
                                  address.key == QLatin1String(list.key);
                       });
}

QCoro::Task<void> waitDone(std::shared_ptr<PgBackend::Pending> p) {
    if (p->done) co_return;
    auto turn = std::make_shared<Completion>();
    p->waiters.push_back(turn);
    co_await Completion::wait(turn);
}
} // namespace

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
    } catch (const ServerOutOfReach&) {
        failure = std::current_exception();
        tellServerLost();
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
    // Guarded writes commit apart, after the rest: a guard another computer
    // moved holds back only them. A document's records guard keeps its group
    // whole instead: it is all stored or none of it.
    std::vector<std::shared_ptr<Pending>> guarded;
    const auto onVersions = [this](const QString& section) {
        const std::vector<std::shared_ptr<ReadGuard>> guards = guardsOf(section);
        return std::any_of(guards.begin(), guards.end(),
                           [](const std::shared_ptr<ReadGuard>& g) { return !g->versions.empty(); });
    };
    for (auto it = batch.begin(); it != batch.end();)
        if (onVersions((*it)->section)) {
            guarded.push_back(*it);
            it = batch.erase(it);
        } else {
            ++it;
        }
    for (std::vector<std::shared_ptr<Pending>>* part : {&batch, &guarded}) {
        if (part->empty()) continue;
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
        }(shared_from_this(), std::move(*part));
    }
}

QCoro::Task<std::map<QString, qint64>> PgBackend::bump(PgTransaction& tx, std::vector<QString> sections) {
    std::map<QString, qint64> versions;
    // Raised in the order the commit locked them in (byte order).
    const std::set<QString> ordered(sections.begin(), sections.end());
    PgTextArray names(ordered.begin(), ordered.end());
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
        std::string view;  // what the store holds when `json` was merged
    };
    struct Prepared {
        Address address;
        bool removed = false;
        bool records = false;
        std::vector<RowOut> rows; // inserted or updated
        std::vector<QString> deletions;
        std::unordered_set<QString> kept; // the pool thread's own
        std::vector<QString> told;        // merged: the store reads them again
        // A numbered list with new records: the numbers of the rows known.
        std::set<long long> idsStored;
    };
    struct Job {
        Address address;
        SliceChange change;
        KnownRows known;
        // The rows known when the write was made (its first unsent one):
        // rows read from the server since are another computer's, and a
        // write made without them neither removes nor overwrites them.
        std::shared_ptr<const KnownRows> base;
        // A record row read since the write was made, which its value leaves
        // as it was then (or never had).
        bool leftAlone(const QString& rid, const Known& now, const std::string_view* text,
                       const std::string* json) const {
            if (!base || rid.isEmpty()) return false;
            const auto then = base->find(rid);
            if (then == base->end()) return !text && !json;
            if (then->second.at == now.at) return false;
            if (text && unchangedFrom(then->second, *text)) return true;
            return json && heldOf(then->second) == *json;
        }
        // A record of the base this write leaves as it was, which another
        // computer deleted since (it is no longer known): it stays deleted.
        bool deletedSince(const QString& rid, std::string_view text) const {
            if (!base || rid.isEmpty()) return false;
            const auto then = base->find(rid);
            return then != base->end() && unchangedFrom(then->second, text);
        }
        // The store's text of a record is what it held of the base's row.
        static bool unchangedFrom(const Known& then, std::string_view text) {
            return heldOf(then) == text || (!then.given.empty() && then.given == text);
        }
        // What the store held of a record: the stored one, or its own since
        // a commit here merged the two.
        static const SharedText& heldOf(const Known& k) { return k.view.empty() ? k.json : k.view; }
        // A record this write changed, which the server holds otherwise than
        // the write was made from (another computer changed it since, or a
        // commit here merged it): the members changed here go onto the
        // stored record, never the whole record over theirs.
        std::optional<Json> mergedOnto(const QString& rid, const Known& now, const Json& ours) const {
            if (!base || rid.isEmpty() || !ours.is_object()) return std::nullopt;
            const auto then = base->find(rid);
            if (then == base->end()) return std::nullopt;
            const SharedText& from = heldOf(then->second);
            if (from == now.json) return std::nullopt;
            const Json was = Json::parse(from.str()), theirs = Json::parse(now.json.str());
            if (!was.is_object() || !theirs.is_object()) return std::nullopt;
            return BooksStore::mergedRecord(was, ours, theirs);
        }
    };
    // The known rows are lent to the pool thread and taken back after it:
    // copying a year of them would cost the window's thread more than the
    // whole write. Nothing else reads them meanwhile, as every server task
    // waits for this one.
    auto jobs = std::make_shared<std::vector<Job>>();
    for (const Address& a : order) {
        auto k = m_known.find(a);
        const auto unsent = m_outbox.find(a);
        jobs->push_back({a, last.at(a), k == m_known.end() ? KnownRows{} : std::move(k->second),
                         unsent == m_outbox.end() ? nullptr : unsent->second.base});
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
        const std::vector<std::string_view>& texts = handed->texts->views;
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
        std::vector<char> told(count, 0);
        splitOverThreads(count, partsForCount(count, 4096), [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const std::string_view text = texts[handed->items[i]];
                const double pos = positions.at(ids[i]);
                // Members of distinct records only are changed here.
                const auto known = job.known.find(ids[i]);
                if (known != job.known.end() &&
                    (known->second.json == text || (!known->second.given.empty() && known->second.given == text))) {
                    if (known->second.json == text && !known->second.view.empty()) {
                        // The store holds the merged record now.
                        known->second.view = {};
                        known->second.given = {};
                    }
                    if (known->second.pos == pos) continue;
                    if (job.leftAlone(ids[i], known->second, &text, nullptr)) continue;
                    // Only moved: the stored record goes to its new place.
                    RowOut o{ids[i], pos, known->second.json, {}, Kind::update, known->second.given,
                             known->second.view};
                    if (cipher)
                        toSeal[i] = Json::parse(known->second.json.str());
                    else
                        o.stored = QString::fromStdString(known->second.json.str());
                    made[i] = std::move(o);
                    continue;
                }
                if (known == job.known.end() && job.deletedSince(ids[i], text)) continue;
                Json value = Json::parse(text);
                RowOut o{ids[i], pos, PgRows::canonicalText(value), {}, Kind::unchanged, {}, {}};
                if (o.json != text) o.given = text;
                if (known != job.known.end() && known->second.json == o.json && known->second.pos == pos) {
                    known->second.given = std::move(o.given);
                    known->second.view = {};
                    continue;
                }
                if (known != job.known.end() && job.leftAlone(ids[i], known->second, &text, &o.json)) continue;
                bool merged = false;
                if (known != job.known.end())
                    if (std::optional<Json> onto = job.mergedOnto(ids[i], known->second, value)) {
                        // The store keeps its record until it reads the merged one.
                        o.view = std::move(o.json);
                        o.given = text;
                        value = std::move(*onto);
                        o.json = PgRows::canonicalText(value);
                        told[i] = o.json != o.view;
                        if (o.json == known->second.json && known->second.pos == pos) {
                            known->second.view = std::move(o.view);
                            known->second.given = std::move(o.given);
                            continue;
                        }
                        merged = true;
                    }
                o.kind = known == job.known.end() ? Kind::insert : Kind::update;
                if (cipher)
                    toSeal[i] = std::move(value);
                else if (merged)
                    o.stored = QString::fromStdString(value.dump());
                else
                    o.stored = QString::fromUtf8(text.data(), qsizetype(text.size()));
                made[i] = std::move(o);
            }
        });
        for (std::size_t i = 0; i < count; ++i)
            if (told[i]) p.told.push_back(ids[i]);

        // The shell row, as PgRows::rowsOfSlice makes it.
        Json shell = Json::object();
        shell[PgRows::markerKey] = "list";
        RowOut head{QString(), 0, PgRows::canonicalText(shell), {}, Kind::unchanged, {}, {}};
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
                    RowOut o{rid, row.pos, std::move(texts[i]), {}, Kind::unchanged, {}, {}};
                    const auto known = job.known.find(rid);
                    if (known != job.known.end() && known->second.json == o.json &&
                        known->second.pos == o.pos) {
                        if (!known->second.view.empty()) {
                            // The store holds the merged record now.
                            known->second.view = {};
                            known->second.given = {};
                        }
                        continue;
                    }
                    if (p.records && known != job.known.end() && job.leftAlone(rid, known->second, nullptr, &o.json))
                        continue;
                    if (p.records && known == job.known.end() && job.deletedSince(rid, o.json)) continue;
                    std::optional<Json> merged;
                    if (p.records && known != job.known.end())
                        merged = job.mergedOnto(rid, known->second, row.value);
                    if (merged) {
                        // The store keeps its record until it reads the merged one.
                        o.view = std::move(o.json);
                        o.json = PgRows::canonicalText(*merged);
                        if (o.json != o.view && !(known->second.view == o.view)) p.told.push_back(rid);
                        if (o.json == known->second.json && known->second.pos == o.pos) {
                            known->second.view = std::move(o.view);
                            known->second.given = {};
                            continue;
                        }
                    }
                    const Json& value = merged ? *merged : row.value;
                    o.kind = known == job.known.end() ? Kind::insert : Kind::update;
                    o.stored = QString::fromStdString(cipher ? cipher->seal(value).dump() : value.dump());
                    p.rows.push_back(std::move(o));
                }
                p.kept.reserve(rows.size());
                for (const auto& entry : rows)
                    p.kept.insert(entry.first);
            }
            for (const auto& [rid, k] : job.known)
                if (!p.kept.count(rid) && !(!p.removed && p.records && job.leftAlone(rid, k, nullptr, nullptr)))
                    p.deletions.push_back(rid);
            if (isNumberedList(p.address) &&
                std::any_of(p.rows.begin(), p.rows.end(),
                            [](const RowOut& o) { return o.kind == Kind::insert && !o.rid.isEmpty(); }))
                for (const auto& [rid, row] : job.known)
                    if (const auto n = idOf(Json::parse(row.json.str(), nullptr, false))) p.idsStored.insert(*n);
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
    std::set<QString> released; // the ids of records deleted, whose number claims go
    std::vector<RowAt> insertedOrder;
    std::map<RowAt, std::string> shellInserts; // the '' rows inserted, by their plain text
    // New records of numbered lists, whose «شناسه» the commit claims.
    struct Numbered {
        std::size_t insert = 0; // its place among the inserts
        std::size_t prepared = 0, row = 0;
        Json record;
        long long id = 0;
    };
    std::vector<Numbered> numbered;
    for (std::size_t pi = 0; pi < prepared.size(); ++pi) {
        Prepared& p = prepared[pi];
        const KnownRows* known = nullptr;
        if (auto k = m_known.find(p.address); k != m_known.end()) known = &k->second;
        const auto add = [&](Columns& c, const QString& rid) {
            c.s.emplace_back(p.address.section);
            c.k.emplace_back(p.address.key);
            c.y.push_back(p.address.year);
            c.r.emplace_back(rid);
        };
        const bool numberedList = isNumberedList(p.address);
        for (std::size_t ri = 0; ri < p.rows.size(); ++ri) {
            RowOut& o = p.rows[ri];
            if (o.kind == Kind::insert) {
                if (numberedList && !o.rid.isEmpty()) {
                    Json record = Json::parse(o.json, nullptr, false);
                    if (const std::optional<long long> id = idOf(record); id && *id >= 1)
                        numbered.push_back({inserts.size(), pi, ri, std::move(record), *id});
                }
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
            // A record deleted for good gives its number back: its claim goes
            // with it. A list turned into one row keeps its records.
            if (!rid.isEmpty() && (p.removed || p.records)) released.insert(rid);
        }
        if (!(!p.removed && p.records)) {
            checks.s.emplace_back(p.address.section);
            checks.k.emplace_back(p.address.key);
            checks.y.push_back(p.address.year);
            checks.all.push_back(p.removed);
        }
    }

    // The versions the guarded writes' rules were checked against, and the
    // records the guarded documents name.
    std::vector<std::shared_ptr<ReadGuard>> guards;
    std::map<QString, qint64> guarded;
    std::vector<ReadGuard::Need> needs;
    for (const QString& section : sections)
        for (std::shared_ptr<ReadGuard>& guard : guardsOf(section)) {
            if (std::find(guards.begin(), guards.end(), guard) != guards.end()) continue;
            for (const auto& [read, version] : guard->versions) guarded[read] = version;
            needs.insert(needs.end(), guard->needs.begin(), guard->needs.end());
            guards.push_back(std::move(guard));
        }
    // Every commit first locks the versions of what it writes, and a guarded
    // one those of what it read, all in one order (byte order, as bump raises
    // them), before it touches a row: two commits meeting on a section wait
    // for each other there and never crosswise on rows, and a delete and a
    // document naming its record are stored one after the other, the later
    // one seeing the earlier.
    std::set<QString> locked(sections.begin(), sections.end());
    for (const auto& [section, version] : guarded) locked.insert(section);
    for (const ReadGuard::Need& need : needs) locked.insert(need.section);

    std::map<RowAt, PgMoment> stamped;
    std::map<QString, qint64> versions;
    struct Renumbered {
        std::size_t prepared = 0;
        QString section, rid;
        Json record;
        long long from = 0, to = 0;
    };
    std::vector<Renumbered> renumbered;
    // Under the lock claimNumber takes: a number another computer claimed,
    // or one of a record known here, is taken; the record gets the first
    // free one. Every new record's number is claimed, so that a computer
    // that has not read it yet never gives it again.
    const auto claimNumbers = [&](PgTransaction& tx) -> QCoro::Task<void> {
        renumbered.clear();
        std::set<QString> keys;
        for (const Numbered& n : numbered)
            keys.insert(prepared[n.prepared].address.key);
        for (const QString& key : keys) {
            const auto [now, claims] = co_await lockClaims(tx, key);
            std::map<long long, QString> held; // live claims: number → tag
            for (const Claim& claim : claims)
                if (claim.at && now.micros - claim.at->micros < claimLifeMicros)
                    held[claim.rid.toLongLong()] = claim.tag;
            std::set<long long> taken;
            for (const Prepared& list : prepared)
                if (list.address.key == key) taken.insert(list.idsStored.begin(), list.idsStored.end());
            const auto free = [&](long long number, const QString& tag) {
                const auto claim = held.find(number);
                return !taken.count(number) && (claim == held.end() || claim->second == tag);
            };
            for (const Numbered& n : numbered) {
                Prepared& target = prepared[n.prepared];
                if (target.address.key != key) continue;
                const QString& tag = target.rows[n.row].rid;
                long long chosen = n.id;
                if (!free(chosen, tag))
                    for (chosen = 1; !free(chosen, tag); ++chosen) {
                    }
                taken.insert(chosen);
                held[chosen] = tag;
                // One claim per record: any other number it held goes.
                PgParams d;
                d[QStringLiteral("phone")] = m_phone;
                d[QStringLiteral("s")] = QStringLiteral("__claims");
                d[QStringLiteral("k")] = key;
                d[QStringLiteral("r")] = QString::number(chosen);
                d[QStringLiteral("t")] = tag;
                co_await tx.exec(QStringLiteral("DELETE FROM tovinel_rows WHERE phone = @phone AND section = @s AND "
                                                "key = @k AND rid <> @r AND value->>'tag' = @t"),
                                 d);
                co_await putClaim(tx, key, QString::number(chosen), tag, now);
                if (chosen == n.id) continue;
                // The store keeps its record until it reads this one.
                Json record = n.record;
                record["ID"] = chosen;
                RowOut& o = target.rows[n.row];
                const std::string storeText = o.given.empty() ? PgRows::canonicalText(n.record) : o.given;
                o.view = PgRows::canonicalText(n.record);
                o.given = storeText;
                o.json = PgRows::canonicalText(record);
                inserts.v[n.insert] = QString::fromStdString(m_cipher ? m_cipher->seal(record).dump() : record.dump());
                renumbered.push_back({n.prepared, target.address.section, tag, std::move(record), n.id, chosen});
            }
        }
    };
    std::function<QCoro::Task<void>(PgTransaction&)> writeRows = [&](PgTransaction& tx) -> QCoro::Task<void> {
        const QString phoneName = QStringLiteral("phone");
        co_await checkCipher(tx);
        if (afterCipherCheck) co_await afterCipherCheck();
        {
            // Locked in one order: a commit of another computer that raises
            // one of them waits for this one, or this one sees its version. A
            // section without a version yet gets one at 0, which is what no
            // version means, so that it is locked too.
            PgParams g;
            g[phoneName] = m_phone;
            g[QStringLiteral("s")] = PgTextArray(locked.begin(), locked.end());
            const PgResult now = co_await tx.exec(
                QStringLiteral("INSERT INTO tovinel_versions (phone, section, version) SELECT @phone, s, 0 FROM "
                               "unnest(@s::_text) AS s ON CONFLICT (phone, section) DO UPDATE SET version = "
                               "tovinel_versions.version RETURNING section, version"),
                g);
            std::map<QString, qint64> held;
            for (int i = 0; i < now.rows(); ++i) held[now.text(i, 0)] = now.toInt(i, 1);
            for (const auto& [section, version] : guarded) {
                const auto found = held.find(section);
                if ((found == held.end() ? 0 : found->second) == version) continue;
                for (const std::shared_ptr<ReadGuard>& guard : guards)
                    if (guard->versions.count(section)) guard->moved = true;
                throw ReadsMoved();
            }
        }
        if (!needs.empty()) {
            PgParams n;
            n[phoneName] = m_phone;
            PgTextArray s, k, r;
            for (const ReadGuard::Need& need : needs) {
                s.emplace_back(need.section);
                k.emplace_back(need.key);
                r.emplace_back(need.rid);
            }
            n[QStringLiteral("s")] = s;
            n[QStringLiteral("k")] = k;
            n[QStringLiteral("r")] = r;
            const PgResult missing = co_await tx.exec(
                QStringLiteral("SELECT u.r FROM unnest(@s::_text, @k::_text, @r::_text) AS u(s, k, r) WHERE NOT "
                               "EXISTS (SELECT 1 FROM tovinel_rows t WHERE t.phone = @phone AND t.section = u.s "
                               "AND t.key = u.k AND t.rid = u.r) LIMIT 1"),
                n);
            if (missing.rows() > 0) {
                // Deleted on another computer since the document was checked.
                for (const std::shared_ptr<ReadGuard>& guard : guards)
                    if (!guard->needs.empty()) guard->moved = true;
                throw ReadsMoved();
            }
        }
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
        if (!numbered.empty()) co_await claimNumbers(tx);
        // A record that only moved to another year is still there.
        for (const Columns* kept : {&inserts, &updates})
            for (const std::optional<QString>& rid : kept->r)
                if (rid) released.erase(*rid);
        if (!released.empty()) {
            PgParams c;
            c[phoneName] = m_phone;
            c[QStringLiteral("r")] = PgTextArray(released.begin(), released.end());
            co_await tx.exec(QStringLiteral("DELETE FROM tovinel_rows WHERE phone = @phone AND section = "
                                            "'__claims' AND value->>'tag' = ANY(@r::_text)"),
                             c);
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
            rows[o.rid] = Known{stamped.at({p.address, o.rid}), o.pos, std::move(o.json), std::move(o.given),
                                std::move(o.view)};
        if (rows.empty()) m_known.erase(p.address);
    }
    // A later write of a slice, waiting still, goes on from the rows this
    // commit stored, or its replay would read them as another computer's.
    // Only from those: rows read from the server since it was made stay out
    // of its base, as its value, made without them, must leave them alone.
    std::map<Address, qint64> committedSeqs;
    for (const auto& p : batch)
        for (const auto& [address, seq] : p->seqs)
            committedSeqs[address] = std::max(committedSeqs[address], seq);
    for (const Prepared& p : prepared) {
        const auto entry = m_outbox.find(p.address);
        const auto committed = committedSeqs.find(p.address);
        if (entry == m_outbox.end() || committed == committedSeqs.end() ||
            entry->second.seq <= committed->second)
            continue;
        KnownRows base = entry->second.base ? *entry->second.base : KnownRows{};
        for (const QString& rid : p.deletions)
            base.erase(rid);
        if (const auto now = m_known.find(p.address); now != m_known.end())
            for (const RowOut& o : p.rows)
                if (const auto stored = now->second.find(o.rid); stored != now->second.end())
                    base[o.rid] = stored->second;
        entry->second.base = std::make_shared<const KnownRows>(std::move(base));
    }
    for (const QString& s : sections)
        ++m_writeCounts[s];
    // Records merged with another computer's change, or given another
    // «شناسه»: the store still holds its own and reads the stored ones, as
    // another computer's change.
    for (Renumbered& r : renumbered)
        prepared[r.prepared].told.push_back(r.rid);
    if (!renumbered.empty() && idMoved)
        QTimer::singleShot(0, &m_context, [moved = std::move(renumbered)] {
            if (!idMoved) return;
            for (const Renumbered& r : moved)
                idMoved(r.section, r.record, r.from, r.to);
        });
    std::map<QString, RowRefs> merged;
    for (const Prepared& p : prepared)
        for (const QString& rid : p.told)
            merged[p.address.section].insert({p.address.key, p.address.year, rid});
    if (!merged.empty() && m_onChange)
        QTimer::singleShot(0, &m_context, [weak = weak_from_this(), merged] {
            const std::shared_ptr<PgBackend> self = weak.lock();
            if (!self || self->m_closed || !self->m_onChange) return;
            for (const auto& [section, rows] : merged)
                self->m_onChange(section, rows, std::nullopt);
        });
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
                if (entry == m_outbox.end()) continue;
                // A later write of the slice waits still: commit() moved its
                // base on to the rows just stored.
                if (entry->second.seq <= seq) m_outbox.erase(entry);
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
