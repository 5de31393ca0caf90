#include "core/AmountText.h"
#include "widgets/ReportRangeBar.h"
#include "WidgetTestTypes.h"

#include "core/Units.h"
#include "platform/testing/FakeClock.h"
#include "support/TypeText.h"
#include "widgets/AppFonts.h"
#include "widgets/JalaliDateField.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportUi.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>


namespace {
QDateTime noonOf(const JalaliDate& date) {
    return Jalali::startOfDay(date).addSecs(12 * 3600);
}

// A report page's owner: stores each pair the bar reports and gives it back.
struct Owner {
    explicit Owner(ReportRangeBar::Range start) : range(start) {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(window.get());
        bar = new ReportRangeBar(range.from, range.to, QColor(0xFF604E94),
                                 [this](const JalaliDate& from, const JalaliDate& to) {
                                     reports << ReportRangeBar::Range{from, to};
                                     range = {from, to};
                                     bar->setRange(from, to);
                                 });
        column->addWidget(bar);
        other = new QLineEdit;
        column->addWidget(other);
        window->resize(600, 300);
        window->show();
    }

    QStringList selected() const {
        QStringList keys;
        for (const ReportRangeBar::Preset& preset : ReportRangeBar::presets())
            if (bar->isPresetSelected(preset.key)) keys << preset.key;
        return keys;
    }

    ReportRangeBar::Range range; // these outlive the window
    QList<ReportRangeBar::Range> reports;
    std::unique_ptr<QWidget> window;
    ReportRangeBar* bar = nullptr;
    QLineEdit* other = nullptr;
};
} // namespace

class ReportElementsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void presetsAreComputedFromToday_data();
    void presetsAreComputedFromToday();
    void pillsShowTheRangeTheyStandFor();
    void typedDatesReachTheOwner_data();
    void typedDatesReachTheOwner();
    void moneyTextsRoundHalvesAwayFromZero_data();
    void moneyTextsRoundHalvesAwayFromZero();
    void reportLineShowsItsFigureAtTheEnd_data();
    void reportLineShowsItsFigureAtTheEnd();
    void heroFigureShrinksToFitButNeverGrows();
    void heroUnitStaysWholeAtEveryWidth();
};

void ReportElementsTest::presetsAreComputedFromToday_data() {
    QTest::addColumn<JalaliDate>("today");
    QTest::addColumn<QString>("key");
    QTest::addColumn<JalaliDate>("from");
    QTest::addColumn<JalaliDate>("to");
    const JalaliDate mid{1403, 5, 9};
    QTest::newRow("this month") << mid << "month" << JalaliDate{1403, 5, 1} << mid;
    QTest::newRow("last month") << mid << "lastMonth" << JalaliDate{1403, 4, 1} << JalaliDate{1403, 4, 31};
    QTest::newRow("since the new year") << mid << "year" << JalaliDate{1403, 1, 1} << mid;
    QTest::newRow("last year, common")
        << mid << "lastYear" << JalaliDate{1402, 1, 1} << JalaliDate{1402, 12, 29};
    const JalaliDate mehrFirst{1403, 7, 1};
    QTest::newRow("first of a month: this month is one day")
        << mehrFirst << "month" << mehrFirst << mehrFirst;
    QTest::newRow("first of Mehr: last month is Shahrivar")
        << mehrFirst << "lastMonth" << JalaliDate{1403, 6, 1} << JalaliDate{1403, 6, 31};
    QTest::newRow("first of Bahman: last month is Dey")
        << JalaliDate{1403, 11, 1} << "lastMonth" << JalaliDate{1403, 10, 1} << JalaliDate{1403, 10, 30};
    const JalaliDate nowruz1404{1404, 1, 1};
    QTest::newRow("first of the year: this month") << nowruz1404 << "month" << nowruz1404 << nowruz1404;
    QTest::newRow("first of the year: since the new year")
        << nowruz1404 << "year" << nowruz1404 << nowruz1404;
    QTest::newRow("Farvardin: last month is leap Esfand 1403")
        << nowruz1404 << "lastMonth" << JalaliDate{1403, 12, 1} << JalaliDate{1403, 12, 30};
    QTest::newRow("Farvardin: last month is common Esfand 1404")
        << JalaliDate{1405, 1, 20} << "lastMonth" << JalaliDate{1404, 12, 1} << JalaliDate{1404, 12, 29};
    QTest::newRow("last year, leap 1403")
        << nowruz1404 << "lastYear" << JalaliDate{1403, 1, 1} << JalaliDate{1403, 12, 30};
    QTest::newRow("last year, leap 1436")
        << JalaliDate{1437, 6, 6} << "lastYear" << JalaliDate{1436, 1, 1} << JalaliDate{1436, 12, 30};
    QTest::newRow("last year, common 1437")
        << JalaliDate{1438, 6, 6} << "lastYear" << JalaliDate{1437, 1, 1} << JalaliDate{1437, 12, 29};
}

