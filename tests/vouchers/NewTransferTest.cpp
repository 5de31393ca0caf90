// The voucher form through its real widgets over books in a temporary
// folder: the order of its messages, the cash-box warning, the movement that
// follows the account and the amount, and a save that cannot start twice.
#include "vouchers/ui/NewTransfer.h"

#include "core/AmountText.h"

#include "../accounts/AccountScreens.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "core/Units.h"
#include "invoice/ui/PersonSearchField.h"
#include "support/TypeText.h"
#include "vouchers/VoucherBooks.h"
#include "widgets/AppFonts.h"
#include "widgets/GridSearchPicker.h"
#include "widgets/JalaliDateField.h"
#include "widgets/TextBlock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <qcoro/qcorosignal.h>

class Gate : public QObject {
    Q_OBJECT
  Q_SIGNALS:
    void opened(bool answer);
};

class NewTransferTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        screens = std::make_unique<AccountScreens>();
        AccountScreens::setBoxes(Json::array({AccountScreens::account("CSH_A", "صندوق الف", 300000),
                                              AccountScreens::account("CSH_B", "صندوق ب", 0)}));
        setRequireLogin(false);
    }
    static void setRequireLogin(bool on) { await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), on)); }
    void cleanup() { screens.reset(); }

    void messagesComeInTheirOrder_data();
    void messagesComeInTheirOrder();
    void aPaymentBeyondTheCashBoxAsksFirst();
    void anEditCountsWithoutItsOwnMovement();
    void theMovementFollowsTheAccountAndTheAmount();
    void aSecondSaveWhileSavingDoesNothing();
    void aSettledChequeKeepsItsAmount();
    void theDirectionsPermissionIsCheckedOnSave();
    void theStoredPersonStaysOnlyWithItsName();
    void thePersonIsPickedFromThePersonsList();
    void deletingFromTheFormTakesEverythingOfTheVoucher();
    void wideBodiesTakeTwoColumns();
    void aTypedDateIsStoredAndKeptByAnEdit();
    void theAmountKeepsItsFifteenDigitsExactly();
    void theSavedToastSaysWhatWasSaved_data();
    void theSavedToastSaysWhatWasSaved();

  private:
    std::unique_ptr<AccountScreens> screens;

    NewTransfer* open(const char* direction, std::optional<_VoucherViewModel> edit = std::nullopt) {
        auto* page = new NewTransfer(QString::fromLatin1(direction), std::move(edit));
        screens->nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    static void type(NewTransfer* page, const char* name, const QString& text) {
        QLineEdit* edit = page->field(QString::fromLatin1(name));
        edit->clear();
        typeText(edit, text);
    }
    // Types into the person field and takes the first match with Enter.
    static void pick(NewTransfer* page, const QString& typed) {
        QLineEdit* edit = page->field(QStringLiteral("person"));
        edit->setFocus();
        edit->clear();
        typeText(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        frames();
    }
    // Runs the frames the focus moves wait for.
    static void frames() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static const Json& list(const char* key) { return Database::transferCTRL().get(QString::fromLatin1(key)); }
    static std::vector<double> movesOn(const char* tag) {
        std::vector<double> amounts;
        for (const Json& m : AccountConfig::findAccountByTag(QString::fromLatin1(tag))->value("Movements", Json::array()))
            amounts.push_back(m["Amount"].get<double>());
        return amounts;
    }
    static QString toastText() { return GlassToast::current() ? GlassToast::current()->message() : QString(); }
    // A cash voucher saved through the form.
    void saveCash(const char* direction, const char* amount, const char* box) {
        QPointer<NewTransfer> page = open(direction);
        type(page, "person", QStringLiteral("علی"));
        page->_chooseType(QStringLiteral("Cash"));
        page->chooseAccount(QString::fromLatin1(box));
        type(page, "amount", QString::fromLatin1(amount));
        await(page->_saveVoucher());
        QVERIFY(!page || !page->isVisible());
    }
    static _VoucherViewModel viewOf(const char* key, int index = 0) {
        return VoucherList::allVouchers(list(key)).at(std::size_t(index));
    }
};

void NewTransferTest::theSavedToastSaysWhatWasSaved_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("says");
    QTest::newRow("receipt") << QStringLiteral("Receipt") << QStringLiteral("دریافت نقدی ۱۲۰,۰۰۰ %1 از علی");
    QTest::newRow("payment") << QStringLiteral("Payment") << QStringLiteral("پرداخت نقدی ۱۲۰,۰۰۰ %1 به علی");
}

