// Whole-books replacement on a real PostgreSQL server: one transaction, so a
// row the server refuses leaves every row and version as it was and tells
// no other computer anything; a replacement that commits raises every
// section's version, tells "*" once, and ends the old backend's writes.
// Sealed books stay sealed.
#include "server/PgBackend.h"
#include "server/PgRows.h"
#include "server/testing/PgTestServer.h"
#include "storage/StorageErrors.h"
#include "support/Await.h"
#include "support/TestPhone.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

SliceMap replaceSlices(const char* key, int year, Json value) {
    SliceChange change;
    change.slice = {QString::fromUtf8(key), year};
    change.value = std::move(value);
    return {change};
}

WholeBooks replacement(bool withBadRow) {
    WholeBooks books;
    books[QStringLiteral("PersonsDB")].set("PersonsList",
                                           {{0, StoredSlice(Json::array({{{"Tag", "n1"}, {"Name", "نو"}}}))}});
    books[QStringLiteral("SellDB")].set("AccSellFactorsList",
                                        {{1403, StoredSlice(Json::array({{{"Tag", "s9"}, {"Total", 2.5}}}))}});
    if (withBadRow) books[QStringLiteral("SellDB")].set("Bad", {{0, StoredSlice(Json::object())}});
    books[QStringLiteral("ProductsDB")];
    return books;
}

struct Heard {
    std::vector<QString> sections;
    RemoteChange callback() {
        return [this](const QString& section, const std::optional<RowRefs>&, std::optional<qint64>) {
            sections.push_back(section);
        };
    }
    // Waits, at most 10 s as a guard, for `count` notices.
    bool waitFor(std::size_t count) {
        QEventLoop loop;
        QTimer tick;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (sections.size() >= count) loop.quit();
        });
        tick.start(10);
        guard.start(10000);
        if (sections.size() < count) loop.exec();
        return sections.size() >= count;
    }
};

class ReplaceServerTest : public ::testing::Test {
  protected:
    void SetUp() override { database = server().createDatabase(); }
    static PgTestServer& server() { return PgTestServer::shared(); }

    std::shared_ptr<PgBackend> connect(std::optional<BooksCipher> key = std::nullopt) {
        return await(PgBackend::connect(server().settings(database), kPhone,
                                        [key](Json) -> QCoro::Task<std::optional<BooksCipher>> {
                                            std::optional<BooksCipher> copy = key;
                                            co_return copy;
                                        }));
    }
    // Every row and version, as text.
    std::vector<std::string> everything() {
        auto sql = await(PgConnection::open(PgConnectOptions::of(server().settings(database), database)));
        std::vector<std::string> lines;
        const PgResult rows = await(sql->exec(QStringLiteral(
            "SELECT section || '|' || key || '|' || year || '|' || rid || '|' || pos || '|' || value::text || '|' "
            "|| updated_at FROM tovinel_rows ORDER BY 1")));
        for (int i = 0; i < rows.rows(); ++i) lines.push_back(rows.text(i, 0).toStdString());
        const PgResult versions = await(
            sql->exec(QStringLiteral("SELECT section || '=' || version FROM tovinel_versions ORDER BY 1")));
        for (int i = 0; i < versions.rows(); ++i) lines.push_back(versions.text(i, 0).toStdString());
        return lines;
    }
    // As text with sorted members: jsonb keeps its own member order.
    static std::string sliceOf(const SectionSlices& section, const char* key, int year = 0) {
        const auto* years = section.find(key);
        if (!years || !years->count(year)) return "null";
        return PgRows::canonicalText(years->at(year).value);
    }
    static std::string same(const Json& value) { return PgRows::canonicalText(value); }
    QString database;
};

