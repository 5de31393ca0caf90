// The users page, its panel and the user form, driven as a user would, over
// books opened in a temporary documents folder.
#include "auth/Permissions.h"
#include "auth/UserService.h"
#include "auth/ui/NewUser.h"
#include "auth/ui/UsersList.h"
#include "auth/ui/UsersPageParts.h"
#include "auth/ui/UsersPanel.h"
#include "container/VeskSecureStorage.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/TestPhone.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/FocusStarter.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/PageShortcuts.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <memory>

using UsersUi::ChoiceChip;

namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 0));

Json keyList(const QStringList& keys) {
    Json list = Json::array();
    for (const QString& key : keys)
        list.push_back(key.toStdString());
    return list;
}

Json keysOf(const Json& record) {
    Json keys = Json::array();
    for (const auto& [key, value] : record.items())
        keys.push_back(key);
    return keys;
}

// A stored record in the program's key order, hashed with a few rounds only.
Json person(const char* tag, const char* username, bool admin, bool active,
            const QString& password = "secret") {
    const QString salt = UserService::newSalt();
    Json record = Json::object();
    record["Tag"] = tag;
    record["ID"] = 1;
    record["Username"] = username;
    record["DisplayName"] = QString::fromUtf8(username).toUpper().toStdString();
    record["IsAdmin"] = admin;
    record["IsActive"] = active;
    record["Permissions"] = admin ? keyList(Permissions::allPermissionKeys()) : Json::array({"sell.factor"});
    record["CreateDate"] = 1;
    record["EditDate"] = 1;
    record["LastLoginAt"] = 0;
    record["PasswordSalt"] = salt.toStdString();
    record["PasswordHash"] = UserService::hashPassword(password, salt, 3).toStdString();
    record["Iterations"] = 3;
    return record;
}

// Whether a paragraph under `root` reads exactly `text`.
bool shows(const QWidget* root, const QString& text) {
    const QList<TextBlock*> blocks = root->findChildren<TextBlock*>();
    return std::any_of(blocks.begin(), blocks.end(), [&](const TextBlock* t) { return t->text() == text; });
}

// The usual books: the one active administrator, an inactive one, and a user.
Json usualList() {
    return Json::array({person("USR-A", "admin", true, true), person("USR-O", "oldboss", true, false),
                        person("USR-S", "sara", false, true)});
}

} // namespace

class UsersPagesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void formRefusesInOrder_data();
    void formRefusesInOrder();
    void newUsersAreStoredAsTyped_data();
    void newUsersAreStoredAsTyped();
    void editingKeepsTheRecordsOtherKeysInPlace();
    void matrixGroupsAndTheAdministratorLock();
    void loginSwitch_data();
    void loginSwitch();
    void loginSwitchNeedsAnActiveAdministrator();
    void changePassword_data();
    void changePassword();
    void pageFollowsWhoIsAdministrator_data();
    void pageFollowsWhoIsAdministrator();
    void cardsShowEachRecord();
    void deletionSparesTheLastActiveAdministrator();
    void formsStayWithTheirEditsWhenNothingWasStored();
    void panelWarnsWhenNothingWasStored();
    void screens();

  private:
    Json list() const { return Database::usersCTRL().get("UsersList"); }
    void setList(Json value) { await(UserService::saveUsers(std::move(value))); }
    void signIn(const char* tag) { Database::usersCTRL().setCurrentUser(UserService::userByTag(tag)); }
    void setRequireLogin(bool on) { await(UserService::setRequireLogin(on)); }
    AppDialogWindow* openDialog() const { return window_->findChild<AppDialogWindow*>(); }
    template <typename Page> Page* open(Page* page) {
        nav_->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    static void type(QWidget* root, const char* field, const QString& text) {
        auto* edit = root->findChild<QLineEdit*>(field);
        QVERIFY2(edit, field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void click(QWidget* root, const char* name) {
        auto* button = root->findChild<QAbstractButton*>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Opens the books again through a file system whose disk is full: every
    // write from now on is kept unsaved.
    void fillTheDisk() {
        UserService::resetForTests();
        Database::resetForTests();
        StorageService::resetForTests();
        ControllerRegistry::clear();
        VeskSecureStorage::shutdownAll();
        FileBackend::forgetOpenContainers();
        faulty_ = std::make_unique<FaultyFileSystem>();
        Database::registerDataControllers();
        await(Database::databaseInit(kPhone));
        Database::hooks().popToFirstPage = [this] {
            ++sessionEnds_;
            nav_->popToFirst();
        };
        faulty_->setDiskFull(true);
    }
    // The warning toast shown now, with its caption, saying why in Persian.
    static void expectWarning(const QString& caption) {
        GlassToast* toast = GlassToast::current();
        QVERIFY(toast);
        QCOMPARE(toast->caption(), caption);
        QVERIFY(!toast->message().isEmpty());
        QCOMPARE(GlassToast::directionOf(toast->message()), Qt::RightToLeft);
        QCOMPARE(toast->icon(), GlassToast::kindIcon(GlassToastKind::warning));
    }

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FaultyFileSystem> faulty_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
    int sessionEnds_ = 0;
};

void UsersPagesTest::initTestCase() {
    AppFonts::load();
}

void UsersPagesTest::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    folders_ = std::make_unique<FixedFolders>(tmp_->path());
    Folders::install(folders_.get());
    clock_ = std::make_unique<FakeClock>(kNow);
    Database::registerDataControllers();
    await(Database::databaseInit(kPhone));

    window_ = new QWidget;
    window_->setLayoutDirection(Qt::RightToLeft);
    nav_ = new Navigator;
    auto* frame = new QVBoxLayout(window_);
    // A top-level window with a minimum size makes the offscreen platform warn.
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    frame->addWidget(new EscapeToBack(nav_));
    nav_->push(new QWidget);
    sessionEnds_ = 0;
    Database::hooks().popToFirstPage = [this] {
        ++sessionEnds_;
        nav_->popToFirst();
    };
    window_->resize(900, 760);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    setList(usualList());
}

void UsersPagesTest::cleanup() {
    delete window_;
    window_ = nullptr;
    UserService::resetForTests();
    Database::resetForTests();
    StorageService::resetForTests();
    ControllerRegistry::clear();
    VeskSecureStorage::shutdownAll();
    FileBackend::forgetOpenContainers();
    // After the containers: their journals were opened through it.
    faulty_.reset();
    Folders::install(nullptr);
    clock_.reset();
    folders_.reset();
    tmp_.reset();
}

void UsersPagesTest::formRefusesInOrder_data() {
    QTest::addColumn<QString>("editing"); // the edited record's tag; empty: a new user
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QStringList>("flip"); // switches turned over before saving
    QTest::addColumn<QString>("refusal");

    const QString noName = QStringLiteral("نام کاربری را وارد کنید");
    const QString shortName = QStringLiteral("نام کاربری باید حداقل ۳ نویسه باشد");
    const QString taken = QStringLiteral("این نام کاربری قبلاً ثبت شده است");
    const QString noPassword = QStringLiteral("گذرواژه را وارد کنید");
    const QString shortPassword = QStringLiteral("گذرواژه باید حداقل ۴ نویسه باشد");
    const QString differ = QStringLiteral("گذرواژه و تکرار آن یکسان نیستند");
    const QString demote =
        QStringLiteral("این تنها مدیر فعال برنامه است و نمی‌توان دسترسی مدیریت را از او گرفت");
    const QString deactivate = QStringLiteral("این تنها مدیر فعال برنامه است و نمی‌توان او را غیرفعال کرد");
    const QStringList none;

    QTest::newRow("blank user name") << ""
                                     << "   "
                                     << ""
                                     << "" << none << noName;
    QTest::newRow("two letters, before the missing password") << ""
                                                              << " ab "
                                                              << ""
                                                              << "" << none << shortName;
    QTest::newRow("another user's name in capitals") << ""
                                                     << " SARA "
                                                     << "pass"
                                                     << "pass" << none << taken;
    QTest::newRow("an inactive user's name") << ""
                                             << "oldboss"
                                             << "pass"
                                             << "pass" << none << taken;
    QTest::newRow("new user without password") << ""
                                               << "reza"
                                               << ""
                                               << "" << none << noPassword;
    QTest::newRow("three-letter password") << ""
                                           << "reza"
                                           << "abc"
                                           << "abc" << none << shortPassword;
    QTest::newRow("repetition differs") << ""
                                        << "reza"
                                        << "abcd"
                                        << "abce" << none << differ;
    QTest::newRow("editing: only the repetition typed") << "USR-S"
                                                        << "sara"
                                                        << ""
                                                        << "abcd" << none << differ;
    QTest::newRow("editing: another user's name") << "USR-S"
                                                  << "Admin"
                                                  << ""
                                                  << "" << none << taken;
    QTest::newRow("last administrator demoted") << "USR-A"
                                                << "admin"
                                                << ""
                                                << "" << QStringList{"isAdmin"} << demote;
    QTest::newRow("demotion is reported before deactivation")
        << "USR-A"
        << "admin"
        << ""
        << "" << QStringList{"isActive", "isAdmin"} << demote;
    QTest::newRow("last administrator deactivated") << "USR-A"
                                                    << "admin"
                                                    << ""
                                                    << "" << QStringList{"isActive"} << deactivate;
    QTest::newRow("password checked before the administrator")
        << "USR-A"
        << "admin"
        << "abc"
        << "abc" << QStringList{"isAdmin"} << shortPassword;
}

void UsersPagesTest::formRefusesInOrder() {
    QFETCH(QString, editing);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QStringList, flip);
    QFETCH(QString, refusal);
    const Json before = list();
    NewUser* form = open(new NewUser(editing.isEmpty() ? std::nullopt : UserService::userByTag(editing)));
    type(form, "username", username);
    type(form, "password", password);
    type(form, "repeat", repeat);
    for (const QString& name : flip)
        click(form, name.toLatin1().constData());
    click(form, "save");

    QCOMPARE(form->errorText(), refusal);
    auto* shown = form->findChild<TextBlock*>("error");
    QCOMPARE(shown->text(), refusal);
    QVERIFY(shown->isVisible());
    QCOMPARE(nav_->top(), form); // the form stays
    QCoreApplication::processEvents();
    QCOMPARE(list(), before); // and nothing was written
}

void UsersPagesTest::newUsersAreStoredAsTyped_data() {
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("press"); // chips and group buttons, in order
    QTest::addColumn<QString>("storedDisplay");
    QTest::addColumn<QStringList>("storedKeys");

    const QStringList defaults = Permissions::defaultUserKeys();
    QStringList withoutFactor = defaults;
    withoutFactor.removeAll("sell.factor");
    QTest::newRow("defaults, empty display name")
        << ""
        << "  Reza " << false << QStringList{} << "Reza" << defaults;
    QTest::newRow("one chip off, the tax chip on")
        << QStringLiteral(" رضا رضایی ") << "reza" << false << QStringList{"sell.factor", "report.tax"}
        << QStringLiteral("رضا رضایی") << (QStringList(withoutFactor) << "report.tax");
    QTest::newRow("nothing chosen") << ""
                                    << "reza" << false
                                    << QStringList{"group-0", "group-0", "group-1", "group-1", "group-2",
                                                   "group-2", "group-3", "group-3", "group-4", "group-4"}
                                    << "reza" << QStringList{};
    QTest::newRow("administrator gets every key whatever was chosen")
        << ""
        << "boss" << true << QStringList{} << "boss" << Permissions::allPermissionKeys();
}

void UsersPagesTest::newUsersAreStoredAsTyped() {
    QFETCH(QString, displayName);
    QFETCH(QString, username);
    QFETCH(bool, admin);
    QFETCH(QStringList, press);
    QFETCH(QString, storedDisplay);
    QFETCH(QStringList, storedKeys);
    NewUser* form = open(new NewUser);
    form->findChild<QLineEdit*>("displayName")->setText(displayName);
    type(form, "username", username);
    type(form, "password", "pass word");
    type(form, "repeat", "pass word");
    for (const QString& name : press)
        click(form, name.toLatin1().constData());
    if (admin) click(form, "isAdmin");
    // Saved with the keyboard, the focus anywhere on the form.
    QTest::keyClick(form->findChild<QLineEdit*>("repeat"), Qt::Key_S, Qt::ControlModifier);

    QTRY_COMPARE(nav_->count(), 1); // closed once written
    QCOMPARE(list().size(), 4u);
    const Json stored = list().back();
    QCOMPARE(stored["Username"], Json(UserService::normalizeUsername(username).toStdString()));
    QCOMPARE(stored["DisplayName"], Json(storedDisplay.toStdString()));
    QCOMPARE(stored["IsAdmin"], Json(admin));
    QCOMPARE(stored["IsActive"], Json(true));
    QCOMPARE(stored["Permissions"], keyList(storedKeys));
    QVERIFY(UserService::verifyPassword(stored, "pass word"));
    GlassToast* toast = GlassToast::current();
    QVERIFY(toast);
    QCOMPARE(toast->caption(), QStringLiteral("کاربر ساخته شد"));
    QCOMPARE(toast->message(), UserService::normalizeUsername(username));
}

void UsersPagesTest::editingKeepsTheRecordsOtherKeysInPlace() {
    // A record from a newer version with a key of its own, without "IsActive"
    // and without "Permissions".
    Json sara = person("USR-S", "sara", false, true);
    sara.erase("IsActive");
    sara.erase("Permissions");
    Json withBranch = Json::object();
    for (const auto& [key, value] : sara.items()) {
        withBranch[key] = value;
        if (key == "Username") withBranch["Branch"] = "North";
    }
    Json users = usualList();
    users[2] = withBranch;
    setList(users);

    NewUser* form = open(new NewUser(withBranch));
    // No "Permissions" list: the nine keys of a new user are ticked.
    QCOMPARE(form->granted(), Permissions::defaultUserKeys());
    QVERIFY(form->findChild<ChoiceChip*>("sell.factor")->isSelected());
    QVERIFY(!form->findChild<ChoiceChip*>("sell.return")->isSelected());
    QVERIFY(form->findChild<SwitchToggle*>("isActive")->isOn());

    // Signing in elsewhere while the form is open is kept too.
    Json signedInMeanwhile = list();
    signedInMeanwhile[2]["LastLoginAt"] = 777;
    setList(signedInMeanwhile);

    type(form, "username", " SaRa2 ");
    form->findChild<QLineEdit*>("displayName")->clear();
    clock_->advanceMillis(5000);
    click(form, "save");
    QTRY_COMPARE(nav_->count(), 1);

    const Json stored = list()[2];
    Json expectedKeys = keysOf(withBranch);
    expectedKeys.push_back("IsActive");
    expectedKeys.push_back("Permissions");
    QCOMPARE(keysOf(stored), expectedKeys);
    QCOMPARE(stored["Branch"], Json("North"));
    QCOMPARE(stored["Username"], Json("sara2"));
    QCOMPARE(stored["DisplayName"], Json("sara2")); // empty display name: the normalised name
    QCOMPARE(stored["EditDate"], Json(clock_->nowMillis()));
    QCOMPARE(stored["LastLoginAt"], Json(777));
    QCOMPARE(stored["Permissions"], keyList(Permissions::defaultUserKeys()));
    // No password typed: salt, hash and count stay.
    for (const char* key : {"PasswordSalt", "PasswordHash", "Iterations"})
        QCOMPARE(stored[key], withBranch[key]);
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("کاربر ویرایش شد"));
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("sara2"));

    // With a second active administrator the first may be demoted and
    // switched off, and a typed password replaces the stored one.
    Json two = list();
    two[1]["IsActive"] = true;
    setList(two);
    form = open(new NewUser(UserService::userByTag("USR-A")));
    click(form, "isAdmin");
    click(form, "isActive");
    type(form, "password", "fresh1");
    type(form, "repeat", "fresh1");
    click(form, "save");
    QTRY_COMPARE(nav_->count(), 1);
    const Json admin = list()[0];
    QCOMPARE(admin["IsAdmin"], Json(false));
    QCOMPARE(admin["IsActive"], Json(false));
    // The choice shown was the record's own list: every key.
    QCOMPARE(admin["Permissions"], keyList(Permissions::allPermissionKeys()));
    QCOMPARE(keysOf(admin), keysOf(person("x", "x", true, true)));
    QVERIFY(UserService::verifyPassword(admin, "fresh1"));
    QCOMPARE(admin["Iterations"], Json(60000));
}