void ReportElementsTest::presetsAreComputedFromToday() {
    QFETCH(JalaliDate, today);
    QFETCH(QString, key);
    QFETCH(JalaliDate, from);
    QFETCH(JalaliDate, to);
    // Through the pill, on a clock standing on that day.
    FakeClock clock(noonOf(today));
    Owner owner({{1400, 1, 1}, {1400, 1, 2}});
    QTest::mouseClick(owner.bar->presetButton(key), Qt::LeftButton);
    QCOMPARE(owner.reports.size(), 1);
    QCOMPARE(owner.reports.first().from, from);
    QCOMPARE(owner.reports.first().to, to);
    QVERIFY(owner.bar->isPresetSelected(key));
    QCOMPARE(owner.bar->fromField()->composed(), ReportRangeBar::label(from));
    QCOMPARE(owner.bar->toField()->composed(), ReportRangeBar::label(to));
}

void ReportElementsTest::pillsShowTheRangeTheyStandFor() {
    // In Farvardin "this month" and "since the new year" are the same range.
    FakeClock clock(noonOf({1404, 1, 10}));
    Owner owner({{1400, 1, 1}, {1400, 1, 2}});
    QCOMPARE(owner.selected(), QStringList{});
    QTest::mouseClick(owner.bar->presetButton(QStringLiteral("month")), Qt::LeftButton);
    QCOMPARE(owner.selected(), (QStringList{"month", "year"}));
    // The next day neither ends on today any more.
    clock.set(noonOf({1404, 1, 11}));
    QCOMPARE(owner.selected(), QStringList{});
    // Last month stays selected until the month changes.
    QTest::mouseClick(owner.bar->presetButton(QStringLiteral("lastMonth")), Qt::LeftButton);
    clock.set(noonOf({1404, 1, 31}));
    QCOMPARE(owner.selected(), QStringList{"lastMonth"});
    clock.set(noonOf({1404, 2, 1}));
    QCOMPARE(owner.selected(), QStringList{});
    // Last year until the year changes.
    QTest::mouseClick(owner.bar->presetButton(QStringLiteral("lastYear")), Qt::LeftButton);
    clock.set(noonOf({1404, 12, 29}));
    QCOMPARE(owner.selected(), QStringList{"lastYear"});
    clock.set(noonOf({1405, 1, 1}));
    QCOMPARE(owner.selected(), QStringList{});
    // A range set by hand that equals no preset.
    owner.bar->setRange({1405, 1, 1}, {1405, 1, 2});
    QCOMPARE(owner.selected(), QStringList{});
    QCOMPARE(owner.reports.size(), 3);
}

