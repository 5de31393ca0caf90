#include "core/Database.h"

#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/ExchangeRateController.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"
#include "storage/testing/FakeServer.h"
#include "support/BooksFixture.h"
#include "support/TestPhone.h"

#include <QProcess>
#include <qcoro/qcorotimer.h>
#include <QProcessEnvironment>
#include <set>

namespace {

const QString kOtherPhone = QStringLiteral("+989351112233");

Json record(const char* tag) {
    Json r = Json::object();
    r["Tag"] = tag;
    return Json::array({r});
}

class DatabaseTest : public BooksFixture {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    std::vector<QString> toasts;
    int redraws = 0;
    int booksReloads = 0;
    // The reload run's 300 ms wait, released by the test.
    std::shared_ptr<Completion> waitGate;
    int waits = 0;

    void SetUp() override {
        BooksFixture::SetUp();
        Database::hooks().warningToast = [this](const QString& caption, const QString&, int) {
            toasts.push_back(caption);
            return true;
        };
        Database::hooks().redrawAll = [this] { ++redraws; };
        Database::hooks().reloadBooks = [this]() -> QCoro::Task<void> {
            ++booksReloads;
            co_return;
        };
        Database::hooks().wait = [this](int ms) -> QCoro::Task<void> {
            EXPECT_EQ(ms, 300);
            ++waits;
            waitGate = std::make_shared<Completion>();
            co_await Completion::wait(waitGate);
        };
    }
    // A person whose record is long enough for 2,000 of them to make a
    // compact list.
    static Json longPerson(int i, const std::string& name) {
        return Json::object({{"Tag", "p" + std::to_string(i)}, {"Name", name}, {"Note", std::string(600, 'n')}});
    }
    // 2,000 such persons stored and the books opened again: the list is
    // compact, as a session holds it.
    Json storeLongPersons() {
        await(Database::databaseInit(kPhone));
        Json list = Json::array();
        for (int i = 0; i < 2000; ++i) list.push_back(longPerson(i, "x"));
        EXPECT_TRUE(await(Database::personCTRL().write(QStringLiteral("PersonsList"), list)).isStored());
        await(StorageService::flush());
        await(Database::databaseInit(kPhone));
        return list;
    }
    void TearDown() override {
        // A run still waiting must end before its state goes.
        if (waitGate) waitGate->finish();
        BooksFixture::TearDown();
    }

    void useServer() {
        const QString folder = await(Database::resolveDbPath());
        await(StorageService::loadConfig(folder));
        await(StorageService::saveConfig(StorageKind::postgres));
    }
    void releaseWait() {
        ASSERT_TRUE(waitGate);
        waitGate->finish();
        QCoreApplication::processEvents();
    }
    std::shared_ptr<FakePostgresBackend> pg() {
        return std::dynamic_pointer_cast<FakePostgresBackend>(StorageService::storageCTRL().backend);
    }
    void putOnServer(const QString& section, const char* key, Json value) {
        server->books[kPhone].sections[section].set(key, {{0, std::move(value)}});
    }
};

// Writes a set of books and ends, as a separate run of the program would.
TEST_F(DatabaseTest, ChildRunWritesBooks) {
    const QString docs = qEnvironmentVariable("TOVINEL_CHILD_DOCS");
    if (docs.isEmpty()) GTEST_SKIP() << "only run as the child of BooksComeBackInANewProcess";
    FixedFolders childFolders(docs);
    Folders::install(&childFolders);
    await(Database::databaseInit(kPhone));
    await(Database::mainCTRL().setAccountHolderName("  فروشگاه نمونه  "));
    await(Database::mainCTRL().setVatRate(9));
    await(Database::mainCTRL().setHomeDirection("ltr"));
    await(Database::personCTRL().write("PersonsList", record("P1")));
    await(Database::productCTRL().write("Warehouses", record("W1")));
    await(Database::usersCTRL().write("RequireLogin", false));
    await(StorageService::flush());
    VeskSecureStorage::shutdownAll();
    Folders::install(folders.get());
}

TEST_F(DatabaseTest, BooksComeBackInANewProcess) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOVINEL_CHILD_DOCS", tmp.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DatabaseTest.ChildRunWritesBooks"});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    ASSERT_TRUE(child.readAllStandardOutput().contains("[  PASSED  ] 1 test"));

    await(Database::databaseInit(kPhone));
    MainController& main = Database::mainCTRL();
    EXPECT_EQ(main.phone(), kPhone);
    EXPECT_EQ(main.accountHolderName(), "فروشگاه نمونه");
    EXPECT_EQ(main.vatRate(), 9.0);
    EXPECT_EQ(main.homeDirection(), "ltr");
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("P1"));
    EXPECT_EQ(Database::productCTRL().get("Warehouses"), record("W1"));
    EXPECT_FALSE(Database::usersCTRL().requireLogin());
    // The stored text of the rate is a real number.
    EXPECT_EQ(main.store()->read("vatRate")->dump(), "9.0");
    // The observable is the store's own object.
    EXPECT_EQ(Database::personCTRL().shared("PersonsList"), Database::personCTRL().store()->value("PersonsList"));
}

