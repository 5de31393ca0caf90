// Payments through the run page's card, each dialog answered by the test:
// the salary of three employees, the insurance and the tax with the rows'
// states and progress, a reversal that makes one employee payable again, a
// double press that pays once, a declined cash-box question, no account to
// pay from, and a refused posting told as such.
#include "PayrollPagesHarness.h"

#include "accounts/AccountConfig.h"
#include "payroll/PayrollPayments.h"
#include "payroll/ui/PayrollPaymentsCard.h"
#include "payroll/ui/PayrollRunPage.h"
#include "payroll/ui/PayrollRunRows.h"
#include "widgets/LedgerBadge.h"
#include "widgets/RoundedDropdownField.h"

#include <QPushButton>
#include <QtTest>

namespace PayrollCardTesting {

Json cardAccount(const char* tag, const char* name, double opening, const char* currency = "IRT") {
    Json record = Json::object();
    record["Tag"] = tag;
    record["Name"] = name;
    record["Currency"] = currency;
    record["OpeningBalance"] = opening;
    record["Balance"] = opening;
    record["Movements"] = Json::array();
    return record;
}

void seedCardBooks(bool withAccounts = true) {
    using H = PayrollPagesHarness;
    H::setPersons(Json::array({H::person("P1", "Sara", H::employee("P1", "Sara", 20'000'000)),
                               H::person("P2", "Ali", H::employee("P2", "Ali", 15'000'000)),
                               H::person("P3", "Reza", H::employee("P3", "Reza", 12'000'000))}));
    PayrollRates rates = PayrollService::defaultRatesFor(1403);
    rates.minimumWage = 10'000'000;
    rates.confirmed = true;
    rates.taxBrackets = {TaxBracket{10'000'000.0, 0}, TaxBracket{std::nullopt, 0.1}};
    QVERIFY(await(PayrollService::savePayrollRates(rates)).isStored());
    if (!withAccounts) return;
    QVERIFY(await(AccountConfig::banks().persist(
                      Json::array({cardAccount("B1", "ملت", 900'000'000), cardAccount("B2", "ارزی", 500, "USD")})))
                .isStored());
    QVERIFY(await(AccountConfig::sandogh().persist(Json::array({cardAccount("C1", "صندوق", 1'000)}))).isStored());
}

QString stateOf(PayrollPaymentsCard* card, PayrollPaymentKind kind) {
    return card->kindRow(kind)->property("state").toString();
}

// The source dialog of a kind: opened by its pay button, answered with submit.
bool payThroughDialog(PayrollRunPage* page, PayrollPaymentKind kind) {
    QPushButton* pay = page->paymentsCard()->payButton(kind);
    if (!pay) return false;
    pay->click();
    if (!QTest::qWaitFor([] { return PayrollPagesHarness::topDialog() != nullptr; })) return false;
    return PayrollPagesHarness::pressInDialog(QStringLiteral("payroll-pay-submit"));
}

int salaryPayments(const PayrollRun& run) {
    int count = 0;
    for (const Json& payment : run.payments)
        if (payment.value("Kind", std::string()) == "salary") ++count;
    return count;
}

} // namespace PayrollCardTesting

using namespace PayrollCardTesting;

class PayrollPaymentsCardTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
            co_return true;
        };
    }
    void cleanup() { AccountConfig::outflowPrompt() = nullptr; }
    void salaryInsuranceAndTax();
    void buttonsDisabledWhileTheDialogIsOpen();
    void reversalMakesOneEmployeePayable();
    void declinedCashBoxPostsNothing();
    void noAccountToPayFrom();
    void refusedPostingIsNotASuccess();
};

void PayrollPaymentsCardTest::salaryInsuranceAndTax() {
    PayrollPagesHarness h;
    seedCardBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    PayrollPaymentsCard* card = page->paymentsCard();
    for (PayrollPaymentKind kind : allPayrollPaymentKinds)
        QCOMPARE(stateOf(card, kind), QStringLiteral("open"));

    // The source dialog lists the IRT bank first, the cash box after; not the dollar account.
    card->payButton(PayrollPaymentKind::salary)->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    auto* account = PayrollPagesHarness::topDialog()->findChild<RoundedDropdownField*>(QStringLiteral("payroll-pay-account"));
    QVERIFY(account);
    QCOMPARE(account->value().toString(), QStringLiteral("B1"));
    QVERIFY(PayrollPagesHarness::topDialog()->findChild<QWidget*>(QStringLiteral("payroll-pay-note")));
    QVERIFY(PayrollPagesHarness::pressInDialog(QStringLiteral("payroll-pay-submit")));
    QTRY_COMPARE(salaryPayments(*page->currentRun()), 3);
    QTRY_COMPARE(PayrollPagesHarness::toastText(), PayrollPayments::paidText(PayrollPaymentKind::salary));
    QCOMPARE(PayrollPagesHarness::toastCaption(), QStringLiteral("ثبت شد"));
    // Each employee paid with an expense of their own, dated today.
    QCOMPARE(Database::expenceCTRL().get(QStringLiteral("ExpencesList")).size(), std::size_t(3));
    QCOMPARE(page->currentRun()->payments[0].value("Date", std::string()), std::string("1403/07/10"));
    QCOMPARE(stateOf(card, PayrollPaymentKind::salary), QStringLiteral("settled"));
    for (PayrollEmployeeRow* row : page->rows()->allRows())
        QVERIFY(row->paidBadge()->isVisibleTo(page));
    QVERIFY(page->isLocked());
    QCOMPARE(page->currentRun()->status, PayrollRunStatus::approved);
    QCOMPARE(card->reverseButtons().size(), 3);

    QVERIFY(payThroughDialog(page, PayrollPaymentKind::insurance));
    QTRY_COMPARE(stateOf(card, PayrollPaymentKind::insurance), QStringLiteral("settled"));
    const bool taxDue = page->currentRun()->amountFor(PayrollPaymentKind::tax) > 0;
    QVERIFY(taxDue);
    QVERIFY(payThroughDialog(page, PayrollPaymentKind::tax));
    QTRY_COMPARE(stateOf(card, PayrollPaymentKind::tax), QStringLiteral("settled"));
    QCOMPARE(page->currentRun()->status, PayrollRunStatus::paid);
    QCOMPARE(PayrollService::payrollRunFor(1403, 7)->status, PayrollRunStatus::paid);
    QCOMPARE(int(page->currentRun()->payments.size()), 5);
}

void PayrollPaymentsCardTest::buttonsDisabledWhileTheDialogIsOpen() {
    PayrollPagesHarness h;
    seedCardBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    PayrollPaymentsCard* card = page->paymentsCard();
    // A double click: the second press finds the flow running.
    QPushButton* pay = card->payButton(PayrollPaymentKind::salary);
    pay->click();
    pay->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    QCOMPARE(PayrollPagesHarness::dialogs().size(), 1);
    QVERIFY(card->busy());
    for (PayrollPaymentKind kind : allPayrollPaymentKinds)
        QVERIFY(!card->payButton(kind)->isEnabled());
    QVERIFY(PayrollPagesHarness::pressInDialog(QStringLiteral("payroll-pay-submit")));
    QTRY_VERIFY(!card->busy());
    QCOMPARE(salaryPayments(*page->currentRun()), 3);
    QCOMPARE(Database::expenceCTRL().get(QStringLiteral("ExpencesList")).size(), std::size_t(3));
    QVERIFY(card->payButton(PayrollPaymentKind::insurance)->isEnabled());
    for (QAbstractButton* reverse : card->reverseButtons())
        QVERIFY(reverse->isEnabled());

    // While the insurance dialog is open, the reversals wait too; cancelling posts nothing.
    card->payButton(PayrollPaymentKind::insurance)->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    for (QAbstractButton* reverse : card->reverseButtons())
        QVERIFY(!reverse->isEnabled());
    QVERIFY(PayrollPagesHarness::pressInDialog(QStringLiteral("payroll-pay-cancel")));
    QTRY_VERIFY(!card->busy());
    QCOMPARE(int(page->currentRun()->payments.size()), 3);
}

void PayrollPaymentsCardTest::reversalMakesOneEmployeePayable() {
    PayrollPagesHarness h;
    seedCardBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    PayrollPaymentsCard* card = page->paymentsCard();
    QVERIFY(payThroughDialog(page, PayrollPaymentKind::salary));
    QTRY_COMPARE(salaryPayments(*page->currentRun()), 3);
    const QString reversedTag = QString::fromStdString(page->currentRun()->payments[1].value("PersonTag", std::string()));
    const double balanceBefore = Database::bankCTRL().get(QStringLiteral("BanksList"))[0].value("Balance", 0.0);

    card->reverseButtons()[1]->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    bool pressed = false;
    for (QPushButton* button : PayrollPagesHarness::topDialog()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("برگردان")) {
            button->click();
            pressed = true;
            break;
        }
    QVERIFY(pressed);
    QTRY_COMPARE(salaryPayments(*page->currentRun()), 2);
    QVERIFY(Database::bankCTRL().get(QStringLiteral("BanksList"))[0].value("Balance", 0.0) > balanceBefore);
    // Part paid: open, the remainder shown, the bar partly filled; that employee no longer paid.
    QCOMPARE(stateOf(card, PayrollPaymentKind::salary), QStringLiteral("open"));
    QVERIFY(card->kindRow(PayrollPaymentKind::salary)->findChild<QWidget*>(QStringLiteral("payroll-pay-remaining")));
    QVERIFY(!page->rows()->row(reversedTag)->paidBadge()->isVisibleTo(page));

    // Paying again pays that employee alone.
    QVERIFY(payThroughDialog(page, PayrollPaymentKind::salary));
    QTRY_COMPARE(salaryPayments(*page->currentRun()), 3);
    QCOMPARE(QString::fromStdString(page->currentRun()->payments.back().value("PersonTag", std::string())),
             reversedTag);
    QCOMPARE(Database::expenceCTRL().get(QStringLiteral("ExpencesList")).size(), std::size_t(3));
}

void PayrollPaymentsCardTest::declinedCashBoxPostsNothing() {
    PayrollPagesHarness h;
    seedCardBooks();
    int asked = 0;
    AccountConfig::outflowPrompt() = [&asked](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    auto* page = h.open(new PayrollRunPage(1403, 7));
    page->paymentsCard()->payButton(PayrollPaymentKind::insurance)->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    // The cash box, whose 1,000 cannot pay the insurance.
    auto* account = PayrollPagesHarness::topDialog()->findChild<RoundedDropdownField*>(QStringLiteral("payroll-pay-account"));
    account->setValue(QStringLiteral("C1"));
    QVERIFY(PayrollPagesHarness::pressInDialog(QStringLiteral("payroll-pay-submit")));
    QTRY_VERIFY(!page->paymentsCard()->busy());
    QCOMPARE(asked, 1);
    QVERIFY(page->currentRun()->payments.empty());
    QVERIFY(!PayrollService::payrollRunFor(1403, 7));
    QVERIFY(PayrollPagesHarness::toastText().isEmpty());
}

void PayrollPaymentsCardTest::noAccountToPayFrom() {
    PayrollPagesHarness h;
    seedCardBooks(false);
    auto* page = h.open(new PayrollRunPage(1403, 7));
    page->paymentsCard()->payButton(PayrollPaymentKind::salary)->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    QVERIFY(PayrollPagesHarness::topDialog()->findChild<QWidget*>(QStringLiteral("payroll-no-source")));
    QVERIFY(PayrollPagesHarness::pressInDialog(QStringLiteral("payroll-no-source-close")));
    QTRY_VERIFY(!page->paymentsCard()->busy());
    QVERIFY(page->currentRun()->payments.empty());
}

void PayrollPaymentsCardTest::refusedPostingIsNotASuccess() {
    PayrollPagesHarness h;
    h.useServer();
    seedCardBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    PayrollPagesHarness::makeReadOnly(Database::expenceCTRL());
    QVERIFY(payThroughDialog(page, PayrollPaymentKind::insurance));
    QTRY_VERIFY(!page->paymentsCard()->busy());
    QVERIFY(!PayrollPagesHarness::toastText().isEmpty());
    QVERIFY(PayrollPagesHarness::toastCaption() != QStringLiteral("ثبت شد"));
    QVERIFY(page->currentRun()->payments.empty());
    QCOMPARE(stateOf(page->paymentsCard(), PayrollPaymentKind::insurance), QStringLiteral("open"));
}

QTEST_MAIN(PayrollPaymentsCardTest)
#include "PayrollPaymentsCardTest.moc"
