#include "persons/PersonRecord.h"
#include "persons/PersonsService.h"

#include "PersonsBooks.h"

#include <gtest/gtest.h>

namespace {

Json withIds(std::initializer_list<Json> ids) {
    Json list = Json::array();
    for (const Json& id : ids) {
        Json person = Json::object();
        person["Tag"] = "P";
        if (!id.is_null()) person["ID"] = id;
        list.push_back(person);
    }
    return list;
}

std::vector<std::string> recordKeysOf(const Json& record) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    return keys;
}

Json formOf(long long id, const char* name, const QString& amount, bool creditor) {
    Json form = Json::object();
    form["ID"] = id;
    form["Name"] = name;
    form["Family"] = "";
    form["ParentName"] = "";
    form["GroupTag"] = "";
    form["StartBalance"] = PersonRecord::startBalanceOf(amount, creditor);
    form["StartBalanceCurrency"] = "IRT";
    for (const char* list : {"Mobiles", "Phones", "Emails", "PostalCodes", "Addresses", "BankAccounts"})
        form[list] = Json::array();
    return form;
}

TEST(PersonRecordTest, NextAndFirstFreeNumbers) {
    struct Case {
        const char* name;
        Json persons;
        long long next;
        long long firstFree;
    };
    const Case cases[] = {
        {"empty", Json::array(), 1, 1},
        {"1, 2, 5", withIds({1, 2, 5}), 6, 3},
        {"no ID counts 0", withIds({Json()}), 1, 1},
        {"no ID beside 1", withIds({Json(), 1}), 2, 2},
        {"ID stored as a real", withIds({1.0, 2}), 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PersonRecord::_nextPersonId(c.persons), c.next) << c.name;
        EXPECT_EQ(PersonRecord::_firstFreeId(c.persons), c.firstFree) << c.name;
    }
}

TEST(PersonRecordTest, IdCheck) {
    using S = PersonRecord::IdStatus;
    const Json persons = withIds({1, 2});
    struct Case {
        QString typed;
        std::optional<long long> opened;
        S status;
    };
    const Case cases[] = {
        {"", std::nullopt, S::automatic},   {"  ", std::nullopt, S::automatic},
        {"۱۲", std::nullopt, S::valid},      {"12a", std::nullopt, S::taken},
        {"2", std::nullopt, S::taken},       {"2", 2, S::automatic},
        {"1", 2, S::taken},                  {" 3 ", 1, S::valid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PersonRecord::checkId(persons, c.typed, c.opened), c.status) << c.typed.toStdString();
}

TEST(PersonRecordTest, DerivedValues) {
    struct Case {
        const char* name;
        const char* family;
        QString fullName;
        QString initials;
        std::optional<int> index;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"", "رضایی", "رضایی", "ر", 1, 0xFF1699BA}, // only a family name
        {"", "", "", "?", std::nullopt, 0xFF9C9C9C},
        {"  ", "", "", "?", 32 % 16, 0},
        {"علی", "رضایی", "علی رضایی", "عر", 9, 0xFFD28A58},
        {"Reza", " K ", "Reza  K", "RK", 2, 0xFF305955},
    };
    for (const Case& c : cases) {
        Json person = Json::object();
        person["Name"] = c.name;
        person["Family"] = c.family;
        EXPECT_EQ(PersonRecord::fullName(person), c.fullName) << c.name;
        EXPECT_EQ(PersonRecord::initials(person), c.initials) << c.name;
        EXPECT_EQ(PersonRecord::avatarIndex(person), c.index) << c.name;
        if (c.colour) {
            EXPECT_EQ(PersonRecord::avatarColor(person), c.colour) << c.name;
        }
    }
    // Keys missing altogether read as empty names.
    EXPECT_EQ(PersonRecord::initials(Json::object()), "?");
}