TEST_F(DatabaseTest, SettingsAreReadByTheirRules) {
    useServer();
    struct Case {
        const char* key;
        Json stored;
        std::function<Json(MainController&)> read;
        Json expected;
        bool logged; // a value of the wrong kind is worth a log line
    };
    const std::vector<Case> cases = {
        {"vatRate", 9, [](MainController& m) { return Json(m.vatRate()); }, 9.0, false},
        {"vatRate", "ten", [](MainController& m) { return Json(m.vatRate()); }, 10.0, true},
        {"accountHolderName", 1234, [](MainController& m) { return Json(m.accountHolderName().toStdString()); }, "1234",
         false},
        {"lastBackupAt", 1700000000123.9, [](MainController& m) { return Json(m.lastBackupAt()); }, 1700000000123,
         false},
        {"darkMode", "yes", [](MainController& m) { return Json(m.darkMode()); }, false, true},
        {"homeSummaryMode", Json(), [](MainController& m) { return Json(m.homeSummaryMode().toStdString()); }, "live",
         false},
        {"jobSpec", Json{{"Title", "کتابفروشی"}}, [](MainController& m) { return m.jobSpec(); },
         Json{{"Title", "کتابفروشی"}}, false},
        {"VatPayments", Json::object(), [](MainController& m) { return m.VatPayments(); }, Json::array(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
        putOnServer("MainDB", c.key, c.stored);
        log.clear();
        await(Database::databaseInit(kPhone));
        EXPECT_EQ(c.read(Database::mainCTRL()), c.expected);
        const bool logged = std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.contains(c.key); });
        EXPECT_EQ(logged, c.logged);
        server->books[kPhone].sections["MainDB"] = SectionSlices();
    }
    // Books without "RequireLogin" ask for signing in; a list stored as a map
    // reads as empty.
    putOnServer("PersonsDB", "PersonsList", Json::object());
    await(Database::databaseInit(kPhone));
    EXPECT_TRUE(Database::usersCTRL().requireLogin());
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), Json::array());
}

TEST_F(DatabaseTest, SettersChangeTheFieldAndWriteOnlyOpenBooks) {
    MainController& main = Database::mainCTRL();
    std::vector<bool> themes;
    MainController::onThemeMode = [&](bool dark) { themes.push_back(dark); };
    await(main.setHomeDirection("ltr"));
    EXPECT_EQ(main.homeDirection(), "ltr");
    EXPECT_EQ(main.store(), nullptr);

    useServer();
    await(Database::databaseInit(kPhone));
    EXPECT_EQ(main.homeDirection(), "rtl");
    await(main.setAccountHolderName("  علی  "));
    await(main.setDarkMode(true));
    await(StorageService::flush());
    EXPECT_EQ(main.accountHolderName(), "علی");
    EXPECT_EQ(themes, std::vector<bool>{true});
    auto& stored = server->books[kPhone].sections["MainDB"];
    EXPECT_EQ(stored.find("accountHolderName")->at(0).value, "علی");
    EXPECT_EQ(stored.find("darkMode")->at(0).value, true);

    // Reading the books again does not switch the theme by itself.
    putOnServer("MainDB", "darkMode", false);
    await(main.reloadMain(await(Database::resolveDbPath())));
    EXPECT_FALSE(main.darkMode());
    EXPECT_EQ(themes.size(), 1u);
    MainController::onThemeMode = nullptr;
}