void ReportElementsTest::typedDatesReachTheOwner_data() {
    QTest::addColumn<bool>("fromField");
    QTest::addColumn<QString>("keys"); // typed into the field, which is then left
    QTest::addColumn<QList<ReportRangeBar::Range>>("reports");
    const JalaliDate from{1403, 5, 1};
    const JalaliDate to{1403, 5, 20};
    QTest::newRow("a from day") << true << "7" << QList<ReportRangeBar::Range>{{{1403, 5, 7}, to}};
    QTest::newRow("a to month") << false << "L8" << QList<ReportRangeBar::Range>{{from, {1403, 8, 20}}};
    QTest::newRow("a from later than to is reported all the same")
        << true << "L9" << QList<ReportRangeBar::Range>{{{1403, 9, 1}, to}};
    QTest::newRow("month 13 reports nothing") << true << "L13" << QList<ReportRangeBar::Range>{};
    QTest::newRow("day 32 is held at the month's last day")
        << false << "32" << QList<ReportRangeBar::Range>{{from, {1403, 5, 31}}};
}

void ReportElementsTest::typedDatesReachTheOwner() {
    QFETCH(bool, fromField);
    QFETCH(QString, keys);
    QFETCH(QList<ReportRangeBar::Range>, reports);
    FakeClock clock(noonOf({1403, 5, 25}));
    Owner owner({{1403, 5, 1}, {1403, 5, 20}});
    QVERIFY(QTest::qWaitForWindowActive(owner.window.get()));
    JalaliDateField* field = fromField ? owner.bar->fromField() : owner.bar->toField();
    QCOMPARE(field->objectName(), fromField ? QStringLiteral("range-from") : QStringLiteral("range-to"));
    field->setFocus(Qt::TabFocusReason);
    for (QChar key : keys) {
        if (key == u'L')
            QTest::keyClick(field, Qt::Key_Left);
        else
            typeText(field, QString(key));
    }
    owner.other->setFocus();
    QCOMPARE(owner.reports, reports);
}

void ReportElementsTest::moneyTextsRoundHalvesAwayFromZero_data() {
    QTest::addColumn<std::optional<double>>("amount");
    QTest::addColumn<QString>("bare");
    QTest::newRow("missing") << std::optional<double>() << "0";
    QTest::newRow("2.5") << std::optional<double>(2.5) << "3";
    QTest::newRow("-2.5") << std::optional<double>(-2.5) << "-3";
    QTest::newRow("-0.4 shows no sign") << std::optional<double>(-0.4) << "0";
    QTest::newRow("grouped") << std::optional<double>(1234567.49) << "1,234,567";
    QTest::newRow("not a number") << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << "0";
}

void ReportElementsTest::moneyTextsRoundHalvesAwayFromZero() {
    QFETCH(std::optional<double>, amount);
    QFETCH(QString, bare);
    QCOMPARE(ReportUi::moneyBare(amount), bare);
    QCOMPARE(ReportUi::money(QStringLiteral("IRT"), amount.value_or(0)),
             bare + QLatin1Char(' ') + Database::moneyUnitName(QStringLiteral("IRT")));
}

void ReportElementsTest::reportLineShowsItsFigureAtTheEnd_data() {
    QTest::addColumn<std::optional<double>>("amount");
    QTest::addColumn<bool>("showPlus");
    QTest::addColumn<int>("inset");
    QTest::addColumn<SignedAmount::Sign>("sign");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a value text as it is")
        << std::optional<double>() << false << 0 << SignedAmount::Sign::none << "۱۲ قلم";
    QTest::newRow("negative, rounded")
        << std::optional<double>(-1249.5) << false << 0 << SignedAmount::Sign::minus << "1,250";
    QTest::newRow("positive with plus")
        << std::optional<double>(1250) << true << 10 << SignedAmount::Sign::plus << "1,250";
    QTest::newRow("positive without plus")
        << std::optional<double>(1250) << false << 10 << SignedAmount::Sign::none << "1,250";
    QTest::newRow("zero") << std::optional<double>(0.2) << true << 0 << SignedAmount::Sign::none << "0";
}

