// The settings page over books in a temporary folder: the business details
// follow each keystroke in memory and reach the books only when saved; a
// save the books did not take never says it was saved; the logo is taken
// from a drop or a choice, copied so that a failure keeps the old one, and
// read only from this computer's own logo folder; the tabs follow the role.
#include "settings/Setting.h"

#include "auth/ui/UsersPanel.h"
#include "backup/BackupService.h"
#include "core/BusinessLogo.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "rates/ui/ExchangeRatesPanel.h"
#include "settings/SettingsParts.h"
#include "storage/testing/FakeServer.h"
#include "support/ControlFits.h"
#include "support/Gallery.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/GlassToast.h"
#include "widgets/LedgerTones.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"

#include "auth/SignInBooks.h"

#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QByteArray kOldLogo = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                            "<rect width='40' height='20' fill='#00796B'/></svg>";
const QByteArray kNewLogo = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
                            "<circle cx='10' cy='10' r='9' fill='#C62828'/></svg>";

MainController& mainCTRL() {
    return Database::mainCTRL();
}

std::optional<Json> storedSetting(const char* key) {
    if (!mainCTRL().store()) return std::nullopt;
    const Json* stored = mainCTRL().store()->read(QString::fromLatin1(key));
    if (!stored) return std::nullopt;
    return *stored;
}

QString toastText() {
    return GlassToast::current() ? GlassToast::current()->message() : QString();
}
QString toastCaption() {
    return GlassToast::current() ? GlassToast::current()->caption() : QString();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drags files from another program onto the widget and drops them there.
void dropOn(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

class SettingTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books = std::make_unique<SignInBooks>();
        QVERIFY(books->valid());
        files = QDir::cleanPath(Folders::current().downloads());
        QDir().mkpath(files);
    }
    void cleanup() {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        Setting::chooseSvgFile = nullptr;
        books.reset();
    }

    void typingTheTitleChangesTheHeaderNotTheBooks();
    void aSaveTheBooksDidNotTakeClaimsNoSuccess_data();
    void aSaveTheBooksDidNotTakeClaimsNoSuccess();
    void droppedFiles_data();
    void droppedFiles();
    void aCopyFailingHalfwayKeepsTheOldLogo();
    void onlyThisComputersLogoIsOpened_data();
    void onlyThisComputersLogoIsOpened();
    void tabsFollowTheRole_data();
    void tabsFollowTheRole();
    void backupLineFollowsTheLastBackup_data();
    void backupLineFollowsTheLastBackup();
    void choicesAndTheSwitchWriteTheirKeys_data();
    void choicesAndTheSwitchWriteTheirKeys();
    void choosingAndRemovingTheLogo();
    void aThemeSwitchKeepsTheEdits();
    void theStorageTabFitsEveryWidth_data();
    void theStorageTabFitsEveryWidth();
    void shootsEveryTab();

  private:
    void openBooks() {
        SignInBooks::start();
        await(AccountService::confirmPhone(kPhone));
        QVERIFY(mainCTRL().store());
    }
    QString source(const QString& name, const QByteArray& bytes) {
        const QString path = files + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    }

    std::unique_ptr<SignInBooks> books;
    QString files; // where the files the user picks or drops lie
};

void SettingTest::typingTheTitleChangesTheHeaderNotTheBooks() {
    openBooks();
    Setting page;
    page.resize(900, 700);
    page.show();
    // Fresh books: the placeholders are the fields' texts, the blank kept.
    const std::pair<const char*, const char*> defaults[] = {
        {"Title", "عنوان فروشگاه"}, {"Description", "توضیحات شغل شما"}, {"Address", "آدرس شما"},
        {"Phones", "شماره تلفن "},  {"Mobiles", "شماره همراه"},         {"Manager", "نام مدیر"},
    };
    for (const auto& [key, text] : defaults)
        QCOMPARE(page.field(QString::fromLatin1(key))->text(), QString::fromUtf8(text));
    QCOMPARE(storedSetting("jobSpec"), std::nullopt);

    QSignalSpy changes(&mainCTRL(), &DataController::changed);
    QLineEdit* title = page.field(QStringLiteral("Title"));
    title->selectAll();
    typeText(title, QStringLiteral("نان سنگک"));
    QCOMPARE(QString::fromStdString(mainCTRL().jobSpec()["Title"].get<std::string>()),
             QStringLiteral("نان سنگک"));
    QVERIFY(changes.count() >= 1);
    QCOMPARE(changes.last().first().toString(), QStringLiteral("jobSpec"));
    QCOMPARE(page.aboutTitle()->text(), QStringLiteral("نان سنگک"));
    // Nothing reached the books, and no toast claims anything.
    QCOMPARE(storedSetting("jobSpec"), std::nullopt);
    QVERIFY(!GlassToast::current());

    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!page.isSaving());
    QCOMPARE(toastText(), QStringLiteral("ذخیره‌سازی با موفقیت انجام شد"));
    const std::optional<Json> stored = storedSetting("jobSpec");
    QVERIFY(stored);
    QCOMPARE(QString::fromStdString((*stored)["Title"].get<std::string>()), QStringLiteral("نان سنگک"));
    QCOMPARE(QString::fromStdString((*stored)["Phones"].get<std::string>()), QStringLiteral("شماره تلفن "));
}

