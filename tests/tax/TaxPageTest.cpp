// The tax page through its real widgets over books in a temporary folder,
// opened on the 20th day of the fifth month: the period it opens on and the
// season pills, a period across two years, the headline in debt, credit and
// at zero, the empty hint, the taxed-invoices list and its filter, the default
// rate and its chips, payroll remainders, the columns at 999 and 1000 wide,
// the print stand-in and what makes the page compute again.
#include "TaxScreens.h"

#include "core/AmountText.h"
#include "core/Units.h"
#include "platform/Folders.h"
#include "support/TypeText.h"
#include "tax/TaxService.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportLine.h"
#include "widgets/SignedAmount.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Named, not anonymous: the test programs are compiled in unity batches.
namespace TaxPageTesting {

template <typename T = QWidget> T* shown(const QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>(name))
        if (widget->isVisibleTo(root)) return widget;
    return nullptr;
}

template <typename T> QList<T*> allShown(const QWidget* root, const QString& name = QString()) {
    QList<T*> out;
    for (T* widget : root->findChildren<T*>(name))
        if (widget->isVisibleTo(root)) out << widget;
    return out;
}

QStringList texts(const QWidget* root) {
    QStringList out;
    if (!root) return out;
    for (const TextBlock* block : allShown<TextBlock>(root))
        out << block->text();
    return out;
}

LedgerStat* stat(const QWidget* page, const QString& label) {
    for (LedgerStat* card : allShown<LedgerStat>(page))
        if (card->label() == label) return card;
    return nullptr;
}

QAbstractButton* pill(TaxPage* page, int season) {
    return page->seasonPills().at(season - 1);
}

bool chosen(QAbstractButton* button) {
    return button->property("chosen").toBool();
}

void click(QWidget* root, const QString& name) {
    auto* button = shown<QAbstractButton>(root, name);
    QVERIFY2(button, qPrintable(name));
    button->click();
    TaxScreens::settle();
}

QString fa(const QString& latin) {
    return AmountText::localizeDigits(latin);
}

class TaxPageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<TaxScreens>(); }
    void cleanup() { screens.reset(); }

    void opensOnTheSeasonUpToTodayWithItsPillChosen();
    void futureSeasonsAreInertAndTheCurrentOneReachesToday();
    void aPeriodAcrossTwoYears();
    void theHeadlineFollowsTheNetAndTheBalance();
    void aPaymentAloneShowsNoHintAndAReversedPeriodSelectsNothing();
    void theTaxedInvoicesShowTwelveUntilAskedForAll();
    void theDefaultRateStoresOnlyRatesFromZeroToAHundred();
    void aRefusedSettingIsSaid();
    void payrollMonthsOweFromHalfAUnit();
    void cardsStandInTwoColumnsFromAThousand_data();
    void cardsStandInTwoColumnsFromAThousand();
    void nothingStandsOutAtFourHundredTwenty();
    void printingGoesThroughTheStandIn();
    void thePageComputesOnlyWhenItsPeriodChanges();

  private:
    std::unique_ptr<TaxScreens> screens;
};

void TaxPageTest::opensOnTheSeasonUpToTodayWithItsPillChosen() {
    TaxPage* page = screens->open();
    QCOMPARE(page->from(), (JalaliDate{1404, 4, 1}));
    QCOMPARE(page->to(), (JalaliDate{1404, 5, 20}));
    QCOMPARE(page->_periodName(), QStringLiteral("تابستان 1404"));
    QCOMPARE(page->_rangeLabel(), QStringLiteral("1404/04/01 تا 1404/05/20"));
    QVERIFY(chosen(pill(page, 2)));
    for (int season : {1, 3, 4})
        QVERIFY(!chosen(pill(page, season)));
    QCOMPARE(shown<TextBlock>(page, QStringLiteral("tax-season-year"))->text(),
             QStringLiteral("فصل‌های ۱۴۰۴:"));
    // The whole season counts as chosen too.
    page->_setRange({1404, 4, 1}, {1404, 6, 31});
    QVERIFY(chosen(pill(page, 2)));
    QCOMPARE(page->_periodName(), QStringLiteral("تابستان 1404"));
    // Neither the season nor its reach: no name, and the payment's default
    // period is today's season.
    page->_setRange({1404, 4, 1}, {1404, 5, 19});
    QVERIFY(!chosen(pill(page, 2)));
    QCOMPARE(page->_periodName(), QString());
    QCOMPARE(page->defaultPaymentPeriod(), QStringLiteral("تابستان 1404"));
}