TEST_F(ReplaceServerTest, ARefusedRowLeavesEverythingAndTellsNobody) {
    auto a = connect();
    auto b = connect();
    const QString persons = QStringLiteral("PersonsDB");
    await(a->writeSlices(persons, replaceSlices("PersonsList", 0, Json::array({{{"Tag", "p1"}}}))));
    await(a->writeSlices(QStringLiteral("ProductsDB"), replaceSlices("ProductsList", 0, Json::array({{{"Tag", "k1"}}}))));
    await(b->load(persons));
    Heard heard;
    await(b->watch(heard.callback()));
    const std::vector<std::string> before = everything();

    server().execAdmin(database, QStringLiteral(
        "CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN IF NEW.key = 'Bad' THEN RAISE EXCEPTION "
        "'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; CREATE TRIGGER refuse_bad BEFORE INSERT ON "
        "tovinel_rows FOR EACH ROW EXECUTE FUNCTION refuse_bad();"));
    EXPECT_TRUE(failureOf(a->replaceBooks(replacement(true))));
    EXPECT_EQ(everything(), before);

    // The old books go on; the first notice the other computer hears is of
    // this write, not of the replacement.
    await(a->writeSlices(persons, replaceSlices("PersonsList", 0, Json::array({{{"Tag", "p2"}}}))));
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(heard.sections.front(), persons);
}

TEST_F(ReplaceServerTest, AReplacementIsOneCommitThatEveryComputerRereads) {
    auto a = connect();
    auto b = connect();
    await(a->writeSlices(QStringLiteral("ProductsDB"), replaceSlices("ProductsList", 0, Json::array({{{"Tag", "k1"}}}))));
    await(a->writeSlices(QStringLiteral("PersonsDB"), replaceSlices("PersonsList", 0, Json::array({{{"Tag", "p1"}}}))));
    Heard heard;
    await(b->watch(heard.callback()));

    await(a->replaceBooks(replacement(false)));
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(heard.sections, std::vector<QString>{QStringLiteral("*")});

    auto c = connect();
    EXPECT_EQ(sliceOf(await(c->load(QStringLiteral("PersonsDB"))), "PersonsList"),
              same(Json::array({{{"Tag", "n1"}, {"Name", "نو"}}})));
    EXPECT_EQ(sliceOf(await(c->load(QStringLiteral("SellDB"))), "AccSellFactorsList", 1403),
              same(Json::array({{{"Tag", "s9"}, {"Total", 2.5}}})));
    EXPECT_TRUE(await(c->load(QStringLiteral("ProductsDB"))).empty());
    // Every replaced section's version went up.
    bool raised = false;
    for (const std::string& line : everything())
        if (line == "PersonsDB=2" || line == "ProductsDB=2") raised = true;
    EXPECT_TRUE(raised);
    // The backend of the replaced books writes no more.
    EXPECT_TRUE(is<BooksClosed>(
        failureOf(a->writeSlices(QStringLiteral("PersonsDB"), replaceSlices("PersonsList", 0, Json::array())))));
}

TEST_F(ReplaceServerTest, SealedBooksAreReplacedSealed) {
    const BooksCipher key = await(BooksCipher::create(QStringLiteral("رمز")));
    auto a = connect(key);
    await(a->setCipher(key));
    await(a->replaceBooks(replacement(false)));
    auto sql = await(PgConnection::open(PgConnectOptions::of(server().settings(database), database)));
    const PgResult rows = await(sql->exec(QStringLiteral(
        "SELECT value::text FROM tovinel_rows WHERE section <> '__meta' AND section <> '__claims'")));
    ASSERT_GT(rows.rows(), 0);
    for (int i = 0; i < rows.rows(); ++i)
        EXPECT_TRUE(BooksCipher::isSealed(Json::parse(rows.text(i, 0).toStdString()))) << i;
    auto b = connect(key);
    EXPECT_EQ(sliceOf(await(b->load(QStringLiteral("PersonsDB"))), "PersonsList"),
              same(Json::array({{{"Tag", "n1"}, {"Name", "نو"}}})));
}

} // namespace