TEST(PersonRecordTest, OpeningBalanceSide) {
    struct Case {
        QString amount;
        bool creditor;
        double stored;
    };
    const Case cases[] = {{"100", true, -100.0}, {"100", false, 100.0}, {"", true, 0.0},
                          {"۲۵۰.۵", true, -250.5}, {"1,250", false, 1250.0}};
    for (const Case& c : cases) {
        const Json value = PersonRecord::startBalanceOf(c.amount, c.creditor);
        EXPECT_TRUE(value.is_number_float()) << c.amount.toStdString();
        EXPECT_EQ(value.get<double>(), c.stored) << c.amount.toStdString();
        EXPECT_FALSE(std::signbit(value.get<double>()) && c.stored == 0);
    }
}

TEST(PersonRecordTest, ANewRecordKeepsItsKeyOrderAndARealBalance) {
    Json form = formOf(7, "علی", "", false);
    form["StartBalance"] = 5; // an integer from elsewhere is still stored as a real
    const Json record = PersonRecord::newPersonRecord("PRS_X", 1000, form);
    const std::vector<std::string> expected{"Tag",          "CreatedAt",
                                            "ID",           "Name",
                                            "Family",       "ParentName",
                                            "GroupTag",     "StartBalance",
                                            "StartBalanceCurrency", "Mobiles",
                                            "Phones",       "Emails",
                                            "PostalCodes",  "Addresses",
                                            "BankAccounts"};
    EXPECT_EQ(recordKeysOf(record), expected);
    EXPECT_EQ(record.dump().find("\"StartBalance\":5.0") != std::string::npos, true) << record.dump();
}

class PersonsServiceTest : public PersonsBooks {
  protected:
    Json persons() { return Database::personCTRL().get("PersonsList"); }
};

TEST_F(PersonsServiceTest, AnEditKeepsPayrollAndEveryKeyInItsPlace) {
    const auto added = await(PersonsService::addPerson(formOf(1, "علی", "100", true)));
    ASSERT_TRUE(added.outcome.isStored());
    EXPECT_EQ(persons()[0]["StartBalance"].dump(), "-100.0");

    // Payroll writes its keys after the record's own.
    Json list = persons();
    Json payroll = Json::object();
    payroll["PersonTag"] = added.tag.toStdString();
    payroll["Active"] = true;
    list[0]["Payroll"] = payroll;
    list[0]["EditDate"] = 555;
    await(PersonsService::_savePersons(list));
    std::vector<std::string> keys = recordKeysOf(persons()[0]);

    clock.advanceMillis(1000);
    auto first = await(PersonsService::savePersonEdit(added.tag, formOf(4, "رضا", "20", false)));
    ASSERT_TRUE(first && first->isStored());
    keys.push_back("UpdatedAt");
    EXPECT_EQ(recordKeysOf(persons()[0]), keys);
    EXPECT_EQ(persons()[0]["Payroll"], payroll);
    EXPECT_EQ(persons()[0]["EditDate"], 555);
    EXPECT_EQ(persons()[0]["Name"], "رضا");
    EXPECT_EQ(persons()[0]["ID"], 4);
    EXPECT_EQ(persons()[0]["UpdatedAt"], clock.nowMillis());

    // A later edit renews "UpdatedAt" where it stands.
    clock.advanceMillis(1000);
    auto second = await(PersonsService::savePersonEdit(added.tag, formOf(4, "رضا", "30", false)));
    ASSERT_TRUE(second && second->isStored());
    EXPECT_EQ(recordKeysOf(persons()[0]), keys);
    EXPECT_EQ(persons()[0]["UpdatedAt"], clock.nowMillis());
    EXPECT_EQ(persons()[0]["StartBalance"].dump(), "30.0");
}

TEST_F(PersonsServiceTest, AnEditOfAPersonThatIsGoneWritesNothing) {
    const auto added = await(PersonsService::addPerson(formOf(1, "علی", "", false)));
    const Json before = persons();
    EXPECT_EQ(await(PersonsService::savePersonEdit("PRS_GONE", formOf(1, "x", "", false))), std::nullopt);
    EXPECT_EQ(persons(), before);
    EXPECT_TRUE(await(PersonsService::deletePerson(added.tag)).isStored());
    EXPECT_TRUE(persons().empty());
}

