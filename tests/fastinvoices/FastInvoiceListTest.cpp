// The lists of the four invoice kinds without accounting effect: per-mode
// texts, the shared list query in these modes (search, date windows, sort,
// totals) and the deletion over books in a temporary folder.
#include "accounting/InvoiceListQuery.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "fastinvoices/FastFactorDeletion.h"
#include "fastinvoices/FastFactorModes.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/ServerBackends.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <gtest/gtest.h>

using namespace Accounting;
using namespace FastInvoices;

namespace {

constexpr qint64 kNow = 1'770'000'000'000;
constexpr qint64 kHour = 3'600'000;
constexpr qint64 kDay = 24 * kHour;

Json invoice(const char* tag, int id, const char* buyer, qint64 created, double finalValue, double paid,
             const char* unit = "IRT") {
    return Json::object({{"Tag", tag},
                         {"ID", id},
                         {"BuyerName", buyer},
                         {"BuyerPhone", ""},
                         {"CreateDate", created},
                         {"FinalValue", finalValue},
                         {"ReceiveValue", paid},
                         {"PayValue", paid},
                         {"RemainingValue", finalValue - paid},
                         {"FactorMoneyUnit", unit},
                         {"Items", Json::array()}});
}

std::shared_ptr<const Json> share(Json list) {
    return std::make_shared<const Json>(std::move(list));
}

std::vector<std::string> tagsOf(const InvoiceListQuery& query) {
    std::vector<std::string> tags;
    for (std::size_t i : query.filteredSortedList(kNow))
        tags.push_back(query.records()[i]["Tag"].get<std::string>());
    return tags;
}

TEST(FastFactorModesTest, PerModeTable) {
    const struct {
        const char* mode;
        const char* listChip;
        const char* newTab;
        TagPrefix prefix;
        bool sell, buy, pre, note;
    } cases[] = {
        {"Sell", "لیست فروش", "فاکتور فروش جدید", TagPrefix::fastSellFactor, true, false, false, true},
        {"Buy", "لیست خرید", "فاکتور خرید جدید", TagPrefix::fastBuyFactor, false, true, false, true},
        {"PreSell", "لیست پیش‌فروش", "پیش‌فروش جدید", TagPrefix::preSellFactor, true, false, true, false},
        {"PreBuy", "لیست پیش‌خرید", "پیش‌خرید جدید", TagPrefix::preBuyFactor, false, true, true, false},
        // The whole text, case included.
        {"sell", "لیست", "فاکتور جدید", TagPrefix::invoice, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString mode = QString::fromLatin1(c.mode);
        const FastFactorMode texts = fastFactorMode(mode);
        EXPECT_EQ(texts.listTabTitle, QString::fromUtf8(c.listChip));
        EXPECT_EQ(texts.newTabTitle, QString::fromUtf8(c.newTab));
        EXPECT_EQ(texts.tagPrefix, c.prefix);
        EXPECT_EQ(isSell(mode), c.sell);
        EXPECT_EQ(isBuy(mode), c.buy);
        EXPECT_EQ(isPre(mode), c.pre);
        EXPECT_EQ(!noVoucherNote(mode).isEmpty(), c.note);
    }
    // The buy note speaks of buying throughout.
    const QString buyNote = noVoucherNote(QStringLiteral("Buy"));
    EXPECT_TRUE(buyNote.startsWith(QStringLiteral("خرید بی‌سند")));
    EXPECT_TRUE(buyNote.contains(QStringLiteral("«فاکتور خرید»")));
    EXPECT_FALSE(buyNote.contains(QStringLiteral("فروش")));
}

TEST(FastFactorModesTest, NarrowChoicesLeaveMoneyOutOnPreInvoices) {
    const struct {
        const char* mode;
        std::vector<SortField> fields;
        const char* nameLabel;
    } cases[] = {
        {"Sell",
         {SortField::createDate, SortField::remainingValue, SortField::sellReceiveValue,
          SortField::finalValue, SortField::id, SortField::buyerName},
         "خریدار"},
        {"Buy",
         {SortField::createDate, SortField::remainingValue, SortField::buyPayValue, SortField::finalValue,
          SortField::id, SortField::buyerName},
         "فروشنده"},
        {"PreSell",
         {SortField::createDate, SortField::finalValue, SortField::id, SortField::buyerName},
         "خریدار"},
        {"PreBuy",
         {SortField::createDate, SortField::finalValue, SortField::id, SortField::buyerName},
         "فروشنده"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString mode = QString::fromLatin1(c.mode);
        EXPECT_EQ(narrowSortFields(mode), c.fields);
        EXPECT_EQ(narrowSortLabel(SortField::buyerName, mode), QString::fromUtf8(c.nameLabel));
        // The wide chips keep all six on every kind.
        EXPECT_EQ(wideSortFields(mode).size(), 6u);
    }
    EXPECT_EQ(narrowDateLabel(DateFilter::pastWeek), QStringLiteral("هفته گذشته"));
}

TEST(FastInvoiceListQueryTest, DateWindowsAndSearchTable) {
    Json list = Json::array({invoice("HOURS_25", 1, "Reza Karimi", kNow - 25 * kHour, 100, 100),
                             invoice("FUTURE", 2, "مینا", kNow + 2 * kDay, 100, 0),
                             invoice("OLD", 3, "علی", kNow - 400 * kDay, 100, 0)});
    list[1]["BuyerPhone"] = "09121245678";
    list[2]["Items"] =
        Json::array({Json::object({{"Product", "Green Tea"}}), Json::object({{"Product", "قند"}})});
    list[2]["DescriptionText"] = "تحویل ۱۴۰۴";
    const struct {
        const char* name;
        DateFilter filter;
        const char* search;
        std::vector<std::string> shown;
    } cases[] = {
        {"25 hours back is out of the day", DateFilter::past24h, "", {"FUTURE"}},
        {"and in three days", DateFilter::past3days, "", {"FUTURE", "HOURS_25"}},
        {"a future date passes the year", DateFilter::pastYear, "", {"FUTURE", "HOURS_25"}},
        {"and every window", DateFilter::pastWeek, "", {"FUTURE", "HOURS_25"}},
        {"Latin case ignored", DateFilter::all, "reza", {"HOURS_25"}},
        {"capital query", DateFilter::all, "KARIMI", {"HOURS_25"}},
        {"Persian digits find Latin ones", DateFilter::all, "۰۹۱۲۱۲۴", {"FUTURE"}},
        {"Arabic digits too", DateFilter::all, "٠٩١٢", {"FUTURE"}},
        {"Latin digits find Persian ones", DateFilter::all, "1404", {"OLD"}},
        {"a row's goods name", DateFilter::all, "green", {"OLD"}},
        {"a second row", DateFilter::all, "قند", {"OLD"}},
        {"the number", DateFilter::all, "۳", {"OLD"}},
        {"spaces around are trimmed", DateFilter::all, "  مینا ", {"FUTURE"}},
        {"nothing", DateFilter::all, "zzz", {}},
        {"search and window together", DateFilter::past24h, "reza", {}},
    };
    for (const char* mode : {"Sell", "Buy", "PreSell", "PreBuy"}) {
        InvoiceListQuery query{QString::fromLatin1(mode)};
        query.setRecords(share(list));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.name);
            query.setDateFilter(c.filter);
            query.setSearchText(QString::fromUtf8(c.search));
            EXPECT_EQ(tagsOf(query), c.shown);
        }
    }
}

TEST(FastInvoiceListQueryTest, ChipTapSequence) {
    InvoiceListQuery query{QStringLiteral("Sell")};
    query.setRecords(share(Json::array({invoice("A", 1, "b", kNow - 3 * kDay, 500, 0),
                                        invoice("B", 2, "c", kNow - 1 * kDay, 100, 0),
                                        invoice("C", 3, "a", kNow - 2 * kDay, 900, 0)})));
    const struct {
        const char* name;
        std::optional<SortField> tap;
        SortDirection direction;
        std::vector<std::string> order;
    } steps[] = {
        {"starts newest first", std::nullopt, SortDirection::desc, {"B", "C", "A"}},
        {"date: ascending", SortField::createDate, SortDirection::asc, {"A", "C", "B"}},
        {"date again: descending", SortField::createDate, SortDirection::desc, {"B", "C", "A"}},
        {"another field: descending", SortField::finalValue, SortDirection::desc, {"C", "A", "B"}},
        {"from ascending to another field", SortField::finalValue, SortDirection::asc, {"B", "A", "C"}},
        {"the name: descending again", SortField::buyerName, SortDirection::desc, {"B", "A", "C"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.tap) query.onSortFieldTap(*step.tap);
        EXPECT_EQ(query.sortDirection(), step.direction);
        EXPECT_EQ(tagsOf(query), step.order);
    }
}

TEST(FastInvoiceListQueryTest, SummaryPerMoneyUnit) {
    // "Toman" and "" count as IRT; the dollar total is the smaller one.
    const Json list = Json::array({invoice("T1", 1, "x", kNow, 1000, 400, "Toman"),
                                   invoice("T2", 2, "y", kNow, 2000, 2000, ""),
                                   invoice("D1", 3, "z", kNow, 50, 10, "USD")});
    const struct {
        const char* mode;
        const char* search;
        std::vector<std::string> units;
        std::vector<std::string> finals, paids, remainings;
        std::size_t count;
    } cases[] = {
        {"Sell", "", {"IRT", "USD"}, {"3000", "50"}, {"2400", "10"}, {"600", "40"}, 3},
        {"PreBuy", "", {"IRT", "USD"}, {"3000", "50"}, {"2400", "10"}, {"600", "40"}, 3},
        {"PreSell", "z", {"USD"}, {"50"}, {"10"}, {"40"}, 1},
        {"Buy", "nobody", {}, {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.search);
        InvoiceListQuery query{QString::fromLatin1(c.mode)};
        query.setRecords(share(list));
        query.setSearchText(QString::fromLatin1(c.search));
        const std::vector<std::size_t> shown = query.filteredSortedList(kNow);
        EXPECT_EQ(shown.size(), c.count);
        const std::vector<UnitTotal> totals = query.summary(shown);
        ASSERT_EQ(totals.size(), c.units.size());
        for (std::size_t i = 0; i < totals.size(); ++i) {
            EXPECT_EQ(totals[i].moneyUnit.toStdString(), c.units[i]);
            EXPECT_EQ(totals[i].finalValue.toString(), c.finals[i]);
            EXPECT_EQ(totals[i].paidValue.toString(), c.paids[i]);
            EXPECT_EQ(totals[i].remainingValue.toString(), c.remainings[i]);
        }
    }
}

TEST(FastInvoiceListQueryTest, SummaryStaysExact) {
    // Whole amounts add as integers, the others as decimals, and a sum past
    // the integers' range goes on exactly.
    const struct {
        const char* name;
        std::vector<double> finals;
        const char* total;
    } cases[] = {
        {"fractions", {0.1, 0.2, 1}, "1.3"},
        {"negative and whole", {-5, 2.5, 10}, "7.5"},
        {"past 2^63", std::vector<double>(1100, 8.9e15), "9790000000000000000"},
        {"past 2^53 as a fraction-free double", {1e17, 1}, "100000000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json list = Json::array();
        for (std::size_t i = 0; i < c.finals.size(); ++i)
            list.push_back(invoice("X", int(i), "x", kNow, c.finals[i], 0));
        InvoiceListQuery query{QStringLiteral("Sell")};
        query.setRecords(share(std::move(list)));
        const std::vector<UnitTotal> totals = query.summary(query.filteredSortedList(kNow));
        ASSERT_EQ(totals.size(), 1u);
        EXPECT_EQ(totals[0].finalValue.toString(), c.total);
    }
}

TEST(FastInvoiceListQueryTest, EmptyTexts) {
    InvoiceListQuery query{QStringLiteral("PreSell")};
    query.setRecords(share(Json::array()));
    EXPECT_EQ(query.emptyText(), QStringLiteral("فاکتوری ثبت نشده است"));
    query.setDateFilter(DateFilter::pastMonth);
    EXPECT_EQ(query.emptyText(), QStringLiteral("نتیجه‌ای یافت نشد"));
    query.setDateFilter(DateFilter::all);
    query.setSearchText(QStringLiteral("x"));
    EXPECT_EQ(query.emptyText(), QStringLiteral("نتیجه‌ای یافت نشد"));
}

class FastFactorDeletionTest : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(QStringLiteral("+989121234567")));
    }
    void TearDown() override {
        BooksStore::onReadOnlyWrite = nullptr;
        BooksFixture::TearDown();
    }
};

TEST_F(FastFactorDeletionTest, RemovesOnlyTheRecordOfItsMode) {
    const Json sells =
        Json::array({invoice("FSL_1", 1, "a", kNow, 10, 0), invoice("FSL_2", 2, "b", kNow, 20, 0)});
    const Json pre = Json::array({invoice("PSL_1", 1, "c", kNow, 30, 0)});
    ASSERT_TRUE(await(Database::sellCTRL().write(QStringLiteral("FastSellFactorsList"), sells)).isStored());
    ASSERT_TRUE(await(Database::sellCTRL().write(QStringLiteral("PreSellFactorsList"), pre)).isStored());
    const Json reservations = Database::sellCTRL().get("FastSellInvoices");

    const std::optional<WriteOutcome> done =
        await(deleteFastFactor(QStringLiteral("Sell"), QStringLiteral("FSL_1")));
    ASSERT_TRUE(done && done->isStored());
    const Json& left = Database::sellCTRL().get("FastSellFactorsList");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["Tag"], "FSL_2");
    EXPECT_EQ(Database::sellCTRL().get("PreSellFactorsList"), pre);
    EXPECT_EQ(Database::sellCTRL().get("FastSellInvoices"), reservations);
    // Stored, not only in memory.
    EXPECT_EQ(*Database::sellCTRL().store()->read(QStringLiteral("FastSellFactorsList")), left);

