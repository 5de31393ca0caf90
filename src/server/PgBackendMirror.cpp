// The backend's side of the offline copy: keeping the mirror's rows in step
// with what is known of the server, saving the outbox, and adopting the
// mirror when the backend connects.
#include "container/Completion.h"
#include "platform/DevLog.h"
#include "server/PgBackend.h"
#include "server/PgBackendParts.h"
#include "server/PgErrorText.h"
#include "storage/Background.h"
#include "storage/StorageErrors.h"

#include <QTimer>
#include <climits>
#include <set>

namespace {

QString describe(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

SliceMap sliceOf(const UnsentEntry& entry) {
    SliceChange change;
    change.slice = {entry.key, entry.year};
    if (!entry.value.is_null()) change.value = entry.value;
    SliceMap out;
    out.push_back(std::move(change));
    return out;
}

UnsentChange unsentOf(const UnsentEntry& entry) {
    UnsentChange out;
    out.section = entry.section;
    out.key = entry.key;
    out.year = entry.year;
    if (!entry.value.is_null()) out.value = entry.value;
    Json base = Json::object();
    for (const auto& [rid, row] : entry.base)
        base[rid.toStdString()] = Json::array({row.at.micros, row.pos, row.json});
    out.base = std::move(base);
    return out;
}

// What sending stored entries again came to (a task cannot answer an
// exception_ptr itself).
struct ReplaySent {
    std::exception_ptr failure;
};

PgBackend::KnownRows knownOf(const UnsentEntry& entry) {
    PgBackend::KnownRows rows;
    for (const auto& [rid, row] : entry.base)
        rows[rid] = {row.at, row.pos, row.json};
    return rows;
}

} // namespace

// --- Mirrored rows ---------------------------------------------------------------

void PgBackend::mirrorAddresses(const std::vector<Address>& addresses) {
    if (!m_mirror) return;
    try {
        const std::map<MirrorAddress, MirrorRow>& mirrored = m_mirror->rows();
        MirrorChange change;
        for (const Address& a : addresses) {
            const auto known = m_known.find(a);
            // What the mirror holds of the slice that is no longer there.
            for (auto it = mirrored.lower_bound({a.section, a.key, a.year, QString()});
                 it != mirrored.end() && it->first.section == a.section && it->first.key == a.key &&
                 it->first.year == a.year;
                 ++it)
                if (known == m_known.end() || !known->second.count(it->first.rid))
                    change.emplace_back(it->first, std::nullopt);
            if (known == m_known.end()) continue;
            for (const auto& [rid, row] : known->second) {
                const MirrorAddress at{a.section, a.key, a.year, rid};
                const auto there = mirrored.find(at);
                if (there != mirrored.end() && there->second.at == row.at && there->second.pos == row.pos) continue;
                // Kept as the server keeps it: sealed when the books are.
                std::string stored = m_cipher ? m_cipher->seal(Json::parse(row.json.str())).dump() : row.json.str();
                change.emplace_back(at, MirrorRow{row.at, row.pos, std::move(stored)});
            }
        }
        m_mirror->apply(change);
        m_mirror->markSynced();
    } catch (...) {
        // The server stays authoritative; the next load writes the rows again.
        DevLog::write(QStringLiteral("The offline copy was not updated: ") + describe(std::current_exception()));
    }
}

void PgBackend::mirrorSection(const QString& section) {
    if (!m_mirror) return;
    std::vector<Address> addresses;
    for (auto it = m_known.lower_bound({section, QString(), INT_MIN}); it != m_known.end() && it->first.section == section;
         ++it)
        addresses.push_back(it->first);
    const std::map<MirrorAddress, MirrorRow>& mirrored = m_mirror->rows();
    for (auto it = mirrored.lower_bound({section, QString(), INT_MIN, QString()});
         it != mirrored.end() && it->first.section == section; ++it) {
        const Address a{section, it->first.key, it->first.year};
        if (!m_known.count(a) && (addresses.empty() || !(addresses.back() == a))) addresses.push_back(a);
    }
    mirrorAddresses(addresses);
}

// --- Saving the outbox -------------------------------------------------------------

void PgBackend::saveOutbox() {
    if (!m_mirror) return;
    // A save still under way may be writing entries that are settled by now:
    // only a save queued after it empties the stored outbox again.
    if (m_outbox.empty() && !m_outboxStored && !m_outboxSaving && m_mirror->outboxSize() == 0) return;
    struct Entry {
        Address address;
        std::shared_ptr<const std::string> text;
        std::shared_ptr<const KnownRows> base;
        qint64 since = 0;
        qint64 group = 0;
    };
    auto snapshot = std::make_shared<std::vector<Entry>>();
    for (const auto& [address, entry] : m_outbox)
        snapshot->push_back({address, entry.text, entry.base, entry.since, entry.group});
    std::stable_sort(snapshot->begin(), snapshot->end(),
                     [](const Entry& a, const Entry& b) { return a.since < b.since; });
    const std::optional<BooksCipher> cipher = m_cipher;
    const std::shared_ptr<PgFileMirror> mirror = m_mirror;
    std::weak_ptr<PgBackend> weak = weak_from_this();
    m_outboxSaves.push_back([snapshot, cipher, mirror, weak]() -> QCoro::Task<void> {
        try {
            std::function<QStringList()> encode = [snapshot, cipher] {
                QStringList texts;
                for (const Entry& e : *snapshot) {
                    UnsentEntry entry;
                    entry.section = e.address.section;
                    entry.key = e.address.key;
                    entry.year = e.address.year;
                    entry.value = e.text ? Json::parse(*e.text) : Json();
                    entry.group = e.group;
                    if (e.base)
                        for (const auto& [rid, row] : *e.base)
                            entry.base[rid] = {row.at, row.pos, row.view.empty() ? row.json.str() : row.view.str()};
                    texts.push_back(QString::fromStdString(PgMirror::encodeUnsent(entry, cipher)));
                }
                return texts;
            };
            if (outboxEncoding) co_await outboxEncoding();
            const QStringList texts = co_await runInBackground<QStringList>(std::move(encode));
            mirror->setOutbox(texts);
            co_await mirror->flush();
            if (auto self = weak.lock()) self->m_outboxStored = !texts.isEmpty();
        } catch (...) {
            // The next save writes the whole outbox again.
            DevLog::write(QStringLiteral("The unsent changes were not saved to the offline copy: ") +
                          describe(std::current_exception()));
        }
    });
    if (!m_outboxSaving) {
        m_outboxSaving = true;
        QCoro::Task<void> running = runOutboxSaves();
    }
}

QCoro::Task<void> PgBackend::runOutboxSaves() {
    std::shared_ptr<PgBackend> keep = shared_from_this();
    while (!m_outboxSaves.empty()) {
        std::function<QCoro::Task<void>()> step = std::move(m_outboxSaves.front());
        m_outboxSaves.erase(m_outboxSaves.begin());
        co_await step();
    }
    m_outboxSaving = false;
    for (const auto& waiter : std::exchange(m_outboxIdle, {}))
        waiter->finish();
}

QCoro::Task<void> PgBackend::outboxSaved() {
    if (!m_outboxSaving) co_return;
    auto idle = std::make_shared<Completion>();
    m_outboxIdle.push_back(idle);
    co_await Completion::wait(idle);
}

// --- Unsent changes the server holds already ----------------------------------------

namespace {

// The rows of a slice as read from the server.
struct ReadRow {
    QString rid;
    double pos = 0;
    std::string stored;
    PgMoment at;
};

// The rows read, as known rows; nullopt when one cannot be opened.
std::optional<PgBackend::KnownRows> openedRows(const std::vector<ReadRow>& read,
                                               const std::optional<BooksCipher>& cipher) {
    try {
        PgBackend::KnownRows rows;
        for (const ReadRow& row : read) {
            const std::optional<Json> opened = openValue(Json::parse(row.stored), cipher);
            if (!opened) return std::nullopt;
            rows[row.rid] = {row.at, row.pos, PgRows::canonicalText(*opened)};
        }
        return rows;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the rows read hold the entry's change as its commit would have
// stored it: each row it writes (as the texts and positions made from its
// base) and none it removes; a slice kept as one row, or removed, must be
// the same as a whole. Rows of records it left alone may have changed since.
bool holdsChange(const UnsentEntry& entry, const PgBackend::KnownRows& rows) {
    try {
        if (entry.value.is_null()) return rows.empty();
        PgPositions previous;
        for (const auto& [rid, base] : entry.base)
            previous[rid] = base.pos;
        const PgRowMap wanted = PgRows::rowsOfSlice(entry.value, previous);
        const bool records = PgRows::storedAsRecords(wanted);
        if (!records && wanted.size() != rows.size()) return false;
        std::set<QString> kept;
        for (const auto& [rid, row] : wanted) {
            kept.insert(rid);
            const std::string text = PgRows::canonicalText(row.value);
            const auto base = entry.base.find(rid);
            const bool written = base == entry.base.end() || base->second.json != text || base->second.pos != row.pos;
            if (records && !written) continue;
            const auto there = rows.find(rid);
            if (there == rows.end() || there->second.pos != row.pos || !(there->second.json == text)) return false;
        }
        for (const auto& [rid, base] : entry.base)
            if (!kept.count(rid) && rows.count(rid)) return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The entry's base as the server holds it now, for a commit that goes onto
// another computer's changes as a live one goes onto rows read since: each
// record of the base as stored now (or gone, when deleted there). Records
// added there stay unknown, so a write never takes them for its own; the
// slice's own row keeps its old stamp unless its text is unchanged, so a
// slice kept as one value changed there is still refused.
PgBackend::KnownRows rebasedRows(const UnsentEntry& entry, const PgBackend::KnownRows& read) {
    PgBackend::KnownRows rows = knownOf(entry);
    for (auto it = rows.begin(); it != rows.end();) {
        const auto there = read.find(it->first);
        if (it->first.isEmpty()) {
            if (there != read.end() && there->second.json == it->second.json) it->second = there->second;
            ++it;
        } else if (there == read.end()) {
            it = rows.erase(it);
        } else {
            it->second = there->second;
            ++it;
        }
    }
    return rows;
}

} // namespace

QCoro::Task<PgBackend::OnServer> PgBackend::compareWithServer(std::vector<UnsentEntry> entries) {
    std::vector<std::vector<ReadRow>> read(entries.size());
    // The rows of every entry's slice in one read, each row tagged with its
    // entry's place.
    PgParams p;
    p[QStringLiteral("phone")] = m_phone;
    PgTextArray sections, keys;
    std::vector<int> years;
    for (const UnsentEntry& entry : entries) {
        sections.emplace_back(entry.section);
        keys.emplace_back(entry.key);
        years.push_back(entry.year);
    }
    p[QStringLiteral("s")] = std::move(sections);
    p[QStringLiteral("k")] = std::move(keys);
    p[QStringLiteral("y")] = std::move(years);
    std::function<QCoro::Task<void>()> task = [&]() -> QCoro::Task<void> {
        const PgResult r = co_await m_conn->exec(
            QStringLiteral("SELECT u.i::int4, t.rid, t.pos, t.value::text, t.updated_at FROM unnest(@s::_text, "
                           "@k::_text, @y::_int4) WITH ORDINALITY AS u(s, k, y, i) JOIN tovinel_rows t ON "
                           "t.phone = @phone AND t.section = u.s AND t.key = u.k AND t.year = u.y"),
            p);
        for (int j = 0; j < r.rows(); ++j) {
            const qint64 at = r.toInt(j, 0) - 1;
            if (at < 0 || at >= static_cast<qint64>(entries.size())) continue;
            read[static_cast<std::size_t>(at)].push_back(
                {r.text(j, 1), r.toDouble(j, 2), r.bytes(j, 3).toStdString(), r.toMoment(j, 4)});
        }
    };
    co_await serial(std::move(task));
    std::vector<KnownRows> opened;
    bool held = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::optional<KnownRows> rows = openedRows(read[i], m_cipher);
        if (!rows) co_return OnServer::unopened;
        held = held && holdsChange(entries[i], *rows);
        opened.push_back(std::move(*rows));
    }
    // Held: the known rows, and the copy's, become the server's. Not held:
    // the rows of the bases are known as the server holds them; the copy
    // follows once the entries are stored.
    std::vector<Address> addresses;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Address address{entries[i].section, entries[i].key, entries[i].year};
        KnownRows rows = held ? std::move(opened[i]) : rebasedRows(entries[i], opened[i]);
        if (rows.empty())
            m_known.erase(address);
        else
            m_known[address] = std::move(rows);
        addresses.push_back(address);
    }
    if (held) mirrorAddresses(addresses);
    co_return held ? OnServer::stored : OnServer::rebased;
}

// --- Adopting the mirror --------------------------------------------------------------

QCoro::Task<void> PgBackend::adopt(std::shared_ptr<PgFileMirror> mirror, std::optional<Json> meta) {
    m_mirror = mirror;
    mirror->setMeta(meta);
    struct Rebuilt {
        std::map<Address, KnownRows> known;
        bool broken = false;
    };
    auto rows = std::make_shared<std::vector<std::pair<MirrorAddress, MirrorRow>>>(mirror->rows().begin(),
                                                                                   mirror->rows().end());
    const std::optional<BooksCipher> cipher = m_cipher;
    std::function<Rebuilt()> rebuild = [rows, cipher] {
        Rebuilt out;
        for (const auto& [at, row] : *rows) {
            try {
                Json value = Json::parse(row.stored);
                if (BooksCipher::isSealed(value)) {
                    if (!cipher) return Rebuilt{{}, true};
                    value = cipher->open(value);
                }
                out.known[{at.section, at.key, at.year}][at.rid] = {row.at, row.pos, PgRows::canonicalText(value)};
            } catch (const std::exception&) {
                return Rebuilt{{}, true};
            }
        }
        return out;
    };
    Rebuilt rebuilt = co_await runInBackground<Rebuilt>(std::move(rebuild));
    if (rebuilt.broken) {
        // Conflict checks start from what is read of the server instead.
        DevLog::write(QStringLiteral("The offline copy's rows cannot be opened; they are forgotten"));
        m_known.clear();
        mirror->clearRows();
    } else {
        m_known = std::move(rebuilt.known);
    }
    co_await replayOutbox();
}

void PgBackend::keepUnsent(const UnsentEntry& entry, qint64 group) {
    const Address address{entry.section, entry.key, entry.year};
    if (m_outbox.count(address)) return;
    OutboxEntry kept;
    kept.group = group;
    kept.text = entry.value.is_null() ? nullptr : std::make_shared<const std::string>(entry.value.dump());
    kept.seq = ++m_outboxSeq;
    kept.since = kept.seq;
    kept.base = std::make_shared<const KnownRows>(knownOf(entry));
    m_outbox[address] = std::move(kept);
}

QCoro::Task<void> PgBackend::replayOutbox() {
    if (!m_mirror) co_return;
    const QStringList stored = m_mirror->outbox();
    if (stored.isEmpty()) co_return;
    m_outboxStored = true;
    std::vector<UnsentEntry> entries;
    for (const QString& text : stored) {
        try {
            entries.push_back(PgMirror::decodeUnsent(text.toStdString(), m_cipher));
        } catch (...) {
            // Never sent with a key that does not fit, never dropped either.
            DevLog::write(QStringLiteral("An unsent change of the offline copy cannot be read; it is set aside: ") +
                          describe(std::current_exception()));
            UnsentChange kept;
            kept.unreadable = text.toStdString();
            m_notSent.push_back(std::move(kept));
        }
    }
    // The entries of one group are sent together and stored or set aside
    // together: a voucher never lands without its bank movement. An entry
    // of an older outbox, without a group, stands alone. Each group gets an
    // id of this backend's, so later writes never join it by chance.
    std::vector<std::vector<std::size_t>> groups;
    std::vector<qint64> groupIds;
    {
        std::map<qint64, std::size_t> byStored;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const qint64 storedGroup = entries[i].group;
            const auto found = storedGroup != 0 ? byStored.find(storedGroup) : byStored.end();
            if (found != byStored.end()) {
                groups[found->second].push_back(i);
                continue;
            }
            if (storedGroup != 0) byStored[storedGroup] = groups.size();
            groups.push_back({i});
            groupIds.push_back(++m_groupSeq);
        }
    }
    // Each write is checked against the rows it was made on.
    const auto restoreBase = [this](const UnsentEntry& entry) {
        const Address address{entry.section, entry.key, entry.year};
        KnownRows rows = knownOf(entry);
        if (rows.empty())
            m_known.erase(address);
        else
            m_known[address] = std::move(rows);
    };
    // The entries of the listed groups in one batch; the first failure.
    const auto send = [&](std::vector<std::size_t> which) -> QCoro::Task<ReplaySent> {
        std::vector<QCoro::Task<void>> writes;
        std::function<QCoro::Task<void>()> handOver = [&]() -> QCoro::Task<void> {
            for (const std::size_t g : which)
                for (const std::size_t i : groups[g]) {
                    SliceMap change = sliceOf(entries[i]);
                    writes.push_back(writeInGroup(entries[i].section, std::move(change), groupIds[g]));
                }
            co_return;
        };
        std::exception_ptr failure;
        try {
            co_await batch(std::move(handOver));
        } catch (...) {
            failure = std::current_exception();
        }
        for (QCoro::Task<void>& write : writes) {
            try {
                co_await std::move(write);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        co_return ReplaySent{failure};
    };
    // Refused for good: another computer changed the same rows, or the server
    // will never take what the entries hold.
    const auto isConflict = [](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const BooksConflict&) {
            return true;
        } catch (...) {
        }
        return false;
    };
    const auto refusedForGood = [&](std::exception_ptr failure) {
        return isConflict(failure) || isPgContentRefusal(failure);
    };

    for (const UnsentEntry& entry : entries)
        restoreBase(entry);
    std::vector<std::size_t> all(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        all[g] = g;
    const std::exception_ptr failure = (co_await send(std::move(all))).failure;
    if (failure && !refusedForGood(failure)) std::rethrow_exception(failure);

    if (failure) {
        // Nothing of them was stored: group by group, so that only the groups
        // the server refuses are set aside.
        std::vector<std::size_t> refused;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            for (const std::size_t i : groups[g])
                restoreBase(entries[i]);
            std::vector<std::size_t> one(1, g);
            std::exception_ptr single = (co_await send(std::move(one))).failure;
            if (!single) continue;
            if (isConflict(single)) {
                // A commit whose answer was lost left its entries waiting:
                // when the server holds their values already, they are
                // stored. Otherwise another computer changed their rows
                // since: they go once more onto the rows as stored now, so
                // a record changed on both keeps both changes.
                std::vector<UnsentEntry> sent;
                for (const std::size_t i : groups[g])
                    sent.push_back(entries[i]);
                OnServer there = OnServer::unopened;
                try {
                    there = co_await compareWithServer(std::move(sent));
                } catch (...) {
                    single = std::current_exception();
                }
                if (there == OnServer::stored) {
                    DevLog::write(QStringLiteral("Unsent changes of ") + entries[groups[g][0]].section +
                                  QStringLiteral(" were stored already; they leave the outbox"));
                    for (const std::size_t i : groups[g]) {
                        const auto waiting = m_outbox.find({entries[i].section, entries[i].key, entries[i].year});
                        if (waiting != m_outbox.end() && waiting->second.group == groupIds[g]) m_outbox.erase(waiting);
                    }
                    continue;
                }
                if (there == OnServer::rebased) {
                    // Waiting again on their own bases (a conflict took
                    // them out of the outbox): only what they changed goes.
                    for (const std::size_t i : groups[g])
                        keepUnsent(entries[i], groupIds[g]);
                    std::vector<std::size_t> again(1, g);
                    single = (co_await send(std::move(again))).failure;
                    if (!single) continue;
                }
            }
            if (refusedForGood(single)) {
                if (!isConflict(single))
                    DevLog::write(QStringLiteral("The server refused unsent changes of ") +
                                  entries[groups[g][0]].section +
                                  QStringLiteral(" for what they hold; they are set aside: ") + describe(single));
                // A refused commit leaves its entries waiting; set aside, they
                // are not sent again.
                for (const std::size_t i : groups[g]) {
                    const auto waiting = m_outbox.find({entries[i].section, entries[i].key, entries[i].year});
                    if (waiting != m_outbox.end() && waiting->second.group == groupIds[g]) m_outbox.erase(waiting);
                }
                refused.push_back(g);
                continue;
            }
            // Kept for the next connection: the untried groups and those
            // refused so far stay in the outbox that close() saves.
            for (std::size_t k = 0; k < groups.size(); ++k)
                if (k > g || std::find(refused.begin(), refused.end(), k) != refused.end())
                    for (const std::size_t i : groups[k])
                        keepUnsent(entries[i], groupIds[k]);
            std::rethrow_exception(single);
        }
        for (const std::size_t g : refused)
            for (const std::size_t i : groups[g])
                m_notSent.push_back(unsentOf(entries[i]));
    }
    saveOutbox();
    co_await outboxSaved();
}
