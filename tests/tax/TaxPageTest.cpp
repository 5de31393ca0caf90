// The tax page through its real widgets over books in a temporary folder,
// opened on the 20th day of the fifth month: the period it opens on and the
// season pills, a period across two years, the headline in debt, credit and
// at zero, the empty hint, the taxed-invoices list and its filter, the default
// rate and its chips, payroll remainders, the columns at 999 and 1000 wide,
// the VAT statement's blocks, printing a saved statement and what makes the
// page compute again.
#include "TaxScreens.h"
#include "support/TextFits.h"

#include "core/AmountText.h"
#include "core/Units.h"
#include "pdf/PdfStatement.h"
#include "pdf/ui/PdfExportUi.h"
#include "rates/CurrencyConverter.h"
#include "platform/Folders.h"
#include "support/TypeText.h"
#include "tax/TaxService.h"
#include "widgets/AppDialogShell.h"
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
#include <QProcess>
#include <QRegularExpression>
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

// ---- the statement's blocks, one line each ----

QString toneName(PdfTone tone) {
    static const char* names[] = {"normal", "positive", "negative", "accent", "warning", "muted"};
    return QString::fromLatin1(names[int(tone)]);
}

QString number(double value) {
    return QString::number(value, 'g', 15);
}

QString cellLine(const std::vector<PdfCell>& cells) {
    QStringList out;
    for (const PdfCell& c : cells)
        out << c.text + QLatin1Char(':') + toneName(c.tone) + (c.bold ? QStringLiteral(":b") : QString()) +
                   (c.numeric ? QStringLiteral(":n") : QString());
    return out.join(QStringLiteral(", "));
}

QStringList describe(const PdfBlocks& blocks) {
    QStringList out;
    const QString none = QStringLiteral("∅");
    for (const auto& block : blocks) {
        if (auto* b = dynamic_cast<const PdfHeadline*>(block.get())) {
            out << QStringLiteral("H|%1|%2|%3|%4|%5")
                       .arg(b->label, number(b->value), b->unit, toneName(b->tone), b->note.value_or(none));
        } else if (auto* b = dynamic_cast<const PdfStats*>(block.get())) {
            QStringList items;
            for (const PdfStatItem& i : b->items) items << i.label + QLatin1Char(':') + toneName(i.tone) + QLatin1Char(':') + i.value;
            out << QStringLiteral("S|") + items.join(QStringLiteral("; "));
        } else if (auto* b = dynamic_cast<const PdfSectionTitle*>(block.get())) {
            out << QStringLiteral("T|%1|%2").arg(b->title, b->subtitle.value_or(none));
        } else if (auto* b = dynamic_cast<const PdfSubhead*>(block.get())) {
            out << QStringLiteral("h|%1|%2").arg(b->text, toneName(b->tone));
        } else if (auto* b = dynamic_cast<const PdfLine*>(block.get())) {
            out << QStringLiteral("L|%1|%2|%3|%4%5|%6|%7")
                       .arg(b->label, b->amount ? number(*b->amount) : none, b->valueText.value_or(none),
                            b->emphasis ? QStringLiteral("E") : QString(), b->indent ? QStringLiteral("I") : QString(),
                            toneName(b->tone), b->note.value_or(none));
        } else if (dynamic_cast<const PdfRule*>(block.get())) {
            out << QStringLiteral("R");
        } else if (auto* b = dynamic_cast<const PdfNote*>(block.get())) {
            out << QStringLiteral("N|%1|%2").arg(b->text, b->bullet ? QStringLiteral("•") : QString());
        } else if (auto* b = dynamic_cast<const PdfTable*>(block.get())) {
            QStringList widths;
            for (double w : b->widths) widths << number(w);
            out << QStringLiteral("B|%1|%2").arg(QStringList(b->header.begin(), b->header.end()).join(QLatin1Char(',')),
                                                 widths.join(QLatin1Char(',')));
            for (const auto& row : b->rows) out << QStringLiteral("r|") + cellLine(row);
            if (b->total) out << QStringLiteral("t|") + cellLine(*b->total);
        } else {
            out << QStringLiteral("?");
        }
    }
    return out;
}

Json vatPaymentRecord(const char* tag, double amount, const char* currency, const char* date, const char* source,
                      const char* period) {
    VatPayment p;
    p.tag = QString::fromLatin1(tag);
    p.id = 1;
    p.amount = amount;
    p.currency = QString::fromLatin1(currency);
    p.date = QString::fromUtf8(date);
    p.sourceName = QString::fromUtf8(source);
    p.period = QString::fromUtf8(period);
    return p.toJson();
}

