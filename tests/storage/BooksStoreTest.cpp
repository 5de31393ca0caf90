#include "container/Completion.h"
#include "platform/DevLog.h"
#include "platform/PlatformError.h"
#include "storage/BooksCipher.h"
#include "storage/BooksStore.h"
#include "storage/StorageErrors.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Slices in memory; records every write and fails on demand.
class TestBackend final : public SliceBackend {
public:
    Kind backendKind = Kind::files;
    bool refuse = false;
    std::vector<std::function<void()>> failures; // consumed one per write
    std::vector<SliceMap> writes;
    std::map<std::pair<QString, int>, Json> slices; // of the one section under test
    // A slice's stored text, where it is not the value's own encoding.
    std::map<std::pair<QString, int>, std::string> texts;
    // When set, the next write waits for it and fails with its error text.
    std::shared_ptr<Completion> gate;

    QCoro::Task<SectionSlices> load(QString) override {
        SectionSlices out;
        for (const auto& [slice, value] : slices) {
            auto* years = out.find(slice.first.toStdString());
            if (!years) years = &out.set(slice.first.toStdString(), {});
            const auto text = texts.find(slice);
            (*years)[slice.second] =
                StoredSlice(value, text == texts.end() ? nullptr : std::make_shared<const std::string>(text->second));
        }
        co_return out;
    }
    QCoro::Task<void> writeSlices(QString, SliceMap changes) override {
        writes.push_back(changes);
        if (auto held = std::exchange(gate, nullptr)) co_await Completion::wait(held);
        if (!failures.empty()) {
            auto fail = failures.front();
            failures.erase(failures.begin());
            fail();
        }
        for (const SliceChange& c : changes) {
            if (c.removes())
                slices.erase({c.slice.key, c.slice.year});
            else
                slices[{c.slice.key, c.slice.year}] = c.json();
        }
        co_return;
    }
    QCoro::Task<void> eraseSection(QString) override {
        slices.clear();
        co_return;
    }
    QCoro::Task<void> flush() override { co_return; }
    QString label() const override { return "test"; }
    Kind kind() const override { return backendKind; }
    bool readOnly() const override { return refuse; }

    Json slice(const QString& key, int year) const {
        auto found = slices.find({key, year});
        return found == slices.end() ? Json() : found->second;
    }
    std::vector<std::pair<QString, int>> lastWritten() const {
        std::vector<std::pair<QString, int>> out;
        if (!writes.empty())
            for (const SliceChange& c : writes.back())
                out.emplace_back(c.slice.key, c.removes() ? -c.slice.year - 1 : c.slice.year);
        return out;
    }
};

Json invoice(const std::string& tag, const std::string& date, const std::string& note = "") {
    return {{"Tag", tag}, {"date", date}, {"Note", note}};
}

class BooksStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<TestBackend> backend = std::make_shared<TestBackend>();
    // The next write waits until this is finished (with an error text, it fails).
    std::shared_ptr<Completion> holdNextWrite() {
        backend->gate = std::make_shared<Completion>();
        return backend->gate;
    }
    std::vector<std::exception_ptr> reports;
    std::vector<std::pair<QString, QString>> refused;
    std::unique_ptr<BooksStore> store;

    void SetUp() override {
        BooksStore::onSaveResult = [this](std::exception_ptr e) { reports.push_back(e); };
        BooksStore::onReadOnlyWrite = [this](const QString& s, const QString& k) { refused.emplace_back(s, k); };
    }
    void TearDown() override {
        BooksStore::onSaveResult = nullptr;
        BooksStore::onReadOnlyWrite = nullptr;
    }
    BooksStore& openSell() {
        store.reset(await(BooksStore::open("SellDB", backend)));
        return *store;
    }
};
} // namespace

TEST(BooksStoreRules, YearOfRecord) {
    const std::pair<Json, int> cases[] = {
        {Json{{"Year", 1299}, {"date", "۱۴۰۲/۰۵/۱۰"}}, 1402},
        {Json{{"Year", 1403.7}}, 1403},
        {Json{{"Date", " 1401/01/01"}}, 1401},
        {Json{{"date", "1250/01/01"}, {"Date", "1399/12/29"}}, 1399},
        {Json{{"date", "14/01/01"}}, 0},
        {Json{{"CreateDate", 1'710'000'000'000LL}}, 1402}, // 2024-03-09
        {Json{{"CreatedAt", 1'711'000'000'000LL}}, 1403},  // 2024-03-21
        {Json{{"CreatedAt", 0}}, 0},
        {Json{{"Name", "x"}}, 0},
        {Json::array({1}), 0},
        {Json("1402/01/01"), 0},
    };
    for (const auto& [record, year] : cases) EXPECT_EQ(BooksStore::yearOfRecord(record), year) << record.dump();
}

