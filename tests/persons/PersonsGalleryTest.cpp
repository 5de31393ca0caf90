// Draws the persons pages and dialogs in both themes into gallery/: the list
// with normal and compact cards, the form new and edited, the group manager
// and the detail dialog. Any Qt warning while drawing fails the render.
#include "persons/ui/Newperson.h"
#include "persons/ui/PersonLedgerDialog.h"
#include "persons/ui/PersonsList.h"

#include "auth/UserService.h"

#include "core/MainController.h"
#include "support/Gallery.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"

#include "PersonsPages.h"

#include <QtTest>

namespace {

void settleGallery() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

Json sample(const char* tag, long long id, const char* name, const char* family, double opening, const char* group,
            const char* mobile) {
    Json p = PersonsPages::person(tag, id, name, family);
    p["StartBalance"] = opening;
    p["GroupTag"] = group;
    if (*mobile) p["Mobiles"] = Json::array({mobile});
    return p;
}

} // namespace

class PersonsGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        PersonsPages::setGroups(Json::object({{"G1", {{"Name", "مشتریان عمده"}, {"Key", "G1"}, {"Order", 0}}},
                                              {"G2", {{"Name", "تأمینکنندگان"}, {"Key", "G2"}, {"Order", 1}}}}));
        Json ali = sample("P1", 1, "علی", "رضایی", 1250000, "G1", "09121234567");
        ali["BankAccounts"] = Json::array({{{"BankName", "ملت"}, {"AccountNumber", "123456"}, {"CardNumber", "6104337912345678"}, {"Sheba", "IR120120000000123456"}}});
        ali["Addresses"] = Json::array({"تهران، خیابان ولیعصر، پلاک ۱۲"});
        PersonsPages::setPersons(Json::array({ali, sample("P2", 2, "سارا", "محمدی", -480000, "G2", "09351112233"),
                                              sample("P3", 3, "رضا", "کریمی", 0, "", "02144556677"),
                                              sample("P4", 4, "مینا", "احمدی", 72000, "G1", ""),
                                              sample("P5", 5, "Omid", "Rahimi", -15000, "", "09190001122")}));
    }
    void cleanup() {
        AppTheme::setDarkMode(false);
        books.stop();
    }
    void list();
    void form();
    void dialogs();
    void ledger();

  private:
    PersonsPages books;
};

void PersonsGalleryTest::list() {
    books.window->resize(1100, 760);
    auto* page = books.open(new PersonsList);
    Gallery::WarningCatcher catcher;
    for (const char* size : {"normal", "compact"}) {
        await(Database::mainCTRL().setPersonsCardSize(QString::fromLatin1(size)));
        QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("persons-list-") + QString::fromLatin1(size), settleGallery));
    }
    Q_UNUSED(page);
    QCOMPARE(catcher.warnings, QStringList());
}

void PersonsGalleryTest::form() {
    books.window->resize(1100, 900);
    Gallery::WarningCatcher catcher;
    books.open(new Newperson);
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("person-form-new"), settleGallery));
    books.nav->pop();
    books.open(new Newperson(PersonsPages::byTag("P1")));
    QVERIFY(Gallery::shootWindow(*books.window, QStringLiteral("person-form-edit"), settleGallery));
    QCOMPARE(catcher.warnings, QStringList());
}

void PersonsGalleryTest::dialogs() {
    books.window->resize(1100, 800);
    auto* page = books.open(new PersonsList);
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        settleGallery();
        const QString theme = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        QCoro::Task<void> managing = page->openGroupManager();
        settleGallery();
        QVERIFY(books.dialog());
        QVERIFY(books.dialog()->grab().save(Gallery::folder() + QStringLiteral("/person-groups-manager") + theme));
        QTest::keyClick(books.dialog(), Qt::Key_Escape);
        await(std::move(managing));
        settleGallery();
        QTest::mouseClick(page->findChild<QWidget*>("person-card-P1"), Qt::LeftButton);
        settleGallery();
        QVERIFY(books.dialog());
        QVERIFY(books.dialog()->grab().save(Gallery::folder() + QStringLiteral("/person-detail") + theme));
        QTest::keyClick(books.dialog(), Qt::Key_Escape);
        settleGallery();
    }
}


void PersonsGalleryTest::ledger() {
    await(UserService::setRequireLogin(false));
    Json items = Json::array({Json::object({{"Product", "نان بربری"}, {"Quantity", 40}, {"Unit", "Number"}, {"Final Price", 600000}}),
                              Json::object({{"Product", "شیر"}, {"Quantity", 10}, {"Final Price", 650000}})});
    Json sell = Json::object({{"Tag", "S1"}, {"ID", 12}, {"BuyerTag", "P1"}, {"CreateDate", 1767225600000LL},
                              {"FinalValue", 1250000}, {"FactorMoneyUnit", "IRT"}, {"Items", items}});
    Json back = Json::object({{"Tag", "R1"}, {"ID", 3}, {"BuyerTag", "P1"}, {"CreateDate", 1767398400000LL},
                              {"FinalValue", 150000}, {"FactorMoneyUnit", "IRT"}, {"Items", Json::array()}});
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({sell})));
    await(Database::sellCTRL().write(QStringLiteral("AccSellReturnFactorsList"), Json::array({back})));
    books.window->resize(1100, 820);
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        settleGallery();
        QCoro::Task<void> showing =
            PersonLedgerDialog::showPersonLedgerDialog(books.nav->top(), PersonsPages::byTag("P1"), QStringLiteral("مشتریان عمده"));
        settleGallery();
        QVERIFY(books.dialog());
        QTest::mouseClick(books.dialog()->findChild<QWidget*>("row-entry-0"), Qt::LeftButton);
        settleGallery();
        QVERIFY(books.dialog()->grab().save(Gallery::folder() + QStringLiteral("/person-ledger") +
                                            (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        QTest::keyClick(books.dialog(), Qt::Key_Escape);
        await(std::move(showing));
        settleGallery();
    }
}

QTEST_MAIN(PersonsGalleryTest)
#include "PersonsGalleryTest.moc"
