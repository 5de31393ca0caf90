#include "auth/Permissions.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(PermissionsTest, TableHoldsTwentyNineKeysInEightGroups) {
    const std::vector<PermissionGroup>& groups = Permissions::groups();
    ASSERT_EQ(groups.size(), 8u);
    std::vector<std::size_t> sizes;
    for (const PermissionGroup& group : groups)
        sizes.push_back(group.items.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 4, 4, 4, 5, 1, 4, 3}));

    const QStringList keys = Permissions::allPermissionKeys();
    ASSERT_EQ(keys.size(), 29);
    EXPECT_EQ(keys.front(), "sell.factor");
    EXPECT_EQ(keys.back(), "tool.settings");
    const std::set<QString> unique(keys.begin(), keys.end());
    EXPECT_EQ(unique.size(), 29u);
    // Every default key of a new user is one the table knows.
    const QStringList defaults = Permissions::defaultUserKeys();
    EXPECT_EQ(defaults.size(), 9);
    for (const QString& key : defaults)
        EXPECT_TRUE(unique.count(key)) << key.toStdString();

    // Only the two "pre" labels have a blank after their non-joiner.
    const QChar zwnj(0x200C);
    int joined = 0;
    for (const PermissionGroup& group : groups)
        for (const FeaturePermission& item : group.items)
            for (qsizetype i = item.label.indexOf(zwnj); i >= 0; i = item.label.indexOf(zwnj, i + 1)) {
                ++joined;
                const bool blank = i + 1 < item.label.size() && item.label[i + 1] == QLatin1Char(' ');
                EXPECT_EQ(blank, item.key.endsWith(".pre")) << item.key.toStdString();
            }
    EXPECT_GT(joined, 2);
}

TEST(PermissionsTest, RuleFirstMatchWins) {
    const Json admin = {{"IsAdmin", true}, {"IsActive", true}, {"Permissions", Json::array()}};
    const Json clerk = {{"IsAdmin", false}, {"Permissions", {"sell.factor", "no.such.key"}}};
    struct Case {
        const char* name;
        std::optional<Json> user;
        const char* key;
        bool requireLogin;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"login off, nobody", std::nullopt, "tool.settings", false, true},
        {"login off, inactive user", Json{{"IsActive", false}}, "sell.factor", false, true},
        {"nobody", std::nullopt, "sell.factor", true, false},
        {"admin with an empty list", admin, "report.tax", true, true},
        {"inactive admin", Json{{"IsAdmin", true}, {"IsActive", false}}, "sell.factor", true, false},
        {"active flag not a boolean", Json{{"IsAdmin", true}, {"IsActive", "yes"}}, "sell.factor", true,
         false},
        {"admin flag not true", Json{{"IsAdmin", "true"}, {"Permissions", Json::array()}}, "sell.factor",
         true, false},
        {"granted key", clerk, "sell.factor", true, true},
        {"key not granted", clerk, "buy.factor", true, false},
        {"keys compare exactly", clerk, "Sell.Factor", true, false},
        {"permissions not a list", Json{{"Permissions", "sell.factor"}}, "sell.factor", true, false},
        {"no permissions", Json::object(), "sell.factor", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Permissions::userCan(c.user, c.key, c.requireLogin), c.expected) << c.name;
}

} // namespace