TEST(BooksStoreRules, RecordIdsAndYearlyKeys) {
    EXPECT_EQ(BooksStore::recordIdOf(Json{{"Tag", "SEL_1"}}), "SEL_1");
    EXPECT_EQ(BooksStore::recordIdOf(Json{{"voucherTag", "RCT_1"}}), "RCT_1");
    EXPECT_EQ(BooksStore::recordIdOf(Json{{"Tag", ""}, {"voucherTag", "RCT_1"}}), std::nullopt);
    EXPECT_EQ(BooksStore::recordIdOf(Json{{"Tag", 5}}), std::nullopt);
    EXPECT_EQ(BooksStore::recordIdOf(Json("SEL_1")), std::nullopt);
    EXPECT_TRUE(BooksStore::isYearlyKey("SellDB", "AccSellFactorsList"));
    EXPECT_TRUE(BooksStore::isYearlyKey("ProductsDB", "WarehouseTransfers"));
    EXPECT_FALSE(BooksStore::isYearlyKey("ProductsDB", "ProductsList"));
    EXPECT_FALSE(BooksStore::isYearlyKey("BuyDB", "AccSellFactorsList"));
}

TEST_F(BooksStoreTest, YearlyListsAreSlicedByYearAndMergedBack) {
    BooksStore& s = openSell();
    const Json list = Json::array({invoice("A", "1402/01/05"), invoice("B", ""), invoice("C", "1401/12/29"),
                                   invoice("D", "1402/02/01")});
    await(s.write("AccSellFactorsList", list));
    ASSERT_EQ(backend->writes.size(), 1u);
    EXPECT_EQ(backend->lastWritten(), (std::vector<std::pair<QString, int>>{
                                          {"AccSellFactorsList", 1402}, {"AccSellFactorsList", 0}, {"AccSellFactorsList", 1401}}));
    EXPECT_EQ(backend->slice("AccSellFactorsList", 1402), Json::array({list[0], list[3]}));

    // Reopened: year 0 first, then the years ascending.
    BooksStore& again = openSell();
    EXPECT_EQ(*again.read("AccSellFactorsList"), Json::array({list[1], list[2], list[0], list[3]}));

    // A record moving to another year leaves its old slice and the empty slice is deleted.
    Json moved = *again.read("AccSellFactorsList");
    moved[1]["date"] = "1402/03/03";
    await(again.write("AccSellFactorsList", moved));
    EXPECT_EQ(backend->lastWritten(), (std::vector<std::pair<QString, int>>{
                                          {"AccSellFactorsList", 1402}, {"AccSellFactorsList", -1401 - 1}}));
    EXPECT_FALSE(backend->slices.count({"AccSellFactorsList", 1401}));
}

TEST_F(BooksStoreTest, MergeKeepsTheFirstPlaceAndTheLastContentOfATag) {
    backend->slices[{"AccSellFactorsList", 0}] = Json::array({invoice("t1", "", "old"), invoice("t2", "")});
    backend->slices[{"AccSellFactorsList", 1402}] = Json::array({invoice("t1", "1402/01/01", "new")});
    BooksStore& s = openSell();
    const Json merged = *s.read("AccSellFactorsList");
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0]["Note"], "new");
    EXPECT_EQ(merged[1]["Tag"], "t2");
}

TEST_F(BooksStoreTest, OlderUnslicedListIsSplitWhenOpened) {
    backend->slices[{"FastSellFactorsList", 0}] =
        Json::array({invoice("a", "1402/01/01"), invoice("b", ""), invoice("c", "1401/05/05")});
    backend->slices[{"PersonsList", 0}] = Json::array({Json{{"Tag", "p"}, {"date", "1402/01/01"}}});
    BooksStore& s = openSell();
    ASSERT_EQ(backend->writes.size(), 1u);
    EXPECT_EQ(backend->slice("FastSellFactorsList", 0), Json::array({invoice("b", "")}));
    EXPECT_EQ(backend->slice("FastSellFactorsList", 1401), Json::array({invoice("c", "1401/05/05")}));
    EXPECT_EQ(s.read("FastSellFactorsList")->size(), 3u);
    EXPECT_EQ(backend->slices.count({"PersonsList", 1402}), 0u); // not a yearly key
}

