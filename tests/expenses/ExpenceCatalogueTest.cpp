#include "../persons/PersonsBooks.h"

#include "core/Tags.h"
#include "expenses/ExpenceCatalogue.h"

#include <gtest/gtest.h>

namespace {

class ExpenceCatalogueTest : public PersonsBooks {
  protected:
    static const Json& groups() { return ExpenceCatalogue::groups(); }
    static Json stored() { return *Database::expenceCTRL().store()->read("ExpencesGroups"); }
    static std::vector<QString> order() {
        std::vector<QString> tags;
        for (const auto& [key, entry] : groups().items()) tags.push_back(QString::fromStdString(key));
        return tags;
    }
};

TEST_F(ExpenceCatalogueTest, OrderIsTheCountBeforeTheInsert) {
    const QString first = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل")));
    const QString second = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل")));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(tagCode(TagPrefix::group)));
    const Json entry = groups()[first.toStdString()];
    EXPECT_EQ(entry, Json::parse(R"({"Name": "حمل", "Key": ")" + first.toStdString() +
                                 R"(", "Order": 0, "Items": []})"));
    EXPECT_EQ(groups()[second.toStdString()]["Order"], 1);
    await(ExpenceCatalogue::deleteCategory(first));
    const QString third = await(ExpenceCatalogue::addCategory(QStringLiteral("اجاره")));
    EXPECT_EQ(groups()[third.toStdString()]["Order"], 1);
    EXPECT_EQ(order(), (std::vector<QString>{second, third}));
    EXPECT_EQ(stored(), groups());
}

TEST_F(ExpenceCatalogueTest, RenameKeepsThePlaceAndNamesAreTrimmed) {
    const QString a = await(ExpenceCatalogue::addCategory(QStringLiteral("  قبوض ")));
    const QString b = await(ExpenceCatalogue::addCategory(QStringLiteral("اجاره")));
    EXPECT_EQ(groups()[a.toStdString()]["Name"], "قبوض");
    await(ExpenceCatalogue::renameCategory(a, QStringLiteral(" اجاره  ")));
    EXPECT_EQ(order(), (std::vector<QString>{a, b}));
    EXPECT_EQ(groups()[a.toStdString()]["Name"], "اجاره");
    EXPECT_EQ(groups()[a.toStdString()]["Order"], 0);
    EXPECT_EQ(stored(), groups());

    // Blank names change nothing anywhere.
    const Json before = groups();
    EXPECT_TRUE(await(ExpenceCatalogue::addCategory(QStringLiteral("   "))).isEmpty());
    await(ExpenceCatalogue::renameCategory(a, QStringLiteral("")));
    EXPECT_TRUE(await(ExpenceCatalogue::addItem(a, QStringLiteral(" \t"))).isEmpty());
    EXPECT_TRUE(await(ExpenceCatalogue::addItem(QString(), QStringLiteral("x"))).isEmpty());
    EXPECT_EQ(groups(), before);
}

TEST_F(ExpenceCatalogueTest, ItemsAreAddedInOrderAndDeletedByTag) {
    const QString cat = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل")));
    const QString taxi = await(ExpenceCatalogue::addItem(cat, QStringLiteral(" تاکسی ")));
    const QString twin = await(ExpenceCatalogue::addItem(cat, QStringLiteral("تاکسی")));
    const QString bus = await(ExpenceCatalogue::addItem(cat, QStringLiteral("اتوبوس")));
    EXPECT_TRUE(taxi.startsWith(tagCode(TagPrefix::expenseItem)));
    const Json items = groups()[cat.toStdString()]["Items"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], Json::parse(R"({"Tag": ")" + taxi.toStdString() + R"(", "Name": "تاکسی"})"));
    EXPECT_EQ(items[1]["Name"], "تاکسی");
    await(ExpenceCatalogue::deleteItem(cat, twin));
    const Json left = groups()[cat.toStdString()]["Items"];
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]["Tag"], taxi.toStdString());
    EXPECT_EQ(left[1]["Tag"], bus.toStdString());
    EXPECT_EQ(stored(), groups());

    // A category stored without "Items" takes its first item.
    Json all = groups();
    all["BARE"] = Json::parse(R"({"Name": "بی‌آیتم"})");
    await(ExpenceCatalogue::persist(all));
    EXPECT_FALSE(await(ExpenceCatalogue::addItem(QStringLiteral("BARE"), QStringLiteral("یک"))).isEmpty());
    EXPECT_EQ(groups()["BARE"]["Items"].size(), 1u);
}

TEST_F(ExpenceCatalogueTest, TheDeleteQuestion) {
    EXPECT_EQ(ExpenceCatalogue::deleteCategoryQuestion(QStringLiteral("حمل")),
              QStringLiteral("دسته \"حمل\" و آیتم‌های آن حذف شود؟\n(هزینه‌های ثبت‌شده دست‌نخورده می‌مانند)"));
}

} // namespace
