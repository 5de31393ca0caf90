#include "persons/PersonGroups.h"
#include "persons/PersonsService.h"

#include "PersonsBooks.h"

#include <gtest/gtest.h>

namespace {

Json group(const char* name, const char* key, int order) {
    Json record = Json::object();
    record["Name"] = name;
    record["Key"] = key;
    record["Order"] = order;
    return record;
}

// Keys of the map in order, with each "Order".
std::vector<std::pair<std::string, int>> shape(const Json& groups) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [key, record] : groups.items()) out.emplace_back(key, record.value("Order", -1));
    return out;
}

Json threeGroups() {
    Json groups = Json::object();
    groups["A"] = group("الف", "A", 0);
    groups["B"] = group("ب", "B", 1);
    groups["C"] = group("ج", "C", 2);
    return groups;
}

Json groupPerson(const char* tag, const char* groupTag) {
    Json record = Json::object();
    record["Tag"] = tag;
    record["Name"] = tag;
    if (groupTag) record["GroupTag"] = groupTag;
    return record;
}

using Shape = std::vector<std::pair<std::string, int>>;

TEST(PersonGroupsTest, ChipReorder) {
    Json withAll = threeGroups();
    withAll["All"] = group("stored all", "All", 9);
    struct Case {
        const char* name;
        Json groups;
        int from;
        int to;
        std::optional<Shape> result;
    };
    const Case cases[] = {
        {"dropped before All", threeGroups(), 2, 0, std::nullopt},
        {"All dragged", threeGroups(), 0, 2, std::nullopt},
        {"past the groups", threeGroups(), 4, 1, std::nullopt},
        {"third to first", threeGroups(), 3, 1, Shape{{"C", 0}, {"A", 1}, {"B", 2}}},
        {"first to the end, clamped", threeGroups(), 1, 9, Shape{{"B", 0}, {"C", 1}, {"A", 2}}},
        {"a stored All is gone", withAll, 1, 2, Shape{{"B", 0}, {"A", 1}, {"C", 2}}},
    };
    for (const Case& c : cases) {
        const std::optional<Json> next = PersonGroups::_reorderGroups(c.groups, c.from, c.to);
        ASSERT_EQ(next.has_value(), c.result.has_value()) << c.name;
        if (next) {
            EXPECT_EQ(shape(*next), *c.result) << c.name;
        }
    }
    // The manager counts among the listed groups only.
    EXPECT_EQ(shape(*PersonGroups::_reorder(threeGroups(), 2, 0)), (Shape{{"C", 0}, {"A", 1}, {"B", 2}}));
}

TEST(PersonGroupsTest, NamesAndCounts) {
    Json groups = threeGroups();
    groups["All"] = group("همه؟", "All", 3);
    groups["N"] = Json::object(); // no name
    Json persons = Json::array({groupPerson("1", "A"), groupPerson("2", "A"), groupPerson("3", "GONE"), groupPerson("4", nullptr),
                                groupPerson("5", "")});
    EXPECT_EQ(PersonGroups::_groupName(persons[0], groups), "الف");
    EXPECT_EQ(PersonGroups::_groupName(persons[2], groups), "");
    EXPECT_EQ(PersonGroups::_groupName(persons[3], groups), "");
    EXPECT_EQ(PersonGroups::_groupName(groupPerson("6", "N"), groups), "");
    EXPECT_EQ(PersonGroups::_countForGroup(persons, "A"), 2);
    EXPECT_EQ(PersonGroups::_countForGroup(persons, "GONE"), 1);
    EXPECT_EQ(PersonGroups::_countForGroup(persons, "All"), 5);
    std::vector<std::string> listed;
    for (const auto& [key, record] : PersonGroups::listedGroups(groups)) listed.push_back(key);
    EXPECT_EQ(listed, (std::vector<std::string>{"A", "B", "C", "N"}));
}

class PersonGroupsBooksTest : public PersonsBooks {
  protected:
    Json groups() { return Database::personCTRL().get("PersonsGroup"); }
    Json persons() { return Database::personCTRL().get("PersonsList"); }
};