void NewTransferTest::theSavedToastSaysWhatWasSaved() {
    QFETCH(QString, direction);
    QFETCH(QString, says);
    saveCash(direction.toLatin1().constData(), "120000", "CSH_A");
    QVERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->caption(), QStringLiteral("ذخیره شد"));
    QCOMPARE(toastText(), says.arg(Database::moneyUnitName(QStringLiteral("IRT"))));
}

void NewTransferTest::messagesComeInTheirOrder_data() {
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("section");
    QTest::newRow("no person") << QString() << QString() << QString() << QStringLiteral("شخص را انتخاب کنید")
                               << QStringLiteral("person");
    QTest::newRow("no kind") << QStringLiteral("علی") << QString() << QStringLiteral("1404/12/10")
                             << QStringLiteral("نوع رسید را انتخاب کنید") << QStringLiteral("kind");
    QTest::newRow("cash box before the date") << QStringLiteral("علی") << QStringLiteral("Cash") << QString()
                                              << QStringLiteral("صندوق را انتخاب کنید") << QStringLiteral("details");
    QTest::newRow("no date") << QStringLiteral("علی") << QStringLiteral("Check") << QString()
                             << QStringLiteral("تاریخ را وارد کنید") << QString();
}

void NewTransferTest::messagesComeInTheirOrder() {
    QFETCH(QString, person);
    QFETCH(QString, kind);
    QFETCH(QString, date);
    QFETCH(QString, message);
    QFETCH(QString, section);
    QPointer<NewTransfer> page = open("Receipt");
    if (!person.isEmpty()) type(page, "person", person);
    if (!kind.isEmpty()) page->_chooseType(kind);
    page->dateField()->setValue(date);
    await(page->_saveVoucher());
    QVERIFY(page && page->isVisible());
    QCOMPARE(toastText(), message);
    if (!section.isEmpty()) QCOMPARE(page->sectionError(section), message);
    QVERIFY(!page->isSaving());
    QVERIFY(list("ReceiptList").empty());
}

void NewTransferTest::aPaymentBeyondTheCashBoxAsksFirst() {
    int asked = 0;
    bool answer = false;
    AccountConfig::outflowPrompt() = [&](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        ++asked;
        co_return answer;
    };
    QPointer<NewTransfer> page = open("Payment");
    type(page, "person", QStringLiteral("علی"));
    page->_chooseType(QStringLiteral("Cash"));
    page->chooseAccount(QStringLiteral("CSH_A"));
    type(page, "amount", QStringLiteral("500000"));
    QCOMPARE(page->field(QStringLiteral("amount"))->text(), QStringLiteral("500,000"));
    await(page->_saveVoucher());
    QCOMPARE(asked, 1);
    QVERIFY(page && page->isVisible());
    QVERIFY(list("PaymentList").empty());
    QVERIFY(movesOn("CSH_A").empty());
    QVERIFY(page->saveButton()->isEnabled());

    answer = true;
    await(page->_saveVoucher());
    QCOMPARE(asked, 2);
    QCOMPARE(list("PaymentList").size(), std::size_t(1));
    QCOMPARE(list("PaymentList")[0]["price"], Json("500,000"));
    QCOMPARE(movesOn("CSH_A"), std::vector<double>{-500000});
}