TEST_F(BooksStoreTest, OnlyChangedSlicesAreSentAndAnUnchangedWriteSendsNothing) {
    BooksStore& s = openSell();
    Json list = Json::array({invoice("A", "1402/01/05"), invoice("C", "1401/12/29")});
    await(s.write("AccSellFactorsList", list));
    reports.clear();
    await(s.write("AccSellFactorsList", list));
    EXPECT_EQ(backend->writes.size(), 1u);
    EXPECT_TRUE(reports.empty());
    list[0]["Note"] = "changed";
    await(s.write("AccSellFactorsList", list));
    EXPECT_EQ(backend->lastWritten(), (std::vector<std::pair<QString, int>>{{"AccSellFactorsList", 1402}}));
    // An empty list deletes every slice of the key.
    await(s.write("AccSellFactorsList", Json::array()));
    EXPECT_EQ(backend->lastWritten().size(), 2u);
    EXPECT_TRUE(backend->slices.empty());
    // A long list is encoded off the window's thread, to the same text.
    Json many = Json::array();
    for (int i = 0; i < 5000; ++i) many.push_back(invoice("T" + std::to_string(i), i % 2 ? "1402/01/01" : "1403/01/01"));
    await(s.write("FastSellFactorsList", many));
    EXPECT_EQ(backend->lastWritten().size(), 2u);
    Json odd = Json::array();
    for (int i = 1; i < 5000; i += 2) odd.push_back(many[i]);
    EXPECT_EQ(*s.sliceText({"FastSellFactorsList", 1402}), odd.dump());
    // Changing one record re-encodes to exactly what encoding afresh gives.
    many[2001]["Note"] = "changed";
    await(s.write("FastSellFactorsList", many));
    EXPECT_EQ(backend->lastWritten(), (std::vector<std::pair<QString, int>>{{"FastSellFactorsList", 1402}}));
    Json oddAgain = Json::array();
    for (int i = 1; i < 5000; i += 2) oddAgain.push_back(many[i]);
    EXPECT_EQ(*s.sliceText({"FastSellFactorsList", 1402}), oddAgain.dump());
    // Reopened (a section this large is prepared on a worker): years in order.
    BooksStore& again = openSell();
    Json evenAgain = Json::array();
    for (int i = 0; i < 5000; i += 2) evenAgain.push_back(many[i]);
    const Json& reread = *again.read("FastSellFactorsList");
    ASSERT_EQ(reread.size(), 5000u);
    EXPECT_EQ(reread[0], oddAgain[0]);
    EXPECT_EQ(reread[2500], evenAgain[0]);
    EXPECT_EQ(*again.sliceText({"FastSellFactorsList", 1403}), evenAgain.dump());
    // A real keeps its fraction in the stored text.
    await(again.write("vatRate", 10.0));
    EXPECT_EQ(*again.sliceText({"vatRate", 0}), "10.0");
    // Text that is not UTF-8 in a long list fails the save, whichever of the
    // encoding threads meets it.
    reports.clear();
    const std::size_t writesBefore = backend->writes.size();
    many[4999]["Note"] = std::string("\xff");
    await(again.write("FastSellFactorsList", many));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0]);
    EXPECT_EQ(backend->writes.size(), writesBefore);
}

TEST_F(BooksStoreTest, FailedWriteIsMarkedAndRetriedUntilItSucceeds) {
    BooksStore& s = openSell();
    const auto disk = [] { throw PlatformError("writeAtomic", "/books/SellDB.oss", "No space left on device"); };
    backend->failures = {disk, disk, disk};
    const WriteOutcome first = await(s.write("Settings", Json{{"a", 1}}));
    EXPECT_EQ(first.status, WriteOutcome::Status::unsaved);
    EXPECT_TRUE(first.retrying);
    // The user reads Persian; the system's own words stay in the log.
    EXPECT_FALSE(first.reason.contains("No space")) << first.reason.toStdString();
    EXPECT_TRUE(s.hasUnsaved());
    EXPECT_TRUE(s.waitingToStore());
    EXPECT_EQ(*s.sliceText({"Settings", 0}), BooksStore::unsavedMarker);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0] != nullptr);
    EXPECT_TRUE(s.retryPending());
    // A second failure before the retry fires starts no second timer.
    await(s.write("Other", 1));
    // The first retry fails too and schedules the next; the second succeeds.
    int settled = 0;
    QObject::connect(&s, &BooksStore::settled, [&] { ++settled; });
    ASSERT_TRUE(s.retryNow());
    EXPECT_TRUE(s.hasUnsaved());
    EXPECT_TRUE(s.retryPending());
    EXPECT_EQ(settled, 0);
    ASSERT_EQ(BooksStore::retryAllNow(), 1);
    EXPECT_FALSE(s.hasUnsaved());
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(backend->writes.size(), 4u);
    EXPECT_EQ(backend->slice("Settings", 0), Json({{"a", 1}}));
    EXPECT_EQ(backend->slice("Other", 0), Json(1));
    EXPECT_EQ(reports.back(), nullptr);
    EXPECT_FALSE(s.retryPending());
    EXPECT_FALSE(s.retryNow());
}

TEST_F(BooksStoreTest, ConflictIsReportedButNotRetriedAndClosedIsDropped) {
    BooksStore& s = openSell();
    EXPECT_TRUE(await(s.write("Settings", 0)).isStored());
    reports.clear();
    backend->failures = {[] { throw BooksConflict(); }};
    const WriteOutcome conflict = await(s.write("Settings", 1));
    EXPECT_EQ(conflict.status, WriteOutcome::Status::unsaved);
    EXPECT_FALSE(conflict.retrying);
    EXPECT_EQ(conflict.reason, BooksConflict().message());
    EXPECT_TRUE(s.hasUnsaved());
    // It waits for the user, not for a retry: a reload need not wait for it.
    EXPECT_FALSE(s.waitingToStore());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(s.retryPending());

    backend->failures = {[] { throw BooksClosed(); }};
    const WriteOutcome closed = await(s.write("Other", 2));
    EXPECT_EQ(closed.status, WriteOutcome::Status::refused);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(*s.sliceText({"Other", 0}), "2");
    EXPECT_FALSE(s.retryPending());
}

TEST_F(BooksStoreTest, ReadOnlyServerRefusesTheWriteAndLeavesValuesAlone) {
    backend->backendKind = SliceBackend::Kind::mirror;
    backend->slices[{"Settings", 0}] = 1;
    BooksStore& s = openSell();
    backend->refuse = true;
    const WriteOutcome outcome = await(s.write("Settings", 2));
    EXPECT_EQ(outcome.status, WriteOutcome::Status::refused);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(*s.read("Settings"), 1);
    EXPECT_TRUE(backend->writes.empty());
    EXPECT_EQ(refused, (std::vector<std::pair<QString, QString>>{{"SellDB", "Settings"}}));
}

