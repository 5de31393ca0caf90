// The login page inside the sign-in gate, over freshly opened books with
// their default administrator: refusals, signing in once, a disk that fails
// while signing in, a users list that could not be read, the default
// administrator's box, and the title and phone at the top.
#include "auth/ui/LoginPage.h"

#include "auth/ui/AuthGate.h"
#include "auth/ui/SignInNotice.h"
#include "widgets/ElementStyle.h"
#include "platform/testing/FaultyFileSystem.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/AppFonts.h"
#include "widgets/LedgerBadge.h"
#include "widgets/TextBlock.h"

#include "SignInBooks.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QRawFont>
#include <QtTest>

namespace {

const QString kWrong = QStringLiteral("نام کاربری یا گذرواژه نادرست است");
const QString kInactive = QStringLiteral("این حساب کاربری غیرفعال شده است");
constexpr int kLoginWaitMs = 20000;

// The gate as the route holds it, with a stand-in for the home page.
struct SignedInWindow {
    AuthGate gate{[] { return new LoginPage; },
                  [] {
                      auto* home = new QLabel(QStringLiteral("home"));
                      home->setObjectName(QStringLiteral("home"));
                      return home;
                  }};
    SignedInWindow() {
        gate.resize(800, 900);
        gate.show();
        if (!QTest::qWaitForWindowActive(&gate)) qWarning("the gate's window did not become active");
    }
    LoginPage* page() const { return qobject_cast<LoginPage*>(gate.current()); }
    QLineEdit* field(const char* name) const {
        return page()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    void signIn(const QString& username, const QString& password) const {
        typeText(field("usernameField"), username);
        QTest::keyClick(field("usernameField"), Qt::Key_Return);
        typeText(field("passwordField"), password);
        QTest::keyClick(field("passwordField"), Qt::Key_Return);
    }
};

void openBooks() {
    SignInBooks::start();
    await(AccountService::confirmPhone(kPhone));
}

} // namespace

class LoginPageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books = std::make_unique<SignInBooks>();
        QVERIFY(books->valid());
    }
    void cleanup() { books.reset(); }

    void refusalsKeepTheFieldsAndSayWhy_data();
    void refusalsKeepTheFieldsAndSayWhy();
    void enterTwiceSignsInOnceAndReachesTheHomePage();
    void aDiskThatFailsWhileSigningInStillLetsTheUserIn();
    void anUnreadUsersListEndsTheWaitWithItsReason();
    void defaultAdministratorBoxCostsNoHashOnRedraw();
    void titleAndPhoneFollowTheBooks_data();
    void titleAndPhoneFollowTheBooks();

  private:
    std::unique_ptr<SignInBooks> books;
};

void LoginPageTest::refusalsKeepTheFieldsAndSayWhy_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "admin"
                                    << "qexto!" << kWrong;
    QTest::newRow("unknown user") << "nobody"
                                  << "qexto" << kWrong;
    QTest::newRow("empty fields reach the check") << ""
                                                  << "" << kWrong;
    QTest::newRow("inactive user, even with a wrong password") << "clerk"
                                                               << "wrong" << kInactive;
}

void LoginPageTest::refusalsKeepTheFieldsAndSayWhy() {
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, message);
    openBooks();
    await(UserService::addUser(UserService::buildUser(QStringLiteral("Clerk"), false, QStringLiteral("pw"),
                                                      QStringLiteral("clerk"), false)));
    SignedInWindow window;
    LoginPage* page = window.page();
    QVERIFY(page);
    window.signIn(username, password);
    QVERIFY(page->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), kLoginWaitMs);
    QCOMPARE(page->error(), std::optional<QString>(message));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("errorRow"))->isVisibleTo(page));
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("errorText"))->text(), message);
    QCOMPARE(window.field("usernameField")->text(), username);
    QCOMPARE(window.field("passwordField")->text(), password);
    QCOMPARE(window.gate.current(), page);

    // The next attempt clears the message before it asks.
    QTest::keyClick(window.field("passwordField"), Qt::Key_Return);
    QVERIFY(page->isBusy());
    QCOMPARE(page->error(), std::nullopt);
    QCOMPARE(page->findChild<QAbstractButton*>(QStringLiteral("loginButton"))->text(),
             QStringLiteral("در حال بررسی…"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), kLoginWaitMs);
    QCOMPARE(page->error(), std::optional<QString>(message));
}

