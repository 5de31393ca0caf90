// The month's run page over books in a temporary folder on the 10th of Mehr
// 1403: a new month computed from the active employees, typing that
// recomputes at once and keeps what was typed, the fixed-mode fields, a stored
// fraction, a locked run, the rates warning, saving and deleting only as the
// books answer, leaving with unsaved inputs, the PDF export through a
// recording double, and the layout.
#include "PayrollPagesHarness.h"

#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "payroll/ui/PayrollPaymentsCard.h"
#include "payroll/ui/PayrollRunPage.h"
#include "payroll/ui/PayrollRunRows.h"
#include "payroll/ui/PayslipExport.h"
#include "support/ControlFits.h"
#include "support/TypeText.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportHero.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QtTest>

namespace PayrollRunTesting {

// Records every export the page asks for; writes nothing.
class RecordingPayslipExport final : public PayslipPdfExport {
  public:
    QList<PayslipExportRequest> calls;
    QCoro::Task<void> exportPayslips(QWidget*, PayslipExportRequest request) override {
        calls.append(request);
        co_return;
    }
};

Json runAccount(const char* tag, const char* name, double opening) {
    Json record = Json::object();
    record["Tag"] = tag;
    record["Name"] = name;
    record["OpeningBalance"] = opening;
    record["Balance"] = opening;
    record["Movements"] = Json::array();
    return record;
}

// Sara and Ali by formula, Reza paid a fixed amount; the rates of 1403 and a bank.
void seedRunBooks(bool withRates = true) {
    using H = PayrollPagesHarness;
    EmployeeProfile reza = H::employee("P3", "Reza", 12'000'000, PayrollMode::fixed);
    H::setPersons(Json::array({H::person("P1", "Sara", H::employee("P1", "Sara", 20'000'000)),
                               H::person("P2", "Ali", H::employee("P2", "Ali", 15'000'000)),
                               H::person("P3", "Reza", reza)}));
    if (withRates) H::setRates(1403, 10'000'000);
    QVERIFY(await(AccountConfig::banks().persist(Json::array({runAccount("B1", "ملت", 900'000'000)}))).isStored());
}

PayrollRun storedRun(int month = 7) {
    const PayrollRun built = PayrollService::buildPayrollRun(PayrollService::payrollEmployees(), std::nullopt, {},
                                                             month, PayrollService::ratesForYear(1403), 1403);
    const PayrollChange saved = await(PayrollService::savePayrollRun(built));
    return *saved.run;
}

QLineEdit* inputOf(PayrollRunPage* page, const char* tag, const char* key) {
    PayrollEmployeeRow* row = page->rows()->row(QString::fromUtf8(tag));
    return row ? row->field(QString::fromUtf8(key)) : nullptr;
}

void clearField(QLineEdit* edit) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
}

const Payslip* slipOf(const PayrollRunPage* page, const char* tag) {
    for (const Payslip& slip : page->currentRun()->payslips)
        if (slip.personTag == QString::fromUtf8(tag)) return &slip;
    return nullptr;
}

} // namespace PayrollRunTesting

using namespace PayrollRunTesting;

class PayrollRunPageTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { PayslipPdfExport::install(nullptr); }
    void newMonthIsADraftOfTheActiveEmployees();
    void typingRecomputesAndKeepsTheTexts();
    void fixedModeOffersDaysAndAmounts();
    void storedFractionShowsAsStored();
    void lockedRunHasNoFields();
    void ratesWarning_data();
    void ratesWarning();
    void saveSaysSavedOnlyWhenStored();
    void deletingARunWithPayments();
    void refusedDeleteKeepsThePage();
    void leavingWithInputsAsksFirst_data() { PayrollPagesHarness::leavingTable(); }
    void leavingWithInputsAsksFirst();
    void exportThroughTheDouble();
    void cardsStandSideBySideWhenWide();
    void fitsEveryWidth_data();
    void fitsEveryWidth();
    void aPaidRunFitsAPhone_data();
    void aPaidRunFitsAPhone();
    void screens();
};