// A value holding U+0000 anywhere is refused before it reaches the backend:
// the server would refuse it on every try.
TEST_F(BooksStoreTest, AValueHoldingANulCharacterIsRefusedAndNothingIsSent) {
    const std::string nul("a\0b", 3);
    const struct {
        const char* name;
        QString key;
        Json value;
    } cases[] = {
        {"a text", "Settings", Json(nul)},
        {"a member's name", "Settings", Json{{nul, 1}}},
        {"a record of a yearly list", "AccSellFactorsList",
         Json::array({invoice("A", "1402/01/05"), invoice("B", "1403/02/01", nul)})},
        {"the key", QString::fromUtf8("Set\0tings", 9), Json(1)},
        {"the last record of a long list", "AccSellFactorsList", [&] {
             Json list = Json::array();
             for (int i = 0; i < 5000; ++i) list.push_back(invoice(std::to_string(i), "1402/01/05"));
             list.back()["Note"] = nul;
             return list;
         }()},
    };
    backend->slices[{"Settings", 0}] = 1;
    BooksStore& s = openSell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteOutcome outcome = await(s.write(c.key, c.value));
        EXPECT_EQ(outcome.status, WriteOutcome::Status::refused);
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("نویسه‌ی تهی")));
    }
    EXPECT_EQ(*s.read("Settings"), 1);
    EXPECT_FALSE(s.read("AccSellFactorsList"));
    EXPECT_TRUE(backend->writes.empty());
    EXPECT_TRUE(reports.empty());
    // Tabs and line breaks are plain text.
    EXPECT_TRUE(await(s.write("Settings", Json("a\tb\nc"))).isStored());
}

TEST_F(BooksStoreTest, LongListsAreKeptCompactAndWrittenAsTheirTrees) {
    // Past the compact size: 1,800 invoices of about 700 bytes in two years, one without a year.
    const QString key = "AccSellFactorsList";
    const std::string note(700, 'x');
    Json none = Json::array({invoice("n", "")}), y1401 = Json::array(), y1402 = Json::array();
    for (int i = 0; i < 900; ++i) {
        y1401.push_back(invoice("a" + std::to_string(i), "1401/03/05", note));
        y1402.push_back(invoice("b" + std::to_string(i), "1402/01/05", note));
    }
    const auto joined = [&] {
        Json all = none;
        for (const Json* year : {&y1401, &y1402})
            for (const Json& record : *year) all.push_back(record);
        return all;
    };
    backend->slices[{key, 0}] = none;
    backend->slices[{key, 1401}] = y1401;
    backend->slices[{key, 1402}] = y1402;
    BooksStore& s = openSell();
    const JsonHold held = s.hold(key);
    ASSERT_TRUE(held.tape());
    EXPECT_TRUE(held.dump() == joined().dump());
    EXPECT_TRUE(backend->writes.empty());

    // Written as read: every record keeps the text it was read from, and nothing is sent.
    const int apart = BooksStore::recordsEncodedApart;
    EXPECT_TRUE(await(s.writeHold(key, held)).isStored());
    EXPECT_EQ(BooksStore::recordsEncodedApart - apart, 0);
    EXPECT_TRUE(backend->writes.empty());

    // One record changed and one added: only their years are sent, as a tree's write would send them.
    Json changed = y1402[5];
    changed["Note"] = "paid";
    const JsonTape next = held.tape()->replaced(1 + 900 + 5, changed).appended(invoice("c", "1401/09/09"));
    EXPECT_TRUE(await(s.writeHold(key, JsonHold(std::make_shared<const JsonTape>(next)))).isStored());
    y1402[5] = changed;
    y1401.push_back(invoice("c", "1401/09/09"));
    EXPECT_EQ(backend->lastWritten(), (std::vector<std::pair<QString, int>>{{key, 1401}, {key, 1402}}));
    EXPECT_TRUE(backend->slice(key, 1401) == y1401);
    EXPECT_TRUE(*s.sliceText({key, 1402}) == y1402.dump());
    EXPECT_TRUE(s.hold(key).tape());
    const std::size_t writes = backend->writes.size();
    EXPECT_TRUE(await(s.writeHold(key, s.hold(key))).isStored());
    EXPECT_EQ(backend->writes.size(), writes);
    // A tree for those who ask for one, with the same content.
    const int made = BooksStore::treesMade;
    EXPECT_TRUE(s.read(key)->dump() == next.dump());
    EXPECT_EQ(BooksStore::treesMade, made + 1);
    // U+0000 in the changed record is refused as in a tree.
    const JsonTape withNul = next.replaced(0, invoice("n", "", std::string("a\0b", 3)));
    EXPECT_EQ(await(s.writeHold(key, JsonHold(std::make_shared<const JsonTape>(withNul)))).status,
              WriteOutcome::Status::refused);
    EXPECT_EQ(backend->writes.size(), writes);

    // A record in two years: the tree's merge settles it (first place, last content).
    backend->slices[{key, 0}] = Json::array({invoice("b3", "", "old")});
    BooksStore& again = openSell();
    ASSERT_TRUE(again.hold(key).tree());
    EXPECT_TRUE((*again.read(key))[0] == y1402[3]);
    EXPECT_EQ(again.read(key)->size(), 1801u);
}