void TaxPageTest::futureSeasonsAreInertAndTheCurrentOneReachesToday() {
    TaxPage* page = screens->open();
    page->_setRange({1404, 1, 10}, {1404, 2, 1});
    const int computed = page->recomputeCount();
    for (int season : {3, 4}) {
        QVERIFY(!pill(page, season)->isEnabled());
        QVERIFY(pill(page, season)->property("muted").toBool());
        QTest::mouseClick(pill(page, season), Qt::LeftButton);
    }
    QCOMPARE(page->recomputeCount(), computed);
    QCOMPARE(page->from(), (JalaliDate{1404, 1, 10}));

    pill(page, 2)->click();
    QCOMPARE(page->from(), (JalaliDate{1404, 4, 1}));
    QCOMPARE(page->to(), (JalaliDate{1404, 5, 20}));
    pill(page, 1)->click();
    QCOMPARE(page->from(), (JalaliDate{1404, 1, 1}));
    QCOMPARE(page->to(), (JalaliDate{1404, 3, 31}));
    QCOMPARE(page->_periodName(), QStringLiteral("بهار 1404"));
    TaxScreens::settle();

    // The seasons card: the current row marked, the future ones inert, a past one sets its season.
    auto* card = shown(page, QStringLiteral("tax-seasons-card"));
    QVERIFY(card);
    QVERIFY(shown(card, QStringLiteral("tax-season-2"))->property("current").toBool());
    QVERIFY(!shown(card, QStringLiteral("tax-season-3"))->isEnabled());
    QVERIFY(!shown(card, QStringLiteral("tax-season-4"))->isEnabled());
    click(card, QStringLiteral("tax-season-2"));
    QCOMPARE(page->from(), (JalaliDate{1404, 4, 1}));
    QCOMPARE(page->to(), (JalaliDate{1404, 5, 20}));
}

void TaxPageTest::aPeriodAcrossTwoYears() {
    TaxScreens::setSales(
        Json::array({TaxScreens::invoice("1403/12/15", 30), TaxScreens::invoice("1404/01/20", 40)}));
    TaxPage* page = screens->open();
    page->_setRange({1403, 12, 1}, {1404, 1, 31});
    TaxScreens::settle();
    // The presets of the first year; the seasons of the year the period ends in.
    QCOMPARE(shown<TextBlock>(page, QStringLiteral("tax-season-year"))->text(),
             QStringLiteral("فصل‌های ۱۴۰۳:"));
    for (int season = 1; season <= 4; ++season) {
        QVERIFY(pill(page, season)->isEnabled());
        QVERIFY(!chosen(pill(page, season)));
    }
    QCOMPARE(page->report()->seasons.front().year, 1404);
    auto* card = shown<ReportCard>(page, QStringLiteral("tax-seasons-card"));
    QVERIFY(card && card->subtitleText());
    QVERIFY(card->subtitleText()->text().startsWith(QStringLiteral("سال ۱۴۰۴")));
    QCOMPARE(page->report()->totals.net(), 70.0);
    QCOMPARE(page->_periodName(), QString());
    QCOMPARE(page->defaultPaymentPeriod(), QStringLiteral("تابستان 1404"));
}