void NewTransferTest::anEditCountsWithoutItsOwnMovement() {
    int asked = 0;
    AccountConfig::outflowPrompt() = [&](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        ++asked;
        co_return true;
    };
    saveCash("Payment", "200000", "CSH_A"); // the box keeps 100,000
    QCOMPARE(asked, 0);
    QPointer<NewTransfer> page = open("Payment", viewOf("PaymentList"));
    type(page, "amount", QStringLiteral("250000"));
    await(page->_saveVoucher());
    QCOMPARE(asked, 0); // 300,000 without the voucher's own movement
    QCOMPARE(movesOn("CSH_A"), std::vector<double>{-250000});
}

void NewTransferTest::theMovementFollowsTheAccountAndTheAmount() {
    saveCash("Receipt", "1,000", "CSH_A");
    const QString tag = viewOf("ReceiptList").voucherTag;
    QPointer<NewTransfer> page = open("Receipt", viewOf("ReceiptList"));
    QCOMPARE(page->accountTag(), QStringLiteral("CSH_A"));
    page->chooseAccount(QStringLiteral("CSH_B"));
    await(page->_saveVoucher());
    QVERIFY(movesOn("CSH_A").empty());
    QCOMPARE(movesOn("CSH_B"), std::vector<double>{1000});
    QCOMPARE(AccountConfig::findAccountByTag(QStringLiteral("CSH_B"))->at("Movements")[0]["RefTag"], Json(tag.toStdString()));
    QCOMPARE(AccountConfig::findAccountByTag(QStringLiteral("CSH_B"))->at("Movements")[0]["Type"], Json("receipt"));

    page = open("Receipt", viewOf("ReceiptList"));
    type(page, "amount", QString());
    await(page->_saveVoucher());
    QVERIFY(movesOn("CSH_B").empty());
    QCOMPARE(list("ReceiptList")[0]["price"], Json(""));
    QCOMPARE(list("ReceiptList").size(), std::size_t(1));
}

void NewTransferTest::aSecondSaveWhileSavingDoesNothing() {
    Gate gate;
    int asked = 0;
    AccountConfig::outflowPrompt() = [&](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        ++asked;
        const bool answer = co_await qCoro(&gate, &Gate::opened);
        co_return answer;
    };
    QPointer<NewTransfer> page = open("Payment");
    type(page, "person", QStringLiteral("علی"));
    page->_chooseType(QStringLiteral("Cash"));
    page->chooseAccount(QStringLiteral("CSH_A"));
    type(page, "amount", QStringLiteral("900000"));
    QWidget* focus = page->field(QStringLiteral("amount"));
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(page->isSaving());
    QVERIFY(!page->saveButton()->isEnabled());
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    Q_EMIT gate.opened(false);
    QCoreApplication::processEvents();
    QVERIFY(!page->isSaving());
    QVERIFY(list("PaymentList").empty());
    QCOMPARE(asked, 1);
}

void NewTransferTest::aSettledChequeKeepsItsAmount() {
    Vouchers::VoucherFields fields;
    fields.voucherType = QStringLiteral("Check");
    fields.date = QStringLiteral("1404/12/10");
    fields.price = QStringLiteral("5,000");
    fields.personName = QStringLiteral("رضا");
    Json cheque = Vouchers::newFormVoucher(1, QStringLiteral("RCP_C"), QStringLiteral("Receipt"), fields, 0);
    cheque["checkStatus"] = "cleared";
    await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), Json::array({cheque})));
    QPointer<NewTransfer> page = open("Receipt", viewOf("ReceiptList"));
    type(page, "amount", QStringLiteral("6000"));
    await(page->_saveVoucher());
    QVERIFY(page && page->isVisible());
    QCOMPARE(toastText(), Vouchers::settledChequeMessage());
    QVERIFY(!page->isSaving());
    QCOMPARE(list("ReceiptList")[0]["price"], Json("5,000"));
}

