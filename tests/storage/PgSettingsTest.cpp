#include "storage/PgSettings.h"

#include <gtest/gtest.h>

TEST(PgSettings, FromJsonFillsDefaultsAndReadsStoredForms) {
    const PgSettings defaults = PgSettings::fromJson(Json::object());
    EXPECT_EQ(defaults, PgSettings{});
    EXPECT_EQ(defaults.host, "127.0.0.1");
    EXPECT_EQ(defaults.port, 5432);
    EXPECT_EQ(defaults.database, "Tovinel");
    EXPECT_EQ(defaults.user, "postgres");
    EXPECT_TRUE(defaults.password.isEmpty());
    EXPECT_FALSE(defaults.ssl);
    EXPECT_FALSE(defaults.pinned());

    const PgSettings s = PgSettings::fromJson(
        {{"Host", "db.local"}, {"Port", 6543.0}, {"Database", 5}, {"User", nullptr}, {"Ssl", "true"}, {"CertSha256", "ab:cd"}});
    EXPECT_EQ(s.host, "db.local");
    EXPECT_EQ(s.port, 6543);
    EXPECT_EQ(s.database, "5");
    EXPECT_EQ(s.user, "postgres"); // null gives the default
    EXPECT_FALSE(s.ssl);           // only the boolean true counts
    EXPECT_FALSE(s.pinned());
    EXPECT_EQ(PgSettings::fromJson({{"Port", 5433.9}}).port, 5433);
}

TEST(PgSettings, JsonRoundTripKeepsEveryFieldAndKeyOrder) {
    PgSettings s;
    s = s.copyWith({.host = "10.0.0.2", .port = 5544, .password = "p'w\"d", .ssl = true, .certSha256 = "AA11"});
    EXPECT_TRUE(s.pinned());
    EXPECT_EQ(PgSettings::fromJson(s.toJson()), s);
    EXPECT_EQ(s.toJson().dump(), R"({"Host":"10.0.0.2","Port":5544,"Database":"Tovinel","User":"postgres",)"
                                 R"("Password":"p'w\"d","Ssl":true,"CertSha256":"AA11"})");
}

TEST(PgSettings, DisplayIsHostColonPortOnly) {
    EXPECT_EQ(PgSettings{}.copyWith({.host = "::1", .port = 5432, .password = "secret"}).display(), "::1:5432");
    EXPECT_EQ(PgSettings{}.copyWith({.host = "server.example"}).display(), "server.example:5432");
}

TEST(PgSettings, PhoneLoginUsesItsOwnUserAndDatabase) {
    const PgSettings server = PgSettings{}.copyWith({.host = "db", .ssl = true, .certSha256 = "FF"});
    const PgSettings withPassword = server.forPhone("+98 (912) 123-4567", QString("w1"));
    EXPECT_EQ(withPassword.database, "Tovinel_989121234567");
    EXPECT_EQ(withPassword.user, "TovinelAcc_989121234567");
    EXPECT_EQ(withPassword.password, "w1");
    EXPECT_EQ(withPassword.host, "db");
    EXPECT_TRUE(withPassword.pinned());
    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
        const PgSettings base = server.forPhone("+989121234567", none);
        EXPECT_EQ(base.user, "TovinelAcc");
        EXPECT_TRUE(base.password.isEmpty());
        EXPECT_EQ(base.database, "Tovinel_989121234567");
    }
    EXPECT_EQ(PgSettings::pgUserFor("۰۹۱۲"), "TovinelAcc_"); // digits of other scripts go too
}
