// The phone page over real books in a temporary folder: the number it starts
// with, what the phone field takes, confirming (books open, or the length
// message), the country dialog, and what it shows when the books of the stored
// number could not be opened.
#include "auth/ui/PhoneLoginPage.h"

#include "auth/ui/CountryPicker.h"
#include "auth/ui/SignInNotice.h"
#include "storage/BooksCipher.h"
#include "storage/testing/FakeServer.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/TextBlock.h"

#include "SignInBooks.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int kPhonePageWaitMs = 20000;

// Shows the page in a window of its own, as the route would.
std::unique_ptr<PhoneLoginPage> showPage() {
    auto page = std::make_unique<PhoneLoginPage>();
    page->resize(900, 900);
    page->show();
    if (!QTest::qWaitForWindowActive(page.get())) qWarning("the page's window did not become active");
    return page;
}

QLineEdit* phoneField(QWidget* page) {
    return page->findChild<QLineEdit*>(QStringLiteral("phoneField"));
}

template <typename T = QWidget> T* child(QWidget* page, const char* name) {
    return page->findChild<T*>(QString::fromLatin1(name));
}

QStringList visibleButtons(QWidget* area) {
    QStringList names;
    for (QPushButton* button : area->findChildren<QPushButton*>())
        if (button->isVisibleTo(area)) names << button->objectName();
    names.sort();
    return names;
}

// Picks a country in the dialog by typing a search and taking the first match.
void pickCountry(PhoneLoginPage* page, const QString& search) {
    QTest::mouseClick(child(page, "countryButton"), Qt::LeftButton);
    auto* dialog = page->findChild<AppDialogWindow*>();
    QVERIFY(dialog);
    auto* picker = dialog->findChild<CountryPicker*>();
    QVERIFY(picker);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    typeText(picker->searchField(), search);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    QTRY_VERIFY(!page->findChild<AppDialogWindow*>());
}

BooksCipher quickCipher(const QString& password) {
    // Tests need the record, not the slow derivation.
    return BooksCipher::deriveSync(password, QByteArray(BooksCipher::kSaltSize, 's'), 1000);
}

} // namespace

class PhoneLoginPageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books = std::make_unique<SignInBooks>();
        QVERIFY(books->valid());
    }
    void cleanup() { books.reset(); }

    void startsWithTheLastConfirmedNumber_data();
    void startsWithTheLastConfirmedNumber();
    void phoneFieldTakesDigitsAndBlanksOnly();
    void confirmingOpensTheBooksOfTheNumber_data();
    void confirmingOpensTheBooksOfTheNumber();
    void countrySearch_data();
    void countrySearch();
    void theCountryDialogChoosesTheCountry();
    void lockAreaTellsWhyTheBooksDidNotOpen_data();
    void lockAreaTellsWhyTheBooksDidNotOpen();
    void anUnreachableServerLocksTheNumberUntilRetried();
    void booksWithAPasswordAskForIt();

  private:
    std::unique_ptr<SignInBooks> books;
};

void PhoneLoginPageTest::startsWithTheLastConfirmedNumber_data() {
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("national");
    QTest::addColumn<QString>("hint");
    QTest::newRow("none yet") << ""
                              << "IR"
                              << ""
                              << "912 345 6789";
    QTest::newRow("Iranian") << kPhone << "IR"
                             << "9121234567"
                             << "912 345 6789";
    QTest::newRow("German") << "+4915123456789"
                            << "DE"
                            << "15123456789"
                            << "Phone number";
}

void PhoneLoginPageTest::startsWithTheLastConfirmedNumber() {
    QFETCH(QString, last);
    QFETCH(QString, iso);
    QFETCH(QString, national);
    QFETCH(QString, hint);
    SignInBooks::start();
    if (!last.isEmpty()) SignInBooks::rememberLastPhone(last);
    auto page = showPage();
    QCOMPARE(page->selectedCountry().iso.toString(), iso);
    QCOMPARE(phoneField(page.get())->text(), national);
    QCOMPARE(phoneField(page.get())->placeholderText(), hint);
    QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(phoneField(page.get())->layoutDirection(), Qt::LeftToRight);
    QVERIFY(!page->showsUnlockStep());
}