TEST_F(DatabaseTest, PutRecordReplacesItsTagInPlaceOrAddsItAndStoresWhatAWholeWriteWould) {
    await(Database::databaseInit(kPhone));
    DataController& persons = Database::personCTRL();
    const QString key = QStringLiteral("PersonsList");
    auto person = [](const char* tag, const char* name) { return Json::object({{"Tag", tag}, {"Name", name}}); };
    ASSERT_TRUE(await(persons.write(key, Json::array({person("A", "x"), person("B", "y"), person("C", "z")}))).isStored());
    const std::shared_ptr<const Json> before = persons.shared(key);

    EXPECT_TRUE(await(persons.putRecord(key, person("B", "نو"))).isStored());
    EXPECT_EQ(persons.get(key), Json::array({person("A", "x"), person("B", "نو"), person("C", "z")}));
    EXPECT_EQ(*before, Json::array({person("A", "x"), person("B", "y"), person("C", "z")})); // never changed in place
    EXPECT_TRUE(await(persons.putRecord(key, person("D", "w"))).isStored());
    EXPECT_EQ(persons.get(key).back(), person("D", "w"));
    // The same record again: nothing to write, and the value stays the one object.
    const std::shared_ptr<const Json> now = persons.shared(key);
    EXPECT_TRUE(await(persons.putRecord(key, person("D", "w"))).isStored());
    EXPECT_EQ(persons.shared(key), now);
    // Removed by its tag the same way; a tag not in the list changes nothing.
    EXPECT_FALSE(await(persons.removeRecord(key, "X")));
    const std::optional<WriteOutcome> removed = await(persons.removeRecord(key, "A"));
    ASSERT_TRUE(removed && removed->isStored());
    EXPECT_EQ(persons.get(key), Json::array({person("B", "نو"), person("C", "z"), person("D", "w")}));

    // A record changed by a rule in its place. Two changes started together
    // both stay: each rule runs on the list the one before left.
    auto rename = [](std::string name) {
        return [name](Json& record) {
            if (record["Name"] == name) return false;
            record["Name"] = name;
            return true;
        };
    };
    EXPECT_FALSE(await(persons.changeRecord(key, "X", rename("q"))));
    QCoro::Task<std::optional<WriteOutcome>> first = persons.changeRecord(key, "C", rename("q"));
    QCoro::Task<std::optional<WriteOutcome>> second = persons.changeRecord(key, "B", rename("r"));
    const std::optional<WriteOutcome> one = await(std::move(first));
    const std::optional<WriteOutcome> two = await(std::move(second));
    ASSERT_TRUE(one && one->isStored() && two && two->isStored());
    EXPECT_EQ(persons.get(key), Json::array({person("B", "r"), person("C", "q"), person("D", "w")}));
    // A rule that changes nothing writes nothing.
    EXPECT_FALSE(await(persons.changeRecord(key, "C", rename("q"))));

    // On disk exactly what writing the whole list gives.
    await(StorageService::flush());
    const Json expected = persons.get(key);
    await(Database::databaseInit(kPhone));
    EXPECT_EQ(Database::personCTRL().get(key), expected);
}

TEST_F(DatabaseTest, ALongListStaysCompactThroughItsWritesAndReadsAsItsTree) {
    const QString key = QStringLiteral("PersonsList");
    const auto person = longPerson;
    Json list = storeLongPersons();
    DataController& persons = Database::personCTRL();
    ASSERT_TRUE(persons.view(key).tape());

    // A saved record makes one chunk again; the list stays compact.
    const int made = DataController::treesMade;
    EXPECT_TRUE(await(persons.putRecord(key, person(7, "نو"))).isStored());
    EXPECT_TRUE(await(persons.putRecord(key, person(2000, "w"))).isStored());
    list[7] = person(7, "نو");
    list.push_back(person(2000, "w"));
    ASSERT_TRUE(persons.view(key).tape());
    EXPECT_TRUE(persons.view(key).dump() == list.dump());
    EXPECT_EQ(DataController::treesMade, made);
    // The same record again stores nothing new.
    const JsonHold now = persons.view(key);
    EXPECT_TRUE(await(persons.putRecord(key, person(2000, "w"))).isStored());
    EXPECT_TRUE(persons.view(key).sameValue(now));
    // Removing one; a record not in the list gives nothing to write.
    EXPECT_FALSE(await(persons.removeRecord(key, "nobody")));
    const std::optional<WriteOutcome> removed = await(persons.removeRecord(key, "p11"));
    ASSERT_TRUE(removed && removed->isStored());
    list.erase(list.begin() + 11);
    ASSERT_TRUE(persons.view(key).tape());
    EXPECT_EQ(persons.placeOf(key, "p12"), 11u);
    // Changed by a rule in its place, still without a tree.
    const std::optional<WriteOutcome> renamed = await(persons.changeRecord(key, "p12", [](Json& record) {
        record["Name"] = "y";
        return true;
    }));
    ASSERT_TRUE(renamed && renamed->isStored());
    list[11]["Name"] = "y";
    EXPECT_FALSE(await(persons.changeRecord(key, "p12", [](Json&) { return false; })));
    EXPECT_FALSE(await(persons.changeRecord(key, "nobody", [](Json&) { return true; })));
    ASSERT_TRUE(persons.view(key).tape());
    EXPECT_TRUE(persons.view(key).dump() == list.dump());
    EXPECT_EQ(DataController::treesMade, made);

    // A change runs on a tree and the list is made compact again after; the
    // tree stays what get() gives meanwhile.
    const std::optional<WriteOutcome> changed = await(persons.change(key, [](Json& value) {
        value[3]["Name"] = "z";
        return true;
    }));
    ASSERT_TRUE(changed && changed->isStored());
    list[3]["Name"] = "z";
    const Json* tree = &persons.get(key);
    ASSERT_TRUE(waitUntil([&] { return persons.view(key).tape() != nullptr; }, 30000));
    EXPECT_EQ(&persons.get(key), tree);
    EXPECT_TRUE(*tree == list);

    // On disk exactly what writing the whole list gives.
    await(StorageService::flush());
    EXPECT_TRUE(persons.store()->sliceText({key, 0}) == list.dump());
    await(Database::databaseInit(kPhone));
    EXPECT_TRUE(Database::personCTRL().view(key).dump() == list.dump());
}