void UsersPagesTest::matrixGroupsAndTheAdministratorLock() {
    NewUser* form = open(new NewUser);
    auto* sellGroup = form->findChild<QPushButton*>("group-0");
    auto* payroll = form->findChild<QPushButton*>("group-5");
    const QStringList defaults = Permissions::defaultUserKeys();
    QCOMPARE(sellGroup->text(), QStringLiteral("همه"));

    // Part of a group granted: the button grants the rest, at the end.
    click(form, "group-0");
    QCOMPARE(form->granted(), QStringList(defaults) << "sell.return");
    QCOMPARE(sellGroup->text(), QStringLiteral("هیچکدام"));
    // A whole group: the button clears it.
    click(form, "group-0");
    QStringList withoutSell = defaults;
    withoutSell.removeIf([](const QString& key) { return key.startsWith("sell."); });
    QCOMPARE(form->granted(), withoutSell);
    QCOMPARE(sellGroup->text(), QStringLiteral("همه"));
    click(form, "payroll.manage");
    QCOMPARE(payroll->text(), QStringLiteral("هیچکدام"));
    const QStringList chosen = form->granted();

    // The administrator flag locks the matrix fully chosen, and keeps the choice.
    click(form, "isAdmin");
    auto* returns = form->findChild<ChoiceChip*>("buy.return");
    QVERIFY(returns->isSelected());
    QVERIFY(!returns->isEnabled());
    QVERIFY(!sellGroup->isEnabled());
    click(form, "buy.return");
    QCOMPARE(form->granted(), chosen);
    QVERIFY(shows(form, QStringLiteral("حساب مدیر همیشه به همه بخش‌ها دسترسی دارد.")));
    click(form, "isAdmin");
    QVERIFY(!returns->isSelected());
    QVERIFY(form->findChild<ChoiceChip*>("payroll.manage")->isSelected());
    QVERIFY(!form->findChild<ChoiceChip*>("sell.factor")->isSelected());
}