void NewTransferTest::theDirectionsPermissionIsCheckedOnSave() {
    setRequireLogin(true);
    Json clerk = Json::object({{"Tag", "USR_1"}, {"Username", "clerk"}, {"IsAdmin", false}, {"IsActive", true},
                               {"Permissions", Json::array({"finance.receipt"})}});
    Database::usersCTRL().setCurrentUser(clerk);
    for (const char* direction : {"Payment", "Receipt"}) {
        QPointer<NewTransfer> page = open(direction);
        type(page, "person", QStringLiteral("علی"));
        page->_chooseType(QStringLiteral("Cash"));
        page->chooseAccount(QStringLiteral("CSH_B"));
        await(page->_saveVoucher());
        const bool mayPay = direction == std::string("Receipt");
        QCOMPARE(list(direction == std::string("Receipt") ? "ReceiptList" : "PaymentList").size(),
                 std::size_t(mayPay ? 1 : 0));
        if (!mayPay) QCOMPARE(toastText(), QStringLiteral("اجازهٔ این کار را ندارید."));
    }
    Database::usersCTRL().setCurrentUser(std::nullopt);
}

void NewTransferTest::theStoredPersonStaysOnlyWithItsName() {
    await(Database::personCTRL().write(
        QStringLiteral("PersonsList"),
        Json::array({Json::object({{"Tag", "PRS_2"}, {"Name", "مینا"}, {"Family", "کاظمی"}})})));
    Vouchers::VoucherFields fields;
    fields.voucherType = QStringLiteral("Transfer"); // no bank account: none to choose
    fields.date = QStringLiteral("1404/12/10");
    fields.personName = QStringLiteral("علی رضایی");
    fields.personTag = QStringLiteral("PRS_1");
    const Json stored = Vouchers::newFormVoucher(1, QStringLiteral("RCP_1"), QStringLiteral("Receipt"), fields, 0);
    struct Case {
        const char* name;
        std::function<void(NewTransfer*)> act;
        const char* personName;
        const char* personTag;
    };
    for (const Case& c : std::vector<Case>{
             {"name left as stored", [](NewTransfer*) {}, "علی رضایی", "PRS_1"},
             {"another name typed", [](NewTransfer* page) { type(page, "person", QStringLiteral("حسن")); }, "حسن", ""},
             {"a person chosen",
              [](NewTransfer* page) {
                  pick(page, QStringLiteral("کاظ"));
                  type(page, "person", QStringLiteral("هر چیز"));
              },
              "مینا کاظمی", "PRS_2"},
         }) {
        await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), Json::array({stored})));
        QPointer<NewTransfer> page = open("Receipt", viewOf("ReceiptList"));
        c.act(page);
        await(page->_saveVoucher());
        QVERIFY2(list("ReceiptList")[0]["personName"] == c.personName, (std::string(c.name) + " " + list("ReceiptList")[0].dump()).c_str());
        QVERIFY2(list("ReceiptList")[0]["personTag"] == c.personTag, c.name);
        // Saved untouched, the voucher is not written at all.
        QVERIFY2(list("ReceiptList")[0].contains("UpdatedAt") == (std::string(c.name) != "name left as stored"), c.name);
    }
}

void NewTransferTest::thePersonIsPickedFromThePersonsList() {
    await(Database::personCTRL().write(
        QStringLiteral("PersonsList"),
        Json::array({Json::object({{"Tag", "PRS_1"}, {"ID", 1}, {"Name", "علی"}, {"Family", "رضایی"}}),
                     Json::object({{"Tag", "PRS_2"}, {"ID", 2}, {"Name", "مینا"}, {"Family", "کاظمی"}})})));
    const struct {
        const char* direction;
        const char* list;
        const char* label;
        bool byClick;
    } cases[] = {{"Receipt", "ReceiptList", "نام پرداخت‌کننده:", false},
                 {"Payment", "PaymentList", "نام دریافت‌کننده:", true}};
    for (const auto& c : cases) {
        QPointer<NewTransfer> page = open(c.direction);
        frames();
        PersonSearchField* field = page->personField();
        QCOMPARE(field->labelText(), QString::fromUtf8(c.label));
        // A new voucher starts in the person field.
        QCOMPARE(QApplication::focusWidget(), field->input());
        typeText(field->input(), QStringLiteral("کاظ"));
        QVERIFY(field->inError()); // typed, not picked yet
        if (c.byClick) {
            QVERIFY(field->picker()->isOpen());
            QCOMPARE(field->picker()->tiles().size(), 2); // the new-person tile, then the one match
            QTest::mouseClick(field->picker()->tiles().at(1), Qt::LeftButton);
        } else {
            QTest::keyClick(field->input(), Qt::Key_Return);
        }
        frames();
        QVERIFY2(field->isPicked(), c.direction);
        QCOMPARE(page->field(QStringLiteral("person"))->text(), QStringLiteral("مینا کاظمی"));
        QVERIFY2(page->findChild<TextBlock*>(QStringLiteral("headline"))->text().endsWith(QStringLiteral("مینا کاظمی")), c.direction);
        QVERIFY2(QApplication::focusWidget() != field->input(), c.direction); // moved on
        page->_chooseType(QStringLiteral("Cash"));
        page->chooseAccount(QStringLiteral("CSH_A"));
        type(page, "amount", QStringLiteral("1000"));
        await(page->_saveVoucher());
        QCOMPARE(list(c.list).size(), std::size_t(1));
        QCOMPARE(list(c.list)[0]["personName"], Json("مینا کاظمی"));
        QCOMPARE(list(c.list)[0]["personTag"], Json("PRS_2"));
    }
}

