// The server form of a backup: the SQL script run by psql into a fresh
// database gives back the same rows, whatever their texts and positions; the
// JSON form reads back into books, sealed or not, and refuses what it
// cannot read.
#include "server/testing/PgTestServer.h"
#include "storage/BooksCipher.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

const QString kPhone = QStringLiteral("+989121234567");

StoredRow row(const char* section, const QString& key, int year, const QString& rid, double pos, Json value) {
    StoredRow r;
    r.section = QString::fromUtf8(section);
    r.key = key;
    r.year = year;
    r.rid = rid;
    r.pos = pos;
    r.value = std::move(value);
    return r;
}

QString psql(const PgSettings& login, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), login.password);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("psql"),
                  QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                              QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), login.host,
                              QStringLiteral("-p"), QString::number(login.port), QStringLiteral("-U"),
                              login.user, QStringLiteral("-d"), login.database} +
                      args);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PgBackupTest, TheScriptPutsTheSameRowsBackThroughPsql) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Json tricky = Json::object();
    tricky["Name"] = "O'Brien \\ بک‌اسلش";
    tricky["Note"] = "خط اول\nخط دوم";
    tricky["n"] = 12.5;
    const std::vector<StoredRow> rows = {
        row("MainDB", QStringLiteral("jobSpec"), 0, QString(), 0, tricky),
        row("PersonsDB", QStringLiteral("PersonsList"), 0, QString(), 0,
            Json::object({{"__tovinelRows", "list"}})),
        row("PersonsDB", QStringLiteral("PersonsList"), 0, QStringLiteral("P'1"), 1024.0,
            Json::object({{"Tag", "P'1"}})),
        row("PersonsDB", QStringLiteral("PersonsList"), 0, QStringLiteral("P2"), 0.1,
            Json::object({{"Tag", "P2"}})),
        row("SellDB", QStringLiteral("a key\nwith a line break"), 1403, QStringLiteral("x"), nan, Json("'")),
        row("SellDB", QStringLiteral("کلید"), 1403, QStringLiteral("y"), inf, Json::array({1, "\\n"})),
        row("SellDB", QStringLiteral("کلید"), 1403, QStringLiteral("z"), -inf, Json(nullptr)),
    };
    PgTestServer& server = PgTestServer::shared();
    const PgSettings login = server.settings(server.createDatabase());
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("tovinel_books.sql"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(StorageService::pgBackupSql(rows, kPhone).toUtf8());
    }
    psql(login, {QStringLiteral("-f"), script});
    // Twice: the script clears the phone's rows before putting them back.
    psql(login, {QStringLiteral("-f"), script});

    const QString out =
        psql(login, {QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-F"), QStringLiteral("\x1f"),
                     QStringLiteral("-R"), QStringLiteral("\x1e"), QStringLiteral("-c"),
                     QStringLiteral("SELECT phone, section, key, year, rid, pos::text, value::text "
                                    "FROM tovinel_rows ORDER BY section, key, year, rid")});
    QStringList records = out.split(QChar(0x1e));
    if (!records.isEmpty() && records.back().trimmed().isEmpty()) records.removeLast();
    ASSERT_EQ(records.size(), static_cast<qsizetype>(rows.size()));
    std::vector<StoredRow> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [](const StoredRow& a, const StoredRow& b) {
        return std::tie(a.section, a.key, a.year, a.rid) < std::tie(b.section, b.key, b.year, b.rid);
    });
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QStringList f = records[i].split(QChar(0x1f));
        ASSERT_EQ(f.size(), 7) << records[i].toStdString();
        const StoredRow& want = sorted[static_cast<std::size_t>(i)];
        SCOPED_TRACE(want.key.toStdString());
        EXPECT_EQ(f[0], kPhone);
        EXPECT_EQ(f[1], want.section);
        EXPECT_EQ(f[2], want.key);
        EXPECT_EQ(f[3].toInt(), want.year);
        EXPECT_EQ(f[4], want.rid);
        if (std::isnan(want.pos))
            EXPECT_EQ(f[5], QStringLiteral("NaN"));
        else if (std::isinf(want.pos))
            EXPECT_EQ(f[5], want.pos > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        else
            EXPECT_EQ(f[5].toDouble(), want.pos);
        EXPECT_EQ(nlohmann::json::parse(f[6].toStdString()), nlohmann::json::parse(want.value.dump()));
    }
}

TEST(PgBackupTest, ScriptLinesQuoteTextsAndNameThePhoneOnlyAtTheTop) {
    const std::vector<StoredRow> rows = {
        row("SellDB", QStringLiteral("it's"), 0, QString(), 3.0, Json("a'b"))};
    const QStringList lines = StorageService::pgBackupSql(rows, kPhone).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 12); // eleven lines, each ended by a line feed
    EXPECT_EQ(lines[1], QStringLiteral("-- Restore: psql -d Tovinel_989121234567 -f tovinel_books.sql"));
    EXPECT_EQ(lines[3], QStringLiteral("\\set phone '+989121234567'"));
    EXPECT_EQ(lines[9],
              QStringLiteral("INSERT INTO tovinel_rows (phone, section, key, year, rid, pos, value) VALUES "
                             "(:'phone', 'SellDB', 'it''s', 0, '', 3.0, '\"a''b\"'::jsonb);"));
    EXPECT_EQ(lines[10], QStringLiteral("COMMIT;"));
    for (int i = 4; i < lines.size(); ++i)
        EXPECT_FALSE(lines[i].contains(QStringLiteral("989121234567"))) << i;
    // The JSON form keeps the order of members and writes a NaN as null.
    const std::vector<StoredRow> odd = {row("SellDB", QStringLiteral("k"), 0, QStringLiteral("r"),
                                            std::numeric_limits<double>::quiet_NaN(), Json(1))};
    EXPECT_EQ(StorageService::pgBackupJson(odd, kPhone),
              QStringLiteral(
                  "{\"format\":\"tovinel-postgres-2\",\"table\":\"tovinel_rows\",\"phone\":\"+989121234567\","
                  "\"rows\":[{\"section\":\"SellDB\",\"key\":\"k\",\"year\":0,\"rid\":\"r\",\"pos\":null,"
                  "\"value\":1}]}"));
}