void UsersPagesTest::loginSwitch_data() {
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<QString>("answer"); // to the question asked when turning off
    QTest::addColumn<bool>("endsOn");
    QTest::addColumn<bool>("signedInAfter");
    QTest::addColumn<int>("usersAfter");
    QTest::addColumn<int>("sessionEnds");
    QTest::newRow("off, cancelled") << true << false << "cancel" << true << true << 3 << 0;
    QTest::newRow("off, dismissed") << true << false << "escape" << true << true << 3 << 0;
    QTest::newRow("off, confirmed: signed out") << true << false << "confirm" << false << false << 3 << 0;
    QTest::newRow("on with users: back to the first page") << false << false << "" << true << false << 3 << 1;
    QTest::newRow("on with no users: the administrator seeded")
        << false << true << "" << true << false << 1 << 1;
}

void UsersPagesTest::loginSwitch() {
    QFETCH(bool, startOn);
    QFETCH(bool, emptyList);
    QFETCH(QString, answer);
    QFETCH(bool, endsOn);
    QFETCH(bool, signedInAfter);
    QFETCH(int, usersAfter);
    QFETCH(int, sessionEnds);
    if (emptyList) setList(Json::array());
    setRequireLogin(startOn);
    if (startOn) signIn("USR-A");
    UsersList* page = open(new UsersList);
    auto* toggle = page->findChild<SwitchToggle*>("loginSwitch");
    QCOMPARE(toggle->isOn(), startOn);
    QCOMPARE(page->findChild<QWidget*>("myAccountCard")->isVisible(), startOn);

    // Turning off asks first: the flip is awaited until its answer is acted on.
    std::optional<QCoro::Task<void>> flip;
    if (answer.isEmpty())
        QTest::mouseClick(toggle, Qt::LeftButton);
    else
        flip.emplace(page->findChild<LoginSwitchCard*>()->confirmToggle(false));
    if (flip) {
        QPointer<AppDialogWindow> dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QVERIFY(shows(dialog, QStringLiteral("غیرفعال کردن ورود")));
        if (answer == QLatin1String("escape")) {
            auto* cancel = dialog->findChild<QPushButton*>("cancel");
            cancel->setFocus();
            QTest::keyClick(cancel, Qt::Key_Escape);
        } else
            click(dialog, answer.toLatin1().constData());
        await(std::move(*flip));
        QTRY_VERIFY(!dialog);
    }
    QTRY_COMPARE(Database::usersCTRL().requireLogin(), endsOn);
    QTRY_COMPARE(sessionEnds_, sessionEnds);
    QCOMPARE(Database::usersCTRL().currentUser().has_value(), signedInAfter);
    QCOMPARE(int(list().size()), usersAfter);
    if (emptyList) QCOMPARE(list()[0]["Username"], Json("admin"));
    if (sessionEnds == 0) {
        QCOMPARE(nav_->top(), page);
        QCOMPARE(toggle->isOn(), endsOn);
    }
}

