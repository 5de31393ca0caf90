// Number claims on the server: a number held for a document until it is
// saved or the claim lapses, chosen under one lock per claim key.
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
#include <climits>
#include <unordered_set>

// --- Number claims ----------------------------------------------------------------

QCoro::Task<std::pair<PgMoment, std::vector<PgBackend::Claim>>> PgBackend::lockClaims(PgTransaction& tx,
                                                                                      const QString& key) {
    PgParams lock;
    lock[QStringLiteral("lock")] = m_phone + QLatin1Char('|') + key;
    co_await tx.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(@lock))"), lock);
    // The claim's moment is the server's, so claims of computers whose
    // clocks disagree lapse alike.
    const PgMoment now = (co_await tx.exec(QStringLiteral("SELECT now()"))).toMoment(0, 0);
    PgParams p;
    p[QStringLiteral("phone")] = m_phone;
    p[QStringLiteral("s")] = QStringLiteral("__claims");
    p[QStringLiteral("k")] = key;
    const PgResult rows = co_await tx.exec(
        QStringLiteral("SELECT rid, value::text FROM tovinel_rows WHERE phone = @phone AND section = @s AND key = @k"),
        p);
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,9}$"));
    std::vector<Claim> claims;
    for (int i = 0; i < rows.rows(); ++i) {
        const QString rid = rows.text(i, 0);
        if (!decimal.match(rid).hasMatch()) continue;
        const Json value = Json::parse(rows.bytes(i, 1).toStdString(), nullptr, false);
        if (!value.is_object()) continue;
        Claim claim{rid, {}, std::nullopt};
        if (const auto tag = value.find("tag"); tag != value.end() && tag->is_string())
            claim.tag = qs(tag->get<std::string>());
        if (const auto a = value.find("at"); a != value.end()) {
            const std::string text = a->is_string() ? a->get<std::string>() : a->dump();
            claim.at = PgMoment::parse(QByteArray::fromStdString(text));
        }
        claims.push_back(std::move(claim));
    }
    co_return std::make_pair(now, std::move(claims));
}

QCoro::Task<void> PgBackend::putClaim(PgTransaction& tx, const QString& key, const QString& number,
                                      const QString& tag, const PgMoment& now) {
    Json value = Json::object();
    value["tag"] = tag.toStdString();
    value["at"] = now.isoText().toStdString();
    PgParams w;
    w[QStringLiteral("phone")] = m_phone;
    w[QStringLiteral("s")] = QStringLiteral("__claims");
    w[QStringLiteral("k")] = key;
    w[QStringLiteral("r")] = number;
    w[QStringLiteral("v")] = QString::fromStdString(value.dump());
    co_await tx.exec(QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, value) VALUES "
                                    "(@phone, @s, @k, 0, @r, @v::jsonb) ON CONFLICT (phone, section, key, "
                                    "year, rid) DO UPDATE SET value = EXCLUDED.value, updated_at = now()"),
                     w);
}

