#include "server/PgRoles.h"

#include "storage/StorageErrors.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace {

QString ident(const PgConnection& c, const QString& name) { return QString::fromUtf8(c.quoteIdentifier(name)); }
QString literal(const PgConnection& c, const QString& text) { return QString::fromUtf8(c.quoteLiteral(text)); }

// Runs the statements on a connection of the login to the database, closing
// it whatever happens.
QCoro::Task<void> onDatabase(PgSettings login, QString database,
                             std::function<QCoro::Task<void>(PgConnection&)> work) {
    const PgConnectOptions options = PgConnectOptions::of(login, database);
    std::unique_ptr<PgConnection> conn = co_await PgConnection::open(options);
    std::exception_ptr failure;
    try {
        co_await work(*conn);
    } catch (...) {
        failure = std::current_exception();
    }
    conn->close();
    if (failure) std::rethrow_exception(failure);
}

} // namespace

bool PgRoles::isTovinelPgUser(const QString& user) {
    return user == PgSettings::baseUser || user.startsWith(PgSettings::baseUser + QLatin1Char('_'));
}

QString PgRoles::badUserNameText() {
    return QStringLiteral("نام کاربری فقط می‌تواند حروف انگلیسی، عدد و _ باشد و با عدد شروع نشود.");
}

QString PgRoles::noPasswordText() { return QStringLiteral("رمز عبور را وارد کنید."); }

QCoro::Task<void> PgRoles::createAppUser(PgSettings admin, QString source, QString target, QString password,
                                         QString phone, QString user) {
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plainName.match(user).hasMatch()) throw UserFailure(badUserNameText());
    if (password.isEmpty()) throw UserFailure(noPasswordText());

    std::function<QCoro::Task<void>(PgConnection&)> makeRole = [&](PgConnection& c) -> QCoro::Task<void> {
        PgParams u;
        u[QStringLiteral("u")] = user;
        const PgResult role = co_await c.exec(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = @u"), u);
        // Only the verifier is sent, so no log of the server holds the password.
        const QString verifier = QString::fromUtf8(c.passwordVerifier(user, password));
        const QString roleSql = (role.rows() > 0 ? QStringLiteral("ALTER") : QStringLiteral("CREATE")) +
                                QStringLiteral(" ROLE ") + ident(c, user) + QStringLiteral(" WITH LOGIN PASSWORD ") +
                                literal(c, verifier);
        co_await c.exec(roleSql);
        PgParams d;
        d[QStringLiteral("d")] = target;
        const PgResult there =
            co_await c.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = @d"), d);
        const QString databaseSql =
            there.rows() > 0 ? QStringLiteral("ALTER DATABASE ") + ident(c, target) + QStringLiteral(" OWNER TO ") +
                                   ident(c, user)
                             : QStringLiteral("CREATE DATABASE ") + ident(c, target) + QStringLiteral(" OWNER ") +
                                   ident(c, user) + QStringLiteral(" ENCODING 'UTF8'");
        co_await c.exec(databaseSql);
        const QString revoke = QStringLiteral("REVOKE CONNECT ON DATABASE ") + ident(c, target) +
                               QStringLiteral(" FROM PUBLIC");
        co_await c.exec(revoke);
        const QString grant =
            QStringLiteral("GRANT CONNECT ON DATABASE ") + ident(c, target) + QStringLiteral(" TO ") + ident(c, user);
        co_await c.exec(grant);
    };
    co_await onDatabase(admin, QStringLiteral("postgres"), std::move(makeRole));

    std::vector<PgBackend::ForeignRow> rows;
    if (source != target) rows = co_await PgBackend::rowsOf(admin, source, phone);

    std::function<QCoro::Task<void>(PgConnection&)> prepare = [&](PgConnection& c) -> QCoro::Task<void> {
        const QString grant = QStringLiteral("GRANT ALL ON SCHEMA public TO ") + ident(c, user);
        co_await c.exec(grant);
        if (!rows.empty()) co_await carry(c, rows, phone);
        const QString owner = literal(c, user);
        const QString handOver =
            QStringLiteral(
                "DO $$ DECLARE r record; BEGIN FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN "
                "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relname LIKE "
                "'tovinel\\_%' AND c.relkind IN ('r', 'v') LOOP EXECUTE format('ALTER %s public.%I OWNER TO %I', "
                "CASE r.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END, r.relname, ") +
            owner +
            QStringLiteral("); END LOOP; IF to_regprocedure('public.tovinel_update_required()') IS NOT NULL THEN "
                           "EXECUTE format('ALTER FUNCTION public.tovinel_update_required() OWNER TO %I', ") +
            owner + QStringLiteral("); END IF; END $$");
        co_await c.exec(handOver);
    };
    co_await onDatabase(admin, target, std::move(prepare));
}

QCoro::Task<bool> PgRoles::roleExists(PgSettings admin, QString user) {
    bool exists = false;
    std::function<QCoro::Task<void>(PgConnection&)> ask = [&](PgConnection& c) -> QCoro::Task<void> {
        PgParams u;
        u[QStringLiteral("u")] = user;
        exists = (co_await c.exec(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = @u"), u)).rows() > 0;
    };
    co_await onDatabase(admin, QStringLiteral("postgres"), std::move(ask));
    co_return exists;
}

QCoro::Task<QString> PgRoles::test(PgSettings login) {
    QString version;
    std::function<QCoro::Task<void>(PgConnection&)> ask = [&](PgConnection& c) -> QCoro::Task<void> {
        const PgResult r = co_await c.exec(QStringLiteral("SHOW server_version"));
        version = r.text(0, 0);
    };
    co_await onDatabase(login, QStringLiteral("postgres"), std::move(ask));
    co_return version;
}

QCoro::Task<void> PgRoles::carry(PgConnection& target, std::vector<PgBackend::ForeignRow> rows, QString phone) {
    co_await PgBackend::ensureTable(target);
    PgParams p;
    p[QStringLiteral("phone")] = phone;
    const PgResult there =
        co_await target.exec(QStringLiteral("SELECT 1 FROM tovinel_rows WHERE phone = @phone LIMIT 1"), p);
    // The target already holds books of the phone: nothing is copied.
    if (there.rows() > 0) co_return;
    std::function<QCoro::Task<void>(PgTransaction&)> copy = [&](PgTransaction& tx) -> QCoro::Task<void> {
        for (const PgBackend::ForeignRow& row : rows) {
            PgParams r;
            r[QStringLiteral("p")] = row.phone;
            r[QStringLiteral("s")] = row.section;
            r[QStringLiteral("k")] = row.key;
            r[QStringLiteral("y")] = row.year;
            r[QStringLiteral("r")] = row.rid;
            r[QStringLiteral("pos")] = row.pos;
            r[QStringLiteral("v")] = row.valueText;
            r[QStringLiteral("u")] = row.updatedAt;
            co_await tx.exec(QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, pos, value, "
                                            "updated_at) VALUES (@p, @s, @k, @y, @r, @pos, @v::jsonb, @u) ON "
                                            "CONFLICT DO NOTHING"),
                             r);
        }
    };
    co_await target.transaction(std::move(copy));
}

QString PgRoles::osUserName() {
    if (qEnvironmentVariableIsSet("USER")) return qEnvironmentVariable("USER").trimmed();
    return qEnvironmentVariable("USERNAME").trimmed();
}