void PayrollRunPageTest::newMonthIsADraftOfTheActiveEmployees() {
    PayrollPagesHarness h;
    seedRunBooks();
    storedRun(6);
    auto* page = h.open(new PayrollRunPage(1403, 7));
    QVERIFY(page->currentRun());
    const PayrollRun& run = *page->currentRun();
    QCOMPARE(int(run.payslips.size()), 3);
    QCOMPARE(run.id, std::int64_t(2));
    QCOMPARE(run.status, PayrollRunStatus::draft);
    QCOMPARE(page->titleText()->text(), AmountText::localizeDigits(QStringLiteral("لیست حقوق مهر 1403")));
    for (PayrollEmployeeRow* row : page->rows()->allRows())
        QCOMPARE(row->workText()->text(), QStringLiteral("۳۰ روز کارکرد"));
    // Not stored: no delete, and leaving stores nothing.
    QVERIFY(!page->deleteButton()->isVisibleTo(page));
    QVERIFY(page->saveButton()->isVisibleTo(page));
    h.nav->pop();
    h.settle();
    QVERIFY(!PayrollService::payrollRunFor(1403, 7));
}

void PayrollRunPageTest::typingRecomputesAndKeepsTheTexts() {
    PayrollPagesHarness h;
    seedRunBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    const double netBefore = slipOf(page, "P1")->netPay();
    page->rows()->toggleRow(QStringLiteral("P1"));
    h.settle();
    QLineEdit* overtime = inputOf(page, "P1", "ot");
    QVERIFY(overtime);
    overtime->setFocus();
    typeText(overtime, QStringLiteral("۱۰"));
    h.settle();
    // The same field, still focused, and the run computed with 10 hours.
    QCOMPARE(inputOf(page, "P1", "ot"), overtime);
    QVERIFY(overtime->hasFocus());
    QCOMPARE(page->inputsFor(QStringLiteral("P1")).overtimeHours, 10.0);
    QCOMPARE(page->inputsFor(QStringLiteral("P1")).workedDays, 30.0);
    QVERIFY(slipOf(page, "P1")->netPay() > netBefore);
    QCOMPARE(page->rows()->row(QStringLiteral("P1"))->workText()->text(),
             QStringLiteral("۳۰ روز کارکرد  •  ۱۰ ساعت اضافه‌کاری"));
    QCOMPARE(page->rows()->rebuilds(), 1);

    // Clearing the days counts 0, not the default.
    clearField(inputOf(page, "P1", "days"));
    h.settle();
    QCOMPARE(page->inputsFor(QStringLiteral("P1")).workedDays, 0.0);
    QCOMPARE(page->inputsFor(QStringLiteral("P1")).overtimeHours, 10.0);

    // Another row closes this one; opening it again shows the texts as typed.
    page->rows()->row(QStringLiteral("P2"))->header()->click();
    h.settle();
    QCOMPARE(page->rows()->openRow(), QStringLiteral("P2"));
    QVERIFY(!inputOf(page, "P1", "ot"));
    QVERIFY(inputOf(page, "P2", "ot"));
    page->rows()->row(QStringLiteral("P2"))->header()->click();
    h.settle();
    QVERIFY(page->rows()->openRow().isEmpty());
    page->rows()->row(QStringLiteral("P1"))->header()->click();
    h.settle();
    QCOMPARE(inputOf(page, "P1", "ot")->text(), QStringLiteral("۱۰"));
    QCOMPARE(inputOf(page, "P1", "days")->text(), QString());
    // Ali was never edited: no entry of his own.
    QCOMPARE(page->inputsFor(QStringLiteral("P2")).workedDays, 30.0);
}

void PayrollRunPageTest::fixedModeOffersDaysAndAmounts() {
    PayrollPagesHarness h;
    seedRunBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    PayrollEmployeeRow* reza = page->rows()->row(QStringLiteral("P3"));
    QVERIFY(reza->fixedBadge()->isVisibleTo(page));
    QVERIFY(!page->rows()->row(QStringLiteral("P1"))->fixedBadge()->isVisibleTo(page));
    page->rows()->toggleRow(QStringLiteral("P3"));
    h.settle();
    QStringList offered;
    for (const PayrollInputSpec& spec : PayrollRunRows::inputSpecs())
        if (inputOf(page, "P3", spec.key)) offered << QString::fromLatin1(spec.key);
    QCOMPARE(offered, (QStringList{"days", "eidi", "bonus", "leave", "loan", "advance", "other"}));
    // An amount typed with grouping and a decimal point reads as shown.
    QLineEdit* bonus = inputOf(page, "P3", "bonus");
    bonus->setFocus();
    typeText(bonus, QStringLiteral("1234.5"));
    h.settle();
    QCOMPARE(page->inputsFor(QStringLiteral("P3")).bonus, 1234.5);
    QCOMPARE(PayrollUi::parseAmount(bonus->text()), 1234.5);
}

