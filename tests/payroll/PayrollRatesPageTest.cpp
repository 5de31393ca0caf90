// The yearly rates page over books in a temporary folder (and on the fake
// server for a refused save): a year carried forward and a year with nothing
// before it, the guidance figures from a typed minimum wage, the bracket table
// with its editor (the very bracket replaced, a second unbounded one
// refused), saving with and without a minimum wage, a refused save that
// keeps the page and its edits, and leaving with unsaved edits.
#include "PayrollPagesHarness.h"

#include "core/AmountText.h"
#include "payroll/ui/PayrollFields.h"
#include "payroll/ui/PayrollRatesPage.h"
#include "support/TypeText.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerBadge.h"
#include "widgets/ReportLine.h"
#include "widgets/SwitchToggle.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

namespace PayrollRatesTesting {

QStringList ratesGuidance(const PayrollRatesPage* page) {
    QStringList out;
    for (ReportLine* line : PayrollPagesHarness::allShown<ReportLine>(page, QStringLiteral("rates-guide-line")))
        out << line->labelText()->text() + QLatin1Char('=') + line->valueText()->text();
    return out;
}

QStringList ratesRows(const PayrollRatesPage* page) {
    QStringList out;
    for (QWidget* row : PayrollPagesHarness::allShown<QWidget>(page, QStringLiteral("rates-bracket")))
        out << row->findChild<TextBlock*>(QStringLiteral("bracketRange"))->text() + QLatin1Char('|') +
                   row->findChild<LedgerBadge*>(QStringLiteral("bracketRate"))->shownText();
    return out;
}

} // namespace PayrollRatesTesting

using namespace PayrollRatesTesting;

class PayrollRatesPageTest : public QObject {
    Q_OBJECT
  private slots:
    void aYearWithNothingBeforeShowsTheDefaults();
    void aYearCarriedForwardWarnsAndSavesConfirmed();
    void guidanceFollowsTheTypedWage();
    void bracketsAddRemoveAndEdit();
    void saveNeedsAMinimumWage();
    void aRefusedSaveKeepsThePageAndItsEdits();
    void leavingWithEditsAsksFirst_data() { PayrollPagesHarness::leavingTable(); }
    void leavingWithEditsAsksFirst();
    void theColumnsFollowTheWidthFromTheStart_data();
    void theColumnsFollowTheWidthFromTheStart();
    void fitsAPhone();
    void screens();
};

void PayrollRatesPageTest::aYearWithNothingBeforeShowsTheDefaults() {
    PayrollPagesHarness h;
    auto* page = h.open(new PayrollRatesPage(1403));
    QCOMPARE(page->minimumWageField()->text(), QString());
    QCOMPARE(page->roundingField()->text(), QStringLiteral("1"));
    QStringList shares;
    for (TextBlock* box : h.allShown<TextBlock>(page, QStringLiteral("sharePercent"))) shares << box->text();
    QCOMPARE(shares, (QStringList{QStringLiteral("\u200E۷٫۰٪"), QStringLiteral("\u200E۲۰٫۰٪"), QStringLiteral("\u200E۳٫۰٪")}));
    QCOMPARE(h.shown<ReportLine>(page, "rates-employer-total")->valueText()->text(), QStringLiteral("\u200E۲۳٫۰٪"));
    QCOMPARE(h.shown<ReportLine>(page, "rates-insurance-total")->valueText()->text(), QStringLiteral("\u200E۳۰٫۰٪"));
    QCOMPARE(h.shown<QComboBox>(page, "rates-multiple")->currentData().toInt(), 7);
    QCOMPARE(ratesRows(page), (QStringList{QStringLiteral("از ۰ تا ۰|معاف"), QStringLiteral("از ۰ به بالا|\u200E۱۰٪")}));
    // The rate badges draw a glyph the icon font has, never an empty box.
    QCOMPARE(h.badgesWithoutGlyph(page), QStringList());
    QVERIFY(h.shown<SwitchToggle>(page, "rates-reduces-tax")->isOn());
    QVERIFY(!h.shown(page, "ratesWarning"));
    QVERIFY(!h.shown(page, "rates-ceiling-warning"));
    // No stored rates: no green mark on any pill.
    QVERIFY(!h.shown<PayrollChip>(page, "rates-year-1403")->marked());
    QVERIFY(h.shown<PayrollChip>(page, "rates-year-1403")->chosen());
}

void PayrollRatesPageTest::aYearCarriedForwardWarnsAndSavesConfirmed() {
    PayrollPagesHarness h;
    h.setRates(1402, 8'000'000);
    auto* page = h.open(new PayrollRatesPage(1403));
    QCOMPARE(page->minimumWageField()->text(), QStringLiteral("8,000,000"));
    QVERIFY(h.shown(page, "ratesWarning"));
    QVERIFY(!h.shown<PayrollChip>(page, "rates-year-1403")->marked());
    QVERIFY(h.shown<PayrollChip>(page, "rates-year-1402")->marked());
    QPointer<PayrollRatesPage> alive(page);
    h.shown<QAbstractButton>(page, "payroll-rates-save")->click();
    QTRY_VERIFY(!alive);
    QCOMPARE(h.toastCaption(), QStringLiteral("ذخیره شد"));
    QCOMPARE(h.toastText(), QStringLiteral("نرخ‌های سال ۱۴۰۳ ثبت و تأیید شد."));
    const PayrollRates stored = PayrollService::ratesForYear(1403);
    QVERIFY(stored.confirmed);
    QCOMPARE(stored.minimumWage, 8'000'000.0);
    auto* again = h.open(new PayrollRatesPage(1403));
    QVERIFY(h.shown<PayrollChip>(again, "rates-year-1403")->marked());
    QVERIFY(!h.shown(again, "ratesWarning"));
}

