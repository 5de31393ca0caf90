// The compact list form against the Json tree it replaces: what readers see,
// what is written back, and what a changed record costs.
#include "BooksGenerator.h"
#include "container/JsonTape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Every member, in order, with its kind and value; recursive.
void expectSame(JsonView view, const Json& tree, const std::string& where) {
    ASSERT_EQ(view.type(), tree.type()) << where;
    ASSERT_EQ(view.size(), tree.size()) << where;
    switch (tree.type()) {
    case Json::value_t::object: {
        auto it = view.items().begin();
        for (const auto& [key, value] : tree.items()) {
            ASSERT_EQ(it.key(), key) << where;
            expectSame(it.value(), value, where + "/" + key);
            ASSERT_TRUE(view.contains(key)) << where;
            EXPECT_EQ(view[key].dump(), value.dump()) << where << "/" << key; // first of its name
            ++it;
        }
        EXPECT_TRUE(it == view.end()) << where;
        break;
    }
    case Json::value_t::array:
        for (std::size_t i = 0; i < tree.size(); ++i) expectSame(view[i], tree[i], where + "[" + std::to_string(i) + "]");
        EXPECT_TRUE(view[tree.size()].is_null());
        break;
    case Json::value_t::string:
        EXPECT_EQ(view.text(), tree.get<std::string>()) << where;
        EXPECT_EQ(view.get<std::string>(), tree.get<std::string>()) << where;
        break;
    case Json::value_t::boolean: EXPECT_EQ(view.get<bool>(), tree.get<bool>()) << where; break;
    case Json::value_t::number_integer:
        EXPECT_EQ(view.get<std::int64_t>(), tree.get<std::int64_t>()) << where;
        EXPECT_EQ(view.get<double>(), tree.get<double>()) << where;
        break;
    case Json::value_t::number_unsigned:
        EXPECT_EQ(view.get<std::uint64_t>(), tree.get<std::uint64_t>()) << where;
        EXPECT_EQ(view.get<double>(), tree.get<double>()) << where;
        break;
    case Json::value_t::number_float: {
        const double a = view.get<double>(), b = tree.get<double>();
        EXPECT_EQ(std::signbit(a), std::signbit(b)) << where;
        EXPECT_EQ(a, b) << where;
        // nlohmann's own cut of a real beyond the range is undefined.
        if (std::abs(b) < 9e18) {
            EXPECT_EQ(view.get<std::int64_t>(), tree.get<std::int64_t>()) << where;
        }
        break;
    }
    default: break;
    }
    EXPECT_TRUE(view.toJson() == tree) << where;
}

// The values a list of records may hold that a careless form would change.
const char* const kEdgeList = R"([
 {"Tag":"a","Real17":0.30000000000000004,"NegZero":-0.0,"Huge":1e300,"Tiny":5e-324,
  "BigInt":9007199254740993,"MaxU":18446744073709551615,"MinI":-9223372036854775808,
  "Five":5.0,"Name":"فروشگاه «نیما» – ۱۲","Escapes":"a\"b\\c\n\t\u0001/","Empty":{},"None":[],
  "Nested":[[1,[2,[3,{}]]],{"x":[true,false,null]}],"Null":null},
 [],
 "text",
 12,
 {"Tag":"b","Tag2":{"Tag":"inner"}}
])";