TEST_F(DatabaseTest, ASelectiveChangeCopiesOnlyThePickedRecordsOfACompactList) {
    const QString key = QStringLiteral("PersonsList");
    const auto person = longPerson;
    Json list = storeLongPersons();
    DataController& persons = Database::personCTRL();
    ASSERT_TRUE(persons.view(key).tape());
    const auto tagged = [](std::set<std::string> tags) {
        return [tags](JsonView record) { return tags.count(std::string(record["Tag"].text())) > 0; };
    };
    // Rules find their records by their fields: queued behind a change of
    // the whole list, they are given the whole list.
    const auto rename = [](std::set<std::string> tags, const std::string& name) {
        return [tags, name](Json& records) {
            bool changed = false;
            for (Json& record : records)
                if (tags.count(record["Tag"].get<std::string>())) {
                    record["Name"] = name;
                    changed = true;
                }
            return changed;
        };
    };
    const int copies = DataController::listsCopied;
    const int made = DataController::treesMade;

    // The rule sees the picked records alone, in the list's order.
    std::vector<std::string> seen;
    const std::optional<WriteOutcome> renamed =
        await(persons.change(key, tagged({"p1500", "p5"}), [&](Json& picked) {
            for (const Json& record : picked) seen.push_back(record["Tag"].get<std::string>());
            return rename({"p1500", "p5"}, "s")(picked);
        }));
    ASSERT_TRUE(renamed && renamed->isStored());
    EXPECT_EQ(seen, (std::vector<std::string>{"p5", "p1500"}));
    list[5]["Name"] = "s";
    list[1500]["Name"] = "s";
    ASSERT_TRUE(persons.view(key).tape());
    EXPECT_TRUE(persons.view(key).dump() == list.dump());
    // Nothing picked, nothing changed: nothing written.
    EXPECT_FALSE(await(persons.change(key, tagged({"nobody"}), rename({"nobody"}, "t"))));
    EXPECT_EQ(DataController::listsCopied, copies);
    EXPECT_EQ(DataController::treesMade, made);

    // Queued behind a change of the whole list, it keeps its turn, and the
    // parts read meanwhile show it.
    QCoro::Task<std::optional<WriteOutcome>> whole = persons.change(key, [](Json& value) {
        value[3]["Name"] = "w";
        return true;
    });
    QCoro::Task<std::optional<WriteOutcome>> picked = persons.change(key, tagged({"p3"}), rename({"p3"}, "after"));
    Json part = Json::array({list[3]});
    persons.applyQueued(key, part);
    EXPECT_EQ(part[0]["Name"], "after");
    EXPECT_TRUE(await(std::move(whole))->isStored());
    EXPECT_TRUE(await(std::move(picked))->isStored());
    list[3]["Name"] = "after";
    EXPECT_TRUE(persons.view(key).dump() == list.dump());

    // A rule that adds a record among the picked ones runs again on the
    // whole list.
    ASSERT_TRUE(waitUntil([&] { return persons.view(key).tape() != nullptr; }, 30000));
    const int before = DataController::listsCopied;
    const std::optional<WriteOutcome> added = await(persons.change(key, tagged({"p9"}), [&](Json& records) {
        records.push_back(person(2000, "n"));
        return true;
    }));
    ASSERT_TRUE(added && added->isStored());
    EXPECT_EQ(DataController::listsCopied, before + 1);
    list.push_back(person(2000, "n"));
    EXPECT_TRUE(persons.view(key).dump() == list.dump());

    // On disk exactly what writing the whole list gives.
    await(StorageService::flush());
    EXPECT_TRUE(persons.store()->sliceText({key, 0}) == list.dump());
    // The list is made compact again on a pool thread; that ends before the
    // books go, or its awaiting step is left behind at exit.
    ASSERT_TRUE(waitUntil([&] { return persons.view(key).tape() != nullptr; }, 30000));
}

