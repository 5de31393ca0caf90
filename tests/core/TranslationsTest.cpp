#include "core/Translations.h"

#include <gtest/gtest.h>

TEST(Translations, BothLocalesHoldTheSameKeysInOrder) {
    const auto& locales = TheTranslations::keys();
    ASSERT_EQ(locales.size(), 2u);
    EXPECT_EQ(locales[0].first, "en_US");
    EXPECT_EQ(locales[1].first, "persian_US");
    const auto& en = locales[0].second;
    const auto& fa = locales[1].second;
    ASSERT_EQ(en.size(), 76u);
    ASSERT_EQ(fa.size(), 76u);
    for (size_t i = 0; i < en.size(); ++i) EXPECT_EQ(en[i].first, fa[i].first);
    EXPECT_EQ(fa.front().first, "_defaultMessage");
    EXPECT_EQ(fa.back().first, "Percent");
}

TEST(Translations, LookUp) {
    EXPECT_EQ(TheTranslations::translate("Component Name"), " نام قطعه/خدمات");
    EXPECT_EQ(TheTranslations::translate("Unit"), " واحد");
    EXPECT_EQ(TheTranslations::translate("Not a key"), "Not a key");
    EXPECT_EQ(TheTranslations::translate("Save", "en_US"), "Save");
    EXPECT_EQ(TheTranslations::translate("IRT", "en_US"), "Iran Toman");
    EXPECT_EQ(TheTranslations::translate("Save", "xx"), "Save");
}
