// The account form over books in a temporary folder: names are trimmed and
// never empty, an edit keeps the record's identity and whatever was posted
// to it while the form was open, a money unit outside the table survives,
// each kind is numbered on its own, a double Ctrl+S stores once, and a save
// the books refused never says it was saved.
#include "accounts/ui/NewAccount.h"

#include "support/TypeText.h"
#include "widgets/AppFonts.h"
#include "widgets/TextBlock.h"

#include "AccountScreens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QtTest>

namespace {

QString toastText() {
    return GlassToast::current() ? GlassToast::current()->message() : QString();
}
QString toastCaption() {
    return GlassToast::current() ? GlassToast::current()->caption() : QString();
}

std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    return keys;
}

} // namespace

class NewAccountTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<AccountScreens>(); }
    void cleanup() { screens.reset(); }

    void namesAreTrimmedAndRequired_data();
    void namesAreTrimmedAndRequired();
    void anEditKeepsIdentityAndMovementsPostedMeanwhile();
    void aCurrencyOutsideTheTableIsWrittenBack();
    void eachKindIsNumberedOnItsOwn();
    void ctrlSTwiceStoresOnce();
    void aRefusedSaveClaimsNoSuccess();
    void anUntouchedSaveSaysNothingChanged();
    void fieldsStandInPairsWhenWide();
    void aMessageShowingUpMovesNoField_data();
    void aMessageShowingUpMovesNoField();

  private:
    std::unique_ptr<AccountScreens> screens;

    NewAccount* open(const AccountConfig& config, std::optional<Json> record = std::nullopt) {
        auto* page = new NewAccount(config, std::move(record));
        screens->nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    static void type(NewAccount* page, const char* key, const QString& text) {
        QLineEdit* edit = page->field(QString::fromLatin1(key));
        QVERIFY2(edit, key);
        edit->clear();
        typeText(edit, text);
    }
};

void NewAccountTest::namesAreTrimmedAndRequired_data() {
    QTest::addColumn<bool>("bank");
    QTest::newRow("bank") << true;
    QTest::newRow("cash box") << false;
}

void NewAccountTest::namesAreTrimmedAndRequired() {
    QFETCH(bool, bank);
    const AccountConfig config = bank ? AccountConfig::banks() : AccountConfig::sandogh();
    QPointer<NewAccount> page = open(config);
    type(page, "Name", QStringLiteral("   "));
    if (bank) type(page, "AccountNumber", QStringLiteral("1234"));
    QVERIFY(page->nameError().isEmpty()); // no message before the first save
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QCOMPARE(page->nameError(), bank ? QStringLiteral("عنوان حساب را وارد کنید") : QStringLiteral("نام صندوق را وارد کنید"));
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("NameError"))->text(), page->nameError());
    QVERIFY(config.list().empty());
    QCOMPARE(screens->nav->top(), page.data());

    type(page, "Name", QStringLiteral("  حساب جاری  "));
    QVERIFY(page->nameError().isEmpty()); // the message follows the typing
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!page);
    const Json& stored = config.list();
    QCOMPARE(stored.size(), std::size_t(1));
    QCOMPARE(stored[0]["Name"], Json("حساب جاری"));
    QCOMPARE(toastText(), QStringLiteral("«حساب جاری» ذخیره شد"));
    QCOMPARE(toastCaption(), QStringLiteral("ذخیره شد"));
    std::vector<std::string> keys = {"Tag", "ID", "Name", "Currency", "OpeningBalance", "Movements", "CreateDate",
                                     "EditDate"};
    if (bank) {
        keys.insert(keys.end(), {"BankName", "Branch", "AccountNumber", "CardNumber", "Sheba"});
        QCOMPARE(stored[0]["Sheba"], Json(""));
    }
    keys.push_back("Balance");
    QCOMPARE(keysOf(stored[0]), keys);
    QCOMPARE(bank ? AccountScreens::storedBanks() : AccountScreens::storedBoxes(), stored);
}

