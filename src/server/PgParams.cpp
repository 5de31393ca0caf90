#include "server/PgParams.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

constexpr qint64 kMicrosPerDay = 86400LL * 1000000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

struct Civil {
    qint64 y;
    unsigned m, d;
};
Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

struct Split {
    Civil date;
    qint64 secondOfDay;
    qint64 micro;
};
Split split(qint64 micros) {
    qint64 days = micros / kMicrosPerDay;
    qint64 rest = micros % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    return {civilFromDays(days), rest / 1000000, rest % 1000000};
}

// Reads digits at pos; false when there are fewer than `least`.
bool digits(QByteArrayView s, qsizetype& pos, qint64& out, int least, int most) {
    out = 0;
    int n = 0;
    while (pos < s.size() && n < most && s[pos] >= '0' && s[pos] <= '9') {
        out = out * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    return n >= least;
}

bool expect(QByteArrayView s, qsizetype& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

void appendQuoted(QByteArray& out, QByteArrayView text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

template <typename T, typename F> QByteArray arrayText(const std::vector<T>& items, F&& elementText) {
    QByteArray out = "{";
    bool first = true;
    for (const T& item : items) {
        if (!first) out += ',';
        first = false;
        std::optional<QByteArray> text = elementText(item);
        if (text)
            appendQuoted(out, *text);
        else
            out += "NULL";
    }
    out += '}';
    return out;
}

} // namespace

QByteArray PgMoment::text() const {
    const Split s = split(micros);
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%06lld+00",
                                static_cast<long long>(s.date.y), s.date.m, s.date.d,
                                static_cast<long long>(s.secondOfDay / 3600),
                                static_cast<long long>(s.secondOfDay / 60 % 60),
                                static_cast<long long>(s.secondOfDay % 60), static_cast<long long>(s.micro));
    return QByteArray(buf, n);
}

QString PgMoment::isoText() const {
    const Split s = split(micros);
    char buf[64];
    const long long fraction = s.micro % 1000 == 0 ? s.micro / 1000 : s.micro;
    const int n = std::snprintf(buf, sizeof buf,
                                s.micro % 1000 == 0 ? "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ"
                                                    : "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ",
                                static_cast<long long>(s.date.y), s.date.m, s.date.d,
                                static_cast<long long>(s.secondOfDay / 3600),
                                static_cast<long long>(s.secondOfDay / 60 % 60),
                                static_cast<long long>(s.secondOfDay % 60), fraction);
    return QString::fromLatin1(buf, n);
}

std::optional<PgMoment> PgMoment::parse(QByteArrayView s) {
    qsizetype pos = 0;
    qint64 y, mo, d, h, mi, sec;
    if (!digits(s, pos, y, 4, 9) || !expect(s, pos, '-') || !digits(s, pos, mo, 2, 2) ||
        !expect(s, pos, '-') || !digits(s, pos, d, 2, 2))
        return std::nullopt;
    if (!(expect(s, pos, ' ') || expect(s, pos, 'T'))) return std::nullopt;
    if (!digits(s, pos, h, 2, 2) || !expect(s, pos, ':') || !digits(s, pos, mi, 2, 2) ||
        !expect(s, pos, ':') || !digits(s, pos, sec, 2, 2))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || sec > 60) return std::nullopt;
    qint64 micro = 0;
    if (expect(s, pos, '.')) {
        int n = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (n < 6) micro = micro * 10 + (s[pos] - '0');
            ++n;
            ++pos;
        }
        if (n == 0) return std::nullopt;
        for (; n < 6; ++n)
            micro *= 10;
    }
    qint64 offset = 0;
    if (pos < s.size() && (s[pos] == 'Z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        qint64 oh, om = 0, os = 0;
        if (!digits(s, pos, oh, 2, 2)) return std::nullopt;
        if (expect(s, pos, ':') && !digits(s, pos, om, 2, 2)) return std::nullopt;
        if (expect(s, pos, ':') && !digits(s, pos, os, 2, 2)) return std::nullopt;
        offset = sign * (oh * 3600 + om * 60 + os);
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    const qint64 days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    return PgMoment{(days * 86400 + h * 3600 + mi * 60 + sec - offset) * 1000000 + micro};
}

QByteArray pgDoubleText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    std::array<char, 32> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return QByteArray(buf.data(), result.ptr - buf.data());
}