// The report of summer 1404 over literal lists, in toman, a dollar at 60,000.
VatReport summerReport(const Json& sales, const Json& saleReturns, const Json& purchases,
                       const Json& purchaseReturns, const Json& payments) {
    VatBooks books;
    const Json none = Json::array();
    for (VatDocKind kind : allVatDocKinds) {
        const Json* list = &none;
        if (kind == VatDocKind::sale) list = &sales;
        if (kind == VatDocKind::saleReturn) list = &saleReturns;
        if (kind == VatDocKind::purchase) list = &purchases;
        if (kind == VatDocKind::purchaseReturn) list = &purchaseReturns;
        books.sources.emplace_back(kind, JsonView(*list));
    }
    books.payments = payments;
    books.payrollRuns = none;
    CurrencyConverter converter(QStringLiteral("IRT"), TomanRates{{"USD", 60000}});
    return TaxService::computeVatReport(books, *ReportPeriod::ofDays({1404, 4, 1}, {1404, 6, 31}), converter);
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
    void theStatementsBlocksInOrder();
    void theStatementsOtherBranches();
    void printingSavesTheStatement();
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
    // And shows its texts whole, but for a long person's name in a row of
    // the invoices' table.
    const QStringList cut = TextFits::cutTexts(
        page, [](const QString& text) { return text.startsWith(QStringLiteral("شرکت بازرگانی")); });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    for (LedgerStat* card : allShown<LedgerStat>(page))
        QCOMPARE(card->shownLabel(), card->label());
    // Wider again: the table form of the seasons.
    screens->window->resize(700, 800);
    TaxScreens::settle();
    QCOMPARE(shown(page, QStringLiteral("tax-seasons-card"))->property("form").toString(),
             QStringLiteral("table"));
}