void TaxPageTest::theHeadlineFollowsTheNetAndTheBalance() {
    const LedgerTones tones = TaxPage::tones();
    struct Case {
        const char* name;
        double sale;
        double purchase;
        double saleAfterPeriod;
        QString caption;
        double figure;
        QColor colour;
        QString balanceCaption;
        QString balanceFigure;
        QColor balanceColour;
        int purchaseSign;
        QString netLine;
    };
    const std::vector<Case> cases{
        {"nothing", 0, 0, 0, QStringLiteral("بدهی مالیات ارزش افزوده این دوره"), 0, tones.outflow(),
         QStringLiteral("مانده بدهی تا امروز"), QStringLiteral("0"), Database::mutedText(), 0,
         QStringLiteral("بدهی مالیاتی دوره")},
        {"credit", 100, 300, 0, QStringLiteral("اعتبار مالیاتی این دوره"), 200, tones.inflow(),
         QStringLiteral("مانده اعتبار تا امروز"), QStringLiteral("200"), tones.inflow(), -1,
         QStringLiteral("اعتبار مالیاتی دوره")},
        {"debt", 500, 0, 70, QStringLiteral("بدهی مالیات ارزش افزوده این دوره"), 500, tones.outflow(),
         QStringLiteral("مانده بدهی تا امروز"), QStringLiteral("570"), tones.outflow(), 0,
         QStringLiteral("بدهی مالیاتی دوره")},
    };
    for (const Case& c : cases) {
        Json sales = Json::array();
        if (c.sale) sales.push_back(TaxScreens::invoice("1404/04/10", c.sale, c.sale * 10));
        // Saved after the period's end: the balance to date moves, the period does not.
        if (c.saleAfterPeriod) sales.push_back(TaxScreens::invoice("1404/05/25", c.saleAfterPeriod));
        TaxScreens::setSales(sales);
        TaxScreens::setPurchases(c.purchase ? Json::array({TaxScreens::invoice("1404/04/11", c.purchase)})
                                            : Json::array());
        TaxPage* page = screens->open();
        auto* hero = shown<ReportHero>(page, QStringLiteral("tax-headline"));
        QVERIFY2(hero, c.name);
        QVERIFY2(texts(hero).contains(c.caption), c.name);
        QCOMPARE(hero->amount()->value(), c.figure);
        QCOMPARE(hero->amount()->colour(), c.colour);
        QCOMPARE(hero->noteText()->text(),
                 QStringLiteral("۱۴۰۴/۰۴/۰۱ تا ۱۴۰۴/۰۵/۲۰  •  مالیات فروش، منهای مالیات خرید"));
        auto* balance = shown<LedgerPill>(page, QStringLiteral("tax-balance-pill"));
        QCOMPARE(balance->accessibleName(), c.balanceCaption);
        QCOMPARE(balance->accessibleDescription(), c.balanceFigure);
        QCOMPARE(TaxPage::balanceTone(page->report()->balanceToDate), c.balanceColour);
        QCOMPARE(stat(page, QStringLiteral("مالیات خرید"))->sign(), c.purchaseSign);
        QCOMPARE(stat(page, QStringLiteral("مالیات خرید"))->value(), AmountText::formatNumber(c.purchase));
        auto* net = shown<ReportLine>(page, QStringLiteral("tax-net"));
        QCOMPARE(net->labelText()->text(), c.netLine);
        QCOMPARE(net->amount()->value(), c.figure);
        QCOMPARE(bool(shown(page, QStringLiteral("tax-empty-hint-outer"))), c.sale == 0 && c.purchase == 0);
        QCOMPARE(bool(shown(page, QStringLiteral("tax-documents-card"))), c.sale != 0 || c.purchase != 0);
        screens->nav->pop();
        TaxScreens::settle();
    }
}

