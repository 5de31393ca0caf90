// The narrow invoice list over a workspace double: tab labels, the summary
// strip per money unit, the card lines, the filter dot and sheet, and what a
// chip, a card tap and a long press ask of the host.
#include "narrow/FactorListPhoneLayout.h"
#include "ListHostDouble.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "support/TypeText.h"
#include "widgets/AppFonts.h"
#include "widgets/LedgerTones.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

Q_DECLARE_METATYPE(PhoneListTab)

namespace {

PhoneListTab tab(const char* title, std::optional<QString> id, bool isNew, bool unsaved = false) {
    return PhoneListTab{QString::fromUtf8(title), std::move(id), isNew, unsaved};
}

Json invoice(const char* tag, Json unit, double final, double received, double remaining) {
    Json record = Json::object({{"Tag", tag},
                                {"ID", 7},
                                {"BuyerName", "رضا"},
                                {"CreateDate", 1772000000000LL},
                                {"FinalValue", final},
                                {"ReceiveValue", received},
                                {"RemainingValue", remaining}});
    if (!unit.is_null()) record["FactorMoneyUnit"] = std::move(unit);
    return record;
}

QStringList texts(const std::vector<PhoneFigure>& figures) {
    QStringList out;
    for (const PhoneFigure& f : figures)
        out << f.caption + QLatin1Char('=') + f.value;
    return out;
}

} // namespace

class FactorListPhoneLayoutTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void tabLabels_data();
    void tabLabels();
    void summaryStrip();
    void cardLines_data();
    void cardLines();
    void cardDefaults();
    void theAppBarAsksTheHost();
    void filterDotAndSheet();
    void cardTapOpensAndLongPressDeletes();
    void searchWritesIntoTheHostField();
    void theStripKeepsTheHostsPosition();
    void theNoteIsAskedAtEachRedraw();
};

void FactorListPhoneLayoutTest::tabLabels_data() {
    QTest::addColumn<PhoneListTab>("tab");
    QTest::addColumn<QString>("label");
    QTest::newRow("saved, two-word name") << tab("#12  Ali Rezaei", QStringLiteral("12"), false) << "#12 Ali";
    QTest::newRow("new, the new-tab title") << tab("فاکتور فروش جدید", std::nullopt, true) << "جدید";
    QTest::newRow("new, renamed by the editor") << tab("Sara Karimi", std::nullopt, true) << "Sara";
    QTest::newRow("not new, no number, only #-tokens") << tab("#12  #x ", std::nullopt, false) << "";
    QTest::newRow("new, only #-tokens") << tab("#abc", std::nullopt, true) << "جدید";
    QTest::newRow("saved without a name") << tab("#7  ", QStringLiteral("7"), false) << "#7";
    QTest::newRow("an empty id is no number") << tab("  Reza Karimi", QStringLiteral(""), false) << "Reza";
    QTest::newRow("a new tab with a number") << tab("Nima", QStringLiteral("3"), true) << "#3 Nima";
    QTest::newRow("saved without an ID, a lone #") << tab("#  Reza Karimi", std::nullopt, false) << "Reza";
}

void FactorListPhoneLayoutTest::tabLabels() {
    QFETCH(PhoneListTab, tab);
    QFETCH(QString, label);
    QCOMPARE(FactorListPhoneLayout::_phoneTabLabel(tab, QStringLiteral("فاکتور فروش جدید")), label);
}