void PhoneLoginPageTest::phoneFieldTakesDigitsAndBlanksOnly() {
    SignInBooks::start();
    auto page = showPage();
    QLineEdit* field = phoneField(page.get());
    typeText(field, QStringLiteral("a۹b1٢ -+x3"));
    QCOMPARE(field->text(), QStringLiteral("۹1٢ 3"));
    field->clear();
    typeText(field, QStringLiteral("12345678901234567890"));
    QCOMPARE(field->text(), QStringLiteral("123456789012345678"));
}

void PhoneLoginPageTest::confirmingOpensTheBooksOfTheNumber_data() {
    QTest::addColumn<QString>("country"); // searched in the dialog; empty keeps Iran
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened"); // empty: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("Persian digits with a leading zero") << ""
                                                        << "۰۹۱۲ ۱۲۳ ۴۵۶۷" << kPhone << "";
    QTest::newRow("Arabic-Indic digits") << ""
                                         << "٩١٢١٢٣٤٥٦٧" << kPhone << "";
    QTest::newRow("dial code and groups") << ""
                                          << "98 912 123 4567" << kPhone << "";
    QTest::newRow("international prefix") << ""
                                          << "00989121234567" << kPhone << "";
    QTest::newRow("nine digits for Iran") << ""
                                          << "912123456"
                                          << ""
                                          << "شماره همراه برای ایران باید ۱۰ رقم باشد";
    QTest::newRow("German") << "DE"
                            << "0151 2345 6789"
                            << "+4915123456789"
                            << "";
    QTest::newRow("German, too short") << "DE"
                                       << "151234"
                                       << ""
                                       << "شماره همراه برای آلمان باید ۱۰ تا ۱۱ رقم باشد";
}

void PhoneLoginPageTest::confirmingOpensTheBooksOfTheNumber() {
    QFETCH(QString, country);
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    SignInBooks::start();
    auto page = showPage();
    if (!country.isEmpty()) {
        pickCountry(page.get(), country);
        QCOMPARE(page->selectedCountry().iso.toString(), country);
    }
    QLineEdit* field = phoneField(page.get());
    typeText(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), kPhonePageWaitMs);
    AccountController& account = AccountService::accountCTRL();
    if (opened.isEmpty()) {
        QCOMPARE(page->error(), std::optional<QString>(message));
        QCOMPARE(account.activePhone(), QString());
        QCOMPARE(Database::mainCTRL().store(), nullptr);
        // The next key press clears the message.
        typeText(field, QStringLiteral("1"));
        QCOMPARE(page->error(), std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page->findChild<SignInNotice*>(QStringLiteral("errorNotice")));
        return;
    }
    QCOMPARE(page->error(), std::nullopt);
    QCOMPARE(account.activePhone(), opened);
    QCOMPARE(Database::mainCTRL().phone(), opened);
    QCOMPARE(AccountService::lastPhone(), opened);
    // New books get their default administrator.
    QCOMPARE(Database::usersCTRL().get("UsersList").size(), std::size_t(1));
}

void PhoneLoginPageTest::countrySearch_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<int>("count"); // -1: not checked
    QTest::newRow("nothing typed: the usual countries first")
        << "" << QStringList{"IR", "AF", "TJ", "IQ", "TR", "AE", "OM", "DE", "GB", "US", "CA"}
        << int(PhoneNumbers::countries().size());
    QTest::newRow("dial code") << "98" << QStringList{"IR"} << -1;
    QTest::newRow("dial code with a plus and blanks") << " +98 " << QStringList{"IR"} << -1;
    QTest::newRow("a shared dial code") << "1" << QStringList{"US", "CA"} << -1;
    QTest::newRow("ISO code") << "ir" << QStringList{"IR"} << -1;
    QTest::newRow("Persian name") << "ایر" << QStringList{"IR"} << -1;
    QTest::newRow("English name") << "germ" << QStringList{"DE"} << 1;
    QTest::newRow("Persian digits are text, not a dial code") << "۹۸" << QStringList{} << 0;
}