TEST_F(DatabaseTest, AFailedOpeningKeepsThePreviousBooksWhole) {
    useServer();
    putOnServer("PersonsDB", "PersonsList", record("A"));
    await(Database::databaseInit(kPhone));
    server->books[kOtherPhone].sections["PersonsDB"].set("PersonsList", {{0, record("B")}});
    server->failLoads.insert("PayrollDB");
    EXPECT_ANY_THROW(await(Database::databaseInit(kOtherPhone)));
    EXPECT_EQ(Database::mainCTRL().phone(), kPhone);
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("A"));
    // The connection went back with the books: a change read now comes from
    // the open books' phone, never from the other one or from local files.
    EXPECT_EQ(StorageService::storageCTRL().phone, kPhone);
    ASSERT_TRUE(pg());
    EXPECT_EQ(pg()->phone(), kPhone);
    server->books[kPhone].sections["PersonsDB"].set("PersonsList", {{0, record("A2")}});
    pg()->announce("PersonsDB", std::nullopt, std::nullopt);
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("A2"));
    EXPECT_EQ(Database::personCTRL().store()->backend()->kind(), SliceBackend::Kind::postgres);

    server->failLoads.clear();
    await(Database::databaseInit(kOtherPhone));
    EXPECT_EQ(Database::mainCTRL().phone(), kOtherPhone);
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("B"));
}

TEST_F(DatabaseTest, EverySectionTellsItsOpeningOnceAndAFailureWaitsForTheRest) {
    useServer();
    std::vector<std::pair<QString, int>> told;
    Database::hooks().openingProgress = [&](const QString& section, int opened, int total) {
        EXPECT_EQ(total, int(Database::_sections().size()));
        told.emplace_back(section, opened);
    };
    await(Database::databaseInit(kPhone));
    ASSERT_EQ(told.size(), Database::_sections().size());
    std::set<QString> sections;
    for (std::size_t i = 0; i < told.size(); ++i) {
        sections.insert(told[i].first);
        EXPECT_EQ(told[i].second, int(i) + 1);
    }
    EXPECT_EQ(sections.size(), Database::_sections().size());

    // A failing section: every other one was still read, and the books stay.
    told.clear();
    server->loads.clear();
    server->failLoads.insert("MainDB");
    EXPECT_ANY_THROW(await(Database::databaseInit(kOtherPhone)));
    for (const Database::SectionEntry& section : Database::_sections())
        EXPECT_EQ(server->loads[section.name], 1) << section.name.toStdString();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(Database::mainCTRL().phone(), kPhone);
    Database::hooks().openingProgress = nullptr;
}

TEST_F(DatabaseTest, ChangesWithinTheWaitMakeOneRunWithMergedRows) {
    useServer();
    await(Database::databaseInit(kPhone));
    const int revision = StorageService::storageCTRL().revision();
    server->loads.clear();
    pg()->announce("PersonsDB", RowRefs{{"PersonsList", 0, "a"}}, 4);
    pg()->announce("ProductsDB", std::nullopt, std::nullopt);
    pg()->announce("PersonsDB", RowRefs{{"PersonsList", 0, "b"}}, 5);
    EXPECT_EQ(waits, 1);
    const auto pending = Database::pendingSections();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].first, "PersonsDB");
    EXPECT_EQ(pending[0].second.rows->size(), 2u);
    EXPECT_EQ(pending[0].second.version, 5);

    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    EXPECT_EQ(waits, 1);
    ASSERT_EQ(server->refreshCalls.size(), 1u);
    EXPECT_EQ(server->refreshCalls[0].rows.size(), 2u);
    EXPECT_EQ(server->loads["PersonsDB"], 1); // no patch: read whole
    EXPECT_EQ(server->loads["ProductsDB"], 1);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(StorageService::storageCTRL().revision(), revision + 1);
}

TEST_F(DatabaseTest, ARowsLessChangeMeansTheWholeSectionInEitherOrder) {
    useServer();
    await(Database::databaseInit(kPhone));
    for (const bool rowsFirst : {true, false}) {
        SCOPED_TRACE(rowsFirst ? "rows first" : "whole first");
        if (rowsFirst) {
            pg()->announce("SellDB", RowRefs{{"AccSellFactorsList", 1403, "t"}}, 2);
            pg()->announce("SellDB", std::nullopt, 3);
        } else {
            pg()->announce("SellDB", std::nullopt, std::nullopt);
            pg()->announce("SellDB", RowRefs{{"AccSellFactorsList", 1403, "t"}}, 4);
        }
        const auto pending = Database::pendingSections();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_FALSE(pending[0].second.rows);
        EXPECT_FALSE(pending[0].second.version);
        releaseWait();
        EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    }
    EXPECT_TRUE(server->refreshCalls.empty());
}

