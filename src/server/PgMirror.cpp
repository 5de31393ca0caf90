#include "server/PgMirror.h"

#include "container/VeskSecureStorage.h"
#include "platform/DevLog.h"
#include "server/PgRows.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"

#include <QDateTime>
#include <cmath>
#include <stdexcept>

namespace {

const QChar kUnit(0x1F);
const QString kServer = QStringLiteral("server");
const QString kOutbox = QStringLiteral("outbox");
const QString kMeta = QStringLiteral("meta");
const QString kSyncedAt = QStringLiteral("syncedAt");

QString fromUtf8String(const std::string& s) { return QString::fromStdString(s); }

// A decimal integer, sign allowed, nothing else.
std::optional<int> decimal(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || text.isEmpty() || text.trimmed() != text || text.startsWith(u'+')) return std::nullopt;
    return n;
}

} // namespace

// --- Outbox entries ---------------------------------------------------------------

std::string PgMirror::encodeUnsent(const UnsentEntry& entry, const std::optional<BooksCipher>& cipher) {
    Json base = Json::object();
    for (const auto& [rid, row] : entry.base)
        base[rid.toStdString()] = Json::array({row.at.micros, row.pos, row.json});
    Json out = Json::object();
    out["s"] = entry.section.toStdString();
    out["k"] = entry.key.toStdString();
    out["y"] = entry.year;
    out["v"] = entry.value;
    out["b"] = std::move(base);
    if (entry.group != 0) out["g"] = entry.group;
    return cipher ? cipher->seal(out).dump() : out.dump();
}

UnsentEntry PgMirror::decodeUnsent(const std::string& text, const std::optional<BooksCipher>& cipher) {
    Json doc = Json::parse(text);
    if (BooksCipher::isSealed(doc)) {
        if (!cipher) throw BooksLocked(Json::object(), false);
        doc = cipher->open(doc);
    }
    if (!doc.is_object()) throw std::invalid_argument("an unsent entry is not an object");
    UnsentEntry entry;
    entry.section = fromUtf8String(doc.at("s").get<std::string>());
    entry.key = fromUtf8String(doc.at("k").get<std::string>());
    const Json& year = doc.at("y");
    if (!year.is_number()) throw std::invalid_argument("an unsent entry's year is not a number");
    entry.year = static_cast<int>(std::trunc(year.get<double>()));
    entry.value = doc.contains("v") ? doc.at("v") : Json();
    if (const auto b = doc.find("b"); b != doc.end() && !b->is_null()) {
        if (!b->is_object()) throw std::invalid_argument("an unsent entry's base is not an object");
        for (const auto& [rid, row] : b->items()) {
            if (!row.is_array() || row.size() != 3) throw std::invalid_argument("a base row is not a triple");
            entry.base[fromUtf8String(rid)] = {PgMoment{row.at(0).get<qint64>()}, row.at(1).get<double>(),
                                   row.at(2).get<std::string>()};
        }
    }
    if (const auto g = doc.find("g"); g != doc.end() && !g->is_null()) {
        if (!g->is_number_integer()) throw std::invalid_argument("an unsent entry's group is not a whole number");
        entry.group = g->get<qint64>();
    }
    return entry;
}

QString PgMirror::containerName(const QString& phone) {
    QString kept;
    for (QChar c : phone)
        if ((c >= u'0' && c <= u'9') || c == u'+') kept += c;
    return QStringLiteral("PgMirror+") + kept;
}

QString PgMirror::rowKey(const MirrorAddress& a) {
    return QStringLiteral("r") + kUnit + a.section + kUnit + a.key + kUnit + QString::number(a.year) + kUnit +
           a.rid;
}

// --- The container ----------------------------------------------------------------

QCoro::Task<std::shared_ptr<PgFileMirror>> PgFileMirror::open(QString folder, QString phone, QString identity) {
    VeskSecureStorage* box = co_await FileBackend::openContainer(PgMirror::containerName(phone), folder);
    std::shared_ptr<PgFileMirror> mirror(new PgFileMirror(box));
    const Json* server = box->read(kServer);
    if (!server || !server->is_string() || fromUtf8String(server->get<std::string>()) != identity) {
        // Unsent changes made for another server are never sent to this one,
        // nor lost: they go aside, as stored.
        for (const QString& text : mirror->outbox()) {
            UnsentChange kept;
            kept.unreadable = text.toStdString();
            mirror->m_dropped.push_back(std::move(kept));
        }
        box->erase();
        box->write(kServer, identity.toStdString());
        co_await box->flush();
    }
    mirror->index();
    co_return mirror;
}

void PgFileMirror::index() {
    m_rows.clear();
    for (const QString& name : m_box->getKeys()) {
        if (!name.startsWith(QStringLiteral("r") + kUnit)) continue;
        const QStringList parts = name.split(kUnit);
        if (parts.size() != 5) continue;
        const std::optional<int> year = decimal(parts[3]);
        if (!year) continue;
        const Json* value = m_box->read(name);
        if (!value || !value->is_array() || value->size() != 3) continue;
        try {
            const Json& stored = value->at(2);
            m_rows[{parts[1], parts[2], *year, parts[4]}] = {
                PgMoment{value->at(0).get<qint64>()}, value->at(1).get<double>(),
                stored.is_string() ? stored.get<std::string>() : stored.dump()};
        } catch (const std::exception&) {
            // A row of the wrong shape stays in the container, unused.
        }
    }
}