void UsersPagesTest::loginSwitchNeedsAnActiveAdministrator() {
    Json users = list();
    for (Json& user : users) user["IsAdmin"] = false;
    setList(users);
    setRequireLogin(false);
    UsersList* page = open(new UsersList);
    auto* toggle = page->findChild<SwitchToggle*>("loginSwitch");
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(GlassToast::current());
    QVERIFY(!Database::usersCTRL().requireLogin());
    QVERIFY(!toggle->isOn());
    QCOMPARE(sessionEnds_, 0);
}

void UsersPagesTest::changePassword_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("refusal"); // empty: changed
    QTest::newRow("wrong current password, before the length")
        << "Secret"
        << "abc"
        << "abc" << QStringLiteral("گذرواژه فعلی نادرست است");
    QTest::newRow("three characters") << "secret"
                                      << "abc"
                                      << "abc" << QStringLiteral("گذرواژه جدید باید حداقل ۴ نویسه باشد");
    QTest::newRow("repetition differs") << "secret"
                                        << "abcd"
                                        << "abcD" << QStringLiteral("گذرواژه جدید و تکرار آن یکسان نیستند");
    QTest::newRow("changed") << "secret"
                             << " new pass"
                             << " new pass"
                             << "";
}

void UsersPagesTest::changePassword() {
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, repeat);
    QFETCH(QString, refusal);
    setRequireLogin(true);
    signIn("USR-A");
    const Json before = list();
    UsersList* page = open(new UsersList);
    click(page, "changePassword");
    QPointer<AppDialogWindow> dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    type(dialog, "current", current);
    type(dialog, "new", fresh);
    type(dialog, "repeat", repeat);
    clock_->advanceMillis(9000);
    click(dialog, "save");

    if (!refusal.isEmpty()) {
        auto* error = dialog->findChild<TextBlock*>("error");
        QCOMPARE(error->text(), refusal);
        QVERIFY(error->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(list(), before);
        click(dialog, "cancel");
        QTRY_VERIFY(!dialog);
        return;
    }
    QTRY_VERIFY(!dialog);
    const Json stored = *UserService::userByTag("USR-A");
    QVERIFY(UserService::verifyPassword(stored, fresh));
    QVERIFY(!UserService::verifyPassword(stored, current));
    QCOMPARE(stored["EditDate"], Json(clock_->nowMillis()));
    QCOMPARE(keysOf(stored), keysOf(before[0]));
    QCOMPARE(*Database::usersCTRL().currentUser(), stored);
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("گذرواژه تغییر کرد"));
}