TEST_F(DatabaseTest, WholeBooksChangeReopensInsteadOfReloading) {
    useServer();
    await(Database::databaseInit(kPhone));
    server->loads.clear();
    pg()->announce("PersonsDB", std::nullopt, std::nullopt);
    pg()->announce("*", std::nullopt, std::nullopt);
    pg()->announce("BanksDB", std::nullopt, std::nullopt);
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    EXPECT_EQ(server->loads["PersonsDB"], 1);
    EXPECT_EQ(server->loads["BanksDB"], 0);
    EXPECT_EQ(booksReloads, 1);
    EXPECT_EQ(redraws, 0);
    EXPECT_TRUE(Database::pendingSections().empty());
}

TEST_F(DatabaseTest, AFailedRunKeepsItsSectionsPending) {
    useServer();
    await(Database::databaseInit(kPhone));
    server->failLoads.insert("PersonsDB");
    pg()->announce("PersonsDB", std::nullopt, std::nullopt);
    pg()->announce("BanksDB", std::nullopt, std::nullopt);
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const QString& l) { return l.contains("Reading another computer's changes failed"); }));
    auto pending = Database::pendingSections();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].first, "PersonsDB");
    EXPECT_EQ(redraws, 0);

    // The next change takes them along.
    server->failLoads.clear();
    server->loads.clear();
    pg()->announce("SellDB", std::nullopt, std::nullopt);
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    EXPECT_TRUE(Database::pendingSections().empty());
    EXPECT_EQ(server->loads["PersonsDB"], 1);
    EXPECT_EQ(server->loads["BanksDB"], 1);
    EXPECT_EQ(redraws, 1);
}

TEST_F(DatabaseTest, AChangeWaitsForTheSectionsUnsavedWrite) {
    useServer();
    await(Database::databaseInit(kPhone));
    server->failNextCommit = std::make_exception_ptr(std::runtime_error("lost the line"));
    const WriteOutcome outcome = await(Database::personCTRL().write("PersonsList", record("mine")));
    EXPECT_EQ(outcome.status, WriteOutcome::Status::unsaved);
    EXPECT_TRUE(outcome.retrying);
    ASSERT_TRUE(Database::personCTRL().store()->hasUnsaved());
    server->loads.clear();
    pg()->announce("PersonsDB", std::nullopt, std::nullopt);
    releaseWait();
    EXPECT_EQ(waits, 1);
    // Held back, not dropped: once the retry has stored the write, the
    // change starts a run of its own.
    ASSERT_TRUE(Database::personCTRL().store()->retryNow());
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(server->loads["PersonsDB"], 0);
    EXPECT_FALSE(Database::personCTRL().store()->hasUnsaved());
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return server->loads["PersonsDB"] == 1 && !Database::reloading(); }));
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("mine"));
    EXPECT_TRUE(Database::pendingSections().empty());
}

TEST_F(DatabaseTest, ARefusedWriteIsUndoneAndToldAtMostEveryThreeSeconds) {
    useServer();
    putOnServer("SellDB", "AccSellFactorsList", record("stored"));
    await(Database::databaseInit(kPhone));
    StorageService::enterViewer("قطع");
    server->loads.clear();

    await(Database::sellCTRL().write("AccSellFactorsList", record("typed")));
    EXPECT_TRUE(waitUntil([&] { return server->loads["SellDB"] == 1; }));
    EXPECT_EQ(Database::sellCTRL().get("AccSellFactorsList"), record("stored"));
    EXPECT_EQ(toasts, std::vector<QString>{"حالت فقط‌نمایش"});

    clock.advanceMillis(1000);
    await(Database::buyCTRL().write("AccBuyFactorsList", record("typed")));
    EXPECT_TRUE(waitUntil([&] { return server->loads["BuyDB"] == 1; }));
    EXPECT_EQ(toasts.size(), 1u);
    clock.advanceMillis(2000);
    await(Database::buyCTRL().write("AccBuyFactorsList", record("typed")));
    EXPECT_EQ(toasts.size(), 2u);

    // Settings and number reservations stay as typed, quietly.
    server->loads.clear();
    clock.advanceMillis(5000);
    await(Database::mainCTRL().setHomeDirection("ltr"));
    await(Database::sellCTRL().write("AccSellInvoices", Json::object()));
    QCoreApplication::processEvents();
    EXPECT_EQ(Database::mainCTRL().homeDirection(), "ltr");
    EXPECT_EQ(toasts.size(), 2u);
    EXPECT_TRUE(server->loads.empty());
}