TEST_F(PersonGroupsBooksTest, CreateRefusesAnExactDuplicateOnly) {
    auto first = await(PersonGroups::create("  مشتریان عمده "));
    ASSERT_EQ(first.result, PersonGroups::CreateResult::created);
    ASSERT_TRUE(first.outcome && first.outcome->isStored());
    EXPECT_EQ(groups()[first.tag.toStdString()]["Name"], "مشتریان عمده");
    EXPECT_EQ(groups()[first.tag.toStdString()]["Key"], first.tag.toStdString());
    EXPECT_EQ(groups()[first.tag.toStdString()]["Order"], 0);

    EXPECT_EQ(await(PersonGroups::create("مشتریان عمده")).result, PersonGroups::CreateResult::duplicate);
    EXPECT_EQ(await(PersonGroups::create("   ")).result, PersonGroups::CreateResult::empty);
    EXPECT_EQ(groups().size(), 1u);

    auto latin = await(PersonGroups::create("VIP"));
    auto other = await(PersonGroups::create("vip"));
    EXPECT_EQ(latin.result, PersonGroups::CreateResult::created);
    EXPECT_EQ(other.result, PersonGroups::CreateResult::created);
    EXPECT_EQ(groups()[other.tag.toStdString()]["Order"], 2);

    // Renaming keeps the place and "Order"; the same or an empty name changes nothing.
    EXPECT_TRUE(await(PersonGroups::rename(latin.tag, "VIP", "vip")));
    EXPECT_FALSE(await(PersonGroups::rename(latin.tag, "vip", " vip ")));
    EXPECT_FALSE(await(PersonGroups::rename(latin.tag, "vip", "  ")));
    EXPECT_EQ(groups()[latin.tag.toStdString()]["Name"], "vip");
    EXPECT_EQ(groups()[latin.tag.toStdString()]["Order"], 1);
    EXPECT_EQ(groups().begin().key(), first.tag.toStdString());
}

TEST_F(PersonGroupsBooksTest, DeletingAGroupClearsOnlyItsMembersAndWritesThePersonsFirst) {
    useServer();
    await(PersonsService::_saveGroups(threeGroups()));
    Json list = Json::array({groupPerson("1", "B"), groupPerson("2", "A"), groupPerson("3", "B"), groupPerson("4", "B"),
                             groupPerson("5", nullptr)});
    await(PersonsService::_savePersons(list));
    await(StorageService::flush());
    const std::size_t before = server->commits.size();

    EXPECT_TRUE(await(PersonGroups::remove("B")).isStored());
    await(StorageService::flush());

    Json expected = list;
    for (int i : {0, 2, 3}) expected[i]["GroupTag"] = "";
    EXPECT_EQ(persons(), expected);
    EXPECT_EQ(shape(groups()), (Shape{{"A", 0}, {"C", 2}})); // gaps stay until a reorder

    std::vector<QString> written;
    for (std::size_t i = before; i < server->commits.size(); ++i)
        for (const auto& [section, change] : server->commits[i])
            if (section == "PersonsDB") written.push_back(change.slice.key);
    EXPECT_EQ(written, (std::vector<QString>{"PersonsList", "PersonsGroup"}));
}

TEST_F(PersonGroupsBooksTest, MovingSelectedPersons) {
    await(PersonsService::_savePersons(Json::array({groupPerson("1", "A"), groupPerson("2", nullptr), groupPerson("3", "C")})));
    const QStringList firstTwo{"1", "2"};
    EXPECT_TRUE(await(PersonGroups::moveToGroup(firstTwo, "C")).isStored());
    EXPECT_EQ(persons()[0]["GroupTag"], "C");
    EXPECT_EQ(persons()[1]["GroupTag"], "C");
    const QStringList third{"3"};
    EXPECT_TRUE(await(PersonGroups::moveToGroup(third, "")).isStored());
    EXPECT_EQ(persons()[2]["GroupTag"], "");
}

} // namespace