TEST_F(BooksStoreTest, ARecordReadInAnotherSpellingIsWrittenAsAnEncodeWritesIt) {
    // A long year stored elsewhere: blanks around and inside some records, escapes an encode does not use.
    const QString key = "AccSellFactorsList";
    const std::string note(700, 'x');
    Json year = Json::array();
    std::string text = "[ ";
    for (int i = 0; i < 1600; ++i) {
        Json record = invoice("a" + std::to_string(i), "1401/03/05", note);
        std::string spelled = record.dump();
        if (i == 10) spelled = R"({"Tag": "a10", "date":"1401/03/05","Note":")" + note + "\"}";
        if (i == 11) spelled = R"({"Tag":"\u0061\u0031\u0031","date":"1401\/03\/05","Note":")" + note + "\"}";
        if (i > 0) text += i == 12 ? " ,\n" : ",";
        text += spelled;
        year.push_back(std::move(record));
    }
    text += " ]";
    ASSERT_TRUE(Json::parse(text) == year);
    backend->slices[{key, 1401}] = year;
    backend->texts[{key, 1401}] = text;
    BooksStore& s = openSell();
    ASSERT_TRUE(s.hold(key).tape());

    // Written as read, the year is written out as a plain rewrite gives it. Encoded apart: the
    // two spelled otherwise, and the first, the last and the thirteenth, which have blanks around them.
    const int apart = BooksStore::recordsEncodedApart;
    EXPECT_TRUE(await(s.writeHold(key, s.hold(key))).isStored());
    EXPECT_EQ(BooksStore::recordsEncodedApart - apart, 5);
    EXPECT_TRUE(*s.sliceText({key, 1401}) == year.dump());
    EXPECT_TRUE(backend->slice(key, 1401) == year);

    // A record changed afterwards: the same.
    year[700]["Note"] = "paid";
    const JsonTape next = s.hold(key).tape()->replaced(700, year[700]);
    EXPECT_TRUE(await(s.writeHold(key, JsonHold(std::make_shared<const JsonTape>(next)))).isStored());
    EXPECT_TRUE(*s.sliceText({key, 1401}) == year.dump());
    EXPECT_TRUE(backend->slice(key, 1401) == year);
}

TEST_F(BooksStoreTest, ApplyPatchIsAllOrNothing) {
    backend->slices[{"AccSellFactorsList", 1402}] =
        Json::array({invoice("a", "1402/01/01"), invoice("b", "1402/01/02"), invoice("c", "1402/01/03")});
    backend->slices[{"Groups", 0}] = Json{{"g1", {{"Tag", "g1"}}}, {"g2", {{"Tag", "g2"}}}};
    BooksStore& s = openSell();

    RowPatch list;
    list.gone = {"b"};
    list.positions = {{"a", 1}, {"c", 3}, {"d", 2}};
    list.records = {{"d", invoice("d", "1402/01/02", "new")}};
    RowPatch map;
    map.kind = "map";
    map.gone = {"g1"};
    map.positions = {{"g3", 1}, {"g2", 2}};
    map.records = {{"g3", Json{{"Tag", "g3"}}}};
    ASSERT_TRUE(s.applyPatch({{{"AccSellFactorsList", 1402}, list}, {{"Groups", 0}, map}}));
    std::vector<std::string> tags;
    for (const Json& item : *s.read("AccSellFactorsList")) tags.push_back(item["Tag"]);
    EXPECT_EQ(tags, (std::vector<std::string>{"a", "d", "c"}));
    EXPECT_EQ(s.read("Groups")->dump(), R"({"g3":{"Tag":"g3"},"g2":{"Tag":"g2"}})");
    EXPECT_EQ(*s.sliceText({"Groups", 0}), BooksStore::resendMarker);

    // Patches that cannot apply change nothing, even after ones that could.
    const Json before = *s.read("AccSellFactorsList");
    RowPatch noPosition;
    noPosition.records = {{"e", invoice("e", "1402/01/04")}};
    RowPatch mapOnYearly = map;
    RowPatch listOnNonYearlyYear;
    const std::vector<RowPatches> refusedPatches = {
        {{{"AccSellFactorsList", 1402}, list}, {{"AccSellFactorsList", 1402}, noPosition}},
        {{{"AccSellFactorsList", 1402}, mapOnYearly}},
        {{{"Groups", 1402}, listOnNonYearlyYear}},
        {{{"Groups", 0}, listOnNonYearlyYear}}, // a map value under a list patch
    };
    for (const RowPatches& patches : refusedPatches) {
        EXPECT_FALSE(s.applyPatch(patches));
        EXPECT_EQ(*s.read("AccSellFactorsList"), before);
    }
}