TEST(JsonTapeTest, EveryValueReadsAsTheTreeAndDumpsAsStored) {
    // The stored text is what nlohmann writes; the tape must give it back.
    const std::string stored = Json::parse(kEdgeList).dump();
    const JsonTape tape = JsonTape::parse(stored);
    const Json tree = Json::parse(stored);
    expectSame(tape.view(), tree, "edge");
    EXPECT_EQ(tape.dump(), stored);
    EXPECT_EQ(JsonTape::fromJson(tree).dump(), stored);
    EXPECT_EQ(tape[0].value("Real17", 0.0), 0.30000000000000004);
    EXPECT_EQ(tape[0]["BigInt"].get<std::uint64_t>(), 9007199254740993ull);
    // A real beyond an integer's range reads as the nearer end.
    EXPECT_EQ(tape[0]["Huge"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(tape[0]["Huge"].get<int>(), std::numeric_limits<int>::max());
    EXPECT_EQ(tape[0]["Huge"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(tape[0]["Five"].dump(), "5.0");
    EXPECT_EQ(tape[0].value("Missing", std::string("x")), "x");
    EXPECT_EQ(tape[0].value("Null", 7), 7); // null reads as absent, as nlohmann's value() does
    EXPECT_TRUE(tape[0]["Name"] == "فروشگاه «نیما» – ۱۲");
    EXPECT_TRUE(tape[4]["Tag2"]["Tag"] == "inner");
    EXPECT_TRUE(tape[0]["Tag"]["deeper"].is_null()); // no member of a text
    EXPECT_TRUE(tape[99].is_null());
    EXPECT_THROW((void)tape[0]["Name"].get<double>(), Json::type_error);
    EXPECT_THROW((void)tape[0]["Real17"].get<std::string>(), Json::type_error);
}

TEST(JsonTapeTest, GeneratedBooksReadAsTheirTrees) {
    const BooksGenerator::Books books = BooksGenerator::make(200);
    for (const Json* list : {&books.invoices, &books.products, &books.persons}) {
        const std::string stored = list->dump();
        const JsonTape tape = JsonTape::parse(stored);
        const Json opened = Json::parse(stored); // what the tree form holds after opening
        ASSERT_EQ(tape.size(), opened.size());
        expectSame(tape.view(), opened, "books");
        EXPECT_EQ(tape.dump(), stored);
        // A plain loop reads what the tree's loop reads.
        std::size_t i = 0;
        for (JsonView record : tape) EXPECT_TRUE(record == opened[i++]);
        EXPECT_EQ(i, opened.size());
    }
    // The tape is far smaller than the tree: about the size of its text.
    const JsonTape invoices = JsonTape::fromJson(books.invoices);
    EXPECT_LT(double(invoices.bytes()), 1.5 * double(books.invoices.dump().size()));
}

TEST(JsonTapeTest, AChangedRecordSharesEveryOtherChunkAndWritesAsAPlainRewrite) {
    // A year of invoices, small ones: the sharing is what is measured.
    Json invoices = Json::array();
    for (int i = 0; i < 36000; ++i)
        invoices.push_back({{"Tag", "sf_" + std::to_string(i)},
                            {"ID", i + 1},
                            {"Rows", Json::array({{{"price", 1500 + i % 7}, {"quantity", 0.25 * (i % 9)}}})},
                            {"Note", i % 3 ? "" : "تسویه نقدی"}});
    const JsonTape year = JsonTape::fromJson(invoices);
    ASSERT_EQ(year.size(), 36000u);
    const std::size_t middle = 18000;
    Json changed = year[middle].toJson();
    changed["Note"] = "تحویل شد";
    changed["NewField"] = 1.5; // a key the list had not seen

    const JsonTape next = year.replaced(middle, changed);
    std::size_t shared = 0;
    for (std::size_t c = 0; c < year.chunkCount(); ++c) shared += next.sharesChunk(year, c) ? 1 : 0;
    EXPECT_EQ(shared, year.chunkCount() - 1);

    Json rewritten = invoices;
    rewritten[middle] = changed;
    EXPECT_EQ(next.dump(), rewritten.dump());
    EXPECT_EQ(year.dump(), invoices.dump()); // the old list is untouched
    EXPECT_EQ(next[middle]["NewField"].get<double>(), 1.5);
    EXPECT_TRUE(next[middle + 1] == Json::parse(invoices[middle + 1].dump()));
}

TEST(JsonTapeTest, LargeRecordsEndTheirChunksSoonerSoAChangeRemakesLittle) {
    // Forty products, each with years of movements (about 8,000 nodes): by
    // their count alone they would share one chunk.
    Json products = Json::array();
    for (int p = 0; p < 40; ++p) {
        Json exchange = Json::array();
        for (int m = 0; m < 2000; ++m)
            exchange.push_back({{"invoiceTag", "sf_" + std::to_string(m)}, {"quantity", m % 5}, {"price", 1.25}});
        products.push_back({{"Tag", "pr_" + std::to_string(p)}, {"Exchange", std::move(exchange)}});
    }
    const JsonTape list = JsonTape::fromJson(products);
    EXPECT_GT(list.chunkCount(), 3u);
    Json changed = list[20].toJson();
    changed["Exchange"][7]["quantity"] = 9;
    const JsonTape next = list.replaced(20, changed);
    std::size_t shared = 0;
    for (std::size_t c = 0; c < list.chunkCount(); ++c) shared += next.sharesChunk(list, c) ? 1 : 0;
    EXPECT_EQ(shared, list.chunkCount() - 1);
    products[20] = changed;
    EXPECT_EQ(next.dump(), products.dump());
    // Added at the end, past the last chunk's room: new chunks.
    JsonTape grown = next;
    for (int i = 0; i < 12; ++i) {
        grown = grown.appended(changed);
        products.push_back(changed);
    }
    EXPECT_EQ(grown.dump(), products.dump());
    EXPECT_GT(grown.chunkCount(), next.chunkCount());
}

TEST(JsonTapeTest, AddingAndRemovingKeepOrderAcrossChunks) {
    Json list = Json::array();
    for (int i = 0; i < 600; ++i) list.push_back({{"ID", i}, {"Rows", Json::array({i, i + 0.5})}});
    JsonTape tape = JsonTape::fromJson(list);
    for (int i = 600; i < 900; ++i) {
        tape = tape.appended(Json{{"ID", i}});
        list.push_back(Json{{"ID", i}});
    }
    for (const std::size_t at : {std::size_t(0), std::size_t(255), std::size_t(300), std::size_t(896)}) {
        tape = tape.erased(at);
        list.erase(list.begin() + std::ptrdiff_t(at));
    }
    EXPECT_EQ(tape.size(), list.size());
    EXPECT_EQ(tape.dump(), list.dump());
    // A chunk emptied by removals goes away.
    JsonTape small = JsonTape::fromJson(Json::array({1}));
    small = small.erased(0);
    EXPECT_EQ(small.dump(), "[]");
    EXPECT_EQ(small.chunkCount(), 0u);
    EXPECT_EQ(small.appended(Json::object()).dump(), "[{}]");
}

TEST(JsonTapeTest, JoinedListsKeepEachListsKeysThroughChanges) {
    // Two years read apart: their key tables number the same names differently.
    Json first = Json::array(), second = Json::array();
    for (int i = 0; i < 300; ++i) first.push_back({{"Tag", "a" + std::to_string(i)}, {"Note", "x"}, {"ID", i}});
    for (int i = 0; i < 300; ++i) second.push_back({{"ID", i}, {"Paid", i % 2 == 0}, {"Tag", "b" + std::to_string(i)}});
    const JsonTape joined = JsonTape::joined({JsonTape::fromJson(first), JsonTape::fromJson(second)});
    Json all = first;
    for (const Json& record : second) all.push_back(record);
    ASSERT_EQ(joined.size(), 600u);
    EXPECT_EQ(joined.dump(), all.dump());
    EXPECT_TRUE(joined[450]["Tag"] == "b150");
    EXPECT_TRUE(joined[450]["Paid"] == true);

    // A record changed in each year, one added at the end, one removed.
    Json changed = all[10];
    changed["Paid"] = true; // a key the first year never had
    JsonTape next = joined.replaced(10, changed).replaced(590, Json{{"Tag", "b290"}, {"Note", "y"}});
    next = next.appended(Json{{"Tag", "c"}, {"ID", 1}}).erased(305);
    all[10] = changed;
    all[590] = Json{{"Tag", "b290"}, {"Note", "y"}};
    all.push_back(Json{{"Tag", "c"}, {"ID", 1}});
    all.erase(all.begin() + 305);
    EXPECT_EQ(next.dump(), all.dump());
    EXPECT_TRUE(next[10]["Paid"] == true);
    EXPECT_TRUE(next[11]["Note"] == "x");
    EXPECT_TRUE(next[589]["Note"] == "y");

    // U+0000 is found in texts and keys, and shared chunks need no second look.
    EXPECT_FALSE(next.holdsNulCharacter());
    const JsonTape withNul = next.replaced(0, Json{{"Tag", std::string("n\0l", 3)}});
    EXPECT_TRUE(withNul.holdsNulCharacter());
    EXPECT_TRUE(withNul.holdsNulCharacter(&next));
    EXPECT_FALSE(withNul.holdsNulCharacter(&withNul));
    EXPECT_TRUE(next.appended(Json{{std::string("k\0", 2), 1}}).holdsNulCharacter(&next));
}

TEST(JsonTapeTest, FindingARecordByATextMemberAcrossKeyTables) {
    // Two years with their own key tables (one has no "Tag" at all), records
    // whose tag is missing, not a string, or only in a nested object.
    Json first = Json::array(), second = Json::array(), third = Json::array();
    for (int i = 0; i < 300; ++i) first.push_back({{"Note", "x"}, {"Tag", "a" + std::to_string(i)}});
    for (int i = 0; i < 10; ++i) second.push_back({{"ID", i}});
    for (int i = 0; i < 300; ++i) third.push_back({{"ID", i}, {"Tag", "b" + std::to_string(i)}});
    first[7] = Json{{"Inner", {{"Tag", "a7"}}}};
    third[20]["Tag"] = 5;
    third.push_back({{"Tag", "a3"}});
    const JsonTape tape =
        JsonTape::joined({JsonTape::fromJson(first), JsonTape::fromJson(second), JsonTape::fromJson(third)});
    const struct {
        const char* text;
        std::size_t from;
        std::optional<std::size_t> found;
    } cases[] = {
        // The record whose tag is a number (330) is named to every search
        // that passes it: the caller reads such a tag its own way.
        {"a0", 0, 0},     {"a299", 0, 299},    {"b0", 0, 310},  {"b299", 0, 330}, {"b299", 331, 609},
        {"a7", 0, 330},   {"a7", 331, {}},     {"b21", 0, 330}, {"b21", 331, 331},
        {"a3", 0, 3},     {"a3", 4, 330},      {"a3", 331, 610}, {"a3", 611, {}}, {"a299", 300, 330},
    };
    for (const auto& c : cases) {
        const std::optional<std::size_t> found = tape.findText("Tag", c.text, c.from);
        EXPECT_EQ(found, c.found) << c.text << " from " << c.from;
    }
    EXPECT_EQ(tape.findText("Missing", "a0"), std::nullopt);
    // A changed record is found in its new chunk.
    EXPECT_EQ(tape.replaced(100, Json{{"Tag", "moved"}}).findText("Tag", "moved"), std::optional<std::size_t>(100));
}

TEST(JsonTapeTest, TreesMadeOfATapeAreTheParsersTrees) {
    const char* texts[] = {
        R"([{"a":1,"b":[2.5,-0.0,1e5,18446744073709551615,-9223372036854775808],"a":{"c":null}}])",
        R"([[],{},"",[[[true,false]]],{"\u00e9\n":"\"x\""},0.1,123456789.123456789])",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const JsonTape tape = JsonTape::parse(text);
        EXPECT_EQ(tape.toJson(), Json::parse(text));
        EXPECT_EQ(tape.toJson().dump(), Json::parse(text).dump());
        EXPECT_EQ(tape[0].toJson(), Json::parse(text)[0]);
    }
}

TEST(JsonTapeTest, BadTextsFailAsTheTreeParserDoes) {
    EXPECT_THROW(JsonTape::parse("[{\"a\":1,}]"), Json::parse_error);
    EXPECT_THROW(JsonTape::parse("[1,2"), Json::parse_error);
    EXPECT_THROW(JsonTape::parse("{\"a\":1}"), Json::type_error);
    EXPECT_THROW(JsonTape::parse("3"), Json::type_error);
    EXPECT_EQ(JsonTape::parse("[]").size(), 0u);
}

TEST(JsonTapeTest, AViewOfATreeReadsLikeTheTree) {
    const Json record = Json::parse(R"({"Tag":"x","Rows":[{"price":2.5},{"price":3}],"Paid":true})");
    const JsonView view(record);
    EXPECT_EQ(view.tree(), &record);
    EXPECT_TRUE(view["Tag"] == "x");
    double sum = 0;
    for (JsonView row : view["Rows"]) sum += row.value("price", 0.0);
    EXPECT_EQ(sum, 5.5);
    EXPECT_TRUE(view.value("Paid", false));
    EXPECT_TRUE(view["Missing"].is_null());
    EXPECT_EQ(view.dump(), record.dump());
    std::vector<std::string> keys;
    for (auto it = view.items().begin(); it != view.items().end(); ++it) keys.emplace_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Tag", "Rows", "Paid"}));
}

} // namespace