void FactorListPhoneLayoutTest::summaryStrip() {
    const QString toman = Database::moneyUnitName(QStringLiteral("IRT"));
    // Empty: one row of zeros, the remaining in the inflow tone.
    {
        const PhoneSummary s = FactorListPhoneLayout::_phoneSummaryStrip({}, true, true);
        QCOMPARE(s.head, QStringLiteral("0 فاکتور"));
        QCOMPARE(s.rows.size(), std::size_t(1));
        QCOMPARE(texts(s.rows[0]), (QStringList{"جمع=0", "دریافتی=0", "باقیمانده=0"}));
        QCOMPARE(s.rows[0][2].tone, PhoneTone::inflow);
    }
    auto records = std::make_shared<Json>(
        Json::array({invoice("A", "IRT", 1000, 400, 600), invoice("B", "Toman", 2000, 2000, 0),
                     invoice("C", "", 500, 500, 0), invoice("D", Json(), 100, 100, 0)}));
    // "Toman", "" and no unit are summed with "IRT".
    {
        const PhoneSummary s =
            FactorListPhoneLayout::_phoneSummaryStrip({records, {0, 1, 2, 3}}, false, true);
        QCOMPARE(s.head, QStringLiteral("4 فاکتور · ") + toman);
        QCOMPARE(s.rows.size(), std::size_t(1));
        // The pay side sums "PayValue", which these records lack.
        QCOMPARE(texts(s.rows[0]), (QStringList{"جمع=3,600", "پرداختی=0", "باقیمانده=600"}));
        QCOMPARE(s.rows[0][2].tone, PhoneTone::outflow);
    }
    // Two units: no unit in the head, the larger sum first, each row named.
    records->push_back(invoice("E", "USD", 9000, 0, 9000));
    {
        const PhoneSummary s =
            FactorListPhoneLayout::_phoneSummaryStrip({records, {0, 1, 2, 3, 4}}, true, true);
        QCOMPARE(s.head, QStringLiteral("5 فاکتور"));
        QCOMPARE(s.rows.size(), std::size_t(2));
        const QString dollar = JsonFields::textOf(Database::theMoniesUnit()["USD"], "NamePr");
        QVERIFY(!dollar.isEmpty());
        QCOMPARE(texts(s.rows[0]),
                 (QStringList{"جمع (" + dollar + ")=9,000", "دریافتی=0", "باقیمانده=9,000"}));
        QCOMPARE(s.rows[1][0].caption,
                 "جمع (" + JsonFields::textOf(Database::theMoniesUnit()["IRT"], "NamePr") + ")");
        QCOMPARE(s.rows[1][1].value, QStringLiteral("3,000"));
        QCOMPARE(s.rows[1][1].tone, PhoneTone::inflow);
    }
    // Without money: only the sum of final values.
    {
        const PhoneSummary s = FactorListPhoneLayout::_phoneSummaryStrip({records, {4}}, true, false);
        QCOMPARE(texts(s.rows[0]), QStringList{"جمع=9,000"});
    }
}

void FactorListPhoneLayoutTest::cardLines_data() {
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("takesMoney");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<int>("tone");
    QTest::newRow("settled") << 0.0 << true << "تسویه" << int(PhoneTone::inflow);
    QTest::newRow("owed") << 1500.0 << true << "مانده 1,500" << int(PhoneTone::outflow);
    QTest::newRow("overpaid") << -1500.0 << true << "اضافه 1,500" << int(PhoneTone::warning);
    QTest::newRow("no money") << 1500.0 << false << "" << int(PhoneTone::plain);
}

void FactorListPhoneLayoutTest::cardLines() {
    QFETCH(double, remaining);
    QFETCH(bool, takesMoney);
    QFETCH(QString, payment);
    QFETCH(int, tone);
    const PhoneCardLines lines =
        FactorListPhoneLayout::_phoneCard(invoice("A", "IRT", 250000, 0, remaining), takesMoney);
    QCOMPARE(lines.payment, payment);
    QCOMPARE(int(lines.paymentTone), tone);
    QCOMPARE(lines.amount, QStringLiteral("250,000"));
    QCOMPARE(lines.badge, QStringLiteral("7"));
    QCOMPARE(lines.unit, Database::moneyUnitName(QStringLiteral("IRT")));
}

