// A start that fails: the window, shown at once, stays on the books opening
// while the failure window says why in Persian and offers to start again, to
// leave the remembered phone number (the phone page opens, no file is
// deleted), or to close the program.
#include "app/MainWindow.h"
#include "app/OpeningPage.h"
#include "app/StartFailureDialog.h"
#include "app/StartUp.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneLoginPage.h"
#include "widgets/AppFonts.h"

#include "auth/SignInBooks.h"

#include "support/BackupsSettled.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kBrokenPhone = QStringLiteral("+989121234567");

StartFailureDialog* shownFailureDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<StartFailureDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

void press(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class StartFailureTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books = std::make_unique<SignInBooks>(false);
        QVERIFY(books->valid());
        // The number is remembered in the account container, as a confirmed
        // one would be.
        SignInBooks::registerAll();
        SignInBooks::start();
        SignInBooks::rememberLastPhone(kBrokenPhone);
        SignInBooks::storePhone(kBrokenPhone);
        await(AccountService::_db()->flush());
        folder = await(Database::resolveDbPath());
        SignInBooks::forget();
        // One of the number's containers is already open with another key:
        // its books fail to open, and not for a reason the storage calls a
        // lock. Every start fails the same way.
        VeskSecureStorage::open(FileBackend::containerName(QStringLiteral("SellDB"), kBrokenPhone, 0),
                                QByteArray(32, '\x07'), folder);
    }
    void cleanup() {
        QVERIFY(backupsSettled());
        window.reset();
        books.reset();
    }

    void retryRunsTheStartAgainAndLeavingTheNumberOpensThePhonePage();
    void closingEndsTheStartAndForgetsNothing();

  private:
    // The books' files; a ".tmp" is an atomic write on its way to its name.
    QStringList files() const {
        QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".tmp")); });
        return names;
    }

    std::unique_ptr<SignInBooks> books;
    std::unique_ptr<MainWindow> window;
    QString folder;
};

void StartFailureTest::retryRunsTheStartAgainAndLeavingTheNumberOpensThePhonePage() {
    QCoro::Task<bool> starting = startUp(window);
    QTRY_VERIFY(shownFailureDialog());
    QPointer<StartFailureDialog> first = shownFailureDialog();
    // The user reads Persian; the technical text went to the log.
    const QString reason = first->findChild<QLabel*>(QStringLiteral("reason"))->text();
    QCOMPARE(reason, first->reason());
    QVERIFY(!reason.isEmpty());
    QVERIFY(!reason.contains(QStringLiteral("open")));
    QCOMPARE(reason, userFailureText(std::make_exception_ptr(std::logic_error("x"))));
    // The window came at once and still shows the books opening, not a page
    // over books that are not there.
    QVERIFY(window && window->isVisible());
    QVERIFY(window->findChild<OpeningPage*>());
    QVERIFY(!window->findChild<PhoneLoginPage*>());
    QVERIFY(!window->findChild<LoginPage*>());

    // Again: the same books fail the same way, and say so again.
    press(first, "retry");
    QTRY_VERIFY(!first || !first->isVisible());
    QTRY_VERIFY(shownFailureDialog());
    StartFailureDialog* second = shownFailureDialog();
    QCOMPARE(second->reason(), reason);
    QCOMPARE(AccountService::storedPhone(), kBrokenPhone);
    const QStringList before = files();

    // Leaving the number: the start goes on to the phone page.
    press(second, "signOut");
    QVERIFY(await(std::move(starting)));
    QVERIFY(window);
    QVERIFY(window->findChild<PhoneLoginPage*>());
    QCOMPARE(AccountService::storedPhone(), QString());
    QCOMPARE(AccountService::lastPhone(), kBrokenPhone);
    for (const QString& file : before) QVERIFY2(files().contains(file), qPrintable(file));
    // The next start asks for a number at once.
    QVERIFY(backupsSettled());
    window.reset();
    SignInBooks::forget();
    QVERIFY(await(startUp(window)));
    QVERIFY(window->findChild<PhoneLoginPage*>());
}

void StartFailureTest::closingEndsTheStartAndForgetsNothing() {
    QCoro::Task<bool> starting = startUp(window);
    QTRY_VERIFY(shownFailureDialog());
    QVERIFY(window);
    press(shownFailureDialog(), "close");
    QCOMPARE(await(std::move(starting)), false);
    QVERIFY(!window);
    QCOMPARE(AccountService::storedPhone(), kBrokenPhone);
}

QTEST_MAIN(StartFailureTest)
#include "StartFailureTest.moc"