void TaxPageTest::aPaymentAloneShowsNoHintAndAReversedPeriodSelectsNothing() {
    VatPayment payment;
    payment.tag = QStringLiteral("PAY_1");
    payment.id = 1;
    payment.amount = 40;
    payment.date = QStringLiteral("1404/04/05");
    payment.sourceName = QStringLiteral("ملت");
    payment.period = QStringLiteral("بهار 1404");
    QVERIFY(await(Database::mainCTRL().writeSetting(QStringLiteral("VatPayments"),
                                                    Json::array({payment.toJson()})))
                .isStored());
    TaxScreens::setSales(Json::array({TaxScreens::invoice("1403/12/01", 100)}));
    TaxPage* page = screens->open();
    QVERIFY(!shown(page, QStringLiteral("tax-empty-hint-outer")));
    QVERIFY(!shown(page, QStringLiteral("tax-documents-card")));
    auto* row = shown(page, QStringLiteral("tax-payment-PAY_1"));
    QVERIFY(row);
    QVERIFY(texts(row).contains(QStringLiteral("مالیات بهار 1404")));
    QVERIFY(texts(row).contains(QStringLiteral("۱۴۰۴/۰۴/۰۵  •  ملت")));
    QCOMPARE(stat(page, QStringLiteral("پرداخت‌شده در دوره"))->value(),
             QStringLiteral("40"));
    QCOMPARE(shown<ReportLine>(page, QStringLiteral("tax-paid-in-period"))->amount()->value(), -40.0);

    // The first day after the last: no invoice and no payment is selected.
    TaxScreens::setSales(Json::array({TaxScreens::invoice("1404/04/10", 100)}));
    page->_setRange({1404, 5, 20}, {1404, 4, 1});
    TaxScreens::settle();
    QVERIFY(page->report()->totals.isEmpty());
    QVERIFY(page->report()->payments.empty());
    QCOMPARE(page->report()->paidInPeriod(), 0.0);
    QVERIFY(shown(page, QStringLiteral("tax-empty-hint-outer")));
    QCOMPARE(shown<ReportHero>(page, QStringLiteral("tax-headline"))->amount()->value(), 0.0);
}

