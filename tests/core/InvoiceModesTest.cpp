#include "core/InvoiceModes.h"

#include <gtest/gtest.h>

using namespace Database;

TEST(InvoiceModes, DirectionSideAndPlaceOfEachMode) {
    struct Case {
        const char* mode;
        const char* transfer;
        bool sellSide, isReturn, standaloneSell, standaloneBuy;
        const char* section;
        const char* listKey; // nullptr: no list of its own
    };
    const Case cases[] = {
        {"AccSell", "Receipt", true, false, false, false, "BuyDB", nullptr},
        {"AccBuy", "Payment", false, false, false, false, "BuyDB", nullptr},
        {"AccSellReturn", "Payment", true, true, false, false, "BuyDB", nullptr},
        {"AccBuyReturn", "Receipt", false, true, false, false, "BuyDB", nullptr},
        {"Sell", "Receipt", true, false, true, false, "SellDB", "FastSellFactorsList"},
        {"Buy", "Payment", false, false, false, true, "BuyDB", "FastBuyFactorsList"},
        {"PreSell", "Receipt", true, false, true, false, "SellDB", "PreSellFactorsList"},
        {"PreBuy", "Payment", false, false, false, true, "BuyDB", "PreBuyFactorsList"},
        {"", "Payment", false, false, false, false, "BuyDB", nullptr},
        {"Receipt", "Payment", false, false, false, false, "BuyDB", nullptr},
        {"sell", "Payment", false, false, false, false, "BuyDB", nullptr},
        {"Sell ", "Payment", false, false, false, false, "BuyDB", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(transferModeForFactor(c.mode), c.transfer);
        EXPECT_EQ(isSellSideMode(c.mode), c.sellSide);
        EXPECT_EQ(isReturnMode(c.mode), c.isReturn);
        EXPECT_EQ(isStandaloneSell(c.mode), c.standaloneSell);
        EXPECT_EQ(isStandaloneBuy(c.mode), c.standaloneBuy);
        EXPECT_EQ(factorsSectionFor(c.mode), c.section);
        const auto place = factorsListPlaceFor(c.mode);
        if (!c.listKey) {
            EXPECT_FALSE(place.has_value());
            continue;
        }
        ASSERT_TRUE(place.has_value());
        // A list lives in the section whose store the mode saves to.
        EXPECT_EQ(*place, (FactorsListPlace{c.section, c.listKey}));
    }
}

TEST(InvoiceModes, ColourOfEachModeAndShade) {
    struct Case {
        const char* mode;
        quint32 light, plain, deep;
    };
    const Case cases[] = {
        {"Sell", 0xFF2EAC9F, 0xFF009688, 0xFF00776B},
        {"AccSell", 0xFF2EAC9F, 0xFF009688, 0xFF00776B},
        {"Buy", 0xFF20AACD, 0xFF1699BA, 0xFF08748F},
        {"AccBuy", 0xFF20AACD, 0xFF1699BA, 0xFF08748F},
        {"AccSellReturn", 0xFFCA7558, 0xFFD28A58, 0xFFA86034},
        {"AccBuyReturn", 0xFFD2B9A5, 0xFFA07C60, 0xFF5C483C},
        {"PreSell", 0xFF74A854, 0xFF42702C, 0xFF42702C},
        {"PreBuy", 0xFF20AACD, 0xFF20AACD, 0xFF20AACD},
        {"Receipt", 0xFF000000, 0xFF000000, 0xFF000000},
        {"Payment", 0xFF000000, 0xFF000000, 0xFF000000},
        {"", 0xFF000000, 0xFF000000, 0xFF000000},
        {"sell", 0xFF000000, 0xFF000000, 0xFF000000},
    };
    for (const Case& c : cases) {
        const QString mode = QString::fromLatin1(c.mode);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(modeFactorColor(mode + "-"), c.light);
        EXPECT_EQ(modeFactorColor(mode), c.plain);
        EXPECT_EQ(modeFactorColor(mode + "+"), c.deep);
    }
    EXPECT_EQ(modeFactorColor("+"), 0xFF000000u);
    EXPECT_EQ(modeFactorColor("Sell+-"), 0xFF000000u); // one shade mark only
    EXPECT_EQ(modeFactorColor("Sell++"), 0xFF000000u);
}
