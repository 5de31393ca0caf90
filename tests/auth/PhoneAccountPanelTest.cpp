// The account panel over open books: who may sign the number out, and what
// signing out after the confirmation does (and a cancelled one does not).
#include "auth/ui/PhoneAccountPanel.h"

#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/TextBlock.h"

#include "SignInBooks.h"

#include <QPushButton>
#include <QtTest>

namespace {
} // namespace

class PhoneAccountPanelTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books = std::make_unique<SignInBooks>();
        QVERIFY(books->valid());
        SignInBooks::start();
        await(AccountService::confirmPhone(kPhone));
    }
    void cleanup() { books.reset(); }

    void onlyAnAdministratorMaySignTheNumberOut_data();
    void onlyAnAdministratorMaySignTheNumberOut();
    void signingOutAsksFirst_data();
    void signingOutAsksFirst();

  private:
    std::unique_ptr<SignInBooks> books;
};

void PhoneAccountPanelTest::onlyAnAdministratorMaySignTheNumberOut_data() {
    QTest::addColumn<bool>("requireLogin");
    QTest::addColumn<QString>("user"); // signed in; empty: nobody
    QTest::addColumn<bool>("offered");
    QTest::newRow("signing in off, nobody signed in") << false << "" << true;
    QTest::newRow("signing in on, nobody signed in") << true << "" << false;
    QTest::newRow("an administrator") << true << "admin" << true;
    QTest::newRow("a user who is no administrator") << true << "clerk" << false;
}

void PhoneAccountPanelTest::onlyAnAdministratorMaySignTheNumberOut() {
    QFETCH(bool, requireLogin);
    QFETCH(QString, user);
    QFETCH(bool, offered);
    await(UserService::addUser(UserService::buildUser(QStringLiteral("Clerk"), false, QStringLiteral("pw"),
                                                      QStringLiteral("clerk"))));
    PhoneAccountPanel panel;
    panel.show();
    QCOMPARE(panel.findChild<TextBlock*>(QStringLiteral("accountPhone"))->text(),
             QStringLiteral("+98 912 123 4567"));
    // The panel follows the switch and the signed-in user as they change.
    await(UserService::setRequireLogin(requireLogin));
    if (!user.isEmpty()) {
        const QString password = user == QLatin1String("admin") ? UserService::initialAdminPassword() : "pw";
        QCOMPARE(await(UserService::login(user, password)), std::nullopt);
    }
    QCOMPARE(panel.signOutButton()->isVisible(), offered);
}

void PhoneAccountPanelTest::signingOutAsksFirst_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("signedOut");
    QTest::newRow("cancelled") << "cancel" << false;
    QTest::newRow("confirmed") << "confirm" << true;
}

void PhoneAccountPanelTest::signingOutAsksFirst() {
    QFETCH(QString, answer);
    QFETCH(bool, signedOut);
    await(UserService::setRequireLogin(false));
    PhoneAccountPanel panel;
    panel.resize(600, 400);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTest::mouseClick(panel.signOutButton(), Qt::LeftButton);
    auto* dialog = panel.findChild<AppDialogWindow*>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("confirm"))->text(), QStringLiteral("خروج"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(answer), Qt::LeftButton);
    QTRY_VERIFY(!panel.isBusy() && !panel.findChild<AppDialogWindow*>());
    QTRY_COMPARE(AccountService::accountCTRL().activePhone().isEmpty(), signedOut);
    QCOMPARE(AccountService::storedPhone().isEmpty(), signedOut);
    // The last number stays to fill in the phone page.
    QCOMPARE(AccountService::lastPhone(), kPhone);
}

QTEST_MAIN(PhoneAccountPanelTest)
#include "PhoneAccountPanelTest.moc"
#include "support/TestPhone.h"