    // Gone already, or another mode's tag: nothing is written.
    EXPECT_FALSE(await(deleteFastFactor(QStringLiteral("Sell"), QStringLiteral("FSL_1"))));
    EXPECT_FALSE(await(deleteFastFactor(QStringLiteral("PreSell"), QStringLiteral("FSL_2"))));
    EXPECT_FALSE(await(deleteFastFactor(QStringLiteral("Other"), QStringLiteral("FSL_2"))));
    EXPECT_EQ(Database::sellCTRL().get("FastSellFactorsList").size(), 1u);
}

TEST_F(FastFactorDeletionTest, ReadOnlyBooksKeepTheRecord) {
    FakeServer server;
    await(StorageService::saveConfig(StorageKind::postgres));
    forgetRun();
    registerControllers();
    await(Database::databaseInit(QStringLiteral("+989121234567")));
    const Json sells = Json::array({invoice("FSL_1", 1, "a", kNow, 10, 0)});
    ASSERT_TRUE(await(Database::sellCTRL().write(QStringLiteral("FastSellFactorsList"), sells)).isStored());
    auto* backend = dynamic_cast<PostgresBackend*>(Database::sellCTRL().store()->backend().get());
    ASSERT_TRUE(backend);
    backend->setReadOnly(true);
    const std::optional<WriteOutcome> done =
        await(deleteFastFactor(QStringLiteral("Sell"), QStringLiteral("FSL_1")));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, WriteOutcome::Status::refused);
    EXPECT_EQ(done->reason, WriteOutcome::readOnlyText());
    // Neither stored nor gone from memory: it does not come back later.
    EXPECT_EQ(Database::sellCTRL().get("FastSellFactorsList"), sells);
    backend->setReadOnly(false);
}

} // namespace