// Another computer's rows, read while this computer's write of the same list
// is on its way, were read before that write is stored. Patched in as read,
// they would put the record back as it was before this computer's edit, and
// its next write would store that over the edit. They go onto what the write
// was made from, and the edit is made to them again: a record changed on
// both keeps both changes.
TEST_F(BooksStoreTest, APatchReadWhileAWriteOfItsListIsOnItsWayKeepsTheWrite) {
    const QString sells = QStringLiteral("AccSellFactorsList");
    const auto rec = [](const char* tag, const char* note, const char* paid) {
        return Json{{"Tag", tag}, {"date", "1403/01/01"}, {"Note", note}, {"Paid", paid}};
    };
    backend->slices[{sells, 1403}] = Json::array({rec("A", "", ""), rec("B", "", "")});
    BooksStore& s = openSell();
    auto gate = holdNextWrite();
    QCoro::Task<WriteOutcome> inFlight = s.write(sells, Json::array({rec("A", "mine", ""), rec("B", "", "")}));
    // Theirs: A's other member, and B.
    RowPatch theirs;
    theirs.positions = {{"A", 1}, {"B", 2}};
    theirs.records = {{"A", rec("A", "", "yes")}, {"B", rec("B", "theirs", "")}};
    ASSERT_TRUE(s.applyPatch({{{sells, 1403}, theirs}}));
    const Json both = Json::array({rec("A", "mine", "yes"), rec("B", "theirs", "")});
    EXPECT_TRUE(*s.read(sells) == both) << s.read(sells)->dump();
    gate->finish();
    EXPECT_TRUE(await(std::move(inFlight)).isStored());
    // The next write of the list stores what the store holds.
    EXPECT_TRUE(await(s.writeHold(sells, s.hold(sells))).isStored());
    EXPECT_TRUE(backend->slice(sells, 1403) == both) << backend->slice(sells, 1403).dump();
}

TEST_F(BooksStoreTest, ReplaceAllAndErase) {
    BooksStore& s = openSell();
    await(s.write("Old", 1));
    SectionSlices books;
    books.set("AccSellFactorsList", {{1401, Json::array({invoice("x", "1401/01/01")})}});
    books.set("Settings", {{0, Json{{"k", true}}}});
    await(s.replaceAll(books));
    EXPECT_EQ(s.read("Old"), nullptr);
    EXPECT_EQ(s.keys(), QStringList({"AccSellFactorsList", "Settings"}));
    EXPECT_EQ(backend->slices.size(), 2u);
    await(s.erase());
    EXPECT_TRUE(s.keys().isEmpty());
    EXPECT_TRUE(backend->slices.empty());
}

// The same books opened again while a write is under way: the old store stops
// sending, its unsaved change reaches the successor once, and a newer edit of
// the successor is what stays.
TEST_F(BooksStoreTest, AReplacedStoreHandsItsUnsavedWritesToItsSuccessorAndNeverWritesAgain) {
    BooksStore& old = openSell();
    std::unique_ptr<BooksStore> oldStore = std::move(store);
    await(old.write("Settings", Json{{"v", 0}}));

    auto gate = holdNextWrite();
    QCoro::Task<WriteOutcome> inFlight = old.write("Settings", Json{{"v", 1}});
    old.suspend();
    // A write made while the successor opens is kept for it.
    const WriteOutcome held = await(old.write("Notes", "typed while reopening"));
    EXPECT_EQ(held.status, WriteOutcome::Status::unsaved);
    const std::size_t sentBefore = backend->writes.size();

    BooksStore& next = openSell(); // reads {"v": 0}: the write above has not landed
    EXPECT_EQ(*next.read("Settings"), Json({{"v", 0}}));
    gate->finish(QStringLiteral("disk failed"));
    const WriteOutcome failed = await(std::move(inFlight));
    EXPECT_EQ(failed.status, WriteOutcome::Status::unsaved);
    EXPECT_FALSE(old.retryPending()); // its successor sends it, not the old store
    EXPECT_EQ(backend->writes.size(), sentBefore);

    await(old.handOverTo(&next));
    EXPECT_TRUE(old.retired());
    EXPECT_EQ(*next.read("Settings"), Json({{"v", 1}}));
    EXPECT_EQ(backend->slice("Settings", 0), Json({{"v", 1}}));
    EXPECT_EQ(backend->slice("Notes", 0), Json("typed while reopening"));

    await(next.write("Settings", Json{{"v", 2}}));
    const std::size_t sent = backend->writes.size();
    EXPECT_FALSE(old.retryNow());
    EXPECT_EQ(await(old.write("Settings", Json{{"v", -1}})).status, WriteOutcome::Status::refused);
    await(old.save());
    EXPECT_EQ(backend->writes.size(), sent);
    EXPECT_EQ(backend->slice("Settings", 0), Json({{"v", 2}}));
}

// A write on its way when the books are read again, which the server then
// refuses as a conflict, was told to the user as not saved: the successor
// keeps what the server holds, and nothing of it is sent again.
TEST_F(BooksStoreTest, AWriteRefusedAsAConflictWhileTheBooksAreReadAgainIsNotHandedOver) {
    BooksStore& old = openSell();
    std::unique_ptr<BooksStore> oldStore = std::move(store);
    await(old.write("Settings", Json{{"v", 0}}));
    auto gate = holdNextWrite();
    backend->failures = {[] { throw BooksConflict(); }};
    QCoro::Task<WriteOutcome> inFlight = old.write("Settings", Json{{"v", 1}});
    old.suspend();
    BooksStore& next = openSell();
    gate->finish();
    const WriteOutcome refused = await(std::move(inFlight));
    EXPECT_EQ(refused.reason, BooksConflict().message());
    const std::size_t sent = backend->writes.size();
    await(old.handOverTo(&next));
    EXPECT_EQ(*next.read("Settings"), Json({{"v", 0}}));
    EXPECT_EQ(backend->slice("Settings", 0), Json({{"v", 0}}));
    EXPECT_EQ(backend->writes.size(), sent);
}