void NewAccountTest::anEditKeepsIdentityAndMovementsPostedMeanwhile() {
    Json record = AccountScreens::account("C7", "صندوق", 0);
    record["ID"] = 7;
    record["CreateDate"] = 1111;
    record["Movements"].push_back(AccountScreens::movement("M1", "deposit", 40, 5));
    record["Custom"] = "بماند";
    AccountScreens::setBoxes(Json::array({record}));
    QPointer<NewAccount> page = open(AccountConfig::sandogh(), AccountScreens::boxes()[0]);
    QCOMPARE(page->field(QStringLiteral("OpeningBalance"))->text(), QString()); // 0 shows empty
    type(page, "Name", QStringLiteral("صندوق فروشگاه"));
    type(page, "OpeningBalance", QStringLiteral("1000"));
    // A receipt is posted to the account while the form is open.
    QVERIFY(await(AccountConfig::postAccountMovement(QStringLiteral("1404/12/10"), QStringLiteral("دریافت"),
                                                     QStringLiteral("C7"), QStringLiteral("receipt"), 60, Json::object(),
                                                     QStringLiteral("RCP_1"))));
    QTest::keyClick(page->field(QStringLiteral("Name")), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!page);
    const Json& saved = AccountScreens::boxes()[0];
    QCOMPARE(saved["Tag"], Json("C7"));
    QCOMPARE(saved["ID"], Json(7));
    QCOMPARE(saved["CreateDate"], Json(1111));
    QCOMPARE(saved["Name"], Json("صندوق فروشگاه"));
    QCOMPARE(saved["Custom"], Json("بماند"));
    QCOMPARE(saved["Movements"].size(), std::size_t(2));
    QCOMPARE(saved["Movements"][1]["RefTag"], Json("RCP_1"));
    QCOMPARE(saved["Balance"].get<double>(), 1100.0);
    QCOMPARE(AccountScreens::storedBoxes(), AccountScreens::boxes());
}

void NewAccountTest::aCurrencyOutsideTheTableIsWrittenBack() {
    AccountScreens::setBanks(Json::array({AccountScreens::account("B1", "ارزی", 5, "XAU")}));
    QPointer<NewAccount> page = open(AccountConfig::banks(), AccountScreens::banks()[0]);
    QCOMPARE(page->currencyChoice()->currentData().toString(), QStringLiteral("IRT"));
    QCOMPARE(page->findChild<TextBlock*>(QStringLiteral("previewCurrency"))->text(), QStringLiteral("XAU"));
    type(page, "AccountNumber", QStringLiteral("42"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!page);
    QCOMPARE(AccountScreens::banks()[0]["Currency"], Json("XAU"));
}

void NewAccountTest::eachKindIsNumberedOnItsOwn() {
    Json bank = AccountScreens::account("B1", "ملت", 0);
    bank["ID"] = 40;
    AccountScreens::setBanks(Json::array({bank}));
    Json box = AccountScreens::account("C1", "صندوق", 0);
    box["ID"] = 3;
    AccountScreens::setBoxes(Json::array({box}));
    for (const char* name : {"صندوق یک", "صندوق دو"}) {
        QPointer<NewAccount> page = open(AccountConfig::sandogh());
        type(page, "Name", QString::fromUtf8(name));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!page);
    }
    const Json& boxes = AccountScreens::boxes();
    QCOMPARE(boxes.size(), std::size_t(3));
    QCOMPARE(boxes[1]["ID"], Json(4));
    QCOMPARE(boxes[2]["ID"], Json(5));
    QVERIFY(boxes[1]["Tag"] != boxes[2]["Tag"]);
    QCOMPARE(AccountScreens::banks()[0]["ID"], Json(40));
}

void NewAccountTest::ctrlSTwiceStoresOnce() {
    QSignalSpy writes(&Database::sandoghCTRL(), &DataController::changed);
    QPointer<NewAccount> page = open(AccountConfig::sandogh());
    type(page, "Name", QStringLiteral("صندوق"));
    QWidget* focus = page->field(QStringLiteral("Name"));
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    if (page) QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!page);
    QCoreApplication::processEvents();
    QCOMPARE(AccountScreens::boxes().size(), std::size_t(1));
    QCOMPARE(writes.count(), 1);
}