void SettingTest::aSaveTheBooksDidNotTakeClaimsNoSuccess_data() {
    QTest::addColumn<bool>("readOnly"); // else no books are open
    QTest::newRow("no open books") << false;
    QTest::newRow("read-only books") << true;
}

void SettingTest::aSaveTheBooksDidNotTakeClaimsNoSuccess() {
    QFETCH(bool, readOnly);
    std::unique_ptr<FakeServer> server;
    Json before;
    if (readOnly) {
        server = std::make_unique<FakeServer>();
        openBooks();
        await(StorageService::saveConfig(StorageKind::postgres));
        await(Database::databaseInit(kPhone));
        auto* backend = dynamic_cast<PostgresBackend*>(mainCTRL().store()->backend().get());
        QVERIFY(backend);
        await(mainCTRL().writeSetting(QStringLiteral("jobSpec"), mainCTRL().jobSpec()));
        before = *storedSetting("jobSpec");
        backend->setReadOnly(true);
    } else {
        QVERIFY(!mainCTRL().store());
    }
    const QString expected = readOnly ? WriteOutcome::readOnlyText() : WriteOutcome::notOpenText();

    Setting page;
    page.resize(900, 700);
    page.show();
    typeText(page.field(QStringLiteral("Manager")), QStringLiteral(" تازه"));
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!page.isSaving());
    QCOMPARE(toastText(), expected);
    QCOMPARE(toastCaption(), QStringLiteral("مشخصات ذخیره نشد"));
    // The edit stays on the page and in memory.
    QVERIFY(page.field(QStringLiteral("Manager"))->text().endsWith(QStringLiteral(" تازه")));
    if (readOnly) QCOMPARE(*storedSetting("jobSpec"), before);

    // The logo: the file is copied, but the books did not take its path.
    page.dropFiles({source(QStringLiteral("logo.svg"), kNewLogo)});
    QTRY_VERIFY(!page.isSavingLogo());
    QCOMPARE(toastText(), expected);
    QVERIFY(toastText() != QStringLiteral("لوگو با موفقیت ذخیره شد"));
    if (readOnly) QCOMPARE(storedSetting("logoPath"), std::nullopt);
}

void SettingTest::droppedFiles_data() {
    QTest::addColumn<QStringList>("dropped"); // names under the files folder; "@" is the logo itself
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QByteArray>("logo"); // Logo.svg afterwards
    QTest::newRow("extension in capitals") << QStringList{"NEW.SVG"} << true << kNewLogo;
    QTest::newRow("two files: the first is taken") << QStringList{"new.svg", "other.png"} << true << kNewLogo;
    QTest::newRow("two files, a PNG first") << QStringList{"other.png", "new.svg"} << false << kOldLogo;
    QTest::newRow("a PNG") << QStringList{"other.png"} << false << kOldLogo;
    QTest::newRow("a name that only contains .svg") << QStringList{"new.svg.png"} << false << kOldLogo;
    QTest::newRow("the logo file itself") << QStringList{"@"} << true << kOldLogo;
}