TEST_F(DatabaseTest, ModeAndProductHelpersReadTheControllers) {
    EXPECT_EQ(Database::factorsDbFor("AccSell"), nullptr);
    await(Database::databaseInit(kPhone));
    await(Database::sellCTRL().write("PreSellFactorsList", record("S1")));
    EXPECT_TRUE(Database::factorsListFor("PreSell") == record("S1"));
    EXPECT_TRUE(Database::factorsListFor("AccSell") == Json::array());
    // Accounting invoices have no such list; their store defaults to buying.
    EXPECT_EQ(Database::factorsDbFor("AccSell"), Database::buyCTRL().store());
    EXPECT_EQ(Database::factorsDbFor("Sell"), Database::sellCTRL().store());

    Json product = Json::object();
    product["Tag"] = "P1";
    product["Name"] = "پیچ";
    await(Database::productCTRL().write("ProductsList", Json::array({product})));
    auto copy = Database::productByTag("P1");
    ASSERT_TRUE(copy);
    (*copy)["Name"] = "changed";
    EXPECT_EQ(Database::productCTRL().get("ProductsList")[0]["Name"], "پیچ");
    EXPECT_FALSE(Database::productByTag(""));
    EXPECT_EQ(Database::productionComponentsFromProducts().size(), 1u);
}

TEST_F(DatabaseTest, LocalBooksIgnoreAnnouncedChanges) {
    await(Database::databaseInit(kPhone));
    await(Database::personCTRL().write("PersonsList", record("mine")));
    BooksStore* before = Database::personCTRL().store();
    Database::_onRemoteChange("PersonsDB", std::nullopt, std::nullopt);
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    // Nothing is read again: the same store, the same value.
    EXPECT_EQ(Database::personCTRL().store(), before);
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("mine"));
    EXPECT_TRUE(server->loads.empty());
    EXPECT_EQ(Database::mainCTRL().store()->backend()->kind(), SliceBackend::Kind::files);
}

// A read-modify-write that starts while the previous write is still on its
// way to the disk builds on it: both changes stay, also after reopening.
TEST_F(DatabaseTest, TwoQuickWritesBothStay) {
    await(Database::databaseInit(kPhone));
    PersonsController& persons = Database::personCTRL();
    Json first = persons.get("PersonsList");
    first.push_back(record("A")[0]);
    QCoro::Task<WriteOutcome> writing = persons.write("PersonsList", first);
    Json second = persons.get("PersonsList");
    second.push_back(record("B")[0]);
    const WriteOutcome last = await(persons.write("PersonsList", second));
    EXPECT_TRUE(await(std::move(writing)).isStored());
    EXPECT_TRUE(last.isStored());
    const Json both = Json::array({record("A")[0], record("B")[0]});
    EXPECT_EQ(persons.get("PersonsList"), both);
    await(Database::databaseInit(kPhone));
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), both);
}

TEST_F(DatabaseTest, WritesWithoutOpenBooksAreRefused) {
    const WriteOutcome outcome = await(Database::personCTRL().write("PersonsList", record("A")));
    EXPECT_EQ(outcome.status, WriteOutcome::Status::refused);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(await(Database::mainCTRL().setHomeDirection("ltr")).status, WriteOutcome::Status::refused);
}

// Announced rows patch the open store in place: no read of the section.
TEST_F(DatabaseTest, AnnouncedRowsArePatchedIntoTheOpenStore) {
    useServer();
    putOnServer("PersonsDB", "PersonsList", record("a"));
    await(Database::databaseInit(kPhone));
    BooksStore* before = Database::personCTRL().store();
    server->loads.clear();
    RowPatch patch;
    patch.positions = {{"a", 1}, {"b", 2}};
    patch.records = {{"b", record("b")[0]}};
    server->nextPatches = RowPatches{{SliceKey{"PersonsList", 0}, patch}};
    pg()->announce("PersonsDB", RowRefs{{"PersonsList", 0, "b"}}, 7);
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    EXPECT_EQ(server->loads["PersonsDB"], 0);
    EXPECT_EQ(Database::personCTRL().store(), before);
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), Json::array({record("a")[0], record("b")[0]}));
    ASSERT_EQ(server->refreshCalls.size(), 1u);
    EXPECT_EQ(server->refreshCalls[0].version, 7);
}

// While this computer's own commits to the section keep landing during the
// read, it is read again, at most three times in all.
TEST_F(DatabaseTest, ASectionIsReadAgainWhileOwnWritesLand) {
    useServer();
    await(Database::databaseInit(kPhone));
    for (const auto& [landings, reads] : std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {5, 3}}) {
        SCOPED_TRACE(landings);
        int left = landings;
        server->onLoad = [&](const QString& section) {
            if (section != "PersonsDB" || left == 0) return;
            --left;
            SliceMap change;
            change.push_back({SliceKey{"Other", 0}, Json(left), nullptr});
            pg()->writeSlices("PersonsDB", change);
        };
        server->loads.clear();
        pg()->announce("PersonsDB", std::nullopt, std::nullopt);
        releaseWait();
        EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
        EXPECT_EQ(server->loads["PersonsDB"], reads);
        server->onLoad = nullptr;
    }
}