void PhoneLoginPageTest::countrySearch() {
    QFETCH(QString, search);
    QFETCH(QStringList, first);
    QFETCH(int, count);
    const QList<const PhoneCountry*> rows = CountryPicker::matching(search);
    QStringList isos;
    for (const PhoneCountry* row : rows)
        isos << row->iso.toString();
    QCOMPARE(isos.mid(0, first.size()), first);
    if (count >= 0) QCOMPARE(int(rows.size()), count);
}

void PhoneLoginPageTest::theCountryDialogChoosesTheCountry() {
    SignInBooks::start();
    auto page = showPage();
    QTest::mouseClick(child(page.get(), "countryButton"), Qt::LeftButton);
    auto* dialog = page->findChild<AppDialogWindow*>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* picker = dialog->findChild<CountryPicker*>();
    QTRY_COMPARE(QApplication::focusWidget(), picker->searchField());
    QCOMPARE(picker->layoutDirection(), Qt::RightToLeft);
    typeText(picker->searchField(), QStringLiteral("تاجیک"));
    QListView* list = picker->list();
    QCOMPARE(list->model()->rowCount(), 1);
    const QModelIndex entry = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
    QTRY_VERIFY(!page->findChild<AppDialogWindow*>());
    QCOMPARE(page->selectedCountry().iso.toString(), QStringLiteral("TJ"));
    QCOMPARE(child(page.get(), "countryButton")->property("text").toString(), QStringLiteral("TJ +992"));
    QTRY_COMPARE(page->focusWidget(), phoneField(page.get()));

    // Dismissed, the dialog changes nothing.
    QTest::mouseClick(child(page.get(), "countryButton"), Qt::LeftButton);
    dialog = page->findChild<AppDialogWindow*>();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClick(dialog->findChild<CountryPicker*>()->searchField(), Qt::Key_Escape);
    QTRY_VERIFY(!page->findChild<AppDialogWindow*>());
    QCOMPARE(page->selectedCountry().iso.toString(), QStringLiteral("TJ"));
}

void PhoneLoginPageTest::lockAreaTellsWhyTheBooksDidNotOpen_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("openError");
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("notice"); // object name; empty: none
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("unlockStep");
    const QString down = QStringLiteral("سرور در دسترس نیست.");
    const QString sealedText =
        QStringLiteral("اطلاعات این دفتر با رمز محافظت شده است. رمز دفتر را وارد کنید.");
    QTest::newRow("nothing failed") << "" << false << "" << false << false << ""
                                    << "" << QStringList{} << false;
    QTest::newRow("a reason while locked: retry") << down << true << "" << false << true << "lockNotice"
                                                  << "" << QStringList{"retryButton"} << false;
    QTest::newRow("a reason no longer locked") << down << false << "" << false << true << "lockNotice"
                                               << "" << QStringList{} << false;
    QTest::newRow("the server cannot be reached")
        << down << true << down << false << true << "storageNotice"
        << "اتصال به پایگاه داده برقرار نشد" << QStringList{"retryButton", "settingsButton"} << false;
    QTest::newRow("sealed books without a stored number")
        << sealedText << true << sealedText << true << false << "storageNotice"
        << "دفتر رمز دارد" << QStringList{"settingsButton", "unlockDialogButton"} << false;
    QTest::newRow("sealed books of the stored number")
        << sealedText << true << sealedText << true << true << ""
        << "" << QStringList{} << true;
}