void SettingTest::droppedFiles() {
    QFETCH(QStringList, dropped);
    QFETCH(bool, taken);
    QFETCH(QByteArray, logo);
    openBooks();
    writeFile(BusinessLogo::target(), kOldLogo);
    await(mainCTRL().writeSetting(QStringLiteral("logoPath"), Json(BusinessLogo::target().toStdString())));
    Setting page;
    page.resize(900, 700);
    page.show();
    QVERIFY(page.logoArea()->showsLogo());
    QStringList paths;
    for (const QString& name : dropped)
        paths << (name == QLatin1String("@")
                      ? BusinessLogo::target()
                      : source(name, name.endsWith(QLatin1String("png"), Qt::CaseInsensitive)
                                         ? QByteArray("\x89PNG not a logo")
                                         : kNewLogo));
    dropOn(page.logoArea(), paths);
    QVERIFY(!page.logoArea()->isDragging());
    QTRY_VERIFY(!page.isSavingLogo());
    QCOMPARE(toastText(), taken ? QStringLiteral("لوگو با موفقیت ذخیره شد")
                                : QStringLiteral("فقط فایل SVG قابل قبول است"));
    QCOMPARE(readFile(BusinessLogo::target()), logo);
    QCOMPARE(mainCTRL().logoPath(), BusinessLogo::target());
    QCOMPARE(*storedSetting("logoPath"), Json(BusinessLogo::target().toStdString()));
    QVERIFY(page.logoArea()->showsLogo());
}

void SettingTest::aCopyFailingHalfwayKeepsTheOldLogo() {
    // No books are open: nothing but the copy touches the files meanwhile.
    writeFile(BusinessLogo::target(), kOldLogo);
    mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(BusinessLogo::target().toStdString()));
    const QString fresh = source(QStringLiteral("fresh.svg"), kNewLogo);
    Setting page;
    page.resize(900, 700);
    page.show();
    QVERIFY(page.logoArea()->showsLogo());
    {
        FaultyFileSystem faulty;
        faulty.setShortWrites(true);
        faulty.failOn(FaultyFileSystem::Op::WriteAtomic);
        dropOn(page.logoArea(), {fresh});
        QTRY_VERIFY(!page.isSavingLogo());
        QCOMPARE(faulty.calls(FaultyFileSystem::Op::WriteAtomic), 1);
    }
    QCOMPARE(toastCaption(), QStringLiteral("خطا در ذخیره لوگو"));
    QCOMPARE(readFile(BusinessLogo::target()), kOldLogo);
    QCOMPARE(mainCTRL().logoPath(), BusinessLogo::target());
    QVERIFY(page.logoArea()->showsLogo());

    // A source that is gone says so, and keeps the logo too.
    page.dropFiles({files + QStringLiteral("/gone.svg")});
    QTRY_VERIFY(!page.isSavingLogo());
    QCOMPARE(toastCaption(), QStringLiteral("خطا در ذخیره لوگو"));
    QCOMPARE(toastText(), QStringLiteral("فایل انتخاب‌شده پیدا نشد."));
    QCOMPARE(readFile(BusinessLogo::target()), kOldLogo);
}

void SettingTest::onlyThisComputersLogoIsOpened_data() {
    QTest::addColumn<QString>("logoPath"); // "@" the own logo, "~" an existing SVG elsewhere on this computer
    QTest::addColumn<bool>("shown");
    QTest::newRow("this computer's logo") << "@" << true;
    QTest::newRow("a file elsewhere on this computer") << "~" << false;
    QTest::newRow("a network share") << "//fileserver/share/Accounting/Logo/Logo.svg" << false;
    QTest::newRow("a network share, Windows form") << "\\\\fileserver\\share\\Logo.svg" << false;
    QTest::newRow("a relative path") << "Logo.svg" << false;
    QTest::newRow("out of the folder with ..") << "#/../Logo.svg" << false;
    QTest::newRow("a deleted file") << "#/Deleted.svg" << false;
}

void SettingTest::onlyThisComputersLogoIsOpened() {
    QFETCH(QString, logoPath);
    QFETCH(bool, shown);
    writeFile(BusinessLogo::target(), kOldLogo);
    const QString elsewhere = source(QStringLiteral("Logo.svg"), kNewLogo);
    writeFile(QFileInfo(BusinessLogo::folder()).path() + QStringLiteral("/Logo.svg"), kNewLogo);
    if (logoPath == QLatin1String("@")) logoPath = BusinessLogo::target();
    if (logoPath == QLatin1String("~")) logoPath = elsewhere;
    logoPath.replace(QLatin1Char('#'), BusinessLogo::folder());
    mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(logoPath.toStdString()));
    Setting page;
    page.resize(900, 700);
    page.show();
    QCOMPARE(page.logoArea()->showsLogo(), shown);
    // What cannot be shown is forgotten in memory, so nothing else draws it.
    QCOMPARE(mainCTRL().logoPath(), shown ? logoPath : QString());
}