void TaxPageTest::theTaxedInvoicesShowTwelveUntilAskedForAll() {
    Json sales = Json::array();
    for (int i = 1; i <= 13; ++i)
        sales.push_back(TaxScreens::invoice(
            QStringLiteral("1404/04/%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(), 10 * i,
            100 * i, 10, i, i == 1 ? "علی" : ""));
    TaxScreens::setSales(sales);
    TaxScreens::setSaleReturns(Json::array({TaxScreens::invoice("1404/04/20", 90, 900, 0, 99)}));
    TaxPage* page = screens->open();
    const auto rows = [page] { return allShown<QWidget>(page, QStringLiteral("tax-doc-row")).size(); };
    const auto more = [page] { return shown<QPushButton>(page, QStringLiteral("tax-docs-more")); };
    QCOMPARE(rows(), 12);
    QCOMPARE(more()->text(), QStringLiteral("نمایش همه (۱۴)"));

    // Chosen from the keyboard: the chip keeps the focus through the redraw.
    shown<QAbstractButton>(page, QStringLiteral("tax-filter-sales"))->setFocus();
    click(page, QStringLiteral("tax-filter-sales"));
    QCOMPARE(page->filter(), TaxPage::DocFilter::sales);
    QCOMPARE(screens->window->focusWidget(), shown<QWidget>(page, QStringLiteral("tax-filter-sales")));
    QCOMPARE(rows(), 12);
    QCOMPARE(more()->text(), QStringLiteral("نمایش همه (۱۳)"));
    click(page, QStringLiteral("tax-docs-more"));
    QCOMPARE(rows(), 13);
    QCOMPARE(more()->text(), QStringLiteral("نمایش کمتر"));
    // The last row is the oldest: the one with a counterparty.
    QVERIFY(
        texts(allShown<QWidget>(page, QStringLiteral("tax-doc-row")).back()).contains(QStringLiteral("علی")));
    QVERIFY(
        texts(allShown<QWidget>(page, QStringLiteral("tax-doc-row")).front()).contains(QStringLiteral("—")));

    // Another chip, or another period, lists at most twelve again.
    click(page, QStringLiteral("tax-filter-all"));
    QCOMPARE(rows(), 12);
    click(page, QStringLiteral("tax-docs-more"));
    QCOMPARE(rows(), 14);
    page->_setRange({1404, 4, 1}, {1404, 5, 19});
    TaxScreens::settle();
    QCOMPARE(rows(), 12);
    QCOMPARE(page->filter(), TaxPage::DocFilter::all);

    // The sale return: its tax negated in amber, its rate of 0 as "—".
    click(page, QStringLiteral("tax-filter-returns"));
    QCOMPARE(page->filter(), TaxPage::DocFilter::returns);
    QCOMPARE(rows(), 1);
    QVERIFY(!more());
    auto* returned = shown(page, QStringLiteral("tax-doc-row"));
    auto* tax = shown(returned, QStringLiteral("tax-doc-tax"))->findChild<SignedAmount*>();
    QCOMPARE(tax->sign(), SignedAmount::Sign::minus);
    QCOMPARE(tax->colour(), TaxPage::amberTone());
    QVERIFY(texts(returned).contains(QStringLiteral("—")));
    QCOMPARE(returned->findChild<LedgerBadge*>()->shownText(), label(VatDocKind::saleReturn));
    // The filter stays through a change of period.
    page->_setRange({1404, 4, 1}, {1404, 5, 20});
    TaxScreens::settle();
    QCOMPARE(page->filter(), TaxPage::DocFilter::returns);

    click(page, QStringLiteral("tax-filter-purchases"));
    QCOMPARE(rows(), 0);
    QVERIFY(shown(page, QStringLiteral("tax-docs-none")));
}

void TaxPageTest::theDefaultRateStoresOnlyRatesFromZeroToAHundred() {
    TaxPage* page = screens->open();
    const int computed = page->recomputeCount();
    QLineEdit* field = page->rateField();
    QCOMPARE(field->text(), QStringLiteral("10"));
    QVERIFY(chosen(page->rateChips().at(0)));
    QVERIFY(!chosen(page->rateChips().at(1)));
    const auto storedRate = [] { return TaxScreens::stored(Database::mainCTRL(), "vatRate"); };

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("9.5"));
    QTRY_COMPARE(storedRate(), Json(9.5));
    QCOMPARE(Database::mainCTRL().vatRate(), 9.5);
    QVERIFY(!chosen(page->rateChips().at(0)) && !chosen(page->rateChips().at(1)));

    // A Persian nine is a nine.
    field->selectAll();
    typeText(field, QStringLiteral("۹"));
    QCOMPARE(field->text(), QStringLiteral("9"));
    QTRY_COMPARE(storedRate().get<double>(), 9.0);
    QVERIFY(chosen(page->rateChips().at(1)));
    QVERIFY(field->hasFocus());

    // Beyond a hundred: kept as typed, nothing stored, nothing said.
    // Pasted whole: typed a digit at a time, 1 and 15 would be stored on the way.
    field->setText(QStringLiteral("150"));
    TaxScreens::settle();
    QCOMPARE(field->text(), QStringLiteral("150"));
    QCOMPARE(storedRate().get<double>(), 9.0);
    QVERIFY(!GlassToast::current());

    page->rateChips().at(0)->click();
    QCOMPARE(field->text(), QStringLiteral("10"));
    QTRY_COMPARE(storedRate().get<double>(), 10.0);
    QVERIFY(chosen(page->rateChips().at(0)));
    QVERIFY(!chosen(page->rateChips().at(1)));
    page->rateChips().at(1)->click();
    QCOMPARE(field->text(), QStringLiteral("9"));
    QTRY_COMPARE(storedRate().get<double>(), 9.0);
    QVERIFY(chosen(page->rateChips().at(1)));
    QVERIFY(!chosen(page->rateChips().at(0)));

    QVERIFY(!page->vatSwitch()->isOn());
    page->vatSwitch()->click();
    QTRY_COMPARE(TaxScreens::stored(Database::mainCTRL(), "vatOnByDefault"), Json(true));
    QVERIFY(page->vatSwitch()->isOn());
    // The settings never recompute the report.
    QCOMPARE(page->recomputeCount(), computed);
}

void TaxPageTest::aRefusedSettingIsSaid() {
    screens->useServer();
    TaxScreens::makePaymentBooksReadOnly();
    TaxPage* page = screens->open();
    page->rateChips().at(1)->click();
    QTRY_COMPARE(TaxScreens::toastCaption(), QStringLiteral("ذخیره نشد"));
    QCOMPARE(TaxScreens::toastText(), WriteOutcome::readOnlyText());
    QCOMPARE(TaxScreens::stored(Database::mainCTRL(), "vatRate"), Json());
}