void NewTransferTest::deletingFromTheFormTakesEverythingOfTheVoucher() {
    AccountScreens::setBanks(Json::array({AccountScreens::account("BNK_1", "ملت", 0)}));
    Vouchers::VoucherFields fields;
    fields.voucherType = QStringLiteral("Check");
    fields.date = QStringLiteral("1404/12/10");
    fields.price = QStringLiteral("100");
    fields.personName = QStringLiteral("رضا");
    Json cheque = Vouchers::newFormVoucher(1, QStringLiteral("RCP_C"), QStringLiteral("Receipt"), fields, 0);
    Json other = Vouchers::newFormVoucher(2, QStringLiteral("RCP_D"), QStringLiteral("Receipt"), fields, 0);
    for (Json* v : {&cheque, &other}) {
        (*v)["hasInvoice"] = true;
        (*v)["invoiceTag"] = "SEL_1";
    }
    cheque["checkStatus"] = "cleared";
    cheque["checkAccountTag"] = "BNK_1";
    await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), Json::array({cheque, other})));
    Json invoice = Json::object({{"Tag", "SEL_1"}, {"FinalValue", 500}, {"ReceiveValue", 200}, {"RemainingValue", 300}});
    invoice["Vouchers"] = Json::array({Json::object({{"voucherTag", "RCP_C"}, {"price", "100"}}),
                                       Json::object({{"voucherTag", "RCP_D"}, {"price", "100"}})});
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({invoice})));
    await(AccountConfig::postAccountMovement("1404/12/11", "", "BNK_1", "check-clear", 100, Json::object(), "RCP_C"));

    QPointer<NewTransfer> page = open("Receipt", viewOf("ReceiptList"));
    bool answer = false;
    page->confirmer = [&](QString, QString, QString) -> QCoro::Task<bool> { co_return answer; };
    await(page->_deleteReceipt());
    QCOMPARE(list("ReceiptList").size(), std::size_t(2)); // declined
    answer = true;
    await(page->_deleteReceipt());
    QCOMPARE(list("ReceiptList").size(), std::size_t(1));
    QVERIFY(movesOn("BNK_1").empty());
    const Json kept = Database::sellCTRL().get(QStringLiteral("AccSellFactorsList")).at(0);
    QCOMPARE(kept["Vouchers"].size(), std::size_t(1));
    QCOMPARE(kept["ReceiveValue"], Json(100.0));
    QCOMPARE(kept["RemainingValue"], Json(400.0));
}

