#include "storage/JsonParsing.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// A long list whose records hold everything that could mislead a splitter:
// brackets, commas and escaped quotes inside strings, nested lists, reals
// with their fraction, keys out of alphabetical order.
std::string trickyList(int records) {
    std::string text = " [\n";
    for (int i = 0; i < records; ++i) {
        if (i) text += i % 3 ? "," : " ,\n ";
        switch (i % 4) {
        case 0:
            text += R"({"z":1,"a":"x],[{\"q\\","n":[1,2.0,[3,{"b":"}"}]],"r":5.0})";
            break;
        case 1:
            text += R"("plain \\\" ] , [ text")";
            break;
        case 2:
            text += R"([[],{},"",-0.5e3,null,true])";
            break;
        default:
            text += R"({"فروش":"کالای ۱","Rows":[{"Tag":"R\u0022","q":7}]})";
        }
    }
    return text + "\n] ";
}
} // namespace

TEST(JsonParsingTest, GivesWhatOneParseGives) {
    const std::string big = trickyList(25'000);
    ASSERT_GE(big.size(), JsonParsing::kSplitBytes);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"long list", big},
        {"long list of one record", "[" + std::string(JsonParsing::kSplitBytes, ' ') + "\"a\"]"},
        {"long object", "{\"k\":" + big + "}"},
        {"short list", trickyList(9)},
        {"empty list", "[ ]"},
    };
    for (const Case& c : cases) {
        const Json expected = Json::parse(c.text);
        for (std::size_t parts : {1u, 2u, 3u, 7u}) {
            const Json parsed = JsonParsing::parse(c.text, parts);
            EXPECT_EQ(parsed, expected) << c.name << ", " << parts << " parts";
            EXPECT_EQ(parsed.dump(), expected.dump()) << c.name << ", " << parts << " parts";
            if (!expected.is_array()) continue;
            // The compact form reads as the same tree.
            const JsonTape tape = JsonParsing::parseTape(c.text, parts);
            EXPECT_EQ(tape.size(), expected.size()) << c.name << ", " << parts << " parts";
            EXPECT_TRUE(tape.toJson() == expected) << c.name << ", " << parts << " parts";
        }
    }
}

TEST(JsonParsingTest, FaultyTextFailsAsOneParseFails) {
    const std::string big = trickyList(25'000);
    const std::string faulty[] = {
        big.substr(0, big.size() - 3),               // cut short
        big + "x",                                    // something after the list
        "[1," + big.substr(big.find('[') + 1) + "]", // a list closed twice
        big.substr(0, big.rfind(']')) + ",]",         // a comma before the end
        std::string(big).replace(big.size() / 2, 1, "}"),
    };
    for (const std::string& text : faulty) {
        std::string expected;
        try {
            const Json ignored = Json::parse(text);
            (void)ignored;
        } catch (const Json::parse_error& e) {
            expected = e.what();
        }
        std::string got, gotTape;
        try {
            const Json ignored = JsonParsing::parse(text, 4);
            (void)ignored;
        } catch (const Json::parse_error& e) {
            got = e.what();
        }
        try {
            const JsonTape ignored = JsonParsing::parseTape(text, 4);
            (void)ignored;
        } catch (const Json::parse_error& e) {
            gotTape = e.what();
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(gotTape, expected);
    }
}

TEST(JsonParsingTest, FindsRecordsOnlyAtTheTopLevel) {
    using Records = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(JsonParsing::arrayRecords(R"([1,"a,]\"",[2,3],{"b":[4]}])"), (Records{{1, 2}, {3, 10}, {11, 16}, {17, 26}}));
    EXPECT_EQ(JsonParsing::arrayRecords(" [ ] "), Records{});
    EXPECT_EQ(JsonParsing::arrayRecords("{\"a\":1}"), Records{});
    EXPECT_EQ(JsonParsing::arrayRecords("[1,2"), Records{});
    EXPECT_EQ(JsonParsing::arrayRecords("[1,2]]"), Records{});
    // A run of backslashes before a quote: even ends the string, odd escapes it.
    EXPECT_EQ(JsonParsing::arrayRecords(R"(["a\\",1])"), (Records{{1, 6}, {7, 8}}));
    EXPECT_EQ(JsonParsing::arrayRecords(R"(["a\\\",1"])"), (Records{{1, 10}}));
    EXPECT_EQ(JsonParsing::arrayRecords(R"(["a\"])"), Records{});
}