void PayrollRunPageTest::storedFractionShowsAsStored() {
    PayrollPagesHarness h;
    seedRunBooks();
    PayrollInputs sara;
    sara.overtimeHours = 7.5;
    const PayrollRun built = PayrollService::buildPayrollRun(PayrollService::payrollEmployees(), std::nullopt,
                                                             {{QStringLiteral("P1"), sara}}, 7,
                                                             PayrollService::ratesForYear(1403), 1403);
    QVERIFY(await(PayrollService::savePayrollRun(built)).isDone());
    auto* page = h.open(new PayrollRunPage(1403, 7));
    page->rows()->toggleRow(QStringLiteral("P1"));
    h.settle();
    QCOMPARE(PayrollUi::parseAmount(inputOf(page, "P1", "ot")->text()), 7.5);
    QCOMPARE(page->rows()->row(QStringLiteral("P1"))->workText()->text(),
             AmountText::localizeFigure(QStringLiteral("30 روز کارکرد  •  7.5 ساعت اضافه‌کاری")));
    QCOMPARE(page->inputsFor(QStringLiteral("P1")).overtimeHours, 7.5);
    // Untouched, the stored run keeps its 7.5 hours.
    QCOMPARE(PayrollService::payrollRunFor(1403, 7)->inputsFor(QStringLiteral("P1")).overtimeHours, 7.5);
}

void PayrollRunPageTest::lockedRunHasNoFields() {
    PayrollPagesHarness h;
    seedRunBooks();
    const PayrollRun run = storedRun();
    QVERIFY(await(PayrollService::postPayrollPayment(QStringLiteral("1403/07/30"), PayrollPaymentKind::salary, run,
                                                     QStringLiteral("B1"), run.payslips[0].netPay(),
                                                     run.payslips[0].personTag, run.payslips[0].personName))
                .isDone());
    // Ali leaves afterwards: the locked run still shows his payslip.
    Json persons = PayrollPagesHarness::persons();
    persons[1]["Payroll"]["Active"] = false;
    PayrollPagesHarness::setPersons(persons);
    auto* page = h.open(new PayrollRunPage(1403, 7));
    QVERIFY(page->isLocked());
    QCOMPARE(int(page->currentRun()->payslips.size()), 3);
    QVERIFY(page->rows()->card()->findChild<QWidget*>(QStringLiteral("payroll-lock"))->isVisibleTo(page));
    QCOMPARE(page->rows()->card()->subtitleText()->text(),
             QStringLiteral("این دوره پرداخت شده و دیگر محاسبه مجدد نمی‌شود"));
    page->rows()->toggleRow(QStringLiteral("P1"));
    h.settle();
    QVERIFY(page->rows()->row(QStringLiteral("P1"))->detail()->isVisibleTo(page));
    for (const PayrollInputSpec& spec : PayrollRunRows::inputSpecs())
        QVERIFY(!inputOf(page, "P1", spec.key));
    QVERIFY(page->deleteButton()->isVisibleTo(page));
}

void PayrollRunPageTest::ratesWarning_data() {
    QTest::addColumn<bool>("withRates");
    QTest::addColumn<bool>("allFixed");
    QTest::addColumn<QString>("expected"); // "", "missing", "unconfirmed"
    QTest::newRow("no rates, formula employees") << false << false << "missing";
    QTest::newRow("no rates, all fixed") << false << true << "";
    QTest::newRow("confirmed rates") << true << false << "";
}

void PayrollRunPageTest::ratesWarning() {
    QFETCH(bool, withRates);
    QFETCH(bool, allFixed);
    QFETCH(QString, expected);
    PayrollPagesHarness h;
    using H = PayrollPagesHarness;
    const PayrollMode mode = allFixed ? PayrollMode::fixed : PayrollMode::formula;
    H::setPersons(Json::array({H::person("P1", "Sara", H::employee("P1", "Sara", 20'000'000, mode)),
                               H::person("P2", "Ali", H::employee("P2", "Ali", 15'000'000, mode))}));
    if (withRates) H::setRates(1403, 10'000'000);
    auto* page = h.open(new PayrollRunPage(1403, 7));
    auto* warning = H::shown<RatesWarning>(page);
    if (expected.isEmpty()) {
        QVERIFY(!warning);
    } else {
        QVERIFY(warning);
        QCOMPARE(warning->missing(), expected == QLatin1String("missing"));
    }
    // The run is computed either way.
    QCOMPARE(int(page->currentRun()->payslips.size()), 2);
}