void NewTransferTest::wideBodiesTakeTwoColumns() {
    QPointer<NewTransfer> page = open("Receipt");
    QCOMPARE(page->width(), NewTransfer::kTwoColumnsFrom);
    QVERIFY(page->twoColumns());
    screens->window->resize(999, 900);
    QCoreApplication::processEvents();
    QVERIFY(!page->twoColumns());
    screens->window->resize(1300, 900);
    QCoreApplication::processEvents();
    QVERIFY(page->twoColumns());
    QWidget* first = page->findChild<QWidget*>(QStringLiteral("firstColumn"));
    QWidget* second = page->findChild<QWidget*>(QStringLiteral("secondColumn"));
    QCOMPARE(first->y(), second->y());
    QVERIFY(first->x() > second->x()); // the first column reads first, at the right
    screens->window->resize(800, 900);
    QCoreApplication::processEvents();
    QVERIFY(!page->twoColumns());
    QVERIFY(second->y() > first->y());
    // On a phone the person field reads left to right.
    QCOMPARE(page->personField()->layoutDirection(), Qt::RightToLeft);
    screens->window->resize(500, 900);
    QCoreApplication::processEvents();
    QCOMPARE(page->personField()->layoutDirection(), Qt::LeftToRight);
    screens->window->resize(800, 900);
    QCoreApplication::processEvents();
    QCOMPARE(page->personField()->layoutDirection(), Qt::RightToLeft);
}

void NewTransferTest::aTypedDateIsStoredAndKeptByAnEdit() {
    QPointer<NewTransfer> page = open("Receipt");
    type(page, "person", QStringLiteral("علی"));
    page->_chooseType(QStringLiteral("Cash"));
    page->chooseAccount(QStringLiteral("CSH_A"));
    type(page, "amount", QStringLiteral("1,000"));
    JalaliDateField* date = page->dateField();
    const QString year = date->value().left(4);
    date->setFocus(Qt::TabFocusReason);
    typeText(date, QStringLiteral("1"));      // the day
    QTest::keyClick(date, Qt::Key_Left);      // to the month
    typeText(date, QStringLiteral("12"));
    const QString typed = year + QStringLiteral("/12/01");
    QCOMPARE(date->value(), typed);
    await(page->_saveVoucher());
    QCOMPARE(list("ReceiptList")[0]["date"], Json(typed.toStdString()));

    page = open("Receipt", viewOf("ReceiptList"));
    QCOMPARE(page->dateField()->value(), typed);
    await(page->_saveVoucher());
    QCOMPARE(list("ReceiptList")[0]["date"], Json(typed.toStdString()));
}

void NewTransferTest::theAmountKeepsItsFifteenDigitsExactly() {
    QPointer<NewTransfer> page = open("Receipt");
    type(page, "person", QStringLiteral("علی"));
    page->_chooseType(QStringLiteral("Cash"));
    page->chooseAccount(QStringLiteral("CSH_B"));
    // The sixteenth digit is refused as typed.
    type(page, "amount", QStringLiteral("۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹"));
    const QString top = QStringLiteral("999,999,999,999,999");
    QCOMPARE(page->field(QStringLiteral("amount"))->text(), top);
    QVERIFY(page->findChild<TextBlock*>(QStringLiteral("figure"))->text().contains(top));
    QVERIFY(page->findChild<TextBlock*>(QStringLiteral("words"))
                ->text()
                .startsWith(QStringLiteral("نهصد و نود و نه تریلیون")));
    await(page->_saveVoucher());
    QVERIFY(!page || !page->isVisible());
    // What was stored reads back with the same digits everywhere.
    QCOMPARE(list("ReceiptList")[0]["price"], Json(top.toStdString()));
    QCOMPARE(movesOn("CSH_B"), std::vector<double>{999'999'999'999'999});
    const auto totals =
        VoucherList::totalsFor(VoucherList::allVouchers(list("ReceiptList")), QStringLiteral("All"));
    QCOMPARE(VoucherList::roundedFigure(totals.at(0).second), top);
    page = open("Receipt", viewOf("ReceiptList"));
    QCOMPARE(page->field(QStringLiteral("amount"))->text(), top);
    QCOMPARE(AccountConfig::balanceFigure(
                 AccountConfig::accountBalance(*AccountConfig::findAccountByTag(QStringLiteral("CSH_B")))),
             AmountText::localizeFigure(top));
}

QTEST_MAIN(NewTransferTest)
#include "NewTransferTest.moc"
