// The backend's reads: the books' key record, loading a section (only rows
// new or changed since last seen, a whole section in pieces through a
// cursor), erasing a section and replacing the whole books.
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

} // namespace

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
            // The store is given the stored record: any text of its own goes.
            fresh[at.address][at.rid] = Known{k->second.at, listed.toDouble(i, 3), k->second.json,
                                              k->second.view.empty() ? k->second.given : SharedText{}};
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
