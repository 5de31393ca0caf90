// The VAT payment dialog and the payments card through their real widgets:
// no account to pay from, the amount proposed in the chosen account's unit,
// cancelling, a cash box going negative, read-only books, a write that is not
// stored, one payment at a time, and a reversal that gives back exactly its
// own movement.
#include "TaxScreens.h"

#include "accounts/ui/AccountSearchMenu.h"
#include "core/Units.h"
#include "rates/ExchangeRates.h"
#include "support/TypeText.h"
#include "tax/TaxService.h"
#include "tax/ui/VatPaymentDialog.h"
#include "widgets/JalaliDateField.h"
#include "widgets/TextBlock.h"

#include <QLineEdit>
#include <QtTest>

// Named, not anonymous: the test programs are compiled in unity batches.
namespace VatPaymentDialogTesting {

// The payment dialog on screen, or null.
VatPaymentDialog* paymentDialog() {
    AppDialogWindow* dialog = TaxScreens::topDialog();
    return dialog ? dialog->findChild<VatPaymentDialog*>() : nullptr;
}

QAbstractButton* button(QWidget* root, const QString& name) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>(name))
        if (b->isVisibleTo(root)) return b;
    return nullptr;
}

// Opens the dialog from the payments card.
VatPaymentDialog* startPayment(TaxPage* page) {
    QAbstractButton* record = button(page, QStringLiteral("tax-record-payment"));
    if (!record) return nullptr;
    record->click();
    TaxScreens::settle();
    return paymentDialog();
}

void submitWith(VatPaymentDialog* dialog, const QString& amount) {
    dialog->amountField()->selectAll();
    typeText(dialog->amountField(), amount);
    dialog->submitButton()->click();
    TaxScreens::settle();
}

Json movesOf(const Json& account) {
    return account.value("Movements", Json::array());
}

class VatPaymentDialogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<TaxScreens>(); }
    void cleanup() { screens.reset(); }

    void withoutAnAccountNothingIsAsked();
    void theProposalIsInTheAccountsUnit_data();
    void theProposalIsInTheAccountsUnit();
    void aDollarAccountProposesAndPaysDollars();
    void cancellingRecordsNothing();
    void aCashBoxGoingNegativeAsksFirst();
    void readOnlyBooksRefuseBeforeAsking();
    void aWriteNotStoredShowsNoSuccess();
    void oneRecordingAtATime();
    void aReversalRemovesExactlyItsMovement();

  private:
    std::unique_ptr<TaxScreens> screens;
};

void VatPaymentDialogTest::withoutAnAccountNothingIsAsked() {
    TaxPage* page = screens->open();
    QAbstractButton* record = button(page, QStringLiteral("tax-record-payment"));
    record->click();
    TaxScreens::settle();
    AppDialogWindow* dialog = TaxScreens::topDialog();
    QVERIFY(dialog);
    QVERIFY(!paymentDialog());
    auto* text = dialog->findChild<TextBlock*>(QStringLiteral("tax-no-account"));
    QVERIFY(text);
    QCOMPARE(text->text(),
             QStringLiteral("ابتدا یک حساب بانکی یا صندوق تعریف کنید تا پرداخت از آن کسر شود."));
    QVERIFY(TaxScreens::pressInDialog(QStringLiteral("tax-no-account-close")));
    QTRY_VERIFY(TaxScreens::dialogs().isEmpty());
    QVERIFY(TaxScreens::payments().empty());
    QVERIFY(!GlassToast::current());
    QVERIFY(!page->paymentRunning());
}

