// What the backend's files share: the columns of row statements and their
// parameters, the statement size, a row's place, and opening a stored value.
#pragma once

#include "server/PgBackend.h"
#include "server/PgParams.h"
#include "storage/BooksCipher.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

inline PgConnectOptions optionsOf(const PgSettings& login) {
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
inline std::vector<Columns> inParts(const Columns& all, qsizetype maxChars) {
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
inline PgParams rowParams(const QString& phone, const Columns& rows) {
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
inline std::optional<Json> openValue(const Json& stored, const std::optional<BooksCipher>& cipher) {
    if (!BooksCipher::isSealed(stored)) return stored;
    if (!cipher) return std::nullopt;
    return cipher->open(stored);
}

} // namespace