void TaxPageTest::payrollMonthsOweFromHalfAUnit() {
    const auto run = [](int month, double withheld, double paid) {
        Json slip = Json::object();
        slip["PersonTag"] = "PER_1";
        slip["Earnings"] = Json::array();
        slip["Tax"] = withheld;
        Json payment = Json::object();
        payment["Kind"] = "tax";
        payment["Amount"] = paid;
        Json r = Json::object();
        r["Tag"] = "PRL_" + std::to_string(month);
        r["Year"] = 1404;
        r["Month"] = month;
        r["Payslips"] = Json::array({slip});
        r["Payments"] = Json::array({payment});
        return r;
    };
    TaxScreens::write(Database::payrollCTRL(), "PayrollRuns",
                      Json::array({run(5, 1000, 999.5), run(4, 1000, 999.6)}));
    TaxPage* page = screens->open();
    QCOMPARE(stat(page, QStringLiteral("مالیات حقوق کسرشده"))->value(), QStringLiteral("2,000"));
    auto* paidUp = shown<ReportLine>(page, QStringLiteral("tax-payroll-month-0"));
    auto* owing = shown<ReportLine>(page, QStringLiteral("tax-payroll-month-1"));
    QVERIFY(paidUp && owing);
    QCOMPARE(paidUp->detailText()->text(), QStringLiteral("پرداخت شده"));
    QVERIFY(!paidUp->property("owing").toBool());
    QCOMPARE(owing->detailText()->text(), QStringLiteral("مانده: ۱"));
    QVERIFY(owing->property("owing").toBool());
    QCOMPARE(owing->amount()->colour(), TaxPage::orangeTone());
    QCOMPARE(shown<ReportLine>(page, QStringLiteral("tax-payroll-total"))->amount()->value(), 2000.0);
}

void TaxPageTest::cardsStandInTwoColumnsFromAThousand_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<int>("maxWidth");
    QTest::newRow("999") << 999 << false << 720;
    QTest::newRow("1000") << 1000 << true << 1200;
}

void TaxPageTest::cardsStandInTwoColumnsFromAThousand() {
    QFETCH(int, width);
    QFETCH(bool, twoColumns);
    QFETCH(int, maxWidth);
    TaxPage* page = screens->open(width);
    QCOMPARE(page->width(), width);
    QCOMPARE(page->isWide(), twoColumns);
    QCOMPARE(page->bodyColumn()->maximumWidth(), maxWidth);
    auto* first = shown(page, QStringLiteral("tax-cards-first"));
    auto* second = shown(page, QStringLiteral("tax-cards-second"));
    QCOMPARE(bool(first), twoColumns);
    QCOMPARE(bool(second), twoColumns);
    if (twoColumns) {
        QVERIFY(shown(first, QStringLiteral("tax-return-card")) &&
                shown(first, QStringLiteral("tax-seasons-card")));
        QVERIFY(shown(second, QStringLiteral("tax-payments-card")) &&
                shown(second, QStringLiteral("tax-settings-card")));
        // The first column stands on the right.
        QVERIFY(first->mapTo(page, QPoint()).x() > second->mapTo(page, QPoint()).x());
    }
    QVERIFY(page->bodyColumn()->width() <= maxWidth);
}