void VatPaymentDialogTest::theProposalIsInTheAccountsUnit_data() {
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("proposed");
    const auto row = [](const char* name, double balance, const char* report, const char* account,
                        const char* proposed) {
        QTest::newRow(name) << balance << QString::fromLatin1(report) << QString::fromLatin1(account)
                            << QString::fromLatin1(proposed);
    };
    row("a debt in toman", 1'234'567.6, "IRT", "IRT", "1,234,568");
    row("no debt", 0, "IRT", "IRT", "");
    row("a credit", -500, "IRT", "IRT", "");
    row("into dollars, to the cent", 1'234'567.6, "IRT", "USD", "20.58");
    row("into rials", 1'000, "IRT", "IRR", "10,000");
    row("a unit without a rate", 1'000, "IRT", "EUR", "");
    row("from a dollar report", 2.5, "USD", "IRT", "150,000");
}

void VatPaymentDialogTest::theProposalIsInTheAccountsUnit() {
    QFETCH(double, balance);
    QFETCH(QString, report);
    QFETCH(QString, account);
    QFETCH(QString, proposed);
    QVERIFY(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), 60'000)).isStored());
    QCOMPARE(VatPaymentDialog::proposedAmount(balance, report, account), proposed);
}

void VatPaymentDialogTest::aDollarAccountProposesAndPaysDollars() {
    QVERIFY(await(ExchangeRates::_rateCtrl()->setRate(QStringLiteral("USD"), 60'000)).isStored());
    TaxScreens::setSales(Json::array({TaxScreens::invoice("1404/04/10", 1'234'567.6)}));
    TaxScreens::setBanks(Json::array({TaxScreens::account("B1", "ملت", 5'000'000),
                                      TaxScreens::account("B2", "ارزی", 1'000, "USD"),
                                      TaxScreens::account("B3", "یورو", 1'000, "EUR")}));
    TaxPage* page = screens->open();
    // Pressed from the keyboard: the focus is on the button.
    button(page, QStringLiteral("tax-record-payment"))->setFocus();
    VatPaymentDialog* dialog = startPayment(page);
    QVERIFY(dialog);
    QCOMPARE(dialog->balanceCaption()->text(), QStringLiteral("مانده بدهی مالیاتی"));
    QCOMPARE(dialog->balanceFigure()->text(), QStringLiteral("۱,۲۳۴,۵۶۸"));
    QCOMPARE(dialog->accountTag(), QStringLiteral("B1"));
    QCOMPARE(dialog->amountField()->text(), QStringLiteral("1,234,568"));
    QCOMPARE(dialog->currencyText()->text(), QStringLiteral("تومان"));
    QCOMPARE(dialog->periodField()->text(), QStringLiteral("تابستان 1404"));
    QCOMPARE(dialog->dateField()->value(), QStringLiteral("1404/05/20"));

    // Renewed for each account until the user types.
    dialog->chooseAccount(QStringLiteral("B3"));
    QCOMPARE(dialog->amountField()->text(), QString());
    QCOMPARE(dialog->currencyText()->text(), Database::moneyUnitName(QStringLiteral("EUR")));
    dialog->chooseAccount(QStringLiteral("B2"));
    QCOMPARE(dialog->amountField()->text(), QStringLiteral("20.58"));
    QCOMPARE(dialog->currencyText()->text(), Database::moneyUnitName(QStringLiteral("USD")));
    QVERIFY(dialog->accountMenu()->field()->text().startsWith(QStringLiteral("ارزی (بانک)")));
    dialog->noteField()->setText(QStringLiteral("  رسید ۱۲  "));
    dialog->submitButton()->click();
    TaxScreens::settle();
    QTRY_VERIFY(TaxScreens::dialogs().isEmpty());

    QTRY_COMPARE(TaxScreens::toastCaption(), QStringLiteral("ثبت شد"));
    QCOMPARE(TaxScreens::toastText(), QStringLiteral("پرداخت مالیات ثبت و از حساب کسر شد."));
    // The focus is back on the button, redrawn with the new report.
    QTRY_VERIFY(screens->window->focusWidget() &&
                screens->window->focusWidget()->objectName() == QStringLiteral("tax-record-payment"));
    QCOMPARE(TaxScreens::payments().size(), std::size_t(1));
    const Json& stored = TaxScreens::payments()[0];
    QCOMPARE(stored["Amount"], Json(20.58));
    QCOMPARE(stored["Currency"], Json("USD"));
    QCOMPARE(stored["Period"], Json("تابستان 1404"));
    QCOMPARE(stored["Note"], Json("رسید ۱۲"));
    QCOMPARE(stored["Date"], Json("1404/05/20"));
    QCOMPARE(TaxScreens::stored(Database::mainCTRL(), "VatPayments"), TaxScreens::payments());
    QCOMPARE(AccountConfig::accountBalance(TaxScreens::banks()[1]), 979.42);
    // The card shows the dollars, with their unit; the report counts them converted.
    auto* row = page->findChild<QWidget*>(QStringLiteral("tax-payment-") +
                                          QString::fromStdString(stored["Tag"].get<std::string>()));
    QVERIFY(row);
    QCOMPARE(row->findChild<TextBlock*>(QStringLiteral("tax-payment-currency"))->text(),
             Database::moneyUnitName(QStringLiteral("USD")));
    QCOMPARE(page->report()->paidInPeriod(), 1'234'800.0);

    // Typed by the user: an account change keeps it.
    dialog = startPayment(page);
    QVERIFY(dialog);
    dialog->amountField()->selectAll();
    typeText(dialog->amountField(), QStringLiteral("۵۰"));
    QVERIFY(dialog->amountTyped());
    dialog->chooseAccount(QStringLiteral("B2"));
    QCOMPARE(dialog->amountField()->text(), QStringLiteral("50"));
    QVERIFY(TaxScreens::pressInDialog(QStringLiteral("vat-pay-cancel")));
}

void VatPaymentDialogTest::cancellingRecordsNothing() {
    TaxScreens::setSales(Json::array({TaxScreens::invoice("1404/04/10", 300)}));
    TaxScreens::setBanks(Json::array({TaxScreens::account("B1", "ملت", 1'000)}));
    TaxPage* page = screens->open();
    const Json banksBefore = TaxScreens::banks();
    VatPaymentDialog* dialog = startPayment(page);
    QVERIFY(dialog);
    QCOMPARE(dialog->amountField()->text(), QStringLiteral("300"));
    QVERIFY(TaxScreens::pressInDialog(QStringLiteral("vat-pay-cancel")));
    QTRY_VERIFY(TaxScreens::dialogs().isEmpty());
    // Dismissed with Escape: the same.
    QVERIFY(startPayment(page));
    QTest::keyClick(TaxScreens::topDialog(), Qt::Key_Escape);
    QTRY_VERIFY(TaxScreens::dialogs().isEmpty());
    TaxScreens::settle();
    QVERIFY(TaxScreens::payments().empty());
    QCOMPARE(TaxScreens::banks(), banksBefore);
    QVERIFY(!GlassToast::current());
    QVERIFY(!page->paymentRunning());
}

void VatPaymentDialogTest::aCashBoxGoingNegativeAsksFirst() {
    TaxScreens::setBoxes(Json::array({TaxScreens::account("C1", "صندوق اصلی", 100)}));
    TaxPage* page = screens->open();
    bool answer = false;
    std::vector<std::vector<AccountConfig::OutflowWarning>> asked;
    AccountConfig::outflowPrompt() =
        [&](std::vector<AccountConfig::OutflowWarning> warnings) -> QCoro::Task<bool> {
        asked.push_back(std::move(warnings));
        co_return answer;
    };
    // Nothing owed: nothing proposed; an empty amount is refused first.
    VatPaymentDialog* dialog = startPayment(page);
    QVERIFY(dialog);
    QCOMPARE(dialog->amountField()->text(), QString());
    dialog->submitButton()->click();
    TaxScreens::settle();
    QCOMPARE(TaxScreens::toastCaption(), QStringLiteral("مبلغ وارد نشده"));
    QVERIFY(asked.empty());

    dialog = startPayment(page);
    submitWith(dialog, QStringLiteral("500"));
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].size(), std::size_t(1));
    QCOMPARE(asked[0][0].tag, QStringLiteral("C1"));
    QCOMPARE(asked[0][0].after, -400.0);
    // Declined: nothing stored, nothing said.
    QVERIFY(TaxScreens::payments().empty());
    QCOMPARE(TaxScreens::boxes()[0]["Movements"].size(), std::size_t(0));
    QCOMPARE(TaxScreens::toastCaption(), QStringLiteral("مبلغ وارد نشده"));

    answer = true;
    dialog = startPayment(page);
    submitWith(dialog, QStringLiteral("500"));
    QCOMPARE(asked.size(), std::size_t(2));
    QTRY_COMPARE(TaxScreens::toastCaption(), QStringLiteral("ثبت شد"));
    QCOMPARE(TaxScreens::payments().size(), std::size_t(1));
    QCOMPARE(AccountConfig::accountBalance(TaxScreens::boxes()[0]), -400.0);
    QCOMPARE(page->report()->paidInPeriod(), 500.0);
}

void VatPaymentDialogTest::readOnlyBooksRefuseBeforeAsking() {
    screens->useServer();
    TaxScreens::setBanks(Json::array({TaxScreens::account("B1", "ملت", 1'000)}));
    const std::optional<WriteOutcome> paid = await(TaxService::postVatPayment(
        QStringLiteral("1404/04/02"), QString(), QString(), QStringLiteral("B1"), 100));
    QVERIFY(paid && paid->isStored());
    await(StorageService::flush());
    TaxScreens::makePaymentBooksReadOnly();
    const Json banksBefore = TaxScreens::banks();
    const Json paymentsBefore = TaxScreens::payments();
    TaxPage* page = screens->open();

    button(page, QStringLiteral("tax-record-payment"))->click();
    TaxScreens::settle();
    QVERIFY(TaxScreens::dialogs().isEmpty());
    QCOMPARE(TaxScreens::toastText(), WriteOutcome::readOnlyText());
    QVERIFY(TaxScreens::toastCaption() != QStringLiteral("ثبت شد"));

    const QString tag = QString::fromStdString(paymentsBefore[0]["Tag"].get<std::string>());
    button(page, QStringLiteral("tax-reverse-") + tag)->click();
    TaxScreens::settle();
    QVERIFY(TaxScreens::dialogs().isEmpty());
    QCOMPARE(TaxScreens::toastCaption(), QStringLiteral("برگردانده نشد"));
    QCOMPARE(TaxScreens::banks(), banksBefore);
    QCOMPARE(TaxScreens::payments(), paymentsBefore);
    QVERIFY(!page->paymentRunning());
}

void VatPaymentDialogTest::aWriteNotStoredShowsNoSuccess() {
    TaxScreens::setBanks(Json::array({TaxScreens::account("B1", "ملت", 1'000)}));
    // A payment the books refuse to store (it holds U+0000) sits in memory:
    // the next list written with it is refused, and the movement taken back.
    VatPayment unstorable;
    unstorable.tag = QStringLiteral("PAY_X");
    unstorable.id = 1;
    unstorable.amount = 1;
    unstorable.date = QStringLiteral("1403/01/01");
    unstorable.note = QString::fromUtf8("a\0b", 3);
    Database::mainCTRL().setInMemory(QStringLiteral("VatPayments"), Json::array({unstorable.toJson()}));
    const Json banksBefore = TaxScreens::banks();
    TaxPage* page = screens->open();
    submitWith(startPayment(page), QStringLiteral("70"));
    QTRY_VERIFY(!page->paymentRunning());
    QCOMPARE(TaxScreens::toastCaption(), QStringLiteral("ثبت نشد"));
    QVERIFY(!TaxScreens::toastText().isEmpty());
    QCOMPARE(TaxScreens::banks(), banksBefore);
    QCOMPARE(TaxScreens::payments().size(), std::size_t(1));

    // On the server a failed commit keeps both to send again: not stored yet.
    screens->nav->pop();
    TaxScreens::settle();
    screens->useServer();
    TaxScreens::setBanks(Json::array({TaxScreens::account("B1", "ملت", 1'000)}));
    await(StorageService::flush());
    page = screens->open();
    screens->server->failNextCommit = std::make_exception_ptr(std::runtime_error("server said no"));
    submitWith(startPayment(page), QStringLiteral("70"));
    QTRY_VERIFY(!page->paymentRunning());
    QCOMPARE(TaxScreens::toastCaption(), QStringLiteral("هنوز ذخیره نشده"));
}

void VatPaymentDialogTest::oneRecordingAtATime() {
    TaxScreens::setBanks(Json::array({TaxScreens::account("B1", "ملت", 1'000)}));
    TaxPage* page = screens->open();
    QVERIFY(startPayment(page));
    QVERIFY(page->paymentRunning());
    // A second press, and a reversal, while the first runs: nothing more opens.
    button(page, QStringLiteral("tax-record-payment"))->click();
    await(page->_reversePayment(VatPayment{}));
    TaxScreens::settle();
    QCOMPARE(TaxScreens::dialogs().size(), 1);
    submitWith(paymentDialog(), QStringLiteral("10"));
    QTRY_COMPARE(TaxScreens::toastCaption(), QStringLiteral("ثبت شد"));
    QCOMPARE(TaxScreens::payments().size(), std::size_t(1));
    QVERIFY(!page->paymentRunning());
}

void VatPaymentDialogTest::aReversalRemovesExactlyItsMovement() {
    TaxScreens::setBanks(Json::array({TaxScreens::account("B1", "ملت", 1'000)}));
    QVERIFY(await(AccountConfig::postAccountMovement(QStringLiteral("1404/04/01"), QString(),
                                                     QStringLiteral("B1"), QStringLiteral("deposit"), 40,
                                                     Json::object(), QStringLiteral("DEP_1"))));
    for (double amount : {300.0, 200.0})
        QVERIFY(await(TaxService::postVatPayment(QStringLiteral("1404/04/02"), QString(),
                                                 QStringLiteral("بهار 1404"), QStringLiteral("B1"), amount))
                    ->isStored());
    const Json first = TaxScreens::payments()[0];
    const Json second = TaxScreens::payments()[1];
    const QString tag = QString::fromStdString(first["Tag"].get<std::string>());
    QCOMPARE(AccountConfig::accountBalance(TaxScreens::banks()[0]), 540.0);
    TaxPage* page = screens->open();
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("tax-payment-") + tag));

    // Asked first; "انصراف" keeps it.
    button(page, QStringLiteral("tax-reverse-") + tag)->click();
    TaxScreens::settle();
    AppDialogWindow* confirm = TaxScreens::topDialog();
    QVERIFY(confirm);
    bool said = false;
    for (const TextBlock* text : confirm->findChildren<TextBlock*>())
        said =
            said || text->text() == QStringLiteral("این پرداخت حذف و ۳۰۰ ") +
                                        Database::moneyUnitName(QStringLiteral("IRT")) +
                                        QStringLiteral(" به «ملت» برگردانده می‌شود.");
    QVERIFY(said);
    QVERIFY(TaxScreens::pressLabelled(QStringLiteral("انصراف")));
    QTRY_VERIFY(!page->paymentRunning());
    QCOMPARE(TaxScreens::payments().size(), std::size_t(2));

    button(page, QStringLiteral("tax-reverse-") + tag)->click();
    TaxScreens::settle();
    QVERIFY(TaxScreens::pressLabelled(QStringLiteral("برگردان")));
    QTRY_VERIFY(!page->paymentRunning());
    QCOMPARE(TaxScreens::payments(), Json::array({second}));
    const Json moves = movesOf(TaxScreens::banks()[0]);
    QCOMPARE(moves.size(), std::size_t(2));
    QCOMPARE(moves[0]["RefTag"], Json("DEP_1"));
    QCOMPARE(moves[1]["RefTag"], second["Tag"]);
    QCOMPARE(AccountConfig::accountBalance(TaxScreens::banks()[0]), 840.0);
    QCOMPARE(TaxScreens::stored(Database::bankCTRL(), "BanksList"), TaxScreens::banks());
    TaxScreens::settle();
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("tax-payment-") + tag) ||
            !page->findChild<QWidget*>(QStringLiteral("tax-payment-") + tag)->isVisibleTo(page));
    QCOMPARE(page->report()->payments.size(), std::size_t(1));
}

} // namespace VatPaymentDialogTesting

QTEST_MAIN(VatPaymentDialogTesting::VatPaymentDialogTest)
#include "VatPaymentDialogTest.moc"