void PayrollRatesPageTest::guidanceFollowsTheTypedWage() {
    PayrollPagesHarness h;
    auto* page = h.open(new PayrollRatesPage(1403));
    QVERIFY(ratesGuidance(page).isEmpty());
    typeText(page->minimumWageField()->lineEdit(), QStringLiteral("30"));
    h.settle();
    QCOMPARE(ratesGuidance(page), (QStringList{QStringLiteral("حداقل مزد روزانه=۱"), QStringLiteral("حق اولاد هر فرزند=۳"),
                                          QStringLiteral("سقف دستمزد مشمول بیمه=۲۱۰"), QStringLiteral("سقف عیدی=۹۰")}));
    auto* multiple = h.shown<QComboBox>(page, "rates-multiple");
    multiple->setCurrentIndex(multiple->findData(5));
    emit multiple->activated(multiple->currentIndex());
    h.settle();
    QVERIFY2(ratesGuidance(page).contains(QStringLiteral("سقف دستمزد مشمول بیمه=۱۵۰")), qPrintable(ratesGuidance(page).join(" ; ")));
    // A share stored as 7.5 % stands on its half step.
    page->setShare(0, 0.075);
    h.settle();
    QCOMPARE(h.allShown<QSlider>(page, "shareSlider").first()->value(), 15);
    QCOMPARE(h.allShown<TextBlock>(page, "sharePercent").first()->text(), QStringLiteral("\u200E۷٫۵٪"));
    page->minimumWageField()->lineEdit()->selectAll();
    QTest::keyClick(page->minimumWageField()->lineEdit(), Qt::Key_Delete);
    h.settle();
    QVERIFY(ratesGuidance(page).isEmpty());
}

void PayrollRatesPageTest::bracketsAddRemoveAndEdit() {
    PayrollPagesHarness h;
    auto* page = h.open(new PayrollRatesPage(1403));
    // Two equal brackets: editing the second changes that one only.
    page->addBracket();
    page->addBracket();
    h.settle();
    const int secondAdded = page->brackets().back().id;
    page->replaceBracket(secondAdded, TaxBracket{5'000'000.0, 0.2});
    h.settle();
    QCOMPARE(ratesRows(page), (QStringList{QStringLiteral("از ۰ تا ۰|معاف"), QStringLiteral("از ۰ تا ۰|\u200E۱۰٪"),
                                      QStringLiteral("از ۰ تا ۵,۰۰۰,۰۰۰|\u200E۲۰٪"),
                                      QStringLiteral("از ۵,۰۰۰,۰۰۰ به بالا|\u200E۱۰٪")}));
    // The editor: the last-bracket switch is off limits while another bracket has no ceiling.
    page->_editBracket(secondAdded);
    h.settle();
    QVERIFY(h.topDialog());
    auto* last = h.topDialog()->findChild<SwitchToggle*>(QStringLiteral("bracketLast"));
    QVERIFY(!last->isEnabled());
    auto* ceiling = h.topDialog()->findChild<AmountField*>(QStringLiteral("bracketCeiling"));
    QCOMPARE(ceiling->text(), QStringLiteral("5,000,000"));
    ceiling->lineEdit()->selectAll();
    typeText(ceiling->lineEdit(), QStringLiteral("6000000"));
    h.topDialog()->findChild<QSlider*>(QStringLiteral("bracketRateSlider"))->setValue(25);
    QVERIFY(h.pressInDialog(QStringLiteral("bracketApply")));
    QTRY_VERIFY(!h.topDialog());
    h.settle();
    QVERIFY(ratesRows(page).contains(QStringLiteral("از ۰ تا ۶,۰۰۰,۰۰۰|\u200E۲۵٪")));
    QCOMPARE(page->brackets().size(), std::size_t(4));
    // Removing every bracket leaves the ceiling warning; saving stores none.
    while (!page->brackets().empty()) page->removeBracket(page->brackets().front().id);
    h.settle();
    QVERIFY(ratesRows(page).isEmpty());
    QVERIFY(h.shown(page, "rates-ceiling-warning"));
    QVERIFY(page->_current().taxBrackets.empty());
}

