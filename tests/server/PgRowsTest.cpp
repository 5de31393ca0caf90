#include "server/PgRows.h"

#include <gtest/gtest.h>

namespace {

Json rec(const char* tag, int n = 0) {
    return {{"Tag", tag}, {"n", n}};
}

PgPositions positionsOf(const PgRowMap& rows) {
    PgPositions out;
    for (const auto& [id, row] : rows)
        if (!id.isEmpty()) out[id] = row.pos;
    return out;
}

} // namespace

TEST(PgRows, ListsOfDistinctRecordsBecomeRecordRowsAndAnythingElseOneRow) {
    const Json list = Json::array({rec("a"), rec("b"), {{"voucherTag", "c"}}});
    const PgRowMap rows = PgRows::rowsOfSlice(list, {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].first, "");
    EXPECT_EQ(rows[0].second.value, Json({{"__tovinelRows", "list"}}));
    EXPECT_EQ(rows[1], (std::pair<QString, PgRow>{"a", {1024, rec("a")}}));
    EXPECT_EQ(rows[3].first, "c");
    EXPECT_EQ(rows[3].second.pos, 3072);
    EXPECT_TRUE(PgRows::storedAsRecords(rows));
    EXPECT_EQ(PgRows::assembleSlice(rows), list);

    struct Case {
        const char* what;
        Json value;
    } single[] = {
        {"a duplicated id", Json::array({rec("a"), rec("b"), rec("a", 1)})},
        {"a record without an id", Json::array({rec("a"), {{"n", 1}}})},
        {"a Tag that is not text", Json::array({{{"Tag", 5}, {"voucherTag", "v"}}})},
        {"a map with a value that is not an object", {{"a", {{"n", 1}}}, {"b", 2}}},
        {"a map with an empty key", {{"", {{"n", 1}}}}},
        {"a text", "متن"},
        {"a number", 5.0},
        {"null", nullptr},
    };
    // A value shaped like the marker is stored as one row, though it cannot
    // be told from a marker when read back.
    const Json markerLike = {{"__tovinelRows", {{"n", 1}}}};
    EXPECT_EQ(PgRows::rowsOfSlice(markerLike, {}), (PgRowMap{{"", {0, markerLike}}}));
    for (const Case& c : single) {
        const PgRowMap r = PgRows::rowsOfSlice(c.value, {});
        ASSERT_EQ(r.size(), 1u) << c.what;
        EXPECT_EQ(r[0], (std::pair<QString, PgRow>{"", {0, c.value}})) << c.what;
        EXPECT_FALSE(PgRows::storedAsRecords(r)) << c.what;
        EXPECT_EQ(PgRows::assembleSlice(r), c.value) << c.what;
    }
}

TEST(PgRows, MapsOfObjectsAndEmptyContainersKeepTheirKind) {
    const Json map = {{"z", {{"n", 1}}}, {"a", {{"n", 2}}}};
    const PgRowMap rows = PgRows::rowsOfSlice(map, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].second.value, Json({{"__tovinelRows", "map"}}));
    EXPECT_EQ(rows[1].first, "z");
    EXPECT_EQ(PgRows::assembleSlice(rows).dump(), map.dump()); // order kept by position

    for (const Json& empty : {Json::array(), Json::object()}) {
        const PgRowMap r = PgRows::rowsOfSlice(empty, {});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].second.value.at("__tovinelRows"), empty.is_array() ? "list" : "map");
        const Json back = PgRows::assembleSlice(r);
        EXPECT_EQ(back, empty);
        EXPECT_EQ(back.type(), empty.type());
    }
}

