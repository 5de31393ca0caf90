#include "core/JsonFields.h"

#include <gtest/gtest.h>

#include <limits>

using namespace JsonFields;

namespace {
// A record with one field of every kind.
const Json kRecord = Json::parse(R"({"Name": "نرگس", "Empty": "", "Count": 12, "Rate": 2.5,
                                     "On": true, "Off": false, "Nothing": null, "List": [1], "Map": {}})");
} // namespace

TEST(JsonFields, TextOfReadsTextsAndFallsBackOnAnythingElse) {
    const struct {
        Json record;
        const char* key;
        const char* expected;
    } cases[] = {
        {kRecord, "Name", "نرگس"},
        {kRecord, "Empty", ""},
        {kRecord, "Absent", "fallback"},
        {kRecord, "Count", "fallback"},
        {kRecord, "On", "fallback"},
        {kRecord, "Nothing", "fallback"},
        {kRecord, "List", "fallback"},
        {kRecord, "Map", "fallback"},
        {Json::array({"Name"}), "Name", "fallback"},
        {Json("Name"), "Name", "fallback"},
        {Json(), "Name", "fallback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.record, c.key, QStringLiteral("fallback")), QString::fromUtf8(c.expected))
            << c.record.dump() << " " << c.key;
    EXPECT_EQ(textOf(kRecord, "Absent"), QString());
}

TEST(JsonFields, NumberOfReadsFiniteNumbersOnly) {
    Json record = kRecord;
    record["Huge"] = std::numeric_limits<double>::infinity();
    record["NotANumber"] = std::numeric_limits<double>::quiet_NaN();
    record["Negative"] = -3;
    const std::pair<const char*, double> cases[] = {
        {"Count", 12}, {"Rate", 2.5},   {"Negative", -3}, {"Absent", -1}, {"Name", -1},
        {"On", -1},    {"Nothing", -1}, {"List", -1},     {"Huge", -1},   {"NotANumber", -1},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(numberOf(record, key, -1), expected) << key;
    EXPECT_EQ(numberOf(Json::array({1}), "Count", 7), 7);
    EXPECT_EQ(numberOf(Json(5), "Count"), 0);
}

TEST(JsonFields, BoolOfReadsFlagsOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"On", true}, {"Off", false}, {"Absent", true}, {"Count", true}, {"Name", true}, {"Nothing", true},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(boolOf(kRecord, key, true), expected) << key;
    // A number is not a flag, even 1.
    EXPECT_FALSE(boolOf(Json::parse(R"({"On": 1})"), "On"));
    EXPECT_FALSE(boolOf(Json(true), "On"));
}

TEST(JsonFields, AsTextKeepsTextsAndWritesAnythingElseAsJson) {
    const std::pair<Json, const char*> cases[] = {
        {Json("نرگس"), "نرگس"}, {Json(12), "12"}, {Json(2.5), "2.5"},
        {Json(true), "true"},   {Json(), "null"}, {Json::array({1, "a"}), "[1,\"a\"]"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(asText(value), QString::fromUtf8(expected)) << value.dump();
}

TEST(JsonFields, AnyTextOfWritesOtherKindsAsJsonAndFallsBackOnNull) {
    const std::pair<const char*, const char*> cases[] = {
        {"Name", "نرگس"}, {"Count", "12"}, {"On", "true"}, {"Nothing", "fallback"}, {"Absent", "fallback"},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(anyTextOf(kRecord, key, QStringLiteral("fallback")), QString::fromUtf8(expected)) << key;
    EXPECT_EQ(anyTextOf(Json::array({"Name"}), "Name", QStringLiteral("fallback")),
              QStringLiteral("fallback"));
}