void TaxPageTest::nothingStandsOutAtFourHundredTwenty() {
    Json sales = Json::array();
    for (int i = 1; i <= 3; ++i)
        sales.push_back(TaxScreens::invoice("1404/04/10", 123'456'789.0 * i, 1'234'567'890.0 * i, 9, i,
                                            "شرکت بازرگانی با نامی بسیار بلند برای آزمودن"));
    TaxScreens::setSales(sales);
    TaxPage* page = screens->open(420);
    QVERIFY(!page->isWide());
    auto* seasons = shown(page, QStringLiteral("tax-seasons-card"));
    QCOMPARE(seasons->property("form").toString(), QStringLiteral("phone"));
    const QRect inside(0, 0, page->width(), page->height());
    QVERIFY(page->bodyColumn()->width() <= 420 - 32);
    for (const char* name :
         {"tax-headline", "tax-stats", "tax-return-card", "tax-seasons-card", "tax-payments-card",
          "tax-settings-card", "tax-documents-card", "tax-notes", "tax-range"}) {
        QWidget* part = shown(page, QString::fromLatin1(name));
        QVERIFY2(part, name);
        const int left = part->mapTo(page, QPoint()).x();
        QVERIFY2(left >= 0 && left + part->width() <= page->width(), name);
    }
    // Each part is given at least the room it asks for.
    for (ReportLine* line : allShown<ReportLine>(page))
        QVERIFY(line->width() >= line->minimumSizeHint().width());
    for (LedgerStat* card : allShown<LedgerStat>(page)) {
        const int left = card->mapTo(page, QPoint()).x();
        QVERIFY(left >= 0 && left + card->width() <= page->width());
    }
    // Wider again: the table form of the seasons.
    screens->window->resize(700, 800);
    TaxScreens::settle();
    QCOMPARE(shown(page, QStringLiteral("tax-seasons-card"))->property("form").toString(),
             QStringLiteral("table"));
}

void TaxPageTest::printingGoesThroughTheStandIn() {
    TaxPage* page = screens->open();
    page->rateField()->setFocus();
    QTest::keyClick(page->rateField(), Qt::Key_P, Qt::ControlModifier);
    TaxScreens::settle();
    QCOMPARE(TaxScreens::toastText(),
             QStringLiteral("خروجی PDF در نسخه بعدی برنامه می‌آید."));
    // Nothing written under the documents folder.
    QDirIterator files(Folders::current().documents(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        QVERIFY2(!files.next().endsWith(QStringLiteral(".pdf")), qPrintable(files.filePath()));

    // An installed export gets the report shown and its period.
    struct Recording final : TaxPdfExport {
        int calls = 0;
        JalaliDate from, to;
        double net = -1;
        QCoro::Task<void> exportVatStatement(QWidget*, VatReport report, JalaliDate f,
                                             JalaliDate t) override {
            ++calls;
            from = f;
            to = t;
            net = report.totals.net();
            co_return;
        }
    } recording;
    TaxPdfExport::install(&recording);
    TaxScreens::setSales(Json::array({TaxScreens::invoice("1404/04/10", 25)}));
    page->_setRange({1404, 4, 1}, {1404, 4, 30});
    page->_exportPdf();
    QCOMPARE(recording.calls, 1);
    QCOMPARE(recording.from, (JalaliDate{1404, 4, 1}));
    QCOMPARE(recording.to, (JalaliDate{1404, 4, 30}));
    QCOMPARE(recording.net, 25.0);
    TaxPdfExport::install(nullptr);
}

void TaxPageTest::thePageComputesOnlyWhenItsPeriodChanges() {
    TaxPage* page = screens->open();
    QCOMPARE(page->recomputeCount(), 1);
    // Books changed elsewhere, the settings and the list's filter: no new report.
    TaxScreens::setSales(Json::array({TaxScreens::invoice("1404/04/10", 25)}));
    await(Database::mainCTRL().setVatRate(9));
    page->setFilter(TaxPage::DocFilter::sales);
    screens->window->resize(1100, 800);
    TaxScreens::settle();
    // A theme switch makes the controls again from the same report.
    AppTheme::setDarkMode(true);
    TaxScreens::settle();
    QVERIFY(shown(page, QStringLiteral("tax-headline")));
    AppTheme::setDarkMode(false);
    TaxScreens::settle();
    QCOMPARE(page->recomputeCount(), 1);
    QVERIFY(page->report()->totals.isEmpty());
    page->_setRange(page->from(), page->to());
    QCOMPARE(page->recomputeCount(), 2);
    QCOMPARE(page->report()->totals.net(), 25.0);
}

} // namespace TaxPageTesting

QTEST_MAIN(TaxPageTesting::TaxPageTest)
#include "TaxPageTest.moc"