void PayrollRunPageTest::saveSaysSavedOnlyWhenStored() {
    PayrollPagesHarness h;
    h.useServer();
    seedRunBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    page->rows()->toggleRow(QStringLiteral("P1"));
    h.settle();
    QLineEdit* bonus = inputOf(page, "P1", "bonus");
    bonus->setFocus();
    typeText(bonus, QStringLiteral("500000"));
    h.settle();

    // Refused: no "saved", the page keeps the edit and says why.
    PayrollPagesHarness::makeReadOnly(Database::payrollCTRL());
    page->saveButton()->click();
    QTRY_COMPARE(PayrollPagesHarness::toastCaption(), QStringLiteral("ذخیره نشد"));
    QVERIFY(!PayrollService::payrollRunFor(1403, 7));
    QCOMPARE(page->inputsFor(QStringLiteral("P1")).bonus, 500000.0);
    QCOMPARE(h.nav->top(), page);
    QVERIFY(!page->deleteButton()->isVisibleTo(page));

    dynamic_cast<PostgresBackend*>(Database::payrollCTRL().store()->backend().get())->setReadOnly(false);
    page->saveButton()->click();
    QTRY_COMPARE(PayrollPagesHarness::toastCaption(), QStringLiteral("ذخیره شد"));
    QCOMPARE(PayrollPagesHarness::toastText(), AmountText::localizeDigits(QStringLiteral("لیست حقوق مهر 1403 ثبت شد.")));
    const std::optional<PayrollRun> stored = PayrollService::payrollRunFor(1403, 7);
    QVERIFY(stored);
    QCOMPARE(stored->inputsFor(QStringLiteral("P1")).bonus, 500000.0);
    QCOMPARE(stored->tag, page->currentRun()->tag);
    QVERIFY(page->deleteButton()->isVisibleTo(page));
}

void PayrollRunPageTest::deletingARunWithPayments() {
    PayrollPagesHarness h;
    seedRunBooks();
    const PayrollRun run = storedRun();
    const Payslip& first = run.payslips[0];
    QVERIFY(await(PayrollService::postPayrollPayment(QStringLiteral("1403/07/30"), PayrollPaymentKind::salary, run,
                                                     QStringLiteral("B1"), first.netPay(), first.personTag,
                                                     first.personName))
                .isDone());
    QCOMPARE(Database::expenceCTRL().get(QStringLiteral("ExpencesList")).size(), std::size_t(1));
    auto* page = h.open(new PayrollRunPage(1403, 7));
    QPointer<PayrollRunPage> alive(page);
    page->deleteButton()->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    QString message;
    for (QWidget* w : PayrollPagesHarness::topDialog()->findChildren<QWidget*>())
        if (auto* block = qobject_cast<TextBlock*>(w); block && block->text().startsWith(QStringLiteral("این دوره")))
            message = block->text();
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->text().startsWith(QStringLiteral("این دوره")))
            message = label->text();
    QVERIFY2(message.contains(QStringLiteral("۱ پرداخت")), qPrintable(message));
    bool pressed = false;
    for (QPushButton* button : PayrollPagesHarness::topDialog()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("حذف دوره")) {
            button->click();
            pressed = true;
            break;
        }
    QVERIFY(pressed);
    QTRY_VERIFY(!alive || h.nav->top() != alive.data());
    QVERIFY(!PayrollService::payrollRunFor(1403, 7));
    QCOMPARE(Database::expenceCTRL().get(QStringLiteral("ExpencesList")).size(), std::size_t(0));
    QCOMPARE(Database::bankCTRL().get(QStringLiteral("BanksList"))[0]["Movements"].size(), std::size_t(0));
}

void PayrollRunPageTest::refusedDeleteKeepsThePage() {
    PayrollPagesHarness h;
    h.useServer();
    seedRunBooks();
    storedRun();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    PayrollPagesHarness::makeReadOnly(Database::payrollCTRL());
    page->deleteButton()->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    for (QPushButton* button : PayrollPagesHarness::topDialog()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("حذف دوره")) {
            button->click();
            break;
        }
    QTRY_COMPARE(PayrollPagesHarness::toastCaption(), QStringLiteral("حذف نشد"));
    QCOMPARE(h.nav->top(), page);
    QVERIFY(PayrollService::payrollRunFor(1403, 7));
}