void LoginPageTest::enterTwiceSignsInOnceAndReachesTheHomePage() {
    openBooks();
    SignedInWindow window;
    QPointer<LoginPage> page = window.page();
    const std::uint64_t hashes = UserService::hashCount();
    typeText(window.field("usernameField"), QStringLiteral(" Admin "));
    typeText(window.field("passwordField"), QStringLiteral("qexto"));
    QTest::keyClick(window.field("passwordField"), Qt::Key_Return);
    QTest::keyClick(window.field("passwordField"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(window.gate.current()->objectName(), QStringLiteral("home"), kLoginWaitMs);
    // One password checked: the second press found the page busy.
    QCOMPARE(UserService::hashCount() - hashes, std::uint64_t(1));
    const std::optional<Json>& user = Database::usersCTRL().currentUser();
    QVERIFY(user);
    QCOMPARE((*user)["Username"].get<std::string>(), std::string("admin"));
    QVERIFY((*user)["LastLoginAt"].get<std::int64_t>() > 0);
    QTRY_VERIFY(!page);

    // Ending the session brings the login page back.
    UserService::endSession();
    QVERIFY(window.page());
}

void LoginPageTest::aDiskThatFailsWhileSigningInStillLetsTheUserIn() {
    FaultyFileSystem faulty; // before the books open, so their files go through it
    openBooks();
    await(StorageService::flush());
    SignedInWindow window;
    faulty.setDiskFull(true);
    window.signIn(QStringLiteral("admin"), QStringLiteral("qexto"));
    // The books were read and the password fits: the time of the login
    // follows the store's retry.
    QTRY_COMPARE_WITH_TIMEOUT(window.gate.current()->objectName(), QStringLiteral("home"), kLoginWaitMs);
    QVERIFY(Database::usersCTRL().currentUser());
    faulty.setDiskFull(false);
    // The containers opened through the double keep their journals open on
    // it: they end before it goes.
    VeskSecureStorage::shutdownAll();
}

void LoginPageTest::anUnreadUsersListEndsTheWaitWithItsReason() {
    openBooks();
    await(StorageService::flush());
    const QString folder = await(Database::resolveDbPath());
    SignInBooks::forget();
    SignInBooks::registerAll();
    {
        // The users' container opens alone while its files cannot be read:
        // it holds nothing of them and refuses every save.
        FaultyFileSystem faulty;
        faulty.failOn(FaultyFileSystem::Op::ReadAll, 0, 1000);
        await(FileBackend::openContainer(FileBackend::containerName("UsersDB", kPhone, 0), folder));
    }
    SignInBooks::start();
    QCOMPARE(AccountService::accountCTRL().activePhone(), kPhone);
    QVERIFY(Database::usersCTRL().get("UsersList").empty());
    SignedInWindow window;
    LoginPage* page = window.page();
    // No administrator was seeded, so no password is offered.
    QVERIFY(!page->defaultAdminBox());
    window.signIn(QStringLiteral("admin"), QStringLiteral("qexto"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), kLoginWaitMs);
    QVERIFY(page->error());
    QVERIFY(page->error()->startsWith(QStringLiteral("فهرست کاربران از دفتر خوانده نشد")));
    QVERIFY(!Database::usersCTRL().currentUser());
    QCOMPARE(window.gate.current(), page);
    QVERIFY(Database::usersCTRL().get("UsersList").empty());
}

void LoginPageTest::defaultAdministratorBoxCostsNoHashOnRedraw() {
    openBooks();
    SignedInWindow window;
    LoginPage* page = window.page();
    SignInNotice* box = page->defaultAdminBox();
    QVERIFY(box);
    QCOMPARE(box->heading(), QStringLiteral("ورود پیش‌فرض مدیر"));
    QCOMPARE(box->lines().value(0), QStringLiteral("نام کاربری: admin   —   گذرواژه: qexto"));

    const std::uint64_t hashes = UserService::hashCount();
    for (int redraw = 0; redraw < 3; ++redraw) {
        page->grab();
        AppTheme::setDarkMode(redraw % 2 == 0); // rebuilds the box
        page->hide();
        page->show();
    }
    QCOMPARE(UserService::hashCount(), hashes);

    // A changed password takes the box away.
    Json admin = *UserService::userByUsername(QStringLiteral("admin"));
    UserService::setPassword(admin, QStringLiteral("another"));
    await(UserService::updateUser(QString::fromStdString(admin["Tag"].get<std::string>()), admin));
    QVERIFY(!page->defaultAdminBox());
}

void LoginPageTest::titleAndPhoneFollowTheBooks_data() {
    QTest::addColumn<bool>("hasTitle");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no title entry") << false << ""
                                    << "توینل";
    QTest::newRow("an empty title stays empty") << true << ""
                                                << "";
    QTest::newRow("the business's title") << true << "فروشگاه نمونه"
                                          << "فروشگاه نمونه";
}

void LoginPageTest::titleAndPhoneFollowTheBooks() {
    QFETCH(bool, hasTitle);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    openBooks();
    SignedInWindow window;
    LoginPage* page = window.page();
    Json spec = Json::object();
    if (hasTitle) spec["Title"] = title.toStdString();
    await(Database::mainCTRL().writeSetting(QStringLiteral("jobSpec"), spec));
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("businessTitle"))->text(), shown);

    auto* pill = page->findChild<LedgerBadge*>(QStringLiteral("phonePill"));
    QVERIFY(pill);
    QCOMPARE(pill->layoutDirection(), Qt::LeftToRight);
    QVERIFY(pill->shownText().startsWith(QStringLiteral("+98 912 123")));
    // Its phone icon is a glyph the icon font holds, and not a hollow box
    // (nothing inked in its middle), which at the pill's size reads as the
    // box of a missing glyph.
    const QRawFont icons = QRawFont::fromFont(ElementStyle::iconFont(14));
    QVERIFY2(icons.supportsCharacter(pill->icon()), qPrintable(QStringLiteral("U+%1").arg(uint(pill->icon()), 4, 16)));
    const char32_t point = pill->icon();
    const QList<quint32> glyph = icons.glyphIndexesForString(QString::fromUcs4(&point, 1));
    QCOMPARE(glyph.size(), 1);
    const QPainterPath shape = icons.pathForGlyph(glyph.first());
    const QRectF box = shape.boundingRect();
    int inkedInTheMiddle = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            if (shape.contains(QPointF(box.left() + box.width() * (0.3 + 0.04 * i), box.top() + box.height() * (0.3 + 0.04 * j))))
                ++inkedInTheMiddle;
    QVERIFY2(inkedInTheMiddle > 0, qPrintable(QStringLiteral("U+%1 is a hollow box").arg(uint(pill->icon()), 4, 16)));
    AccountService::accountCTRL().setActivePhone(QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!page->findChild<LedgerBadge*>(QStringLiteral("phonePill")));
}

QTEST_MAIN(LoginPageTest)
#include "LoginPageTest.moc"