TEST_F(PersonsServiceTest, ReadOnlyBooksDoNotTakeASave) {
    useServer();
    auto* backend = serverBackend(Database::personCTRL());
    ASSERT_TRUE(backend);
    ASSERT_TRUE(await(PersonsService::addPerson(formOf(1, "علی", "", false))).outcome.isStored());
    const Json before = persons();
    backend->setReadOnly(true);
    BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    const auto added = await(PersonsService::addPerson(formOf(2, "رضا", "", false)));
    EXPECT_FALSE(added.outcome.isStored());
    EXPECT_EQ(added.outcome.status, WriteOutcome::Status::refused);
    EXPECT_EQ(persons(), before);
}

// The bulk delete's rule: the chosen go, the others keep their order.
TEST(PersonsBulkDelete, RemovesTheChosenAndSaysWhichWereThere) {
    const auto tagged = [](std::initializer_list<Json> tags) {
        Json list = Json::array();
        for (const Json& tag : tags) {
            Json person = Json::object();
            if (!tag.is_null()) person["Tag"] = tag;
            list.push_back(person);
        }
        return list;
    };
    const struct {
        const char* name;
        Json persons;
        QSet<QString> chosen;
        Json left;
        QSet<QString> found;
    } cases[] = {
        {"two of three", tagged({"A", "B", "C"}), {"A", "C"}, tagged({"B"}), {"A", "C"}},
        {"one gone already", tagged({"A", "B"}), {"B", "X"}, tagged({"A"}), {"B"}},
        {"a tag stored twice", tagged({"A", "B", "A"}), {"A"}, tagged({"B"}), {"A"}},
        {"none chosen", tagged({"A", "B"}), {}, tagged({"A", "B"}), {}},
        {"a number is no tag", tagged({5, "5"}), {"5"}, tagged({5}), {"5"}},
        {"no list", Json::object(), {"A"}, Json::array(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json persons = c.persons;
        EXPECT_EQ(PersonsService::removePersons(persons, c.chosen), c.found);
        EXPECT_EQ(persons.dump(), c.left.dump());
    }
}

TEST_F(PersonsServiceTest, ABulkDeleteAnswersForEachPerson) {
    QStringList tags;
    for (int id : {1, 2, 3, 4}) {
        const auto added = await(PersonsService::addPerson(formOf(id, "علی", "", false)));
        ASSERT_TRUE(added.outcome.isStored());
        tags << added.tag;
    }
    const Json all = persons();
    const auto answers = await(PersonsService::deletePersons({tags[2], QStringLiteral("PRS_GONE"), tags[0]}));
    ASSERT_EQ(answers.size(), 3u);
    const bool found[] = {true, false, true};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].found, found[i]) << i;
        EXPECT_TRUE(answers[i].outcome.isStored()) << i;
    }
    EXPECT_EQ(answers[1].tag, QStringLiteral("PRS_GONE"));
    EXPECT_EQ(persons().dump(), Json::array({all[1], all[3]}).dump());

    // One person, and none: each still answers.
    const auto one = await(PersonsService::deletePersons({tags[3]}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].found && one[0].outcome.isStored());
    const auto none = await(PersonsService::deletePersons({tags[3]}));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FALSE(none[0].found);
    EXPECT_TRUE(none[0].outcome.isStored());
    EXPECT_EQ(persons().dump(), Json::array({all[1]}).dump());
}

TEST_F(PersonsServiceTest, ABulkDeleteTheBooksRefuseKeepsEveryone) {
    useServer();
    QStringList tags;
    for (int id : {1, 2}) tags << await(PersonsService::addPerson(formOf(id, "علی", "", false))).tag;
    const Json before = persons();
    serverBackend(Database::personCTRL())->setReadOnly(true);
    BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    for (const QStringList& chosen : {tags, QStringList{tags[0]}, QStringList{QStringLiteral("PRS_GONE")}}) {
        const auto answers = await(PersonsService::deletePersons(chosen));
        ASSERT_EQ(answers.size(), std::size_t(chosen.size()));
        for (const auto& answer : answers) {
            EXPECT_EQ(answer.outcome.status, WriteOutcome::Status::refused) << answer.tag.toStdString();
            EXPECT_FALSE(answer.outcome.reason.isEmpty());
        }
        EXPECT_EQ(persons(), before);
    }
}

} // namespace