// A change held back for a section's unsaved write follows the section: when
// the books are reopened and the successor stores the write, it is read.
TEST_F(DatabaseTest, AHeldChangeFollowsTheSectionToItsNextStore) {
    useServer();
    await(Database::databaseInit(kPhone));
    server->failNextCommit = std::make_exception_ptr(std::runtime_error("lost the line"));
    await(Database::personCTRL().write("PersonsList", record("mine")));
    BooksStore* first = Database::personCTRL().store();
    ASSERT_TRUE(first->waitingToStore());
    pg()->announce("PersonsDB", std::nullopt, std::nullopt);
    releaseWait();
    ASSERT_EQ(Database::pendingSections().size(), 1u);

    // The same books opened again: the successor writes "mine" once.
    await(Database::databaseInit(kPhone));
    EXPECT_NE(Database::personCTRL().store(), first);
    QCoreApplication::processEvents();
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("mine"));
    EXPECT_EQ(server->books[kPhone].sections["PersonsDB"].find("PersonsList")->at(0).value, record("mine"));
    ASSERT_EQ(waits, 2) << "the held change must start a run of its own";
    server->loads.clear();
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    EXPECT_EQ(server->loads["PersonsDB"], 1);
    EXPECT_TRUE(Database::pendingSections().empty());
}

// A write the server refused as a conflict waits for the user, not for a
// change of another computer: that change is read at once.
TEST_F(DatabaseTest, AConflictDoesNotHoldBackOtherComputersChanges) {
    useServer();
    await(Database::databaseInit(kPhone));
    server->failNextCommit = std::make_exception_ptr(BooksConflict());
    const WriteOutcome outcome = await(Database::personCTRL().write("PersonsList", record("mine")));
    EXPECT_EQ(outcome.status, WriteOutcome::Status::unsaved);
    EXPECT_FALSE(outcome.retrying);
    server->books[kPhone].sections["PersonsDB"].set("PersonsList", {{0, record("theirs")}});
    server->loads.clear();
    pg()->announce("PersonsDB", std::nullopt, std::nullopt);
    releaseWait();
    EXPECT_TRUE(waitUntil([&] { return !Database::reloading(); }));
    EXPECT_EQ(server->loads["PersonsDB"], 1);
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("theirs"));
    EXPECT_TRUE(Database::pendingSections().empty());
}

} // namespace

namespace {

// Another computer's change of a section arrives while a group of writes
// (an invoice deleted with its stock given back) is being made: the section
// is read again only after the group, which is stored whole, in one commit.
TEST_F(DatabaseTest, ASectionIsReadAgainOnlyAfterAGroupUnderWay) {
    useServer();
    await(Database::databaseInit(kPhone));
    server->commits.clear();
    server->loads.clear();
    // Reading takes its time, as on a real server.
    server->holdLoads.insert(QStringLiteral("PersonsDB"));
    std::function<QCoro::Task<void>()> work = [this]() -> QCoro::Task<void> {
        co_await Database::productCTRL().write("ProductsList", record("stock"));
        pg()->announce("PersonsDB", std::nullopt, std::nullopt);
        if (waitGate) waitGate->finish();
        // The read would have begun by now.
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        co_await Database::personCTRL().write("PersonsList", record("mine"));
    };
    std::exception_ptr failure;
    try {
        await(StorageService::batch<void>(std::move(work)));
    } catch (...) {
        failure = std::current_exception();
    }
    server->releaseLoads(QStringLiteral("PersonsDB"));
    EXPECT_FALSE(failure) << "the group was not stored";
    ASSERT_EQ(waits, 1);
    ASSERT_FALSE(server->commits.empty());
    std::set<QString> sections;
    for (const auto& [section, change] : server->commits.back()) sections.insert(section);
    EXPECT_EQ(sections, (std::set<QString>{QStringLiteral("PersonsDB"), QStringLiteral("ProductsDB")}));
    EXPECT_TRUE(waitUntil([&] { return server->loads["PersonsDB"] == 1 && !Database::reloading(); }));
    EXPECT_EQ(Database::personCTRL().get("PersonsList"), record("mine"));
    EXPECT_EQ(server->books[kPhone].sections["PersonsDB"].find("PersonsList")->at(0).value, record("mine"));
    EXPECT_TRUE(Database::pendingSections().empty());
}

} // namespace