void UsersPagesTest::pageFollowsWhoIsAdministrator_data() {
    QTest::addColumn<bool>("requireLogin");
    QTest::addColumn<QString>("signedIn"); // a tag, or empty
    QTest::addColumn<bool>("allowed");
    QTest::newRow("login off, nobody signed in") << false << "" << true;
    QTest::newRow("administrator") << true << "USR-A" << true;
    QTest::newRow("user") << true << "USR-S" << false;
    QTest::newRow("nobody signed in") << true << "" << false;
}

void UsersPagesTest::pageFollowsWhoIsAdministrator() {
    QFETCH(bool, requireLogin);
    QFETCH(QString, signedIn);
    QFETCH(bool, allowed);
    setRequireLogin(requireLogin);
    if (!signedIn.isEmpty()) signIn(signedIn.toLatin1().constData());
    UsersList* page = open(new UsersList);
    auto check = [&](bool admin) {
        QCOMPARE(page->panel() != nullptr, admin);
        QCOMPARE(page->newUserButton()->isVisible(), admin);
        const QWidget* refusal = page->findChild<QWidget*>("notAllowed");
        QCOMPARE(refusal && refusal->isVisible(), !admin);
        // Ctrl+N opens the empty form for administrators only.
        page->shortcuts()->focusStarter()->setFocus();
        QTest::keyClick(page->shortcuts()->focusStarter(), Qt::Key_N, Qt::ControlModifier);
        auto* form = qobject_cast<NewUser*>(nav_->top());
        QCOMPARE(form != nullptr, admin);
        if (form) {
            QVERIFY(!form->isEditing());
            nav_->pop();
            QCoreApplication::processEvents();
        }
    };
    check(allowed);
    if (!allowed) QVERIFY(shows(page, QStringLiteral("فقط مدیر برنامه به مدیریت کاربران دسترسی دارد.")));
    // The page follows the signed-in user as it changes.
    Database::usersCTRL().setCurrentUser(UserService::userByTag(allowed && requireLogin ? "USR-S" : "USR-A"));
    QCoreApplication::processEvents();
    check(!requireLogin || !allowed);
}