// A write made while the books are read again (another computer changed
// them) reaches the successor as the change it was: records or members this
// computer removed, added or changed, made to what was read. A value that is
// not told record by record is handed over whole, as before.
TEST_F(BooksStoreTest, AWriteWhileTheBooksAreReadAgainIsMadeToWhatWasRead) {
    const auto list = [](std::initializer_list<Json> records) { return Json(Json::array_t(records)); };
    const Json a = invoice("A", "1403/01/01"), b = invoice("B", "1403/01/02"), c = invoice("C", "1403/01/03");
    const Json aMine = invoice("A", "1403/01/01", "mine"), bTheirs = invoice("B", "1403/01/02", "theirs");
    const Json mine = invoice("MINE", "1403/01/04"), theirs = invoice("THEIRS", "1403/01/05");
    // Long enough to be kept compact, and merged on the pool.
    Json many = Json::array();
    for (int i = 0; i < 20000; ++i)
        many.push_back(invoice("s" + std::to_string(i), "1403/02/01", std::string(40, 'n')));
    const auto with = [](Json list, const Json& record) {
        list.push_back(record);
        return list;
    };
    struct Case {
        const char* name;
        QString key;
        int year;
        Json base, kept, theirs, expected;
    };
    const QString sells = QStringLiteral("AccSellFactorsList");
    const Case cases[] = {
        {"both add", sells, 1403, list({a}), list({a, mine}), list({a, theirs}), list({a, theirs, mine})},
        {"mine removes, theirs changes", sells, 1403, list({a, b}), list({b}), list({a, bTheirs}),
         list({bTheirs})},
        {"mine changes, theirs adds", sells, 1403, list({a, b}), list({aMine, b}), list({a, b, theirs}),
         list({aMine, b, theirs})},
        {"mine adds in the middle", sells, 1403, list({a, b}), list({a, mine, b}), list({a, b, theirs}),
         list({a, mine, b, theirs})},
        {"theirs removes what mine keeps", sells, 1403, list({a, b, c}), list({a, b, c, mine}), list({a, c}),
         list({a, c, mine})},
        {"a long list", sells, 1403, many, with(many, mine), with(many, theirs),
         with(with(many, theirs), mine)},
        // A sale here took stock of a product the other computer renamed.
        {"both change one record", "ProductsList", 0,
         list({Json{{"Tag", "P1"}, {"Name", "old"}, {"Stock", 5}}, Json{{"Tag", "P2"}, {"Name", "two"}}}),
         list({Json{{"Tag", "P1"}, {"Name", "old"}, {"Stock", 3}}, Json{{"Tag", "P2"}, {"Name", "two"}}}),
         list({Json{{"Tag", "P1"}, {"Name", "new"}, {"Stock", 5}, {"Unit", "box"}},
               Json{{"Tag", "P2"}, {"Name", "two"}}}),
         list({Json{{"Tag", "P1"}, {"Name", "new"}, {"Stock", 3}, {"Unit", "box"}},
               Json{{"Tag", "P2"}, {"Name", "two"}}})},
        {"a map", "Settings", 0, Json{{"x", 1}, {"y", 2}, {"z", 3}}, Json{{"x", 10}, {"z", 3}, {"w", 4}},
         Json{{"x", 1}, {"y", 2}, {"z", 30}, {"v", 5}}, Json{{"x", 10}, {"z", 30}, {"v", 5}, {"w", 4}}},
        {"a list without ids, handed over whole", "Units", 0, list({"PCS"}), list({"PCS", "KG"}),
         list({"PCS", "BOX"}), list({"PCS", "KG"})},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        backend = std::make_shared<TestBackend>();
        backend->slices[{t.key, t.year}] = t.base;
        BooksStore& old = openSell();
        std::unique_ptr<BooksStore> oldStore = std::move(store);
        old.suspend();
        EXPECT_EQ(await(old.write(t.key, t.kept)).status, WriteOutcome::Status::unsaved);
        backend->slices[{t.key, t.year}] = t.theirs; // what the other computer stored meanwhile
        BooksStore& next = openSell();
        await(old.handOverTo(&next));
        EXPECT_TRUE(*next.read(t.key) == t.expected) << next.read(t.key)->dump().substr(0, 400);
        EXPECT_TRUE(backend->slice(t.key, t.year) == t.expected);
        EXPECT_FALSE(next.hasUnsaved());
    }
}

