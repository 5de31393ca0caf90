// Renders the date and time entry and the report elements in both themes
// (see the gallery/ folder beside the test binary) and fails on any Qt
// warning printed meanwhile.
#include "platform/testing/FakeClock.h"
#include "WidgetTestTypes.h"
#include "support/AnimationClock.h"
#include "support/Gallery.h"
#include "support/TypeText.h"
#include "widgets/DatePickerDialog.h"
#include "widgets/ElementStyle.h"
#include "widgets/IRTimePicker.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerTones.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportHero.h"
#include "widgets/ReportLine.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/ReportSubhead.h"
#include "widgets/ReportUi.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>


namespace {
using Build = std::function<std::unique_ptr<QWidget>()>;

// A page-coloured datesSheet holding a column of elements, pushed to the top.
std::unique_ptr<QWidget> datesSheet(const QList<QWidget*>& items, int margin = 16) {
    return Gallery::sheet(items, margin, true);
}

// The calendar dialog's card as it stands over a dimmed page.
Build picker(bool wide, const QString& state) {
    return [wide, state] {
        AnimationClock animations;
        DatePickerDialog::Options options;
        options.initialDate = {1403, 5, 9};
        options.firstDate = {1385, 8, 1};
        options.lastDate = {1450, 9, 1};
        options.holidays = {.weekdays = {7}, .colour = QColor(0xFFF44336), .enabled = true};
        options.wide = wide;
        auto* card = new DatePickerDialog(options);
        if (state == QLatin1String("years")) card->calendar()->titleButton()->click();
        if (state == QLatin1String("typing") || state == QLatin1String("refused")) {
            card->modeButton()->click();
            animations.advance(DatePickerDialog::kSizeAnimationMs + 20);
        }
        if (state == QLatin1String("refused")) {
            card->dateInput()->selectAll();
            typeText(card->dateInput(), QStringLiteral("1451/1/1"));
            card->okButton()->click();
        }
        std::unique_ptr<QWidget> page = datesSheet({card}, 24);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, AppTheme::current().pageBackground().darker(160));
        page->setPalette(palette);
        static_cast<QVBoxLayout*>(page->layout())->setAlignment(card, Qt::AlignHCenter);
        return page;
    };
}

std::unique_ptr<QWidget> dateFields() {
    JalaliDateField::Options labelled;
    labelled.value = QStringLiteral("1403/05/09");
    labelled.decoration.label = QStringLiteral("تاریخ فاکتور");
    labelled.decoration.helperText = QStringLiteral("تاریخ صدور سند");
    JalaliDateField::Options empty;
    empty.allowEmpty = true;
    empty.decoration.label = QStringLiteral("تاریخ سررسید");
    JalaliDateField::Options dense;
    dense.value = QStringLiteral("1403/12/30");
    const QColor accent = LedgerTones::of().accent();
    dense.accent = accent;
    dense.decoration = {.label = QStringLiteral("از تاریخ"),
                        .icon = ReportRangeBar::kDateGlyph,
                        .iconSize = 18,
                        .iconColour = accent,
                        .helperText = QString(),
                        .fill = [] { return AppTheme::current().surface(); },
                        .border = ElementStyle::withAlpha(accent, 150),
                        .focusedBorder = accent,
                        .borderWidth = 1,
                        .focusedBorderWidth = 2,
                        .radius = 12,
                        .dense = true};
    auto* narrow = new JalaliDateField(labelled);
    narrow->setFixedWidth(150);
    return datesSheet(
        {new JalaliDateField(labelled), new JalaliDateField(empty), new JalaliDateField(dense), narrow});
}

std::unique_ptr<QWidget> timePicker() {
    IRTimePicker::Options options;
    options.initialTime = {9, 5, 30};
    return datesSheet({new IRTimePicker(options)});
}

std::unique_ptr<QWidget> reports() {
    const LedgerTones tones = LedgerTones::of();
    auto* bar = new ReportRangeBar({1403, 5, 1}, {1403, 5, 9}, tones.accent(),
                                   [](const JalaliDate&, const JalaliDate&) {});
    auto* hero = new ReportHero(0xE227, QStringLiteral("سود خالص دوره"), 152340500.4, QStringLiteral("تومان"),
                                tones.inflow(), QStringLiteral("از ۱۴۰۳/۰۵/۰۱ تا ۱۴۰۳/۰۵/۰۹"));
    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(new ReportSubhead(QStringLiteral("درآمدها"), 0xE8E5, tones.inflow()));
    lines->addWidget(new ReportLine({.label = QStringLiteral("فروش کالا"),
                                     .value = QString(),
                                     .amount = 182500000.0,
                                     .showPlus = true,
                                     .emphasised = false,
                                     .colour = tones.inflow(),
                                     .detail = QStringLiteral("۴۸ فاکتور"),
                                     .leftInset = 10}));
    lines->addWidget(new ReportLine({.label = QStringLiteral("برگشت از فروش"),
                                     .value = QString(),
                                     .amount = -2150000.5,
                                     .showPlus = false,
                                     .emphasised = false,
                                     .colour = tones.outflow(),
                                     .detail = QString(),
                                     .leftInset = 10}));
    lines->addWidget(new ReportLine({.label = QStringLiteral("تعداد اقلام"),
                                     .value = QStringLiteral("۱۲ قلم"),
                                     .amount = std::nullopt,
                                     .showPlus = false,
                                     .emphasised = false,
                                     .colour = AppTheme::current().onSurface(),
                                     .detail = QString(),
                                     .leftInset = 0}));
    lines->addWidget(new ReportLine({.label = QStringLiteral("جمع"),
                                     .value = QString(),
                                     .amount = 180349999.5,
                                     .showPlus = false,
                                     .emphasised = true,
                                     .colour = tones.accent(),
                                     .detail = QString(),
                                     .leftInset = 0}));
    auto* card = new ReportCard(QStringLiteral("سود و زیان"),
                                QStringLiteral("به ") + ReportUi::money(QStringLiteral("IRT"), 1), 0xE6E1,
                                body, {}, tones.accent());
    return datesSheet({bar, hero, card});
}
} // namespace

class DatesGalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void render_data();
    void render();
};

void DatesGalleryTest::render_data() {
    QTest::addColumn<Build>("build");
    QTest::addColumn<QSize>("size");
    QTest::newRow("date-fields") << Build(dateFields) << QSize(420, 330);
    QTest::newRow("date-picker-wide") << picker(true, QString()) << QSize(560, 410);
    QTest::newRow("date-picker-upright") << picker(false, QString()) << QSize(380, 570);
    QTest::newRow("date-picker-years") << picker(true, QStringLiteral("years")) << QSize(560, 410);
    QTest::newRow("date-picker-typing-wide") << picker(true, QStringLiteral("typing")) << QSize(560, 220);
    QTest::newRow("date-picker-refused-upright")
        << picker(false, QStringLiteral("refused")) << QSize(380, 330);
    QTest::newRow("time-picker") << Build(timePicker) << QSize(380, 260);
    QTest::newRow("report-elements") << Build(reports) << QSize(620, 720);
    QTest::newRow("report-elements-narrow") << Build(reports) << QSize(340, 860);
}

void DatesGalleryTest::render() {
    QFETCH(Build, build);
    QFETCH(QSize, size);
    FakeClock clock(Jalali::startOfDay({1403, 5, 9}).addSecs(10 * 3600));
    const QStringList warnings = Gallery::render(QString::fromLatin1(QTest::currentDataTag()), build, size);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(DatesGalleryTest)
#include "DatesGalleryTest.moc"