void UsersPagesTest::cardsShowEachRecord() {
    Json users = usualList();
    users[0]["LastLoginAt"] = double(kNow.toMSecsSinceEpoch()) + 0.7;
    users[2]["Permissions"] = Json::array({"sell.factor", "no.such.key", "sell.factor", 5});
    Json bare = {
        {"Tag", "USR-B"}, {"Username", "bare"}, {"DisplayName", "Bare"}, {"Permissions", "sell.factor"}};
    users.push_back(bare);
    setList(users);
    setRequireLogin(true);
    signIn("USR-A");
    UsersList* page = open(new UsersList);
    const QList<UserCard*> cards = page->panel()->cards();
    QCOMPARE(cards.size(), 4);
    QCOMPARE(page->panel()->findChild<TextBlock*>("usersHeader")->text(),
             QStringLiteral("حساب‌های کاربری (۴)"));

    struct Expected {
        QStringList chips;
        QString access;
        QString lastSeen;
        bool dimmed;
    };
    const QString never = QStringLiteral("تا کنون وارد نشده");
    const QList<Expected> expected = {
        {{QStringLiteral("مدیر"), QStringLiteral("شما")},
         QStringLiteral("دسترسی کامل"),
         QStringLiteral("آخرین ورود: ۱۴۰۴/۱۲/۱۰"),
         false},
        {{QStringLiteral("مدیر"), QStringLiteral("غیرفعال")}, QStringLiteral("دسترسی کامل"), never, true},
        {{QStringLiteral("کاربر")}, QStringLiteral("۱ بخش از ۲۹"), never, false},
        {{QStringLiteral("کاربر")}, QStringLiteral("بدون دسترسی"), never, false},
    };
    for (int i = 0; i < cards.size(); ++i) {
        QCOMPARE(cards[i]->chipTexts(), expected[i].chips);
        QCOMPARE(UserCard::accessSummary(cards[i]->record()), expected[i].access);
        QCOMPARE(UserCard::lastSeen(cards[i]->record()), expected[i].lastSeen);
        QCOMPARE(cards[i]->graphicsEffect() != nullptr, expected[i].dimmed);
        if (auto* dim = qobject_cast<QGraphicsOpacityEffect*>(cards[i]->graphicsEffect()))
            QCOMPARE(dim->opacity(), 0.55);
    }

    // The edit button opens the form on that record.
    click(cards[2], "edit");
    auto* form = qobject_cast<NewUser*>(nav_->top());
    QVERIFY(form && form->isEditing());
    QCOMPARE(form->findChild<QLineEdit*>("username")->text(), QStringLiteral("sara"));
    nav_->pop();

    // Only the panel of the settings page carries its own new-user button.
    QVERIFY(!page->panel()->findChild<QPushButton*>("newUser"));
    auto* embedded = open(new UsersPanel(true));
    click(embedded, "newUser");
    QVERIFY(qobject_cast<NewUser*>(nav_->top()));
    nav_->pop();
    nav_->pop();

    // The cards follow the list.
    setList(Json::array({usualList()[0]}));
    QCoreApplication::processEvents();
    QCOMPARE(page->panel()->cards().size(), 1);
    QCOMPARE(page->panel()->findChild<TextBlock*>("usersHeader")->text(),
             QStringLiteral("حساب‌های کاربری (۱)"));
}

void UsersPagesTest::deletionSparesTheLastActiveAdministrator() {
    setRequireLogin(false);
    UsersList* page = open(new UsersList);

    // The only active administrator, though an inactive one exists.
    click(page->panel()->cards()[0], "delete");
    QVERIFY(!openDialog());
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("حذف ممکن نیست"));
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("این تنها مدیر فعال برنامه است."));
    QCOMPARE(list().size(), 3u);

    // One of two active administrators goes after a yes, and only then.
    Json two = list();
    two[1]["IsActive"] = true;
    setList(two);
    const std::pair<const char*, std::size_t> answers[] = {{"cancel", 3}, {"confirm", 2}};
    for (const auto& [answer, left] : answers) {
        click(page->panel()->cards()[0], "delete");
        QPointer<AppDialogWindow> dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QVERIFY(shows(dialog, QStringLiteral("حساب «ADMIN» حذف شود؟ این کار برگشت‌پذیر نیست.")));
        click(dialog, answer);
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(list().size(), left);
    }
    QCOMPARE(list()[0]["Tag"], Json("USR-O"));
    QCOMPARE(page->panel()->cards().size(), 2);
}