// A write still on its way when the books are read again lands before the
// successor reads them, with another computer's record saved after it: the
// successor keeps both, and the hand-over writes nothing over theirs.
TEST_F(BooksStoreTest, AWriteOnItsWayWhenTheBooksAreReadAgainKeepsWhatWasReadAfterIt) {
    const QString sells = QStringLiteral("AccSellFactorsList");
    const Json a = invoice("A", "1403/01/01"), mine = invoice("MINE", "1403/01/04"),
               theirs = invoice("THEIRS", "1403/01/05");
    backend->slices[{sells, 1403}] = Json::array({a});
    BooksStore& old = openSell();
    std::unique_ptr<BooksStore> oldStore = std::move(store);
    auto gate = holdNextWrite();
    QCoro::Task<WriteOutcome> inFlight = old.write(sells, Json::array({a, mine}));
    old.suspend();
    gate->finish();
    EXPECT_TRUE(await(std::move(inFlight)).isStored());
    backend->slices[{sells, 1403}] = Json::array({a, mine, theirs}); // the other computer's save
    BooksStore& next = openSell();
    await(old.handOverTo(&next));
    const Json both = Json::array({a, mine, theirs});
    EXPECT_TRUE(*next.read(sells) == both) << next.read(sells)->dump();
    EXPECT_TRUE(backend->slice(sells, 1403) == both) << backend->slice(sells, 1403).dump();
    EXPECT_FALSE(next.hasUnsaved());
}

// An opening that failed gives the store its turn back: what it kept is sent.
TEST_F(BooksStoreTest, AResumedStoreSendsWhatItKeptWhileSuspended) {
    BooksStore& s = openSell();
    s.suspend();
    await(s.write("Settings", 5));
    EXPECT_TRUE(backend->writes.empty());
    s.resume();
    QCoreApplication::processEvents();
    EXPECT_EQ(backend->slice("Settings", 0), Json(5));
    EXPECT_FALSE(s.hasUnsaved());
}

TEST_F(BooksStoreTest, ListsOfFewLargeRecordsAreEncodedOffTheWindowThread) {
    // 50 products whose movement lists make the list large: few records, many bytes.
    Json products = Json::array();
    for (int p = 0; p < 50; ++p) {
        Json exchange = Json::array();
        for (int e = 0; e < 300; ++e)
            exchange.push_back({{"FactorTag", "SEL_" + std::to_string(e)}, {"quantity", e}, {"price", 1500.0},
                                {"Note", "خروج از انبار مرکزی"}});
        products.push_back({{"Tag", "PRD_" + std::to_string(p)}, {"Exchange", std::move(exchange)}});
    }
    ASSERT_GT(products.dump().size(), BooksStore::kBackgroundBytes);
    backend->slices[{"ProductsList", 0}] = products;
    backend->slices[{"Units", 0}] = Json::array({"PCS"});
    const int before = BooksStore::encodedOnCallingThread;
    store.reset(await(BooksStore::open("ProductsDB", backend)));
    // Opened from a backend that keeps no texts: the section is encoded, but
    // not on this thread.
    EXPECT_EQ(BooksStore::encodedOnCallingThread, before);
    EXPECT_EQ(store->sliceText({"ProductsList", 0}), products.dump());

    // Written anew, and once more after a change: the size last encoded
    // and the value's own size both send it to a worker.
    Json changed = products;
    changed[7]["Exchange"][5]["quantity"] = 2.5;
    await(store->write("ProductsList", changed));
    await(store->write("Fresh", products));
    EXPECT_EQ(BooksStore::encodedOnCallingThread, before);
    EXPECT_EQ(backend->slice("ProductsList", 0), changed);
    EXPECT_EQ(backend->slice("Fresh", 0), products);

    // The counter does count: a small value is encoded here.
    await(store->write("Units", Json::array({"PCS", "KG"})));
    EXPECT_EQ(BooksStore::encodedOnCallingThread, before + 1);
}

// Users read Persian: a failure meant for them keeps its text; a disk,
// container, cipher or any other technical failure becomes a Persian sentence
// and its own words go to the log only.
TEST(FailureTexts, UsersSeePersianAndTheLogKeepsTheTechnicalText) {
    QStringList logged;
    const DevLog::Sink previous = DevLog::installSink([&](const QString& line) { logged << line; });
    const std::vector<std::pair<std::exception_ptr, QString>> cases = {
        {std::make_exception_ptr(StorageFailure("دیسک پر است")), "دیسک پر است"},
        {std::make_exception_ptr(PlatformError("writeAtomic", "/b/SellDB.oss", "No space left on device")),
         "No space left on device"},
        {std::make_exception_ptr(StorageSaveError("worker failed: write SellDB.oss")), "worker failed"},
        {std::make_exception_ptr(CipherAuthError()), "does not authenticate"},
        {std::make_exception_ptr(std::runtime_error("boom")), "boom"},
        {std::make_exception_ptr(42), ""},
        {nullptr, ""},
    };
    for (const auto& [failure, technical] : cases) {
        logged.clear();
        const QString shown = userFailureText(failure);
        SCOPED_TRACE(technical.toStdString());
        EXPECT_FALSE(shown.isEmpty());
        bool latin = false;
        for (const QChar c : shown) latin = latin || (c.unicode() < 0x80 && c.isLetter());
        EXPECT_FALSE(latin) << shown.toStdString();
        if (!technical.isEmpty() && !shown.contains(technical)) {
            EXPECT_TRUE(logged.join('\n').contains(technical)) << logged.join('\n').toStdString();
        }
    }
    DevLog::installSink(previous);
}