std::optional<Json> PgFileMirror::meta() const {
    const Json* meta = m_box->read(kMeta);
    if (!meta || !meta->is_object()) return std::nullopt;
    return *meta;
}

std::optional<QDateTime> PgFileMirror::syncedAt() const {
    const Json* at = m_box->read(kSyncedAt);
    if (!at || !at->is_number()) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(at->get<double>())).toLocalTime();
}

QStringList PgFileMirror::outbox() const {
    QStringList out;
    const Json* list = m_box->read(kOutbox);
    if (!list || !list->is_array()) return out;
    for (const Json& item : *list)
        out.push_back(item.is_string() ? fromUtf8String(item.get<std::string>()) : fromUtf8String(item.dump()));
    return out;
}

void PgFileMirror::setOutbox(const QStringList& entries) {
    Json list = Json::array();
    for (const QString& text : entries)
        list.push_back(text.toStdString());
    m_box->write(kOutbox, std::move(list));
}

QCoro::Task<void> PgFileMirror::flush() {
    m_box->save();
    co_await m_box->flush();
}

void PgFileMirror::apply(const MirrorChange& change) {
    std::vector<std::pair<QString, Json>> batch;
    for (const auto& [address, row] : change) {
        if (!row) {
            m_rows.erase(address);
            m_box->remove(PgMirror::rowKey(address));
            continue;
        }
        m_rows[address] = *row;
        batch.emplace_back(PgMirror::rowKey(address), Json::array({row->at.micros, row->pos, row->stored}));
    }
    if (!batch.empty()) m_box->writeAll(batch);
}

void PgFileMirror::markSynced() { m_box->write(kSyncedAt, QDateTime::currentMSecsSinceEpoch()); }

void PgFileMirror::setMeta(const std::optional<Json>& meta) {
    if (meta)
        m_box->write(kMeta, *meta);
    else
        m_box->remove(kMeta);
}

void PgFileMirror::clearRows() {
    MirrorChange change;
    for (const auto& [address, row] : m_rows)
        change.emplace_back(address, std::nullopt);
    apply(change);
}

void PgFileMirror::dropSection(const QString& section) {
    MirrorChange change;
    for (const auto& [address, row] : m_rows)
        if (address.section == section) change.emplace_back(address, std::nullopt);
    apply(change);
}

// --- Read-only books over the mirror -------------------------------------------------

QCoro::Task<SectionSlices> PgMirrorBackend::load(QString section) {
    std::map<std::pair<QString, int>, PgRowMap> groups;
    std::vector<std::pair<QString, int>> order;
    for (const auto& [address, row] : m_mirror->rows()) {
        if (address.section != section) continue;
        Json value = Json::parse(row.stored);
        if (BooksCipher::isSealed(value)) {
            if (!m_cipher) throw BooksLocked(Json::object(), false);
            value = m_cipher->open(value);
        }
        const std::pair<QString, int> slice{address.key, address.year};
        if (!groups.count(slice)) order.push_back(slice);
        groups[slice].emplace_back(address.rid, PgRow{row.pos, std::move(value)});
    }
    // key → year → value, keys in the order first met.
    std::vector<QString> keys;
    std::map<QString, std::map<int, Json>> slices;
    for (const auto& slice : order) {
        if (!slices.count(slice.first)) keys.push_back(slice.first);
        slices[slice.first][slice.second] = PgRows::assembleSlice(std::move(groups[slice]));
    }
    // The unsent writes on top: what this computer last saw of its books.
    for (const QString& text : m_mirror->outbox()) {
        try {
            UnsentEntry entry = PgMirror::decodeUnsent(text.toStdString(), m_cipher);
            if (entry.section != section) continue;
            if (entry.value.is_null()) {
                if (auto found = slices.find(entry.key); found != slices.end()) found->second.erase(entry.year);
                continue;
            }
            if (!slices.count(entry.key)) keys.push_back(entry.key);
            slices[entry.key][entry.year] = std::move(entry.value);
        } catch (const std::exception&) {
            DevLog::write(QStringLiteral("An unsent change of the offline copy cannot be read; left out"));
        }
    }
    SectionSlices out;
    for (const QString& key : keys) {
        auto& years = slices[key];
        if (years.empty()) continue;
        std::map<int, StoredSlice>& into = out.set(key.toStdString(), {});
        for (auto& [year, value] : years)
            into.emplace(year, StoredSlice(std::move(value)));
    }
    co_return out;
}

QCoro::Task<void> PgMirrorBackend::writeSlices(QString section, SliceMap slices) {
    (void)section;
    (void)slices;
    throw BooksClosed();
    co_return;
}

QCoro::Task<void> PgMirrorBackend::eraseSection(QString section) {
    (void)section;
    throw BooksClosed();
    co_return;
}

QString PgMirrorBackend::label() const { return QStringLiteral("نسخه آفلاین PostgreSQL"); }