void SettingTest::tabsFollowTheRole_data() {
    QTest::addColumn<bool>("requireLogin");
    QTest::addColumn<QString>("user"); // signed in; empty: nobody
    QTest::addColumn<bool>("admin");
    QTest::newRow("signing in off") << false << "" << true;
    QTest::newRow("an administrator") << true << "admin" << true;
    QTest::newRow("a user who is no administrator") << true << "clerk" << false;
}

void SettingTest::tabsFollowTheRole() {
    QFETCH(bool, requireLogin);
    QFETCH(QString, user);
    QFETCH(bool, admin);
    openBooks();
    await(UserService::addUser(UserService::buildUser(QStringLiteral("Clerk"), false, QStringLiteral("pw"),
                                                      QStringLiteral("clerk"))));
    await(UserService::setRequireLogin(false));
    Setting page;
    page.resize(900, 700);
    page.show();
    const QStringList all = {"فروشگاه", "نمایش", "عملکرد", "نرخ ارز", "دیتابیس", "کاربران", "حساب", "درباره"};
    QCOMPARE(page.tabNames(), all);
    QCOMPARE(page.currentTab(), QStringLiteral("فروشگاه"));
    QVERIFY(qobject_cast<ExchangeRatesPanel*>(page.tabBody(QStringLiteral("نرخ ارز"))));
    QVERIFY(qobject_cast<UsersPanel*>(page.tabBody(QStringLiteral("کاربران")))->embedded());
    page.selectTab(QStringLiteral("حساب"));

    // The page follows the switch and the signed-in user as they change.
    await(UserService::setRequireLogin(requireLogin));
    if (!user.isEmpty()) {
        const QString password = user == QLatin1String("admin") ? UserService::initialAdminPassword() : "pw";
        QCOMPARE(await(UserService::login(user, password)), std::nullopt);
    }
    QStringList expected = all;
    if (!admin) {
        expected.removeAll(QStringLiteral("دیتابیس"));
        expected.removeAll(QStringLiteral("کاربران"));
    }
    QCOMPARE(page.tabNames(), expected);
    // The tab shown stays; one no longer offered cannot be chosen.
    QCOMPARE(page.currentTab(), QStringLiteral("حساب"));
    page.selectTab(QStringLiteral("کاربران"));
    QCOMPARE(page.currentTab(), admin ? QStringLiteral("کاربران") : QStringLiteral("حساب"));
    page.selectTab(QStringLiteral("عملکرد"));
    QCOMPARE(page.dangerZone()->isVisible(), admin);
}