void ReportElementsTest::reportLineShowsItsFigureAtTheEnd() {
    QFETCH(std::optional<double>, amount);
    QFETCH(bool, showPlus);
    QFETCH(int, inset);
    QFETCH(SignedAmount::Sign, sign);
    QFETCH(QString, shown);
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new ReportLine({.label = QStringLiteral("مانده"),
                                 .value = QStringLiteral("۱۲ قلم"),
                                 .amount = amount,
                                 .showPlus = showPlus,
                                 .emphasised = false,
                                 .colour = QColor(0xFF388E3C),
                                 .detail = QStringLiteral("از ابتدای سال"),
                                 .leftInset = inset});
    column->addWidget(line);
    page.resize(400, 80);
    page.show();
    QCoreApplication::processEvents();
    if (amount) {
        QVERIFY(line->amount());
        QCOMPARE(line->amount()->sign(), sign);
        QCOMPARE(line->amount()->numberText(), AmountText::localizeFigure(shown));
        // The sign is written as every figure writes it, straight before the
        // number, never as an icon with a gap.
        const QString signText = sign == SignedAmount::Sign::minus  ? QStringLiteral("-")
                                 : sign == SignedAmount::Sign::plus ? QStringLiteral("+")
                                                                    : QString();
        QCOMPARE(line->amount()->shownText(), signText + AmountText::localizeFigure(shown));
    } else {
        QVERIFY(!line->amount());
        QCOMPARE(line->valueText()->text(), shown);
    }
    // The label at the right, the figure at the left, kept off the inset.
    QCOMPARE(line->figure()->x(), inset);
    QVERIFY(line->labelText()->geometry().left() > line->figure()->geometry().right());
}

void ReportElementsTest::heroFigureShrinksToFitButNeverGrows() {
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&page);
    auto* hero = new ReportHero(0xE227, QStringLiteral("سود خالص"), -98765432109.5, QStringLiteral("تومان"),
                                QColor(0xFF388E3C), QString());
    column->addWidget(hero);
    page.resize(900, 200);
    page.show();
    QCoreApplication::processEvents();
    QCOMPARE(hero->figureScale(), 1.0);
    QCOMPARE(hero->amount()->sign(), SignedAmount::Sign::minus);
    QCOMPARE(hero->amount()->numberText(), QStringLiteral("۹۸,۷۶۵,۴۳۲,۱۱۰"));
    page.resize(240, 200);
    QCoreApplication::processEvents();
    QVERIFY(hero->figureScale() < 1.0);
    QVERIFY(hero->amount()->geometry().right() <= hero->amount()->parentWidget()->width());
}

// The unit stays whole beside the amount at every width the figure shrinks
// to: its fonts do not shrink in exact proportion to the room.
void ReportElementsTest::heroUnitStaysWholeAtEveryWidth() {
    const struct {
        double value;
        const char* unit;
    } cases[] = {{480000, "تومان ایران"}, {-98765432109.5, "تومان"}, {1234567, "دلار آمریکا"}};
    for (const auto& c : cases) {
        QWidget page;
        page.setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(&page);
        auto* hero = new ReportHero(0xE227, QStringLiteral("هزینه کارفرما"), c.value, QString::fromUtf8(c.unit),
                                    QColor(0xFF388E3C), QString());
        column->addWidget(hero);
        page.resize(900, 200);
        page.show();
        QStringList cut;
        for (int width = 240; width <= 520; ++width) {
            page.resize(width, 200);
            QCoreApplication::processEvents();
            const QRectF unit = hero->unitRect();
            const QRectF amount(hero->amount()->mapTo(hero, QPoint()), hero->amount()->size());
            if (!QRectF(hero->figureRoom()).contains(unit) || unit.right() > amount.left())
                cut << QString::number(width);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(QString::fromUtf8(c.unit) + QStringLiteral(" cut at ") + cut.join(u' ')));
    }
}

QTEST_MAIN(ReportElementsTest)
#include "ReportElementsTest.moc"
