#include "products/ProductList.h"

#include <gtest/gtest.h>

using namespace ProductList;

namespace {
Json product(std::initializer_list<std::pair<const char*, Json>> fields) {
    Json p = Json::object();
    for (const auto& [key, value] : fields)
        p[key] = value;
    return p;
}
Json salePrice(Json amount, Json currency, Json isDefault = nullptr) {
    Json p = Json::object();
    if (!amount.is_null()) p["Amount"] = std::move(amount);
    if (!currency.is_null()) p["Currency"] = std::move(currency);
    if (!isDefault.is_null()) p["IsDefault"] = std::move(isDefault);
    return p;
}
} // namespace

TEST(ProductHelpers, Initials) {
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one emoji, two UTF-16 code units
    const struct {
        QString name;
        QString initials;
    } cases[] = {
        {"", "?"},         {"   ", "?"},       {"a", "a"},
        {" Ab ", "Ab"},    {"Abc", "Ab"},      {"علی رضا محمدی", "عم"},
        {"x \t  y", "xy"}, {face + "x", face}, {"x " + face, "x" + face.left(1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(productInitials(c.name), c.initials) << c.name.toStdString();
}

TEST(ProductHelpers, LowStock) {
    const struct {
        const char* name;
        Json product;
        bool low;
    } cases[] = {
        {"equal to the minimum", product({{"Stock", 5.0}, {"MinStock", 5.0}}), true},
        {"below", product({{"Stock", -2.0}, {"MinStock", 1.0}}), true},
        {"above", product({{"Stock", 5.5}, {"MinStock", 5.0}}), false},
        {"no minimum", product({{"Stock", 0.0}, {"MinStock", 0.0}}), false},
        {"negative minimum", product({{"Stock", -9.0}, {"MinStock", -1.0}}), false},
        {"minimum absent", product({{"Stock", -9.0}}), false},
        {"stock absent counts 0", product({{"MinStock", 1.0}}), true},
        {"service", product({{"Type", "service"}, {"Stock", 0.0}, {"MinStock", 5.0}}), false},
        {"not tracked", product({{"TrackStock", false}, {"Stock", 0.0}, {"MinStock", 5.0}}), false},
        {"odd values", product({{"Stock", "x"}, {"MinStock", "5"}}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_isLowStock(c.product), c.low) << c.name;
}

TEST(ProductHelpers, DefaultSalePrice) {
    const struct {
        const char* name;
        Json prices;
        std::optional<SalePrice> price;
    } cases[] = {
        {"absent", nullptr, std::nullopt},
        {"empty", Json::array(), std::nullopt},
        {"first without a default", Json::array({salePrice(10, "USD"), salePrice(20, "IRT")}),
         SalePrice{10, "USD"}},
        {"the default", Json::array({salePrice(10, "USD"), salePrice(20, nullptr, true)}),
         SalePrice{20, "IRT"}},
        {"a default of 0 gives none", Json::array({salePrice(10, "USD"), salePrice(0, "IRT", true)}),
         std::nullopt},
        {"no amount", Json::array({salePrice(nullptr, "IRT")}), std::nullopt},
        {"entries that are not maps are skipped", Json::array({5, salePrice(3.5, "EUR")}),
         SalePrice{3.5, "EUR"}},
        {"a default only when exactly true", Json::array({salePrice(1, "A"), salePrice(2, "B", "true")}),
         SalePrice{1, "A"}},
    };
    for (const auto& c : cases) {
        Json p = Json::object();
        if (!c.prices.is_null()) p["SalePrices"] = c.prices;
        EXPECT_EQ(_defaultSalePrice(p), c.price) << c.name;
    }
}

TEST(ProductHelpers, RecordQuestions) {
    EXPECT_FALSE(_isService(Json::object()));
    EXPECT_TRUE(_isService(product({{"Type", "service"}})));
    EXPECT_EQ(_stock(product({{"Stock", 2.5}})), 2.5);
    EXPECT_EQ(_stock(Json::object()), 0);
    EXPECT_EQ(_unitName(product({{"Unit", "PCS"}})), "عدد");
    EXPECT_EQ(_unitName(product({{"Unit", "NOUNIT"}})), "-");
    EXPECT_EQ(_unitName(product({{"Unit", "XYZ"}})), "");

    Json categories = Json::object();
    categories["GRP_1"] = product({{"Name", "ابزار"}, {"Key", "GRP_1"}, {"Order", 0}});
    categories["All"] = product({{"Name", "همه"}});
    EXPECT_EQ(productCategoryName(product({{"CategoryTag", "GRP_1"}}), categories), "ابزار");
    EXPECT_EQ(productCategoryName(product({{"CategoryTag", "GRP_9"}}), categories), "");
    EXPECT_EQ(productCategoryName(product({{"CategoryTag", "All"}}), categories), "");
    EXPECT_EQ(productCategoryName(Json::object(), categories), "");
}

TEST(ProductHelpers, AvatarColoursAndTones) {
    ASSERT_EQ(avatarPalette().size(), 16u);
    EXPECT_EQ(avatarColor(""), 0xFF9C9C9Cu);
    EXPECT_EQ(avatarColor("A"), avatarPalette()['A' % 16]);
    EXPECT_EQ(avatarColor("علی"), avatarPalette()[0x0639 % 16]);
    EXPECT_EQ(avatarPalette()[0], 0xFF2A416Au);
    EXPECT_EQ(avatarPalette()[15], 0xFF454545u);
    EXPECT_EQ(productsTone.of(false), 0xFF604E94u);
    EXPECT_EQ(productsTone.of(true), 0xFFC4B8E8u);
    EXPECT_EQ(purchaseTone.of(true), 0xFF8CC4F0u);
    EXPECT_EQ(saleTone.of(false), 0xFFB23A48u);
}

namespace {
QStringList tagsOf(const std::vector<JsonView>& products) {
    QStringList tags;
    for (JsonView p : products)
        tags << QString::fromStdString(p["Tag"].get<std::string>());
    return tags;
}
} // namespace

// The catalogue's filters over odd records: the rules the page relies on
// without a window.
TEST(ProductFilters, OddRecordsAndTies) {
    Json list = Json::array();
    list.push_back(product({{"Tag", "T1"}, {"ID", 2.9}, {"Name", "Pen"}, {"Code", "۴۵X"}, {"CreatedAt", 7}}));
    list.push_back(5);
    list.push_back(product({{"Tag", "T2"}, {"ID", "1"}, {"Name", "pen"}, {"Type", "service"}, {"UpdatedAt", 1}, {"CreatedAt", 9}}));
    list.push_back(product({{"Tag", "T3"}, {"ID", 2}, {"Name", "Ink"}, {"Barcode", "٤٥"}, {"CategoryTag", "C"}}));
    const struct {
        const char* name;
        QString type, category, query, sortKey;
        bool ascending;
        QStringList tags;
    } cases[] = {
        // A real ID is cut to its whole part, a text one counts 0; equal
        // keys keep the list's order.
        {"ids, ties kept in order", "all", "All", "", "id", true, {"T2", "T1", "T3"}},
        {"ids descending, ties kept in order", "all", "All", "", "id", false, {"T1", "T3", "T2"}},
        {"names, case ignored, ties kept", "all", "All", "", "name", true, {"T3", "T1", "T2"}},
        {"no type counts as a product", "product", "All", "", "id", true, {"T1", "T3"}},
        {"a category keeps its own", "all", "C", "", "id", true, {"T3"}},
        // A stored code or barcode in other digits is found by any digits.
        {"ascii digits find persian and arabic ones", "all", "All", " 45 ", "id", true, {"T1", "T3"}},
        {"the query is matched in part, lower case", "all", "All", "x", "id", true, {"T1"}},
        {"recent: an update counts, not a later creation", "all", "All", "", "recent", true, {"T3", "T2", "T1"}},
    };
    for (const auto& c : cases) {
        ProductFilters filters;
        filters.type = c.type;
        filters.category = c.category;
        filters.query = c.query;
        filters.sortKey = c.sortKey;
        filters.ascending = c.ascending;
        EXPECT_EQ(tagsOf(filteredProducts(list, filters)), c.tags) << c.name;
    }
    EXPECT_TRUE(filteredProducts(Json::object(), {}).empty());
}