// A typed bonus: Escape and the back button ask before it is lost; staying
// keeps it, leaving drops it, saving stores the run.
void PayrollRunPageTest::leavingWithInputsAsksFirst() {
    QFETCH(bool, escape);
    QFETCH(QString, answer);
    QFETCH(bool, stays);
    QFETCH(bool, stored);
    PayrollPagesHarness h;
    seedRunBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7));
    page->rows()->toggleRow(QStringLiteral("P1"));
    h.settle();
    QLineEdit* bonus = inputOf(page, "P1", "bonus");
    h.putCaretIn(bonus);
    if (answer != QLatin1String("none")) typeText(bonus, QStringLiteral("500000"));
    h.settle();
    QCOMPARE(h.leave(page, escape, answer), answer != QLatin1String("none"));
    QTRY_COMPARE(h.nav->top() == page, stays);
    const std::optional<PayrollRun> run = PayrollService::payrollRunFor(1403, 7);
    QCOMPARE(run.has_value(), stored);
    if (stored) QCOMPARE(run->inputsFor(QStringLiteral("P1")).bonus, 500000.0);
    if (stays) {
        QCOMPARE(page->inputsFor(QStringLiteral("P1")).bonus, 500000.0);
        QCOMPARE(PayrollUi::parseAmount(inputOf(page, "P1", "bonus")->text()), 500000.0);
        // Leaving still asks.
        QVERIFY(h.leave(page, escape, QStringLiteral("outside")));
        QCOMPARE(h.nav->top(), page);
    }
}

