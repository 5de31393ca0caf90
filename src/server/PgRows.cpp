#include "server/PgRows.h"

#include "storage/BooksStore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

Json marker(const char* kind) {
    Json m = Json::object();
    m[PgRows::markerKey] = kind;
    return m;
}

const PgRow* findRow(const PgRowMap& rows, const QString& rid) {
    for (const auto& [id, row] : rows)
        if (id == rid) return &row;
    return nullptr;
}

void appendCanonical(const Json& value, std::string& out) {
    if (value.is_object()) {
        std::vector<std::pair<const std::string*, const Json*>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(&it.key(), &it.value());
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return *a.first < *b.first; });
        out += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i) out += ',';
            out += Json(*members[i].first).dump();
            out += ':';
            appendCanonical(*members[i].second, out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ',';
            appendCanonical(value[i], out);
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

} // namespace

std::string PgRows::canonicalText(const Json& value) {
    std::string out;
    appendCanonical(value, out);
    return out;
}

bool PgRows::isShellMarker(const Json& value) {
    return value.is_object() && value.size() == 1 && value.contains(markerKey);
}

bool PgRows::storedAsRecords(const PgRowMap& rows) {
    const PgRow* shell = findRow(rows, QString());
    return shell && isShellMarker(shell->value);
}

PgPositions PgRows::assignPositions(const std::vector<QString>& ids, const PgPositions& previous) {
    const std::size_t n = ids.size();
    std::vector<std::optional<double>> kept(n);
    double bound = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        const auto found = previous.find(ids[i]);
        if (found == previous.end() || std::isnan(found->second) || !(found->second > bound)) continue;
        kept[i] = found->second;
        bound = found->second;
    }
    PgPositions out;
    std::vector<double> pos(n);
    for (std::size_t i = 0; i < n;) {
        if (kept[i]) {
            pos[i] = *kept[i];
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && !kept[end])
            ++end;
        const std::size_t run = end - i;
        const std::optional<double> lower = i > 0 ? std::optional<double>(pos[i - 1]) : std::nullopt;
        const std::optional<double> upper = end < n ? kept[end] : std::nullopt;
        for (std::size_t k = 1; k <= run; ++k) {
            double p;
            if (!lower && !upper) {
                p = static_cast<double>(k) * gap;
            } else if (!upper) {
                p = *lower + static_cast<double>(k) * gap;
            } else if (!lower) {
                p = *upper - static_cast<double>(run - k + 1) * gap;
            } else {
                const double step = (*upper - *lower) / static_cast<double>(run + 1);
                if (step < 0.000001) {
                    // No room left between the neighbours: the whole slice is numbered afresh.
                    for (std::size_t j = 0; j < n; ++j)
                        out[ids[j]] = static_cast<double>(j + 1) * gap;
                    return out;
                }
                p = *lower + static_cast<double>(k) * step;
            }
            pos[i + k - 1] = p;
        }
        i = end;
    }
    for (std::size_t i = 0; i < n; ++i)
        out[ids[i]] = pos[i];
    return out;
}

PgRowMap PgRows::rowsOfSlice(const Json& slice, const PgPositions& previous) {
    if (slice.is_array()) {
        std::vector<QString> ids;
        ids.reserve(slice.size());
        std::set<QString> seen;
        bool records = true;
        for (const Json& item : slice) {
            const std::optional<QString> id = BooksStore::recordIdOf(item);
            if (!id || !seen.insert(*id).second) {
                records = false;
                break;
            }
            ids.push_back(*id);
        }
        if (records) {
            const PgPositions positions = assignPositions(ids, previous);
            PgRowMap rows;
            rows.reserve(ids.size() + 1);
            rows.emplace_back(QString(), PgRow{0, marker("list")});
            for (std::size_t i = 0; i < ids.size(); ++i)
                rows.emplace_back(ids[i], PgRow{positions.at(ids[i]), slice[i]});
            return rows;
        }
    } else if (slice.is_object() && !isShellMarker(slice)) {
        const bool records = std::all_of(slice.items().begin(), slice.items().end(), [](const auto& item) {
            return !item.key().empty() && item.value().is_object();
        });
        if (records) {
            std::vector<QString> ids;
            ids.reserve(slice.size());
            for (const auto& item : slice.items())
                ids.push_back(QString::fromStdString(item.key()));
            const PgPositions positions = assignPositions(ids, previous);
            PgRowMap rows;
            rows.reserve(ids.size() + 1);
            rows.emplace_back(QString(), PgRow{0, marker("map")});
            std::size_t i = 0;
            for (const auto& item : slice.items()) {
                rows.emplace_back(ids[i], PgRow{positions.at(ids[i]), item.value()});
                ++i;
            }
            return rows;
        }
    }
    return {{QString(), PgRow{0, slice}}};
}

Json PgRows::assembleSlice(PgRowMap&& rows) {
    const PgRow* shell = findRow(rows, QString());
    if (shell && !(isShellMarker(shell->value) && !shell->value.at(markerKey).is_null())) return shell->value;
    std::vector<std::pair<QString, PgRow>*> records;
    records.reserve(rows.size());
    for (auto& entry : rows)
        if (!entry.first.isEmpty()) records.push_back(&entry);
    std::sort(records.begin(), records.end(), [](const auto* a, const auto* b) {
        if (a->second.pos != b->second.pos) return a->second.pos < b->second.pos;
        return a->first < b->first;
    });
    if (shell && shell->value.at(markerKey) == "map") {
        // Record ids are distinct: no member needs looking up.
        Json map = Json::object();
        auto& members = map.get_ref<Json::object_t&>();
        members.reserve(records.size());
        for (auto* r : records)
            members.emplace_back(r->first.toStdString(), std::move(r->second.value));
        return map;
    }
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(records.size());
    for (auto* r : records)
        list.push_back(std::move(r->second.value));
    return list;
}

Json PgRows::assembleSlice(const PgRowMap& rows) {
    const PgRow* shell = findRow(rows, QString());
    // A null member makes an ordinary value, not a marker.
    if (shell && !(isShellMarker(shell->value) && !shell->value.at(markerKey).is_null())) return shell->value;
    std::vector<const std::pair<QString, PgRow>*> records;
    records.reserve(rows.size());
    for (const auto& entry : rows)
        if (!entry.first.isEmpty()) records.push_back(&entry);
    std::sort(records.begin(), records.end(), [](const auto* a, const auto* b) {
        if (a->second.pos != b->second.pos) return a->second.pos < b->second.pos;
        return a->first < b->first;
    });
    if (shell && shell->value.at(markerKey) == "map") {
        Json map = Json::object();
        for (const auto* r : records)
            map[r->first.toStdString()] = r->second.value;
        return map;
    }
    Json list = Json::array();
    for (const auto* r : records)
        list.push_back(r->second.value);
    return list;
}