// Absent keys: the card's defaults; and the date text.
void FactorListPhoneLayoutTest::cardDefaults() {
    const PhoneCardLines bare = FactorListPhoneLayout::_phoneCard(
        Json::object({{"BuyerName", "   "}, {"CreateDate", "1403/07/05"}}), true);
    QVERIFY(bare.nameMissing);
    QCOMPARE(bare.name, QStringLiteral("بدون نام"));
    QCOMPARE(bare.date, QString());
    QCOMPARE(bare.badge, QString());
    QCOMPARE(bare.amount, QStringLiteral("0"));
    QCOMPARE(bare.payment, QStringLiteral("تسویه"));
    QCOMPARE(FactorListPhoneLayout::_fmtDate({1403, 7, 5}), QStringLiteral("1403/07/05"));
    const PhoneCardLines dated =
        FactorListPhoneLayout::_phoneCard(Json::object({{"CreateDate", 1772000000000LL}}), true);
    QVERIFY(dated.date.startsWith(QStringLiteral("140")));
}

void FactorListPhoneLayoutTest::theAppBarAsksTheHost() {
    ListHostDouble host;
    FactorListPhoneLayout layout(host, nullptr);
    // No tab: the list chip carries the list's name and the back button leads.
    {
        std::unique_ptr<QWidget> bar(layout.buildPhoneListAppBar());
        QCOMPARE(bar->height(), 50);
        QVERIFY(bar->findChild<QWidget*>(QStringLiteral("phoneBack")));
        QVERIFY(!bar->findChild<QWidget*>(QStringLiteral("phoneLock")));
        auto* listChip = bar->findChild<QWidget*>(QStringLiteral("phoneTabChip0"));
        QCOMPARE(listChip->findChild<QLabel*>(QStringLiteral("chipLabel"))->toolTip(), host.phoneListName());
        QVERIFY(!listChip->findChild<QWidget*>(QStringLiteral("chipClose")));
        bar->findChild<QAbstractButton*>(QStringLiteral("phoneNewFactor"))->click();
        QCOMPARE(host.newFactors, 1);
    }
    // Two tabs, the second unsaved and selected.
    host.tabs = {tab("#12  Ali Rezaei", QStringLiteral("12"), false),
                 tab("فاکتور فروش جدید", std::nullopt, true, true)};
    host.index = 2;
    std::unique_ptr<QWidget> bar(layout.buildPhoneListAppBar());
    bar->resize(420, 50);
    bar->show();
    QVERIFY(!bar->findChild<QWidget*>(QStringLiteral("phoneBack")));
    auto* lock = bar->findChild<QToolButton*>(QStringLiteral("phoneLock"));
    QVERIFY(lock);
    QCOMPARE(lock->toolTip(), QStringLiteral("تغییرات ذخیره نشده"));
    lock->click();
    QCOMPARE(host.backs, 1);
    auto* listChip = bar->findChild<QWidget*>(QStringLiteral("phoneTabChip0"));
    QCOMPARE(listChip->findChild<QLabel*>(QStringLiteral("chipLabel"))->toolTip(), QStringLiteral("لیست"));
    auto* first = bar->findChild<QWidget*>(QStringLiteral("phoneTabChip1"));
    auto* second = bar->findChild<QWidget*>(QStringLiteral("phoneTabChip2"));
    QCOMPARE(first->findChild<QLabel*>(QStringLiteral("chipLabel"))->text(), QStringLiteral("#12 Ali"));
    QVERIFY(!first->findChild<QWidget*>(QStringLiteral("chipDot")));
    QVERIFY(second->findChild<QWidget*>(QStringLiteral("chipDot")));
    // Only the selected chip closes; its close passes the tab's position, a tap the chip index.
    QVERIFY(!first->findChild<QWidget*>(QStringLiteral("chipClose")));
    second->findChild<QToolButton*>(QStringLiteral("chipClose"))->click();
    QCOMPARE(host.closed, std::vector<int>{1});
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(4, first->height() / 2));
    QTest::mouseClick(listChip, Qt::LeftButton, {}, QPoint(4, listChip->height() / 2));
    QCOMPARE(host.wentTo, (std::vector<int>{1, 0}));
    QVERIFY(host.closed.size() == 1);
    // The list chip never closes, even selected.
    host.index = 0;
    std::unique_ptr<QWidget> again(layout.buildPhoneListAppBar());
    QVERIFY(!again->findChild<QWidget*>(QStringLiteral("phoneTabChip0"))
                 ->findChild<QWidget*>(QStringLiteral("chipClose")));
}