void PayrollRunPageTest::exportThroughTheDouble() {
    PayrollPagesHarness h;
    seedRunBooks();
    RecordingPayslipExport double_;
    PayslipPdfExport::install(&double_);
    auto* page = h.open(new PayrollRunPage(1403, 7));

    // The PDF button asks what to print.
    page->pdfButton()->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    QVERIFY(PayrollPagesHarness::showsText(PayrollPagesHarness::topDialog(), QStringLiteral("چه چیزی چاپ شود؟")) ||
            PayrollPagesHarness::topDialog()->findChild<QWidget*>(QStringLiteral("payroll-export-choice")));
    QVERIFY(PayrollPagesHarness::pressInDialog(QStringLiteral("payroll-export-summary")));
    QTRY_COMPARE(double_.calls.size(), 1);
    QCOMPARE(double_.calls[0].kind, PayslipExportKind::summary);
    QVERIFY(double_.calls[0].initialLandscape);
    QVERIFY(!double_.calls[0].only);
    QCOMPARE(double_.calls[0].title, QStringLiteral("خروجی لیست حقوق"));

    page->pdfButton()->click();
    QTRY_VERIFY(PayrollPagesHarness::topDialog());
    QVERIFY(PayrollPagesHarness::pressInDialog(QStringLiteral("payroll-export-payslips")));
    QTRY_COMPARE(double_.calls.size(), 2);
    QCOMPARE(double_.calls[1].kind, PayslipExportKind::payslips);
    QVERIFY(!double_.calls[1].initialLandscape);
    QVERIFY(!double_.calls[1].only);

    // One employee's payslip: no question, portrait, that payslip alone.
    page->rows()->toggleRow(QStringLiteral("P2"));
    h.settle();
    page->rows()->row(QStringLiteral("P2"))->payslipButton()->click();
    QTRY_COMPARE(double_.calls.size(), 3);
    QVERIFY(!PayrollPagesHarness::topDialog());
    QCOMPARE(double_.calls[2].kind, PayslipExportKind::payslips);
    QVERIFY(!double_.calls[2].initialLandscape);
    QVERIFY(double_.calls[2].only);
    QCOMPARE(double_.calls[2].only->personTag, QStringLiteral("P2"));
    QCOMPARE(double_.calls[2].title, QStringLiteral("خروجی فیش حقوقی"));

    // Without an exporter the button does nothing and writes nothing.
    PayslipPdfExport::install(nullptr);
    page->rows()->row(QStringLiteral("P2"))->payslipButton()->click();
    QCoreApplication::processEvents();
    QCOMPARE(double_.calls.size(), 3);
    QVERIFY(!PayrollPagesHarness::topDialog());
    QVERIFY(QDir(h.tmp.path()).entryList(QStringList{QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}

void PayrollRunPageTest::cardsStandSideBySideWhenWide() {
    PayrollPagesHarness h;
    seedRunBooks();
    auto* page = h.open(new PayrollRunPage(1403, 7), 1100);
    QVERIFY(page->isWide());
    const QRect rows = page->rows()->geometry();
    const QRect side = page->sideColumn()->geometry();
    QCOMPARE(rows.top(), side.top());
    // Right to left: the employees card at the start (right), three fifths.
    QVERIFY(rows.left() > side.left());
    QVERIFY(rows.width() > side.width());
    h.window->resize(800, 800);
    h.settle();
    QVERIFY(!page->isWide());
    QVERIFY(page->sideColumn()->geometry().top() > page->rows()->geometry().bottom());
}

void PayrollRunPageTest::fitsEveryWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (const int width : {1280, 1024, 420})
        for (const bool dark : {false, true})
            QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
}

// Totals, figures, the status badge and the pay buttons stay inside the
// window at every width: no content wider than the page's scroll.
void PayrollRunPageTest::fitsEveryWidth() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    PayrollPagesHarness h;
    seedRunBooks();
    // A stored run with one salary paid: the payments card offers the rest.
    AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> { co_return true; };
    const PayrollRun run = storedRun();
    const Payslip& first = run.payslips[0];
    QVERIFY(await(PayrollService::postPayrollPayment(QStringLiteral("1403/07/30"), PayrollPaymentKind::salary, run,
                                                     QStringLiteral("B1"), first.netPay(), first.personTag,
                                                     first.personName))
                .isDone());
    AccountConfig::outflowPrompt() = nullptr;
    AppTheme::setDarkMode(dark);
    auto* page = h.open(new PayrollRunPage(1403, 7), width);
    page->rows()->toggleRow(first.personTag);
    h.settle();
    QStringList faults = ControlFits::faults(page);
    // The page itself no wider than the window: nothing asks for more room.
    if (static_cast<QWidget*>(page)->minimumSizeHint().width() > width || page->width() > width)
        faults << QStringLiteral("the page %1 wide (asks for %2) in a window %3 wide")
                      .arg(page->width())
                      .arg(static_cast<QWidget*>(page)->minimumSizeHint().width())
                      .arg(h.window->width());
    AppTheme::setDarkMode(false);
    faults << TextFits::cutTexts(page);
    QVERIFY2(faults.isEmpty(), ControlFits::listed(faults).constData());
}

void PayrollRunPageTest::aPaidRunFitsAPhone_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A month paid in full, one employee under a long name and a salary high
// enough for tax: the status, the figures, the paid salaries, taxes and
// insurance with their undo buttons all stay inside a phone's width.
void PayrollRunPageTest::aPaidRunFitsAPhone() {
    QFETCH(bool, dark);
    using H = PayrollPagesHarness;
    PayrollPagesHarness h;
    H::setPersons(Json::array(
        {H::person("P1", "مریم", H::employee("P1", "مریم احمدی", 0)),
         H::person("P2", "محمدحسین عبدالرحیم‌زاده اصفهانی",
                   H::employee("P2", "محمدحسین عبدالرحیم‌زاده اصفهانی احمدی", 185'000'000, PayrollMode::fixed),
                   "احمدی")}));
    PayrollRates rates = PayrollService::defaultRatesFor(1403);
    rates.minimumWage = 104'000'000;
    rates.taxBrackets = {TaxBracket{100'000'000.0, 0}, TaxBracket{std::nullopt, 0.1}};
    rates.confirmed = true;
    QVERIFY(await(PayrollService::savePayrollRates(rates)).isStored());
    QVERIFY(await(AccountConfig::banks().persist(Json::array({runAccount("B1", "ملت", 9'000'000'000)}))).isStored());
    AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> { co_return true; };
    const PayrollRun stored = storedRun();
    PayrollChange change;
    change.run = stored;
    for (const Payslip& slip : stored.payslips) {
        change = await(PayrollService::postPayrollPayment(QStringLiteral("1403/07/30"), PayrollPaymentKind::salary,
                                                          *change.run, QStringLiteral("B1"), slip.netPay(),
                                                          slip.personTag, slip.personName));
        QVERIFY(change.isDone());
    }
    for (const PayrollPaymentKind kind : {PayrollPaymentKind::insurance, PayrollPaymentKind::tax}) {
        QVERIFY(change.run->remainingFor(kind) > 0);
        change = await(PayrollService::postPayrollPayment(QStringLiteral("1403/07/30"), kind, *change.run,
                                                          QStringLiteral("B1"), change.run->remainingFor(kind)));
        QVERIFY(change.isDone());
    }
    AccountConfig::outflowPrompt() = nullptr;
    QCOMPARE(change.run->status, PayrollRunStatus::paid);
    AppTheme::setDarkMode(dark);
    const auto lightAgain = qScopeGuard([] { AppTheme::setDarkMode(false); });
    auto* page = h.open(new PayrollRunPage(1403, 7), 420);
    const QStringList faults = H::layoutFaults(page);
    const QHash<QWidget*, QList<LayoutAuditing::DrawnText>> drawn = LayoutAuditing::drawnTextsOf(page->window());
    QVERIFY2(faults.isEmpty(), ControlFits::listed(faults).constData());

    // Each card's figure at a size that reads, its unit inside the card.
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    const QList<LedgerStat*> stats = H::allShown<LedgerStat>(page);
    QCOMPARE(stats.size(), 4);
    for (LedgerStat* stat : stats) {
        const QRectF card(stat->mapTo(page->window(), QPoint()), stat->size());
        QStringList figure;
        for (const LayoutAuditing::DrawnText& item : drawn.value(stat)) {
            if (!item.text.endsWith(stat->value()) && item.text != stat->unit()) continue;
            // The size as drawn: the font's, times the painter's scale.
            const QFontMetricsF metrics(item.font);
            const qreal size =
                item.font.pointSizeF() * dpi / 72 * item.box.height() / (metrics.ascent() + metrics.descent());
            figure << item.text + QStringLiteral(" at ") + QString::number(size, 'f', 1);
            QVERIFY2(size >= LedgerStat::kFigureFloor - 0.05, qPrintable(figure.join(QStringLiteral(", "))));
            QVERIFY2(card.contains(item.box), qPrintable(stat->label()));
        }
        QCOMPARE(figure.size(), 2);
    }

    // The top card's unit whole beside its figure at every phone width
    // about this one: a scroll bar or a frame takes a few pixels of it.
    auto* hero = page->findChild<ReportHero*>(QStringLiteral("payroll-run-hero"));
    QVERIFY(hero);
    QStringList cut;
    for (int width = 400; width <= 440; width += 2) {
        page->window()->resize(width, page->window()->height());
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        const QRectF unit = hero->unitRect();
        if (unit.isEmpty() || !QRectF(hero->figureRoom()).contains(unit) || !hero->frame().contains(unit))
            cut << QString::number(width);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("«تومان ایران» cut at ") + cut.join(u' ')));
}

// The run page with an open row and a part-paid payments card, both themes.
void PayrollRunPageTest::screens() {
    PayrollPagesHarness h;
    seedRunBooks();
    AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> { co_return true; };
    const PayrollRun run = storedRun();
    const Payslip& first = run.payslips[0];
    QVERIFY(await(PayrollService::postPayrollPayment(QStringLiteral("1403/07/30"), PayrollPaymentKind::salary, run,
                                                     QStringLiteral("B1"), first.netPay(), first.personTag,
                                                     first.personName))
                .isDone());
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    for (const QString& folder : folders)
        QVERIFY(QDir().mkpath(folder));
    // Wide, and at a phone's width with the whole page in reach.
    for (const auto& [width, name] : {std::pair{1200, "payroll-run-page-"}, std::pair{420, "payroll-run-page-narrow-"}})
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            auto* page = h.open(new PayrollRunPage(1403, 7), width);
            page->rows()->toggleRow(first.personTag);
            h.window->resize(width, 1500);
            h.settle();
            const QImage image = h.window->grab().toImage();
            for (const QString& folder : folders)
                QVERIFY(image.save(folder + QLatin1Char('/') + QLatin1String(name) +
                                   (dark ? QStringLiteral("dark") : QStringLiteral("light")) + QStringLiteral(".png")));
            h.nav->pop();
            h.settle();
        }
    AppTheme::setDarkMode(false);
    AccountConfig::outflowPrompt() = nullptr;
}

QTEST_MAIN(PayrollRunPageTest)
#include "PayrollRunPageTest.moc"
