// The values a statement takes and gives: named parameters ("@name"), moments
// exact to the microsecond, and arrays in PostgreSQL's text form. Every value
// travels as text; the statement casts it ("@y::_int4").
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

// A moment in UTC, in microseconds since 1970-01-01 (timestamptz's precision;
// QDateTime keeps only milliseconds).
struct PgMoment {
    qint64 micros = 0;

    // "2026-12-14 22:53:28.123456+00": the form sent to the server.
    QByteArray text() const;
    // The server's text of a timestamptz in any session time zone
    // ("2026-12-15 02:23:28.5+03:30"); nullopt when it is not one.
    static std::optional<PgMoment> parse(QByteArrayView text);
    // "2026-12-14T22:53:28.123456Z", or three fraction digits when the
    // microseconds are 0.
    QString isoText() const;
    static PgMoment fromMillis(qint64 ms) { return {ms * 1000}; }

    friend auto operator<=>(const PgMoment&, const PgMoment&) = default;
};

using PgTextArray = std::vector<std::optional<QString>>; // nullopt: a NULL element
using PgValue = std::variant<std::monostate, QString, qint64, int, double, bool, PgMoment, PgTextArray,
                             std::vector<int>, std::vector<double>, std::vector<PgMoment>, std::vector<bool>>;
using PgParams = std::map<QString, PgValue>;

// The text a value is sent as, or nullopt for NULL (std::monostate).
std::optional<QByteArray> pgValueText(const PgValue& value);
// A double in its shortest form that reads back to the same double.
QByteArray pgDoubleText(double value);
PgTextArray pgTextArray(const QStringList& texts);

// A statement with "@name" parameters turned into "$1", "$2", …: the same
// name gives the same number. Quoted texts, quoted identifiers, dollar quotes
// and comments are left untouched.
struct PgPositional {
    QByteArray sql;
    std::vector<QString> names; // names[i] is "$i+1"
};
PgPositional pgPositional(const QString& sql);