void FactorListPhoneLayoutTest::filterDotAndSheet() {
    ListHostDouble host;
    QWidget page;
    page.resize(420, 700);
    FactorListPhoneLayout layout(host, &page);
    auto* body = static_cast<PhoneListBody*>(layout.buildPhoneListBody());
    body->setParent(&page);
    QVERIFY(!body->filterDotShown());
    QCOMPARE(body->emptyLabel()->text(), QStringLiteral("هنوز فاکتوری ثبت نشده"));

    body->filterButton()->click();
    PhoneFilterSheet* sheet = layout.filterSheet();
    QVERIFY(sheet);
    QCOMPARE(host.sortAsks, 1);
    QCOMPARE(host.rangeAsks, 1);
    QCOMPARE(sheet->chips().size(), 4);
    // Tapping the selected date chip again turns the order: the sheet asks
    // for both lists again and shows the new state at once.
    sheet->chips()[0]->click();
    QVERIFY(host.ascending);
    QCOMPARE(host.sortAsks, 2);
    QCOMPARE(host.rangeAsks, 2);
    QVERIFY(sheet->chips()[0]->property("selected").toBool());
    sheet->chips()[3]->click();
    QCOMPARE(host.range, 1);
    QVERIFY(sheet->chips()[3]->property("selected").toBool());
    QVERIFY(!sheet->chips()[2]->property("selected").toBool());

    // The host redraws after its change; the dot follows either departure.
    layout.redraw();
    QVERIFY(body->filterDotShown());
    QCOMPARE(body->emptyLabel()->text(), QStringLiteral("نتیجه‌ای یافت نشد"));
    host.range = 0;
    layout.redraw();
    QVERIFY(body->filterDotShown()); // still oldest first
    host.ascending = false;
    layout.redraw();
    QVERIFY(!body->filterDotShown());
    QCOMPARE(body->emptyLabel()->text(), QStringLiteral("هنوز فاکتوری ثبت نشده"));
    // A search that finds nothing.
    host.search.setText(QStringLiteral("x"));
    layout.redraw();
    QCOMPARE(body->emptyLabel()->text(), QStringLiteral("نتیجه‌ای یافت نشد"));

    // A tap outside the panel closes the sheet.
    page.show();
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!layout.filterSheet());
}

void FactorListPhoneLayoutTest::cardTapOpensAndLongPressDeletes() {
    ListHostDouble host;
    host.records->push_back(invoice("A", "IRT", 1000, 0, 1000));
    host.records->push_back(invoice("B", "IRT", 2000, 0, 2000));
    FactorListPhoneLayout layout(host, nullptr);
    std::unique_ptr<QWidget> owner(layout.buildPhoneListBody());
    auto* body = layout.body();
    body->resize(420, 600);
    body->show();
    QVERIFY(QTest::qWaitForWindowExposed(body));
    QWidget* viewport = body->cards()->viewport();
    const QPoint second = body->cardRect(1).center();

    // A long press: the host's delete, and no open.
    QTest::mousePress(viewport, Qt::LeftButton, {}, second);
    QVERIFY(body->holdTimer()->isActive());
    body->holdTimer()->stop();
    QVERIFY(QMetaObject::invokeMethod(body->holdTimer(), "timeout", Qt::DirectConnection));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, second);
    QCOMPARE(host.deleted, QStringList{"B"});
    QVERIFY(host.opened.isEmpty());

    // A tap opens the record.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, body->cardRect(0).center());
    QCOMPARE(host.opened, QStringList{"A"});
    QCOMPARE(host.deleted.size(), 1);
    QVERIFY(!body->holdTimer()->isActive());
}