void UsersPagesTest::formsStayWithTheirEditsWhenNothingWasStored() {
    setRequireLogin(true);
    fillTheDisk();
    signIn("USR-A");

    // A new user: the form stays with what was typed; a second press saves
    // the same record again instead of adding another.
    NewUser* form = open(new NewUser);
    type(form, "username", "reza");
    type(form, "password", "pass word");
    type(form, "repeat", "pass word");
    click(form, "save");
    QTRY_VERIFY(GlassToast::current());
    expectWarning(QStringLiteral("کاربر ذخیره نشد"));
    QCOMPARE(nav_->top(), form);
    QCOMPARE(form->findChild<QLineEdit*>("username")->text(), QStringLiteral("reza"));
    QCOMPARE(form->findChild<QLineEdit*>("password")->text(), QStringLiteral("pass word"));
    QCOMPARE(form->errorText(), QString());
    QCOMPARE(list().size(), 4u); // kept in memory until it is stored
    GlassToast::current()->dismiss();
    QTRY_VERIFY(!GlassToast::current());
    click(form, "save");
    QTRY_VERIFY(GlassToast::current());
    expectWarning(QStringLiteral("کاربر ذخیره نشد"));
    QCOMPARE(form->errorText(), QString());
    QCOMPARE(list().size(), 4u);
    nav_->pop();

    // An edit.
    form = open(new NewUser(UserService::userByTag("USR-S")));
    type(form, "username", "sara2");
    click(form, "save");
    QTRY_VERIFY(GlassToast::current());
    expectWarning(QStringLiteral("کاربر ذخیره نشد"));
    QCOMPARE(nav_->top(), form);
    QCOMPARE(form->findChild<QLineEdit*>("username")->text(), QStringLiteral("sara2"));
    nav_->pop();

    // The change of one's own password: the dialog stays and says why.
    UsersList* page = open(new UsersList);
    click(page, "changePassword");
    QPointer<AppDialogWindow> dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    type(dialog, "current", "secret");
    type(dialog, "new", "fresh pass");
    type(dialog, "repeat", "fresh pass");
    click(dialog, "save");
    auto* error = dialog->findChild<TextBlock*>("error");
    QTRY_VERIFY(error->isVisible());
    QVERIFY(!error->text().isEmpty());
    QCOMPARE(GlassToast::directionOf(error->text()), Qt::RightToLeft);
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QPushButton*>("save")->isEnabled());
    QCOMPARE(dialog->findChild<QLineEdit*>("new")->text(), QStringLiteral("fresh pass"));
    click(dialog, "cancel");
    QTRY_VERIFY(!dialog);
}

void UsersPagesTest::panelWarnsWhenNothingWasStored() {
    Json two = list();
    two[1]["IsActive"] = true;
    setList(two);
    setRequireLogin(true);
    fillTheDisk();
    signIn("USR-A");
    UsersList* page = open(new UsersList);

    click(page->panel()->cards()[2], "delete");
    QPointer<AppDialogWindow> dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    click(dialog, "confirm");
    QTRY_VERIFY(GlassToast::current());
    expectWarning(QStringLiteral("حذف ذخیره نشد"));
    GlassToast::current()->dismiss();
    QTRY_VERIFY(!GlassToast::current());

    QTRY_VERIFY(!openDialog());
    QCoro::Task<void> flip = page->findChild<LoginSwitchCard*>()->confirmToggle(false);
    dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    click(dialog, "confirm");
    await(std::move(flip));
    expectWarning(QStringLiteral("تغییر ورود ذخیره نشد"));
}

// Pictures of the users page and the user form in both themes, under
// gallery/ beside the test binary and, when TOVINEL_SCREENS_DIR is set, there.
void UsersPagesTest::screens() {
    Json users = Json::array();
    auto add = [&](const char* tag, const char* username, const QString& name, bool admin, bool active,
                   std::int64_t lastLogin, Json permissions) {
        Json record = person(tag, username, admin, active);
        record["DisplayName"] = name.toStdString();
        record["LastLoginAt"] = lastLogin;
        if (!permissions.is_null()) record["Permissions"] = std::move(permissions);
        users.push_back(std::move(record));
    };
    const std::int64_t now = kNow.toMSecsSinceEpoch();
    add("USR-A", "admin", QStringLiteral("مدیر سیستم"), true, true, now, Json());
    add("USR-S", "sara", QStringLiteral("سارا احمدی"), false, true, now - 3 * 86'400'000LL,
        keyList(Permissions::defaultUserKeys()));
    add("USR-M", "maryam", QStringLiteral("مریم حسینی"), true, true, 0, Json());
    add("USR-R", "reza", QStringLiteral("رضا کریمی"), false, false, now - 40 * 86'400'000LL,
        Json::array({"sell.factor", "sell.fast"}));
    setList(users);
    setRequireLogin(true);
    signIn("USR-A");

    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    for (const QString& folder : folders)
        QVERIFY(QDir().mkpath(folder));
    struct Shot {
        QString name;
        QSize size;
        std::function<QWidget*()> page;
    };
    const QList<Shot> shots = {
        {QStringLiteral("users-page"), QSize(900, 860), [] { return new UsersList; }},
        {QStringLiteral("user-form"), QSize(900, 1800),
         [] { return new NewUser(UserService::userByTag("USR-S")); }},
    };
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        for (const Shot& shot : shots) {
            nav_->push(shot.page());
            window_->resize(shot.size);
            QCoreApplication::processEvents();
            const QImage image = window_->grab().toImage();
            for (const QString& folder : folders)
                QVERIFY(image.save(folder + QLatin1Char('/') + shot.name +
                                   (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
            nav_->pop();
        }
    }
    AppTheme::setDarkMode(false);
}

QTEST_MAIN(UsersPagesTest)
#include "UsersPagesTest.moc"