TEST(PgRows, PositionsKeepWhatStillRisesAndSpreadTheRest) {
    const double third = 1024.0 / 3;
    struct Case {
        const char* what;
        std::vector<QString> ids;
        PgPositions previous;
        PgPositions expected;
    } cases[] = {
        {"a new slice", {"a", "b", "c"}, {}, {{"a", 1024}, {"b", 2048}, {"c", 3072}}},
        {"the last moved to the front",
         {"C", "A", "B"},
         {{"A", 1024}, {"B", 2048}, {"C", 3072}},
         {{"C", 3072}, {"A", 4096}, {"B", 5120}}},
        {"one inserted between",
         {"a", "x", "b"},
         {{"a", 1024}, {"b", 2048}},
         {{"a", 1024}, {"x", 1536}, {"b", 2048}}},
        {"two inserted between",
         {"a", "x", "y", "b"},
         {{"a", 1024}, {"b", 2048}},
         {{"a", 1024}, {"x", 1024 + third}, {"y", 1024 + 2 * third}, {"b", 2048}}},
        {"one in front", {"x", "a"}, {{"a", 1024}}, {{"x", 0}, {"a", 1024}}},
        {"two in front", {"x", "y", "a"}, {{"a", 1024}}, {{"x", -1024}, {"y", 0}, {"a", 1024}}},
        {"appended", {"a", "x"}, {{"a", 1024}}, {{"a", 1024}, {"x", 2048}}},
        {"a NaN is not kept", {"a", "b"}, {{"a", std::nan("")}, {"b", 5}}, {{"a", 5 - 1024}, {"b", 5}}},
        {"no room between neighbours",
         {"a", "x", "b", "c"},
         {{"a", 1}, {"b", 1.0000001}, {"c", 9}},
         {{"a", 1024}, {"x", 2048}, {"b", 3072}, {"c", 4096}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PgRows::assignPositions(c.ids, c.previous), c.expected) << c.what;

    // Through rowsOfSlice: the kept records keep their rows' positions.
    const PgRowMap first = PgRows::rowsOfSlice(Json::array({rec("a"), rec("b")}), {});
    const PgRowMap second =
        PgRows::rowsOfSlice(Json::array({rec("a"), rec("n"), rec("b")}), positionsOf(first));
    EXPECT_EQ(positionsOf(second), (PgPositions{{"a", 1024}, {"n", 1536}, {"b", 2048}}));
}

TEST(PgRows, RebuildingOrdersByPositionThenIdAndHonoursTheShellRow) {
    const Json marker = {{"__tovinelRows", "list"}};
    const PgRowMap tied = {
        {"", {0, marker}}, {"b", {5, rec("b")}}, {"a", {5, rec("a")}}, {"c", {1, rec("c")}}};
    EXPECT_EQ(PgRows::assembleSlice(tied), Json::array({rec("c"), rec("a"), rec("b")}));

    const PgRowMap noShell = {{"b", {2, rec("b")}}, {"a", {1, rec("a")}}};
    EXPECT_EQ(PgRows::assembleSlice(noShell), Json::array({rec("a"), rec("b")}));
    EXPECT_FALSE(PgRows::storedAsRecords(noShell));

    const PgRowMap plainShell = {{"", {0, "plain"}}, {"a", {1, rec("a")}}};
    EXPECT_EQ(PgRows::assembleSlice(plainShell), "plain");

    const Json nullMarker = {{"__tovinelRows", nullptr}};
    EXPECT_EQ(PgRows::assembleSlice({{"", {0, nullMarker}}, {"a", {1, rec("a")}}}), nullMarker);
    const Json otherMarker = {{"__tovinelRows", "set"}};
    EXPECT_EQ(PgRows::assembleSlice({{"", {0, otherMarker}}, {"a", {1, rec("a")}}}), Json::array({rec("a")}));
    EXPECT_TRUE(PgRows::isShellMarker(nullMarker));
    EXPECT_FALSE(PgRows::isShellMarker({{"__tovinelRows", "list"}, {"x", 1}}));
}

TEST(PgRows, CanonicalTextIgnoresMemberOrderOnly) {
    const Json a = Json::parse(R"({"b": 1, "a": [{"y": "ی", "x": null}], "aa": 2.5})");
    const Json b = Json::parse(R"({"aa": 2.5, "a": [{"x": null, "y": "ی"}], "b": 1})");
    EXPECT_EQ(PgRows::canonicalText(a), PgRows::canonicalText(b));
    EXPECT_EQ(PgRows::canonicalText(a), R"({"a":[{"x":null,"y":"ی"}],"aa":2.5,"b":1})");
    EXPECT_NE(PgRows::canonicalText(Json::parse("[1, 2]")), PgRows::canonicalText(Json::parse("[2, 1]")));
    EXPECT_NE(PgRows::canonicalText(Json::parse("5")), PgRows::canonicalText(Json::parse("5.0")));
}