QCoro::Task<int> PgBackend::claimNumber(bool fillGaps, QString claimKey, QString tag, std::set<int> used,
                                        int preferred) {
    int chosen = 0;
    std::function<QCoro::Task<void>()> claim = [&]() -> QCoro::Task<void> {
        std::function<QCoro::Task<void>(PgTransaction&)> claimRow =
            [&](PgTransaction& tx) -> QCoro::Task<void> {
            const auto [now, claims] = co_await lockClaims(tx, claimKey);
            std::set<int> taken = used;
            PgTextArray drop;
            std::vector<QString> own;
            for (const Claim& held : claims) {
                if (held.tag == tag) {
                    own.push_back(held.rid);
                    continue;
                }
                const int number = held.rid.toInt();
                const bool stale = !held.at || now.micros - held.at->micros >= claimLifeMicros;
                if (!stale)
                    taken.insert(number);
                else if (!used.count(number))
                    drop.emplace_back(held.rid);
            }
            if (preferred >= 1 && !taken.count(preferred)) {
                chosen = preferred;
            } else if (fillGaps) {
                chosen = 1;
                while (taken.count(chosen))
                    ++chosen;
            } else {
                chosen = taken.empty() ? 1 : std::max(1, *taken.rbegin() + 1);
            }
            const QString chosenId = QString::number(chosen);
            for (const QString& rid : own)
                if (rid != chosenId) drop.emplace_back(rid);
            if (!drop.empty()) {
                PgParams d;
                d[QStringLiteral("phone")] = m_phone;
                d[QStringLiteral("s")] = QStringLiteral("__claims");
                d[QStringLiteral("k")] = claimKey;
                d[QStringLiteral("r")] = drop;
                co_await tx.exec(
                    QStringLiteral("DELETE FROM tovinel_rows WHERE phone = @phone AND section = @s AND "
                                   "key = @k AND rid = ANY(@r::_text)"),
                    d);
            }
            co_await putClaim(tx, claimKey, chosenId, tag, now);
        };
        co_await m_conn->transaction(std::move(claimRow));
    };
    co_await serial(std::move(claim));
    co_return chosen;
}

// --- Versions ---------------------------------------------------------------------

QCoro::Task<std::set<QString>> PgBackend::changedElsewhere(std::set<QString> sections) {
    std::map<QString, qint64> server;
    std::function<QCoro::Task<void>()> read = [&]() -> QCoro::Task<void> {
        PgParams p;
        p[QStringLiteral("phone")] = m_phone;
        const PgResult r = co_await m_conn->exec(
            QStringLiteral("SELECT section, version FROM tovinel_versions WHERE phone = @phone"), p);
        for (int i = 0; i < r.rows(); ++i)
            server[r.text(i, 0)] = r.toInt(i, 1);
    };
    co_await serial(std::move(read));
    std::set<QString> behind;
    for (const QString& section : sections) {
        const auto found = server.find(section);
        if ((found == server.end() ? 0 : found->second) != versionOf(section)) behind.insert(section);
    }
    co_return behind;
}

std::shared_ptr<PostgresBackend::ReadGuard> PgBackend::guardReads(QString written, std::set<QString> read) {
    auto guard = std::make_shared<ReadGuard>();
    guard->written = std::move(written);
    for (const QString& section : read) guard->versions[section] = versionOf(section);
    std::erase_if(m_guards, [](const std::weak_ptr<ReadGuard>& g) { return g.expired(); });
    m_guards.push_back(guard);
    return guard;
}

std::shared_ptr<PostgresBackend::ReadGuard> PgBackend::guardRecords(QString written,
                                                                    std::vector<ReadGuard::Need> needs) {
    // Only records the server keeps as rows of their own can be asked after;
    // a list kept whole (records without distinct ids) is not.
    std::erase_if(needs, [this](const ReadGuard::Need& need) {
        for (auto it = m_known.lower_bound(Address{need.section, need.key, INT_MIN});
             it != m_known.end() && it->first.section == need.section && it->first.key == need.key; ++it)
            if (!need.rid.isEmpty() && it->second.count(need.rid)) return false;
        return true;
    });
    if (needs.empty()) return nullptr;
    auto guard = std::make_shared<ReadGuard>();
    guard->written = std::move(written);
    guard->needs = std::move(needs);
    std::erase_if(m_guards, [](const std::weak_ptr<ReadGuard>& g) { return g.expired(); });
    m_guards.push_back(guard);
    return guard;
}

std::vector<std::shared_ptr<PostgresBackend::ReadGuard>> PgBackend::guardsOf(const QString& section) {
    std::vector<std::shared_ptr<ReadGuard>> found;
    for (const std::weak_ptr<ReadGuard>& weak : m_guards)
        if (std::shared_ptr<ReadGuard> guard = weak.lock(); guard && !guard->moved && guard->written == section)
            found.push_back(std::move(guard));
    return found;
}