PgTextArray pgTextArray(const QStringList& texts) {
    PgTextArray out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out.emplace_back(t);
    return out;
}

std::optional<QByteArray> pgValueText(const PgValue& value) {
    struct Visitor {
        std::optional<QByteArray> operator()(std::monostate) const { return std::nullopt; }
        std::optional<QByteArray> operator()(const QString& v) const { return v.toUtf8(); }
        std::optional<QByteArray> operator()(qint64 v) const { return QByteArray::number(v); }
        std::optional<QByteArray> operator()(int v) const { return QByteArray::number(v); }
        std::optional<QByteArray> operator()(double v) const { return pgDoubleText(v); }
        std::optional<QByteArray> operator()(bool v) const { return QByteArray(v ? "true" : "false"); }
        std::optional<QByteArray> operator()(const PgMoment& v) const { return v.text(); }
        std::optional<QByteArray> operator()(const PgTextArray& v) const {
            return arrayText(v, [](const std::optional<QString>& t) -> std::optional<QByteArray> {
                if (!t) return std::nullopt;
                return t->toUtf8();
            });
        }
        std::optional<QByteArray> operator()(const std::vector<int>& v) const {
            return arrayText(v, [](int i) -> std::optional<QByteArray> { return QByteArray::number(i); });
        }
        std::optional<QByteArray> operator()(const std::vector<double>& v) const {
            return arrayText(v, [](double d) -> std::optional<QByteArray> { return pgDoubleText(d); });
        }
        std::optional<QByteArray> operator()(const std::vector<PgMoment>& v) const {
            return arrayText(v, [](const PgMoment& m) -> std::optional<QByteArray> { return m.text(); });
        }
        std::optional<QByteArray> operator()(const std::vector<bool>& v) const {
            return arrayText(
                v, [](bool b) -> std::optional<QByteArray> { return QByteArray(b ? "true" : "false"); });
        }
    };
    return std::visit(Visitor{}, value);
}

PgPositional pgPositional(const QString& sqlText) {
    const QByteArray sql = sqlText.toUtf8();
    PgPositional out;
    const auto isIdentStart = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    const auto isIdent = [&](char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$'; };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    const auto copyUntil = [&](qsizetype end) {
        out.sql += sql.mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted text or identifier; a doubled quote stays inside. In an
            // E'' text a backslash escapes the next character.
            const bool escapes = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                                 (i < 2 || !isIdent(sql[i - 2]));
            qsizetype j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == '\\') {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(std::min(j + 1, n));
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const qsizetype end = sql.indexOf('\n', i);
            copyUntil(end < 0 ? n : end);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // Block comments nest.
            int depth = 0;
            qsizetype j = i;
            while (j < n) {
                if (sql[j] == '/' && j + 1 < n && sql[j + 1] == '*') {
                    ++depth;
                    j += 2;
                } else if (sql[j] == '*' && j + 1 < n && sql[j + 1] == '/') {
                    j += 2;
                    if (--depth == 0) break;
                } else {
                    ++j;
                }
            }
            copyUntil(std::min(j, n));
        } else if (c == '$' && (i == 0 || !isIdent(sql[i - 1]))) {
            // A dollar quote: $$…$$ or $tag$…$tag$.
            qsizetype j = i + 1;
            while (j < n && isIdent(sql[j]) && sql[j] != '$')
                ++j;
            if (j < n && sql[j] == '$' && (j == i + 1 || isIdentStart(sql[i + 1]))) {
                const QByteArray tag = sql.mid(i, j - i + 1);
                const qsizetype close = sql.indexOf(tag, j + 1);
                copyUntil(close < 0 ? n : close + tag.size());
            } else {
                copyUntil(i + 1);
            }
        } else if (c == '@' && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdent(sql[j]) && sql[j] != '$')
                ++j;
            const QString name = QString::fromUtf8(sql.mid(i + 1, j - i - 1));
            std::size_t index = 0;
            while (index < out.names.size() && out.names[index] != name)
                ++index;
            if (index == out.names.size()) out.names.push_back(name);
            out.sql += '$' + QByteArray::number(static_cast<qulonglong>(index + 1));
            i = j;
        } else if (isIdent(c)) {
            // A whole word, so a "$" inside a name starts no dollar quote.
            qsizetype j = i;
            while (j < n && isIdent(sql[j]))
                ++j;
            copyUntil(j);
        } else {
            copyUntil(i + 1);
        }
    }
    return out;
}
