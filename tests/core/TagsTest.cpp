#include "core/Tags.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/ScriptedRandom.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

TEST(Tags, EveryPrefixHasItsOwnThreeLetterCode) {
    std::set<QString> codes;
    for (TagPrefix p : allTagPrefixes) {
        const QString code = tagCode(p);
        EXPECT_TRUE(QRegularExpression("^[A-Z]{3}$").match(code).hasMatch()) << code.toStdString();
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), allTagPrefixes.size());
    EXPECT_EQ(tagCode(TagPrefix::sellFactor), "SEL");
    EXPECT_EQ(tagCode(TagPrefix::cashbox), "SND");
    EXPECT_EQ(tagCode(TagPrefix::payrollRun), "PRL");
}

TEST(Tags, ShapeFollowsPrefixTimeAndGroups) {
    FakeClock clock(1'718'000'000'123'999); // microseconds; milliseconds floor to ...123
    const QString tag = Database::generateTag(TagPrefix::sellFactor);
    const QRegularExpression shape("^SEL_([0-9A-Z]+)_((?:[A-Z][0-9][a-z]){3})$");
    auto m = shape.match(tag);
    ASSERT_TRUE(m.hasMatch()) << tag.toStdString();
    EXPECT_EQ(m.captured(1), toBase36(1'718'000'000'123));
    EXPECT_EQ(m.captured(1).toLongLong(nullptr, 36), 1'718'000'000'123);

    const QString person = Database::generateTag(TagPrefix::person, 4);
    EXPECT_EQ(person.section('_', 2).size(), 12);
    EXPECT_TRUE(Database::generateTag(TagPrefix::user, 0).endsWith('_'));
    EXPECT_TRUE(Database::generateTag(TagPrefix::user, -1).endsWith('_'));
}

TEST(Tags, SameMillisecondDiffersOnlyInTheRandomPart) {
    FakeClock clock(5'000'000);
    const QString a = Database::generateTag(TagPrefix::receipt);
    const QString b = Database::generateTag(TagPrefix::receipt);
    EXPECT_EQ(a.section('_', 0, 1), b.section('_', 0, 1));
    EXPECT_NE(a, b);
}

TEST(Tags, RejectionSamplingDiscardsBytesOfTheIncompleteBlock) {
    FakeClock clock(0);
    // Letter draw: 234 and 255 are rejected (234 - 0 + 26 > 256), 233 gives 233 % 26 = 25 → 'Z'.
    // Digit draw: 250 rejected, 249 gives 9. Lower-case: 26 gives 0 → 'a'.
    ScriptedRandom random({234, 255, 233, 250, 249, 26});
    EXPECT_EQ(Database::generateTag(TagPrefix::product, 1), "PRD_0_Z9a");
    EXPECT_EQ(random.drawn(), 6u);
}

TEST(Tags, ModesChooseTheirPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"AccSell", "SEL"}, {"AccBuy", "BUY"},   {"AccSellReturn", "SRT"}, {"AccBuyReturn", "BRT"},
        {"Sell", "FSF"},    {"Buy", "FBF"},      {"PreSell", "PSF"},       {"PreBuy", "PBF"},
        {"Receipt", "RCT"}, {"Payment", "PAY"}, {"Other", "INV"},         {"", "INV"},
    };
    for (auto [mode, code] : cases) EXPECT_EQ(tagCode(tagPrefixForMode(mode)), code) << mode;
}

TEST(Tags, Base36IsUpperCase) {
    EXPECT_EQ(toBase36(0), "0");
    EXPECT_EQ(toBase36(35), "Z");
    EXPECT_EQ(toBase36(36), "10");
    EXPECT_EQ(toBase36(1'718'000'000'123), QString::number(1'718'000'000'123LL, 36).toUpper());
}
