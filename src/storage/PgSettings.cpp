#include "storage/PgSettings.h"

#include <cmath>

namespace {
// The text form of a stored value: a text as it is, anything else as JSON.
std::optional<QString> textOf(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}
} // namespace

PgSettings PgSettings::fromJson(const Json& map) {
    PgSettings s;
    if (!map.is_object()) return s;
    if (auto v = textOf(map, "Host")) s.host = *v;
    if (auto it = map.find("Port"); it != map.end() && it->is_number()) {
        const double port = std::trunc(it->get<double>());
        if (std::isfinite(port) && port >= 0 && port <= 65535) s.port = static_cast<int>(port);
    }
    if (auto v = textOf(map, "Database")) s.database = *v;
    if (auto v = textOf(map, "User")) s.user = *v;
    if (auto v = textOf(map, "Password")) s.password = *v;
    if (auto it = map.find("Ssl"); it != map.end()) s.ssl = it->is_boolean() && it->get<bool>();
    if (auto v = textOf(map, "CertSha256")) s.certSha256 = *v;
    return s;
}

Json PgSettings::toJson() const {
    Json out = Json::object();
    out["Host"] = host.toStdString();
    out["Port"] = port;
    out["Database"] = database.toStdString();
    out["User"] = user.toStdString();
    out["Password"] = password.toStdString();
    out["Ssl"] = ssl;
    out["CertSha256"] = certSha256.toStdString();
    return out;
}

PgSettings PgSettings::copyWith(const Change& c) const {
    PgSettings s = *this;
    if (c.host) s.host = *c.host;
    if (c.port) s.port = *c.port;
    if (c.database) s.database = *c.database;
    if (c.user) s.user = *c.user;
    if (c.password) s.password = *c.password;
    if (c.ssl) s.ssl = *c.ssl;
    if (c.certSha256) s.certSha256 = *c.certSha256;
    return s;
}

QString PgSettings::display() const { return host + QLatin1Char(':') + QString::number(port); }

QString PgSettings::phoneDigits(const QString& phone) {
    QString digits;
    for (QChar c : phone)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

QString PgSettings::pgDatabaseFor(const QString& phone) { return QStringLiteral("Tovinel_") + phoneDigits(phone); }

QString PgSettings::pgUserFor(const QString& phone) { return baseUser + QLatin1Char('_') + phoneDigits(phone); }

PgSettings PgSettings::forPhone(const QString& phone, const std::optional<QString>& savedPassword) const {
    const bool saved = savedPassword && !savedPassword->isEmpty();
    return copyWith({.database = pgDatabaseFor(phone),
                     .user = saved ? pgUserFor(phone) : baseUser,
                     .password = saved ? *savedPassword : QString()});
}
