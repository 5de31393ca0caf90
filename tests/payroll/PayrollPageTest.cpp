// The payroll home over books in a temporary folder on the 10th of Mehr
// 1403: the months that have begun, a past and a future year, the year pills'
// union, the rates warning and when it goes, the figures, and a redraw after
// the rates page it opened closes.
#include "PayrollPagesHarness.h"

#include "widgets/AppTheme.h"

#include "payroll/ui/PayrollPage.h"
#include "payroll/ui/PayrollRatesPage.h"
#include "widgets/LedgerStat.h"

#include <QtTest>

namespace PayrollHomeTesting {

QStringList homeMonths(const QWidget* page) {
    QStringList out;
    for (QWidget* tile : PayrollPagesHarness::allShown<QWidget>(page))
        if (tile->objectName().startsWith(QStringLiteral("payroll-month-")))
            out << tile->findChild<TextBlock*>(QStringLiteral("monthName"))->text();
    return out;
}

QString homeStat(const QWidget* page, const QString& label) {
    for (LedgerStat* stat : PayrollPagesHarness::allShown<LedgerStat>(page))
        if (stat->label() == label) return stat->value();
    return QStringLiteral("<none>");
}

} // namespace PayrollHomeTesting

using namespace PayrollHomeTesting;

class PayrollPageTest : public QObject {
    Q_OBJECT
  private slots:
    void monthsOfTheYears();
    void yearPillsAreTheUnion();
    void warningOnlyWithFormulaEmployees();
    void redrawsAfterTheRatesPageCloses();
    void monthColumns();
    void screens();
};

void PayrollPageTest::monthsOfTheYears() {
    PayrollPagesHarness h;
    auto* page = h.open(new PayrollPage);
    QCOMPARE(page->year(), 1403);
    QCOMPARE(homeMonths(page), (QStringList{"مهر", "شهریور", "مرداد", "تیر", "خرداد", "اردیبهشت", "فروردین"}));
    QVERIFY(h.showsText(page, QStringLiteral("ثبت نشده")));
    page->setYear(1402);
    h.settle();
    const QStringList past = homeMonths(page);
    QCOMPARE(past.size(), 12);
    QCOMPARE(past.first(), QStringLiteral("اسفند"));
    QCOMPARE(past.last(), QStringLiteral("فروردین"));
    page->setYear(1404);
    h.settle();
    QVERIFY(homeMonths(page).isEmpty());
    QVERIFY(h.showsText(page, QStringLiteral("سال ۱۴۰۴ هنوز شروع نشده است.")));
}

void PayrollPageTest::yearPillsAreTheUnion() {
    PayrollPagesHarness h;
    h.setRates(1398, 5'000'000);
    auto* page = h.open(new PayrollPage);
    QCOMPARE(page->offeredYears(), (QList<int>{1404, 1403, 1402, 1398}));
    QVERIFY(h.shown<PayrollChip>(page, "payroll-year-1403")->chosen());
    h.shown<QAbstractButton>(page, "payroll-year-1398")->click();
    h.settle();
    QCOMPARE(page->year(), 1398);
    QCOMPARE(homeMonths(page).size(), 12);
}

void PayrollPageTest::warningOnlyWithFormulaEmployees() {
    PayrollPagesHarness h;
    auto* page = h.open(new PayrollPage);
    QCOMPARE(homeStat(page, QStringLiteral("کارکنان فعال")), QStringLiteral("۰"));
    QVERIFY(!h.shown(page, "ratesWarning"));
    h.setPersons(Json::array({h.person("P1", "Sara", h.employee("P1", "Sara", 0, PayrollMode::fixed))}));
    page->redraw();
    h.settle();
    QVERIFY(!h.shown(page, "ratesWarning"));
    h.setPersons(Json::array({h.person("P1", "Sara", h.employee("P1", "Sara", 0))}));
    page->redraw();
    h.settle();
    auto* missing = h.shown<RatesWarning>(page, "ratesWarning");
    QVERIFY(missing);
    QVERIFY(missing->missing());
    // A year after one with rates: carried forward, not confirmed.
    h.setRates(1402, 8'000'000);
    page->redraw();
    h.settle();
    QVERIFY(!h.shown<RatesWarning>(page, "ratesWarning")->missing());
    QCOMPARE(homeStat(page, QStringLiteral("کارکنان فعال")), QStringLiteral("۱"));
}

void PayrollPageTest::redrawsAfterTheRatesPageCloses() {
    PayrollPagesHarness h;
    h.setPersons(Json::array({h.person("P1", "Sara", h.employee("P1", "Sara", 0))}));
    h.setRates(1402, 8'000'000);
    auto* page = h.open(new PayrollPage);
    QVERIFY(h.shown(page, "ratesWarning"));
    h.shown<QAbstractButton>(page, "ratesWarningButton")->click();
    h.settle();
    auto* rates = qobject_cast<PayrollRatesPage*>(h.nav->top());
    QVERIFY(rates);
    QCOMPARE(rates->year(), 1403);
    h.shown<QAbstractButton>(rates, "payroll-rates-save")->click();
    QTRY_COMPARE(h.nav->top(), static_cast<QWidget*>(page));
    QTRY_VERIFY(!h.shown(page, "ratesWarning"));
}

void PayrollPageTest::monthColumns() {
    QCOMPARE(PayrollPage::monthColumns(200), 1);
    QCOMPARE(PayrollPage::monthColumns(509), 1);
    QCOMPARE(PayrollPage::monthColumns(510), 2);
    QCOMPARE(PayrollPage::monthColumns(1030), 4);
    QCOMPARE(PayrollPage::monthColumns(5000), 4);
}

// The payroll home with a year's months and figures, both themes.
void PayrollPageTest::screens() {
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    h.setPersons(Json::array({h.person("P1", "علی رضایی", h.employee("P1", "علی رضایی", 14'000'000)),
                              h.person("P2", "سارا کریمی", h.employee("P2", "سارا کریمی", 9'500'000))}));
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        h.open(new PayrollPage, 1100);
        h.window->resize(1100, 1000);
        h.settle();
        h.savePicture(QStringLiteral("payroll-home"), dark);
        h.nav->pop();
        h.settle();
    }
    AppTheme::setDarkMode(false);
}

QTEST_MAIN(PayrollPageTest)
#include "PayrollPageTest.moc"