void SettingTest::backupLineFollowsTheLastBackup_data() {
    QTest::addColumn<qint64>("ago"); // milliseconds; -1: never
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("due");
    QTest::newRow("never") << qint64(-1) << "تا کنون پشتیبانی گرفته نشده است." << true;
    QTest::newRow("three days ago") << qint64(3 * BackupService::kDayMillis + 60'000)
                                    << "آخرین پشتیبان: 3 روز پیش" << true;
    QTest::newRow("an hour ago") << qint64(3'600'000) << "آخرین پشتیبان: امروز" << false;
}

void SettingTest::backupLineFollowsTheLastBackup() {
    QFETCH(qint64, ago);
    QFETCH(QString, line);
    QFETCH(bool, due);
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    Setting page;
    page.resize(900, 700);
    page.show();
    mainCTRL().setInMemory(QStringLiteral("lastBackupAt"), Json(ago < 0 ? 0 : clock.nowMillis() - ago));
    page.selectTab(QStringLiteral("عملکرد"));
    QCOMPARE(page.backupLine()->text(), line);
    const LedgerTones tones = LedgerTones::of();
    QCOMPARE(page.backupLineColour(), due ? tones.warning() : tones.inflow());
    QCOMPARE(BackupService::isBackupDue(), due);
}

void SettingTest::choicesAndTheSwitchWriteTheirKeys_data() {
    QTest::addColumn<QString>("control"); // a choice's object name, or the switch
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored"); // the stored value as JSON text
    QTest::newRow("summary strip static") << "summaryChoice"
                                          << "static"
                                          << "homeSummaryMode"
                                          << "\"static\"";
    QTest::newRow("summary strip off") << "summaryChoice"
                                       << "off"
                                       << "homeSummaryMode"
                                       << "\"off\"";
    QTest::newRow("arrangement as a dock") << "arrangementChoice"
                                           << "btt"
                                           << "homeDirection"
                                           << "\"btt\"";
    QTest::newRow("arrangement as a list") << "arrangementChoice"
                                           << "list"
                                           << "homeDirection"
                                           << "\"list\"";
    QTest::newRow("negative stock in production") << "allowNegativeStock"
                                                  << ""
                                                  << "allowNegativeStock"
                                                  << "true";
}

void SettingTest::choicesAndTheSwitchWriteTheirKeys() {
    QFETCH(QString, control);
    QFETCH(QString, option);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    openBooks();
    Setting page;
    page.resize(900, 700);
    page.show();
    page.selectTab(control == QLatin1String("allowNegativeStock") ? QStringLiteral("عملکرد")
                                                                  : QStringLiteral("نمایش"));
    QAbstractButton* button = option.isEmpty()
                                  ? static_cast<QAbstractButton*>(page.negativeStockSwitch())
                                  : page.findChild<QAbstractButton*>(QStringLiteral("choice_") + option);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    const Json want = Json::parse(stored.toStdString());
    QTRY_COMPARE(storedSetting(key.toLatin1().constData()), std::optional<Json>(want));
    if (option.isEmpty()) {
        QVERIFY(mainCTRL().allowNegativeStock());
        QVERIFY(page.negativeStockSwitch()->isOn());
    } else {
        auto* choice = page.findChild<SettingsUi::Choice*>(control);
        QCOMPARE(choice->selected(), option);
        QCOMPARE(key == QLatin1String("homeDirection") ? mainCTRL().homeDirection()
                                                       : mainCTRL().homeSummaryMode(),
                 option);
    }
    // Nothing is toasted for a stored choice.
    QVERIFY(!GlassToast::current());
}

void SettingTest::choosingAndRemovingTheLogo() {
    openBooks();
    Setting page;
    page.resize(900, 700);
    page.show();
    QVERIFY(!page.logoArea()->showsLogo());
    QString offered;
    Setting::chooseSvgFile = [&](QWidget*) { return offered; };
    // A cancelled choice does nothing.
    QTest::mouseClick(page.logoArea(), Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(!page.isSavingLogo());
    QVERIFY(!GlassToast::current());
    QVERIFY(!QFile::exists(BusinessLogo::target()));

    offered = source(QStringLiteral("chosen.svg"), kNewLogo);
    QTest::mouseClick(page.logoArea(), Qt::LeftButton, {}, QPoint(40, 40));
    QTRY_VERIFY(!page.isSavingLogo());
    QCOMPARE(toastText(), QStringLiteral("لوگو با موفقیت ذخیره شد"));
    QCOMPARE(readFile(BusinessLogo::target()), kNewLogo);
    QCOMPARE(*storedSetting("logoPath"), Json(BusinessLogo::target().toStdString()));
    QVERIFY(page.logoArea()->showsLogo());
    QVERIFY(page.logoArea()->removeButton()->isVisible());

    // Removing forgets the path; the file stays for the factory reset.
    QTest::mouseClick(page.logoArea()->removeButton(), Qt::LeftButton);
    QTRY_COMPARE(*storedSetting("logoPath"), Json(""));
    QVERIFY(!page.logoArea()->showsLogo());
    QCOMPARE(readFile(BusinessLogo::target()), kNewLogo);
}

void SettingTest::aThemeSwitchKeepsTheEdits() {
    openBooks();
    MainController::onThemeMode = [](bool dark) { AppTheme::setDarkMode(dark); };
    Setting page;
    page.resize(900, 700);
    page.show();
    page.selectTab(QStringLiteral("فروشگاه"));
    typeText(page.field(QStringLiteral("Address")), QStringLiteral("، کوچه دوم"));
    const QString typed = page.field(QStringLiteral("Address"))->text();
    QCOMPARE(page.themeButton()->toolTip(), QStringLiteral("پوسته تیره"));
    QTest::mouseClick(page.themeButton(), Qt::LeftButton);
    QTRY_COMPARE(storedSetting("darkMode"), std::optional<Json>(Json(true)));
    QVERIFY(AppTheme::current().isDark());
    QCOMPARE(page.currentTab(), QStringLiteral("فروشگاه"));
    QCOMPARE(page.field(QStringLiteral("Address"))->text(), typed);
    QCOMPARE(page.themeButton()->toolTip(), QStringLiteral("پوسته روشن"));
    // The typed text is still unsaved.
    QCOMPARE(storedSetting("jobSpec"), std::nullopt);
}

void SettingTest::theStorageTabFitsEveryWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (const int width : {1280, 1200, 1024, 420})
        for (const bool dark : {false, true})
            QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
}

// The server card with no connection password saved: the login block, the
// SSL row, the address and every button whole, nothing squeezed flat.
void SettingTest::theStorageTabFitsEveryWidth() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    openBooks();
    await(UserService::setRequireLogin(false));
    AppTheme::setDarkMode(dark);
    Setting page;
    page.resize(width, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.selectTab(QStringLiteral("دیتابیس"));
    QCoreApplication::processEvents();
    QWidget* tab = page.tabBody(QStringLiteral("دیتابیس"));
    const QStringList faults = ControlFits::faults(tab) + TextFits::cutTexts(tab);
    AppTheme::setDarkMode(false);
    QVERIFY(tab->findChild<QWidget*>(QStringLiteral("serverPassword"))->isVisibleTo(tab));
    QVERIFY2(faults.isEmpty(), ControlFits::listed(faults).constData());
}

void SettingTest::shootsEveryTab() {
    openBooks();
    await(UserService::setRequireLogin(false));
    writeFile(BusinessLogo::target(), kOldLogo);
    await(mainCTRL().writeSetting(QStringLiteral("logoPath"), Json(BusinessLogo::target().toStdString())));
    Setting page;
    page.resize(960, 820);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Gallery::WarningCatcher catcher;
    const QStringList names = {"business", "appearance", "operations", "rates",
                               "storage",  "users",      "account",    "about"};
    const QStringList tabs = page.tabNames();
    QCOMPARE(tabs.size(), names.size());
    bool logoShown = true;
    auto logo = [&logoShown](bool shown) {
        if (shown == logoShown) return;
        logoShown = shown;
        const QString path = shown ? BusinessLogo::target() : QString();
        await(mainCTRL().writeSetting(QStringLiteral("logoPath"), Json(path.toStdString())));
    };
    // Each picture as the page, its size and the logo setting make it.
    struct Shot {
        QString name;
        QSize size;
        QString tab;
        bool logo = true;
    };
    QList<Shot> shots;
    for (int i = 0; i < tabs.size(); ++i) shots.append({QStringLiteral("settings-") + names[i], {960, 820}, tabs[i]});
    shots.append({QStringLiteral("settings-appearance-narrow"), {420, 820}, QStringLiteral("نمایش")});
    // The server card at a laptop's size; the logo box with no logo yet, its
    // drop text reading right to left (the page is tall down to the box).
    shots.append({QStringLiteral("settings-storage-laptop"), {1200, 800}, tabs[names.indexOf(QStringLiteral("storage"))]});
    shots.append({QStringLiteral("settings-business-no-logo"), {1200, 1100},
                  tabs[names.indexOf(QStringLiteral("business"))], false});
    // A theme switch restyles every widget and makes the page's controls
    // again, so every picture of one theme is taken before the other.
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        for (const Shot& shot : shots) {
            logo(shot.logo);
            page.resize(shot.size);
            page.selectTab(shot.tab);
            QCoreApplication::processEvents();
            if (shot.size.width() < 500) QVERIFY(page.arrangementChoice()->chips());
            QVERIFY2(Gallery::shootAsShown(&page, shot.name), qPrintable(shot.name));
        }
    }
    AppTheme::setDarkMode(false);
    // The offscreen platform says this whenever a window's size hints change,
    // as they do when a theme switch makes the controls again.
    catcher.warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    QCOMPARE(catcher.warnings, QStringList());
}

QTEST_MAIN(SettingTest)
#include "SettingTest.moc"