void NewAccountTest::aRefusedSaveClaimsNoSuccess() {
    screens->useServer();
    AccountScreens::setBoxes(Json::array({AccountScreens::account("C1", "صندوق", 0)}));
    const Json before = AccountScreens::storedBoxes();
    AccountScreens::serverBackend(Database::sandoghCTRL())->setReadOnly(true);
    QPointer<NewAccount> page = open(AccountConfig::sandogh(), AccountScreens::boxes()[0]);
    type(page, "Name", QStringLiteral("نام تازه"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->isSaving());
    QVERIFY(toastCaption() != QStringLiteral("ذخیره شد"));
    QVERIFY(!toastText().contains(QStringLiteral("» ذخیره شد")));
    QCOMPARE(screens->nav->top(), page.data());
    QCOMPARE(page->field(QStringLiteral("Name"))->text(), QStringLiteral("نام تازه"));
    QCOMPARE(AccountScreens::storedBoxes(), before);
}

// Saved without a change, the form writes nothing and says so, as the other
// forms do, rather than claiming a save.
void NewAccountTest::anUntouchedSaveSaysNothingChanged() {
    // Made through the form, as a user makes it.
    QPointer<NewAccount> made = open(AccountConfig::sandogh());
    type(made, "Name", QStringLiteral("صندوق"));
    QTest::mouseClick(made->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!made);
    QCOMPARE(AccountScreens::boxes().size(), std::size_t(1));
    const Json before = AccountScreens::storedBoxes();
    QSignalSpy writes(&Database::sandoghCTRL(), &DataController::changed);
    QPointer<NewAccount> page = open(AccountConfig::sandogh(), AccountScreens::boxes()[0]);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!page);
    QCOMPARE(toastCaption(), QStringLiteral("بدون تغییر"));
    QVERIFY(!toastText().contains(QStringLiteral("ذخیره شد")));
    QCOMPARE(writes.count(), 0);
    QCOMPARE(AccountScreens::storedBoxes(), before);
}

void NewAccountTest::fieldsStandInPairsWhenWide() {
    NewAccount* page = open(AccountConfig::banks());
    screens->window->resize(1000, 800);
    QCoreApplication::processEvents();
    QVERIFY(page->fieldsInPairs());
    QCOMPARE(page->field(QStringLiteral("BankName"))->mapTo(page, QPoint()).y(),
             page->field(QStringLiteral("Name"))->mapTo(page, QPoint()).y());
    screens->window->resize(500, 800);
    QCoreApplication::processEvents();
    QVERIFY(!page->fieldsInPairs());
    QVERIFY(page->field(QStringLiteral("BankName"))->mapTo(page, QPoint()).y() >
            page->field(QStringLiteral("Name"))->mapTo(page, QPoint()).y());
}

void NewAccountTest::aMessageShowingUpMovesNoField_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("1024") << 1024;
}

void NewAccountTest::aMessageShowingUpMovesNoField() {
    QFETCH(int, width);
    NewAccount* page = open(AccountConfig::banks());
    screens->window->resize(width, 800);
    QTest::qWait(10);
    const QStringList keys = {QStringLiteral("Name"),      QStringLiteral("BankName"),   QStringLiteral("Branch"),
                              QStringLiteral("AccountNumber"), QStringLiteral("CardNumber"), QStringLiteral("Sheba"),
                              QStringLiteral("OpeningBalance")};
    // In the scrolled column, whose scrolling may follow the focus.
    QWidget* column = page->field(keys.front())->parentWidget();
    while (column && !qobject_cast<QScrollArea*>(column->parentWidget() ? column->parentWidget()->parentWidget() : nullptr))
        column = column->parentWidget();
    QVERIFY(column);
    const auto places = [&] {
        QList<QPoint> at;
        for (const QString& key : keys)
            at << page->field(key)->mapTo(column, QPoint());
        return at;
    };
    const QList<QPoint> before = places();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton); // both required fields empty
    QTest::qWait(10);
    QVERIFY(page->findChild<TextBlock*>(QStringLiteral("NameError"))->isVisible());
    QVERIFY(page->findChild<TextBlock*>(QStringLiteral("AccountNumberError"))->isVisible());
    QCOMPARE(places(), before);
}

QTEST_MAIN(NewAccountTest)
#include "NewAccountTest.moc"