void PhoneLoginPageTest::lockAreaTellsWhyTheBooksDidNotOpen() {
    QFETCH(QString, reason);
    QFETCH(bool, locked);
    QFETCH(QString, openError);
    QFETCH(bool, sealed);
    QFETCH(bool, stored);
    QFETCH(QString, notice);
    QFETCH(QString, heading);
    QFETCH(QStringList, buttons);
    QFETCH(bool, unlockStep);
    SignInBooks::start();
    if (stored) SignInBooks::storePhone(kPhone);
    auto page = showPage();
    // The page follows the state as it changes.
    AccountController& account = AccountService::accountCTRL();
    StorageController& storage = StorageService::storageCTRL();
    storage.setOpenError(openError);
    if (sealed) storage.setLockedMeta(quickCipher(QStringLiteral("p")).meta());
    account.setLockReason(reason);
    account.setLocked(locked);
    // Controls added to a shown page appear on the next turn of the loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(page->showsUnlockStep(), unlockStep);
    QCOMPARE(child(page.get(), "unlockStep")->isVisibleTo(page.get()), unlockStep);
    QCOMPARE(child(page.get(), "phoneStep")->isVisibleTo(page.get()), !unlockStep);
    if (unlockStep) return;
    QWidget* area = child(page.get(), "lockArea");
    const QList<SignInNotice*> shown = area->findChildren<SignInNotice*>();
    if (notice.isEmpty()) {
        QVERIFY(shown.isEmpty());
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.front()->objectName(), notice);
    QCOMPARE(shown.front()->heading(), heading);
    QVERIFY(shown.front()->lines().contains(reason) || shown.front()->lines().contains(openError));
    QCOMPARE(visibleButtons(area), buttons);
}

void PhoneLoginPageTest::anUnreachableServerLocksTheNumberUntilRetried() {
    FakeServer server;
    SignInBooks::start();
    await(StorageService::saveConfig(StorageKind::postgres));
    server.reachable = false;
    auto page = showPage();
    typeText(phoneField(page.get()), QStringLiteral("9121234567"));
    QTest::mouseClick(child(page.get(), "confirmButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), kPhonePageWaitMs);

    // Not an error of the page: the lock, with the storage's reason.
    QCOMPARE(page->error(), std::nullopt);
    QVERIFY(AccountService::accountCTRL().locked());
    auto* notice = page->findChild<SignInNotice*>(QStringLiteral("storageNotice"));
    QVERIFY(notice);
    QCOMPARE(notice->lines(), QStringList{FakeServer::unreachableText()});
    QVERIFY(child(page.get(), "connectionNotice")->isVisibleTo(page.get()));
    for (const char* name : {"phoneField", "countryButton", "confirmButton"})
        QVERIFY2(!child(page.get(), name)->isEnabled(), name);
    QCOMPARE(child<TextBlock>(page.get(), "serverAddress")->text(),
             StorageService::storageCTRL().settings().display());

    server.reachable = true;
    QTest::mouseClick(child(page.get(), "retryButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), kPhonePageWaitMs);
    QCOMPARE(AccountService::accountCTRL().activePhone(), kPhone);
    QVERIFY(!AccountService::accountCTRL().locked());
}

void PhoneLoginPageTest::booksWithAPasswordAskForIt() {
    FakeServer server;
    SignInBooks::start();
    await(StorageService::saveConfig(StorageKind::postgres));
    server.books[kPhone].meta = quickCipher(QStringLiteral("دفتر-۱۴۰۳")).meta();
    await(AccountService::confirmPhone(kPhone));
    QVERIFY(AccountService::accountCTRL().locked());

    auto page = showPage();
    QVERIFY(page->showsUnlockStep());
    QCOMPARE(child<TextBlock>(page.get(), "storedPhone")->text(), QStringLiteral("+98 912 123 4567"));
    auto* password = child<QLineEdit>(page.get(), "passwordField");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTRY_COMPARE(QApplication::focusWidget(), password);

    struct Attempt {
        QString typed;
        std::optional<QString> error;
    };
    const Attempt attempts[] = {
        {QString(), QStringLiteral("رمز دفتر را وارد کنید")},
        {QStringLiteral("wrong"), QStringLiteral("رمز دفتر درست نیست.")},
        {QStringLiteral("دفتر-۱۴۰۳"), std::nullopt},
    };
    for (const Attempt& attempt : attempts) {
        password->clear();
        typeText(password, attempt.typed);
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), kPhonePageWaitMs);
        QCOMPARE(page->error(), attempt.error);
        // A refused password can be typed again at once.
        if (attempt.error) QCOMPARE(page->focusWidget(), password);
    }
    QCOMPARE(AccountService::accountCTRL().activePhone(), kPhone);
    QVERIFY(!StorageService::storageCTRL().lockedMeta());
    QVERIFY(password->text().isEmpty());
}

QTEST_MAIN(PhoneLoginPageTest)
#include "PhoneLoginPageTest.moc"