// Every block of a period with returns on both sides, two payments (one in
// dollars, printed converted, with its own amount in the note) and two
// payroll months, compared as a list.
void TaxPageTest::theStatementsBlocksInOrder() {
    const Json payments = Json::array({vatPaymentRecord("PAY_1", 30000, "IRT", "1404/04/15", "صندوق", ""),
                                       vatPaymentRecord("PAY_2", 2, "USD", "1404/05/10", "بانک ملت", "تابستان 1404")});
    VatReport report = summerReport(
        Json::array({TaxScreens::invoice("1404/05/01", 500000, 5000000, 10, 5, "علی")}),
        Json::array({TaxScreens::invoice("1404/05/03", 50000, 500000, 10, 6)}),
        Json::array({TaxScreens::invoice("1404/04/20", 200000, 2000000, 9.5, 7, "پخش")}),
        Json::array({TaxScreens::invoice("1404/06/02", 20000, 200000, 0, 8)}), payments);
    QCOMPARE(report.paidInPeriod(), 150000.0);
    report.payrollMonths = {{QStringLiteral("مهر 1404"), 1000000, 999999.6}, {QStringLiteral("آبان 1404"), 500000, 200000}};
    const QString toman = QStringLiteral("تومان");

    QStringList expected = {
        QStringLiteral("H|بدهی مالیات ارزش افزوده این دوره|270000|") + toman +
            QStringLiteral("|negative|مانده بدهی تا امروز: 120,000 تومان"),
        QStringLiteral("S|مالیات فروش:normal:450,000; مالیات خرید:positive:-180,000; "
                       "پرداخت‌شده در دوره:accent:150,000; فاکتورها:muted:4"),
        QStringLiteral("T|خلاصه اظهارنامه|مالیات فروش، منهای مالیات خرید"),
        QStringLiteral("h|فروش|muted"),
        QStringLiteral("L|فروش مشمول مالیات|∅|5,000,000|I|normal|∅"),
        QStringLiteral("L|مالیات فروش|500000|∅|I|normal|∅"),
        QStringLiteral("L|مالیات برگشت از فروش|-50000|∅|I|normal|∅"),
        QStringLiteral("L|مالیات فروش خالص|450000|∅|E|normal|∅"),
        QStringLiteral("h|خرید|muted"),
        QStringLiteral("L|خرید مشمول مالیات|∅|2,000,000|I|normal|∅"),
        QStringLiteral("L|مالیات خرید|200000|∅|I|normal|∅"),
        QStringLiteral("L|مالیات برگشت از خرید|-20000|∅|I|normal|∅"),
        QStringLiteral("L|اعتبار مالیات خرید|180000|∅|E|normal|∅"),
        QStringLiteral("R"),
        QStringLiteral("L|بدهی مالیاتی دوره|270000|∅|E|negative|∅"),
        QStringLiteral("L|پرداخت‌شده در همین دوره|-150000|∅|I|normal|∅"),
        QStringLiteral("T|به تفکیک فصل|سال 1404"),
        QStringLiteral("B|فصل,مالیات فروش,مالیات خرید,خالص,پرداخت|2,2.4,2.4,2.4,2.4"),
        QStringLiteral("r|بهار:normal:b, 0:normal:n, 0:normal:n, 0:positive:n, 0:normal:n"),
        QStringLiteral("r|تابستان:normal:b, 450,000:normal:n, 180,000:normal:n, 270,000:negative:n, 150,000:normal:n"),
        QStringLiteral("r|پاییز:normal:b, 0:normal:n, 0:normal:n, 0:positive:n, 0:normal:n"),
        QStringLiteral("r|زمستان:normal:b, 0:normal:n, 0:normal:n, 0:positive:n, 0:normal:n"),
        QStringLiteral("T|فاکتورهای دارای مالیات|4 فاکتور"),
        QStringLiteral("B|تاریخ,نوع,شماره,طرف حساب,مبلغ مشمول,نرخ,مالیات|1.8,2,1,3,2.4,1,2.2"),
        QStringLiteral("r|1404/06/02:normal:n, ") + label(VatDocKind::purchaseReturn) +
            QStringLiteral(":normal, 8:normal:n, :normal, 200,000:normal:n, -:normal:n, -20,000:normal:b:n"),
        QStringLiteral("r|1404/05/03:normal:n, ") + label(VatDocKind::saleReturn) +
            QStringLiteral(":normal, 6:normal:n, :normal, 500,000:normal:n, \u200E۱۰٪:normal:n, -50,000:normal:b:n"),
        QStringLiteral("r|1404/05/01:normal:n, ") + label(VatDocKind::sale) +
            QStringLiteral(":normal, 5:normal:n, علی:normal, 5,000,000:normal:n, \u200E۱۰٪:normal:n, 500,000:normal:b:n"),
        QStringLiteral("r|1404/04/20:normal:n, ") + label(VatDocKind::purchase) +
            QStringLiteral(":normal, 7:normal:n, پخش:normal, 2,000,000:normal:n, \u200E۹٫۵٪:normal:n, 200,000:normal:b:n"),
        // The total is the period's net, not the column's sum.
        QStringLiteral("t|جمع:normal:b, :normal, :normal, :normal, :normal, :normal, 270,000:normal:b:n"),
        QStringLiteral("T|پرداخت به سازمان امور مالیاتی|∅"),
        // The dollar payment converted as the period's paid figure counts it.
        QStringLiteral("L|تابستان 1404 — 1404/05/10|-120000|∅||normal|بانک ملت — 2 ") +
            Database::moneyUnitName(QStringLiteral("USD")),
        QStringLiteral("L|1404/04/15|-30000|∅||normal|صندوق"),
        QStringLiteral("T|مالیات حقوق|کسرشده از حقوق کارکنان"),
        QStringLiteral("L|مهر 1404|1000000|∅||normal|پرداخت شده"),
        QStringLiteral("L|آبان 1404|500000|∅||normal|مانده: 300,000"),
        QStringLiteral("T|روش محاسبه|∅"),
    };
    for (const QString& note : report.notes) expected << QStringLiteral("N|") + note + QStringLiteral("|•");
    QVERIFY(report.notes.size() > VatReport::fixedNotes().size()); // the converter's note first
    const QStringList got = describe(TaxPage::vatPdfBlocks(report));
    for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i)
        QCOMPARE(got[i], expected[i]);
    QCOMPARE(got.size(), expected.size());

    // With TOVINEL_SCREENS_DIR set, the first page in both modes for the documentation.
    const QString pictures = qEnvironmentVariable("TOVINEL_SCREENS_DIR");
    if (pictures.isEmpty()) return;
    for (const bool color : {true, false}) {
        const PdfOutput out = PdfStatementReportService::generate(
            QColor::fromRgba(TaxPage::kPayFill), TaxPage::vatPdfBlocks(report), color, QStringLiteral("مالیات"), false,
            PdfPageFormat::a4(), QStringLiteral("از 1404/04/01 تا 1404/06/31"),
            QStringLiteral("گزارش مالیات بر ارزش افزوده"));
        const QString stem = pictures + (color ? QStringLiteral("/pdf-vat-statement-color") : QStringLiteral("/pdf-vat-statement-bw"));
        QVERIFY(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                               QStringLiteral("-singlefile"), out.path, stem}) == 0);
    }
}

