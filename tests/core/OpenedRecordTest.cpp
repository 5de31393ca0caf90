// The record a form opened against the live one: what counts as changed, the
// fields a kept edit writes over, and what the save does for each answer.
#include "core/OpenedRecord.h"

#include "support/Await.h"

#include <gtest/gtest.h>

namespace {

const FieldNames kOpenedNames = {
    {"Name", QStringLiteral("نام")},
    {"Family", QStringLiteral("نام خانوادگی")},
    {"Mobiles", QStringLiteral("تلفن همراه")},
    {"personTag", QStringLiteral("شخص")},
    {"personName", QStringLiteral("شخص")},
};

Json openedPerson() {
    return Json::parse(R"({"Tag":"P1","Name":"Ali","Family":"","Mobiles":["0912"],"StartBalance":5.0,
                           "personTag":"X","personName":"x","Stock":3})");
}

} // namespace

TEST(OpenedRecordTest, WhatCountsAsChangedAndWhatKeepingMineOverwrites) {
    struct Case {
        const char* name;
        std::function<std::optional<Json>()> live;
        OpenedRecord::Found found;
        QStringList overwritten;
    };
    const Case cases[] = {
        {"unchanged", [] { return std::optional<Json>(openedPerson()); }, OpenedRecord::Found::same, {}},
        {"members in the server's order",
         [] {
             return std::optional<Json>(Json::parse(R"({"Stock":3,"personName":"x","personTag":"X","StartBalance":5.0,
                                                        "Mobiles":["0912"],"Family":"","Name":"Ali","Tag":"P1"})"));
         },
         OpenedRecord::Found::same,
         {}},
        {"a key the form does not write",
         [] {
             Json live = openedPerson();
             live["Stock"] = 9;
             return std::optional<Json>(live);
         },
         OpenedRecord::Found::same,
         {}},
        {"two of the form's fields, named in the form's order, once each",
         [] {
             Json live = openedPerson();
             live["personName"] = "y";
             live["personTag"] = "Y";
             live["Mobiles"].push_back("0935");
             live["Name"] = "Reza";
             return std::optional<Json>(live);
         },
         OpenedRecord::Found::changed,
         {QStringLiteral("نام"), QStringLiteral("تلفن همراه"), QStringLiteral("شخص")}},
        {"a field added elsewhere",
         [] {
             Json live = openedPerson();
             live.erase("Family");
             return std::optional<Json>(live);
         },
         OpenedRecord::Found::changed,
         {QStringLiteral("نام خانوادگی")}},
        {"removed", [] { return std::optional<Json>(); }, OpenedRecord::Found::gone, {}},
    };
    const OpenedRecord opened(openedPerson());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenedRecord::Question q = opened.question(c.live(), kOpenedNames);
        EXPECT_EQ(q.found, c.found);
        EXPECT_EQ(q.overwritten, c.overwritten);
    }
    // A new record's form has nothing to compare with.
    EXPECT_EQ(OpenedRecord().compare(std::nullopt, kOpenedNames), OpenedRecord::Found::same);
}

TEST(OpenedRecordTest, EachAnswerLeadsToItsStepAndOnlyAChangeAsks) {
    Json changed = openedPerson();
    changed["Name"] = "Reza";
    struct Case {
        const char* name;
        std::optional<Json> live;
        OpenedRecord::Answer answer;
        OpenedRecord::Step step;
        bool asks;
        // What a save makes of it: it writes, or it gives the form's changes up.
        bool writes;
        bool drops;
    };
    using Answer = OpenedRecord::Answer;
    using Step = OpenedRecord::Step;
    const Case cases[] = {
        {"unchanged", openedPerson(), Answer::cancel, Step::write, false, true, false},
        {"changed, take theirs", changed, Answer::takeTheirs, Step::takeTheirs, true, false, true},
        {"changed, keep mine", changed, Answer::keepMine, Step::write, true, true, false},
        {"changed, dismissed", changed, Answer::cancel, Step::cancel, true, false, false},
        {"removed, take theirs", std::nullopt, Answer::takeTheirs, Step::drop, true, false, true},
        {"removed, keep mine", std::nullopt, Answer::keepMine, Step::writeAsNew, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedRecord opened(openedPerson());
        int asked = 0;
        OpenedRecord::Question seen;
        const OpenedRecord::Answer answer = c.answer;
        OpenedRecord::Ask ask = [&asked, &seen, answer](OpenedRecord::Question q) -> QCoro::Task<OpenedRecord::Answer> {
            ++asked;
            seen = q;
            co_return answer;
        };
        EXPECT_EQ(await(opened.settle(c.live, kOpenedNames, ask)), c.step);
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_FALSE(OpenedRecord::message(seen).isEmpty());
        }
        int dropped = 0;
        EXPECT_EQ(await(opened.settleSave(c.live, kOpenedNames, ask, [&dropped] { ++dropped; })), c.writes);
        EXPECT_EQ(dropped, c.drops ? 1 : 0);
        EXPECT_EQ(asked, c.asks ? 2 : 0);
        asked = c.asks ? 1 : 0;
        // Once the form remembers what it stored, saving again does not ask.
        if (c.live) {
            opened.remember(c.live);
            EXPECT_EQ(await(opened.settle(c.live, kOpenedNames, ask)), OpenedRecord::Step::write);
            EXPECT_EQ(asked, c.asks ? 1 : 0);
        }
    }
}

TEST(OpenedRecordTest, TheQuestionNamesWhatKeepingMineOverwrites) {
    OpenedRecord::Question q;
    q.found = OpenedRecord::Found::changed;
    q.overwritten = {QStringLiteral("نام"), QStringLiteral("مبلغ")};
    EXPECT_TRUE(OpenedRecord::message(q).contains(QStringLiteral("نام، مبلغ")));
    EXPECT_EQ(OpenedRecord::title(OpenedRecord::Found::changed), QStringLiteral("این رکورد در دستگاه دیگری تغییر کرده است"));
    EXPECT_NE(OpenedRecord::title(OpenedRecord::Found::gone), OpenedRecord::title(OpenedRecord::Found::changed));
}
