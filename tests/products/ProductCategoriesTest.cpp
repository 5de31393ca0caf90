#include "products/ProductList.h"

#include "core/Database.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/TestPhone.h"

#include <gtest/gtest.h>

using namespace ProductList;

namespace {


Json category(const char* tag, const char* name, int order) {
    Json c = Json::object();
    c["Name"] = name;
    c["Key"] = tag;
    c["Order"] = order;
    return c;
}

Json threeCategories() {
    Json map = Json::object();
    map["A"] = category("A", "الف", 0);
    map["B"] = category("B", "ب", 1);
    map["C"] = category("C", "پ", 2);
    return map;
}

std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

std::vector<int> ordersOf(const Json& map) {
    std::vector<int> orders;
    for (auto it = map.begin(); it != map.end(); ++it)
        orders.push_back(it.value()["Order"].get<int>());
    return orders;
}

class Categories : public BooksFixture {
  protected:
    std::vector<std::pair<QString, QString>> toasts;

    void SetUp() override {
        BooksFixture::SetUp();
        openBooks();
    }
    void openBooks() {
        Database::hooks().warningToast = [this](const QString& caption, const QString& text, int) {
            toasts.emplace_back(caption, text);
            return true;
        };
        await(Database::databaseInit(kPhone));
    }
    const Json& map() { return Database::productCTRL().get("ProductCategories"); }
    QString add(const char* name) {
        std::optional<AddedCategory> added = await(addProductCategory(QString::fromUtf8(name)));
        if (!added) return QString();
        EXPECT_TRUE(added->outcome.isStored());
        return added->tag;
    }
};

} // namespace

TEST(ProductCategories, ChipsReorderTable) {
    const struct {
        int oldIndex;
        int newIndex;
        std::optional<std::vector<std::string>> keys;
    } cases[] = {
        {1, 2, std::vector<std::string>{"B", "A", "C"}}, // first chip past the second
        {3, 1, std::vector<std::string>{"C", "A", "B"}},
        {1, 9, std::vector<std::string>{"B", "C", "A"}},
        {2, 2, std::vector<std::string>{"A", "B", "C"}},
        {2, 0, std::nullopt}, // onto the place of "All"
        {0, 2, std::nullopt}, // "All" itself
        {4, 1, std::nullopt}, // no such chip
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.oldIndex) + " -> " + std::to_string(c.newIndex));
        const std::optional<Json> map = chipsReordered(threeCategories(), c.oldIndex, c.newIndex);
        ASSERT_EQ(map.has_value(), c.keys.has_value());
        if (!map) continue;
        EXPECT_EQ(keysOf(*map), *c.keys);
        EXPECT_EQ(ordersOf(*map), (std::vector<int>{0, 1, 2}));
    }
    EXPECT_EQ(keysOf(managerReordered(threeCategories(), 0, 2)), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(keysOf(managerReordered(threeCategories(), 2, 0)), (std::vector<std::string>{"C", "A", "B"}));
}

TEST(ProductCategories, AnEntryUnderAllIsNeitherListedNorKept) {
    Json map = Json::object();
    map["A"] = category("A", "الف", 0);
    map["All"] = category("All", "همه", 1);
    map["B"] = category("B", "ب", 2);
    const std::vector<Category> listed = _categories(map);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].first, "A");
    EXPECT_EQ(listed[1].first, "B");
    EXPECT_EQ(keysOf(*chipsReordered(map, 2, 1)), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(keysOf(managerReordered(map, 0, 0)), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Categories, NamesAreTrimmedAndADuplicateIsRefused) {
    const QString tools = add("ابزار");
    ASSERT_FALSE(tools.isEmpty());
    EXPECT_TRUE(tools.startsWith("GRP_"));
    EXPECT_EQ(add("   "), QString());
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(add("  ابزار  "), QString());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].first, "تکراری");
    EXPECT_EQ(toasts[0].second, "دستهبندی «ابزار» از قبل وجود دارد");
    EXPECT_FALSE(add("Pens").isEmpty());
    EXPECT_FALSE(add("pens").isEmpty());

    // A new category comes last, numbered by those before it.
    const QString last = add(" رنگ ");
    EXPECT_EQ(keysOf(map()).back(), last.toStdString());
    EXPECT_EQ(map()[last.toStdString()], category(last.toStdString().c_str(), "رنگ", 3));
}

TEST_F(Categories, RenameReorderAndDeleteAreWrittenAndSurviveReopening) {
    const QString a = add("الف"), b = add("ب"), c = add("پ");
    ASSERT_TRUE(await(_reorderCategories(1, 2))->isStored());
    EXPECT_EQ(await(_reorderCategories(1, 0)), std::nullopt);
    EXPECT_EQ(await(renameCategory(a, "الف", "  الف ")), std::nullopt);
    EXPECT_EQ(await(renameCategory(a, "الف", "")), std::nullopt);
    ASSERT_TRUE(await(renameCategory(a, "الف", "ب"))->isStored()); // another's name is allowed

    // Three products in the middle category, one elsewhere.
    Json products = Json::array();
    for (const QString& tag : {a, a, a, c}) {
        Json p = Json::object();
        p["Tag"] = "PRD_" + std::to_string(products.size());
        p["CategoryTag"] = tag.toStdString();
        products.push_back(p);
    }
    ASSERT_TRUE(await(_saveProducts(products)).isStored());
    EXPECT_EQ(_members(Database::productCTRL().get("ProductsList"), a), 3);

    std::vector<QString> writes;
    QObject::connect(&Database::productCTRL(), &DataController::changed,
                     [&](const QString& key) { writes.push_back(key); });
    EXPECT_TRUE(await(deleteCategory(a)).isStored());
    EXPECT_EQ(writes, (std::vector<QString>{"ProductsList", "ProductCategories"}));
    const Json& after = Database::productCTRL().get("ProductsList");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i]["CategoryTag"], "");
    EXPECT_EQ(after[3]["CategoryTag"], c.toStdString());
    EXPECT_EQ(keysOf(map()), (std::vector<std::string>{b.toStdString(), c.toStdString()}));
    // The others keep their numbers until the next reorder.
    EXPECT_EQ(ordersOf(map()), (std::vector<int>{0, 2}));

    await(StorageService::flush());
    forgetRun();
    registerControllers();
    openBooks();
    EXPECT_EQ(keysOf(map()), (std::vector<std::string>{b.toStdString(), c.toStdString()}));
    EXPECT_EQ(ordersOf(map()), (std::vector<int>{0, 2}));
    ASSERT_TRUE(await(_reorderCategories(2, 1))->isStored());
    await(StorageService::flush());
    forgetRun();
    registerControllers();
    openBooks();
    EXPECT_EQ(keysOf(map()), (std::vector<std::string>{c.toStdString(), b.toStdString()}));
    EXPECT_EQ(ordersOf(map()), (std::vector<int>{0, 1}));
}
