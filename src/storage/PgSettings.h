// Where the shared PostgreSQL server is and how to log in: an immutable value
// kept in the storage configuration under "Postgres". The password is never
// part of what is shown or logged.
#pragma once

#include "container/Json.h"

#include <QString>
#include <optional>

struct PgSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database = QStringLiteral("Tovinel");
    QString user = QStringLiteral("postgres");
    QString password;
    bool ssl = false;
    QString certSha256; // the confirmed certificate fingerprint; empty: none pinned

    // Missing or null keys give the defaults; "Port" is truncated to an
    // integer; the text fields take the text form of whatever is stored;
    // "Ssl" is true only for the boolean true.
    static PgSettings fromJson(const Json& map);
    // The seven keys in a fixed order ("Port" a number, "Ssl" a boolean).
    Json toJson() const;

    // Fields to replace in copyWith; an empty one keeps the current value.
    struct Change {
        std::optional<QString> host = std::nullopt;
        std::optional<int> port = std::nullopt;
        std::optional<QString> database = std::nullopt;
        std::optional<QString> user = std::nullopt;
        std::optional<QString> password = std::nullopt;
        std::optional<bool> ssl = std::nullopt;
        std::optional<QString> certSha256 = std::nullopt;
    };
    PgSettings copyWith(const Change& change) const;

    // TLS with a confirmed certificate.
    bool pinned() const { return ssl && !certSha256.isEmpty(); }
    // "host:port", as shown to the user.
    QString display() const;
    // The login of one phone's books on this server: the phone's own user
    // and database with its saved connection password, or the base user with
    // no password (which the server refuses) when none is saved.
    PgSettings forPhone(const QString& phone, const std::optional<QString>& savedPassword) const;

    // The phone number's ASCII digits only.
    static QString phoneDigits(const QString& phone);
    // "Tovinel_" and the phone digits.
    static QString pgDatabaseFor(const QString& phone);
    // "TovinelAcc_" and the phone digits.
    static QString pgUserFor(const QString& phone);
    static inline const QString baseUser = QStringLiteral("TovinelAcc");

    bool operator==(const PgSettings&) const = default;
};