void PayrollRatesPageTest::saveNeedsAMinimumWage() {
    PayrollPagesHarness h;
    auto* page = h.open(new PayrollRatesPage(1403));
    h.shown<QAbstractButton>(page, "payroll-rates-save")->click();
    h.settle();
    QCOMPARE(h.toastCaption(), QStringLiteral("حداقل حقوق"));
    QCOMPARE(h.nav->top(), page);
    QVERIFY(PayrollService::yearsWithRates().empty());
    // An empty rounding field is stored as 1.
    typeText(page->minimumWageField()->lineEdit(), QStringLiteral("100"));
    page->roundingField()->lineEdit()->clear();
    QCOMPARE(page->_current().roundingUnit, 1.0);
}

void PayrollRatesPageTest::aRefusedSaveKeepsThePageAndItsEdits() {
    PayrollPagesHarness h;
    h.useServer();
    h.makeReadOnly(Database::payrollCTRL());
    auto* page = h.open(new PayrollRatesPage(1403));
    typeText(page->minimumWageField()->lineEdit(), QStringLiteral("9000000"));
    h.shown<QAbstractButton>(page, "payroll-rates-save")->click();
    QTRY_COMPARE(h.toastCaption(), QStringLiteral("ذخیره نشد"));
    QCOMPARE(h.nav->top(), page);
    QCOMPARE(page->minimumWageField()->text(), QStringLiteral("9,000,000"));
}

// A typed minimum wage: Escape and the back button ask before it is lost;
// staying keeps it, leaving drops it, saving stores it.
void PayrollRatesPageTest::leavingWithEditsAsksFirst() {
    QFETCH(bool, escape);
    QFETCH(QString, answer);
    QFETCH(bool, stays);
    QFETCH(bool, stored);
    PayrollPagesHarness h;
    auto* page = h.open(new PayrollRatesPage(1403));
    QLineEdit* wage = page->minimumWageField()->lineEdit();
    h.putCaretIn(wage);
    if (answer != QLatin1String("none")) typeText(wage, QStringLiteral("9000000"));
    QCOMPARE(h.leave(page, escape, answer), answer != QLatin1String("none"));
    QTRY_COMPARE(h.nav->top() == page, stays);
    QCOMPARE(PayrollService::ratesForYear(1403).minimumWage == 9'000'000, stored);
    QCOMPARE(PayrollService::yearsWithRates().empty(), !stored);
    if (stays) {
        QCOMPARE(page->minimumWageField()->text(), QStringLiteral("9,000,000"));
        // Leaving still asks.
        QVERIFY(h.leave(page, escape, QStringLiteral("outside")));
        QCOMPARE(h.nav->top(), page);
    }
}

// The rates page of a year with a minimum wage, both themes.
void PayrollRatesPageTest::theColumnsFollowTheWidthFromTheStart_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("twoColumns");
    QTest::newRow("1280") << 1280 << true;
    QTest::newRow("1024") << 1024 << true;
    QTest::newRow("800") << 800 << false;
    QTest::newRow("420") << 420 << false;
}

// The wage card and the insurance card stand side by side on a wide window
// as soon as the page shows, and stay so once a value is typed.
void PayrollRatesPageTest::theColumnsFollowTheWidthFromTheStart() {
    QFETCH(int, width);
    QFETCH(bool, twoColumns);
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    h.window->resize(width, 800);
    h.settle();
    auto* page = h.open(new PayrollRatesPage(1403), width);
    const auto sideBySide = [&] {
        QWidget* wage = page->minimumWageField();
        QWidget* share = h.shown(page, QStringLiteral("rates-share-0"));
        const QRect a(wage->mapTo(page, QPoint()), wage->size());
        const QRect b(share->mapTo(page, QPoint()), share->size());
        return a.right() < b.left() || b.right() < a.left();
    };
    QCOMPARE(sideBySide(), twoColumns);
    typeText(page->minimumWageField()->lineEdit(), QStringLiteral("12000000"));
    h.settle();
    QCOMPARE(sideBySide(), twoColumns);
}

// At a phone's width every card, the brackets' rows among them, stays inside
// the page's view.
void PayrollRatesPageTest::fitsAPhone() {
    PayrollPagesHarness h({1404, 12, 6});
    PayrollRates rates = PayrollService::defaultRatesFor(1404);
    rates.minimumWage = 104'000'000;
    rates.taxBrackets = {TaxBracket{100'000'000.0, 0}, TaxBracket{std::nullopt, 0.1}};
    rates.confirmed = true;
    QVERIFY(await(PayrollService::savePayrollRates(rates)).isStored());
    h.window->resize(420, 800);
    h.settle();
    auto* page = h.open(new PayrollRatesPage(1404), 420);
    const QStringList faults = PayrollPagesHarness::layoutFaults(page);
    QVERIFY2(faults.isEmpty(), faults.join(QLatin1Char('\n')).toUtf8().constData());
}

void PayrollRatesPageTest::screens() {
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        // 1280 wide: two columns from the start, the brackets' badges with their icons.
        h.open(new PayrollRatesPage(1403), 1280);
        h.window->resize(1280, 1500);
        h.settle();
        h.savePicture(QStringLiteral("payroll-rates-page"), dark);
        h.nav->pop();
        h.settle();
    }
    AppTheme::setDarkMode(false);
}

QTEST_MAIN(PayrollRatesPageTest)
#include "PayrollRatesPageTest.moc"