// A credit, a zero net and an empty period: their wordings, tones and the
// sections they leave out.
void TaxPageTest::theStatementsOtherBranches() {
    const Json none = Json::array();
    // Net exactly 0 reads as debt, in the debt tone; no returns, payments or documents.
    {
        const VatReport report = summerReport(none, none, none, none, none);
        const QStringList got = describe(TaxPage::vatPdfBlocks(report));
        QCOMPARE(got.front(), QStringLiteral("H|بدهی مالیات ارزش افزوده این دوره|0|تومان|negative|مانده بدهی تا امروز: 0 تومان"));
        QVERIFY(got.contains(QStringLiteral("L|بدهی مالیاتی دوره|0|∅|E|negative|∅")));
        QVERIFY(got[1].contains(QStringLiteral("پرداخت‌شده در دوره:accent:0")));
        for (const QString& gone : {QStringLiteral("مالیات برگشت از فروش"), QStringLiteral("مالیات برگشت از خرید"),
                                    QStringLiteral("پرداخت‌شده در همین دوره"), QStringLiteral("فاکتورهای دارای مالیات"),
                                    QStringLiteral("پرداخت به سازمان امور مالیاتی"), QStringLiteral("مالیات حقوق")})
            for (const QString& line : got) QVERIFY2(!line.contains(QLatin1Char('|') + gone + QLatin1Char('|')), qPrintable(line));
        // The four seasons all the same.
        QCOMPARE(got.filter(QRegularExpression(QStringLiteral("^r\\|"))).size(), 4);
        QVERIFY(got.contains(QStringLiteral("T|به تفکیک فصل|سال 1404")));
    }
    // A credit: the credit wording and tone, and a credit to date in the note.
    {
        const VatReport report =
            summerReport(none, none, Json::array({TaxScreens::invoice("1404/04/20", 70000, 700000)}), none, none);
        const QStringList got = describe(TaxPage::vatPdfBlocks(report));
        QCOMPARE(got.front(),
                 QStringLiteral("H|اعتبار مالیاتی این دوره|70000|تومان|positive|مانده اعتبار تا امروز: 70,000 تومان"));
        QVERIFY(got.contains(QStringLiteral("L|اعتبار مالیاتی دوره|70000|∅|E|positive|∅")));
        QVERIFY(got.contains(QStringLiteral("r|تابستان:normal:b, 0:normal:n, 70,000:normal:n, -70,000:positive:n, 0:normal:n")));
        QVERIFY(got.contains(QStringLiteral("t|جمع:normal:b, :normal, :normal, :normal, :normal, :normal, -70,000:normal:b:n")));
    }
}

// Ctrl+P: the sheet asks for A4 portrait with the statement's title, and the
// statement is saved in the reports folder under the tax stem and today.
void TaxPageTest::printingSavesTheStatement() {
    TaxScreens::setSales(Json::array({TaxScreens::invoice("1404/04/10", 123456, 1234560)}));
    TaxPage* page = screens->open();
    page->rateField()->setFocus();
    QTest::keyClick(page->rateField(), Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(TaxScreens::topDialog());
    auto* sheet = TaxScreens::topDialog()->findChild<PdfPrintOptionsSheet*>();
    QVERIFY(sheet);
    QVERIFY(sheet->isChosen(QStringLiteral("tile-a4")));
    QVERIFY(sheet->isChosen(QStringLiteral("tile-portrait")));
    auto* shell = TaxScreens::topDialog()->findChild<AppDialogShell*>();
    QVERIFY(shell);
    QCOMPARE(shell->titleText()->text(), QStringLiteral("خروجی گزارش مالیات بر ارزش افزوده"));
    QVERIFY(TaxScreens::pressInDialog(QStringLiteral("action-save")));
    const QString path = Folders::current().documents() + QStringLiteral("/Accounting/Reports/مالیات_1404-05-20.pdf");
    QTRY_VERIFY(QFile::exists(path));
    // The success dialog's close button, in whichever dialog is shown.
    auto closeButton = []() -> QPushButton* {
        for (AppDialogWindow* dialog : TaxScreens::dialogs())
            if (auto* close = dialog->findChild<QPushButton*>(QStringLiteral("close")); close && close->isVisible())
                return close;
        return nullptr;
    };
    QTRY_VERIFY(closeButton());
    QTest::mouseClick(closeButton(), Qt::LeftButton);
    QTRY_VERIFY(TaxScreens::dialogs().isEmpty());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(-1));
    const QString got = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(got.contains(QStringLiteral("123,456")), qPrintable(got));
    QVERIFY2(got.contains(QStringLiteral("1404/05/20")), qPrintable(got));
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