TEST(PgBackupTest, ReadingTheJsonForm) {
    const BooksCipher cipher = BooksCipher::deriveSync(QStringLiteral("رمز"), QByteArray(16, 's'), 1);
    const BooksCipher stranger = BooksCipher::deriveSync(QStringLiteral("other"), QByteArray(16, 't'), 1);
    const Json meta = cipher.meta();
    const auto text = [](const std::vector<StoredRow>& rows) {
        return StorageService::pgBackupJson(rows, kPhone);
    };
    const std::vector<StoredRow> plain = {
        row("PersonsDB", QStringLiteral("PersonsList"), 0, QString(), 0,
            Json::object({{"__tovinelRows", "list"}})),
        row("PersonsDB", QStringLiteral("PersonsList"), 0, QStringLiteral("b"), 2,
            Json::object({{"Tag", "b"}})),
        row("PersonsDB", QStringLiteral("PersonsList"), 0, QStringLiteral("a"), 1,
            Json::object({{"Tag", "a"}})),
        row("SellDB", QStringLiteral("Map"), 1403, QString(), 0, Json::object({{"__tovinelRows", "map"}})),
        row("SellDB", QStringLiteral("Map"), 1403, QStringLiteral("k"),
            std::numeric_limits<double>::quiet_NaN(), Json(7)),
        row("__claims", QStringLiteral("AccSellFactorsList"), 0, QStringLiteral("5"), 0, Json("T1")),
    };
    std::vector<StoredRow> sealed;
    sealed.push_back(row("__meta", QStringLiteral("encryption"), 0, QString(), 0, meta));
    for (StoredRow r : plain) {
        if (r.section != QStringLiteral("__claims")) r.value = cipher.seal(r.value);
        sealed.push_back(r);
    }
    const Json expectedList = Json::array({Json::object({{"Tag", "a"}}), Json::object({{"Tag", "b"}})});

    FakeServer server;
    struct Case {
        const char* name;
        QString text;
        std::optional<BooksCipher> openKey; // the open server books' key
        std::optional<QString> answer;      // what the password question answers
        int asked;
        const char* fails; // "", "format", "declined", "wrong"
    };
    const Case cases[] = {
        {"no record", text(plain), std::nullopt, std::nullopt, 0, ""},
        {"a fitting key, nothing asked", text(sealed), cipher, std::nullopt, 0, ""},
        {"another key, the password asked", text(sealed), stranger, QStringLiteral("رمز"), 1, ""},
        {"declined", text(sealed), std::nullopt, std::nullopt, 1, "declined"},
        {"wrong", text(sealed), std::nullopt, QStringLiteral("nope"), 1, "wrong"},
        {"rows not a list", QStringLiteral("{\"rows\":{}}"), std::nullopt, std::nullopt, 0, "format"},
        {"not JSON", QStringLiteral("{\"rows\":["), std::nullopt, std::nullopt, 0, "format"},
        {"a list", QStringLiteral("[]"), std::nullopt, std::nullopt, 0, "format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageService::storageCTRL().backend =
            c.openKey ? std::make_shared<FakePostgresBackend>(server, kPhone, PgSettings(), c.openKey)
                      : nullptr;
        int asked = 0;
        StorageService::PasswordAsk ask = [&asked,
                                           answer = c.answer]() -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return answer;
        };
        const std::string fails = c.fails;
        try {
            const StorageService::WholeBooks books =
                await(StorageService::booksFromPgBackupJson(c.text, ask));
            EXPECT_EQ(fails, "");
            EXPECT_EQ(books.size(), 2u);
            EXPECT_FALSE(books.count(QStringLiteral("__claims")));
            EXPECT_EQ(books.at(QStringLiteral("PersonsDB")).find("PersonsList")->at(0).value, expectedList);
            EXPECT_EQ(books.at(QStringLiteral("SellDB")).find("Map")->at(1403).value,
                      Json::object({{"k", 7}}));
        } catch (const BooksLocked& e) {
            EXPECT_EQ(fails, e.wrong() ? "wrong" : "declined");
            EXPECT_EQ(e.meta(), meta);
        } catch (const StorageFailure& e) {
            EXPECT_EQ(fails, "format");
            EXPECT_EQ(QString::fromStdString(e.what()), StorageService::pgBackupFormatText());
        }
        EXPECT_EQ(asked, c.asked);
    }
    StorageService::storageCTRL().backend = nullptr;
}

} // namespace
