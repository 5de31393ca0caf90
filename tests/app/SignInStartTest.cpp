// The program's start over an empty documents folder, as a user meets it: the
// phone page, confirming a number (its books open, the login page offers the
// default administrator), signing in (the home page), and the next start,
// which goes straight to the login page of the same books. Each stage is
// also saved as a picture in both themes under gallery/ beside the test.
#include "app/MainWindow.h"
#include "app/StartUp.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneLoginPage.h"
#include "auth/ui/SignInNotice.h"
#include "home/HomePage.h"
#include "support/BackupsSettled.h"
#include "support/AnimationClock.h"
#include "support/Gallery.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/LedgerBadge.h"
#include "widgets/Navigator.h"

#include "auth/SignInBooks.h"

#include <QLineEdit>
#include <QtTest>

namespace {

constexpr int kSignInWaitMs = 20000;

QLineEdit* field(QWidget* page, const char* name) {
    return page->findChild<QLineEdit*>(QString::fromLatin1(name));
}

} // namespace

class SignInStartTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books = std::make_unique<SignInBooks>(false);
        QVERIFY(books->valid());
    }
    void cleanup() {
        QVERIFY(backupsSettled());
        window.reset();
        books.reset();
    }

    void firstStartConfirmsANumberAndSignsIn();

  private:
    void start() {
        await(startUp(window));
        QVERIFY(window);
        window->resize(1100, 780);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // The window as it is now, in the light and the dark theme, once its
    // animations have settled.
    void shoot(const QString& name) {
        QVERIFY2(Gallery::shootWindow(*window, name, [this] { clock.advance(400); }), qPrintable(name));
    }

    std::unique_ptr<SignInBooks> books;
    std::unique_ptr<MainWindow> window;
    AnimationClock clock;
};

void SignInStartTest::firstStartConfirmsANumberAndSignsIn() {
    start();
    QCOMPARE(window->navigator()->count(), 1);
    auto* phonePage = window->findChild<PhoneLoginPage*>();
    QVERIFY(phonePage);
    QVERIFY(!window->findChild<LoginPage*>());
    QCOMPARE(Database::mainCTRL().store(), nullptr);
    shoot(QStringLiteral("phone-page"));

    typeText(field(phonePage, "phoneField"), QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷"));
    QTest::keyClick(field(phonePage, "phoneField"), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<LoginPage*>(), kSignInWaitMs);
    QTRY_VERIFY(!window->findChild<PhoneLoginPage*>());
    QCOMPARE(Database::mainCTRL().phone(), kPhone);
    auto* login = window->findChild<LoginPage*>();
    QVERIFY(login->defaultAdminBox());
    QVERIFY(login->defaultAdminBox()->lines().value(0).contains(UserService::initialAdminPassword()));
    QVERIFY(login->findChild<LedgerBadge*>(QStringLiteral("phonePill")));
    QTRY_COMPARE(window->focusWidget(), field(login, "usernameField"));
    shoot(QStringLiteral("login-page"));

    typeText(field(login, "usernameField"), UserService::defaultAdminUsername());
    QTest::keyClick(field(login, "usernameField"), Qt::Key_Return);
    typeText(field(login, "passwordField"), UserService::initialAdminPassword());
    QTest::keyClick(field(login, "passwordField"), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<HomePage*>(), kSignInWaitMs);
    QTRY_VERIFY(!window->findChild<LoginPage*>());
    shoot(QStringLiteral("signed-in"));

    // The next start opens the same books and asks who signs in.
    QVERIFY(backupsSettled());
    window.reset();
    SignInBooks::forget();
    start();
    QVERIFY(window->findChild<LoginPage*>());
    QVERIFY(!window->findChild<PhoneLoginPage*>());
    QVERIFY(!window->findChild<HomePage*>());
    QCOMPARE(AccountService::accountCTRL().activePhone(), kPhone);
    QCOMPARE(Database::mainCTRL().phone(), kPhone);
    QCOMPARE(Database::usersCTRL().get("UsersList").size(), std::size_t(1));
}

QTEST_MAIN(SignInStartTest)
#include "SignInStartTest.moc"