void FactorListPhoneLayoutTest::searchWritesIntoTheHostField() {
    ListHostDouble host;
    host.search.setText(QStringLiteral("رضا"));
    FactorListPhoneLayout layout(host, nullptr);
    std::unique_ptr<QWidget> owner(layout.buildPhoneListBody());
    PhoneListBody* body = layout.body();
    // The field starts from the host's text; the clear action shows for it.
    QCOMPARE(body->searchField()->text(), QStringLiteral("رضا"));
    QVERIFY(body->clearAction()->isVisible());
    typeText(body->searchField(), QStringLiteral("ی"));
    QCOMPARE(host.search.text(), QStringLiteral("رضای"));
    host.search.setText(QStringLiteral("x"));
    QCOMPARE(body->searchField()->text(), QStringLiteral("x"));
    body->clearAction()->trigger();
    QCOMPARE(host.search.text(), QString());
    layout.redraw();
    QVERIFY(!body->clearAction()->isVisible());
}

void FactorListPhoneLayoutTest::theStripKeepsTheHostsPosition() {
    ListHostDouble host;
    for (int i = 0; i < 8; ++i)
        host.tabs.push_back(tab("Sara Karimi", QString::number(100 + i), false));
    FactorListPhoneLayout layout(host, nullptr);
    const auto chipShown = [](QWidget* bar, int index) {
        auto* strip = bar->findChild<QWidget*>(QStringLiteral("phoneTabStrip"));
        auto* chip = bar->findChild<QWidget*>(QStringLiteral("phoneTabChip%1").arg(index));
        const QRect inStrip(chip->mapTo(strip, QPoint(0, 0)), chip->size());
        return strip->rect().contains(inStrip);
    };
    // At rest at the far end: the newest chips, the list chip out of view.
    std::unique_ptr<QWidget> bar(layout.buildPhoneListAppBar());
    bar->resize(420, 50);
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    QVERIFY(chipShown(bar.get(), 8));
    QVERIFY(!chipShown(bar.get(), 0));
    // Scrolled to the start: the next bar stands there too.
    auto* strip = bar->findChild<QAbstractScrollArea*>(QStringLiteral("phoneTabStrip"));
    strip->horizontalScrollBar()->setValue(0);
    QVERIFY(!host.scroll.atFarEnd);
    bar.reset(layout.buildPhoneListAppBar());
    bar->resize(420, 50);
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    QVERIFY(chipShown(bar.get(), 0));
    QVERIFY(!chipShown(bar.get(), 8));
}

void FactorListPhoneLayoutTest::theNoteIsAskedAtEachRedraw() {
    ListHostDouble host;
    FactorListPhoneLayout layout(host, nullptr);
    std::unique_ptr<QWidget> owner(layout.buildPhoneListBody());
    QVERIFY(!owner->findChild<QLabel*>(QStringLiteral("note")));
    host.note = [] {
        auto* note = new QLabel(QStringLiteral("بدون سند حسابداری"));
        note->setObjectName(QStringLiteral("note"));
        return note;
    };
    layout.redraw();
    layout.redraw();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One note, above the search row.
    QCOMPARE(owner->findChildren<QLabel*>(QStringLiteral("note")).size(), 1);
    auto* note = owner->findChild<QLabel*>(QStringLiteral("note"));
    QVERIFY(owner->layout()->indexOf(note) == 0);
    host.note = nullptr;
    layout.redraw();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!owner->findChild<QLabel*>(QStringLiteral("note")));
}

QTEST_MAIN(FactorListPhoneLayoutTest)
#include "FactorListPhoneLayoutTest.moc"
