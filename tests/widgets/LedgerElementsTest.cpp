#include "support/AnimationClock.h"
#include "home/LayoutAudit.h"
#include "WidgetTestTypes.h"
#include "core/AmountText.h"
#include "widgets/AppFonts.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerUi.h"
#include "widgets/ScrollEdgeArrows.h"
#include "widgets/SidewaysScroll.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/WrapLayout.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>


namespace {
// Lays a top-level window out at a width, as a window of that width shows.
void showAt(QWidget& window, int width) {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(width, 400);
    window.show();
    // Cards settle once their surroundings have their sizes.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

LedgerStat* card(bool withUnit) {
    return new LedgerStat(QStringLiteral("فروش خالص"), QStringLiteral("1,250"),
                          withUnit ? QStringLiteral("تومان") : QString(), 0xE8E5, QColor(0xFF388E3C));
}
} // namespace

class LedgerElementsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void textsRunFromTheRight_data();
    void textsRunFromTheRight();
    void phoneWidthIsBelow600_data();
    void phoneWidthIsBelow600();
    void cardsShareTheirRunOnNarrowWindows_data();
    void cardsShareTheirRunOnNarrowWindows();
    void cardFormFollowsItsPlace_data();
    void cardFormFollowsItsPlace();
    void signedAmountShowsItsSignLeftToRight_data();
    void signedAmountShowsItsSignLeftToRight();
    void aStatCardWritesItsSignBeforeTheNumber();
    void edgeArrowsShowWhereMoreContentLies();
};

void LedgerElementsTest::textsRunFromTheRight_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("gapRight"); // -1: about the same gap on both sides
    QTest::addColumn<int>("lines");
    QTest::newRow("leading: at the right") << int(Qt::AlignLeading) << 0 << 1;
    QTest::newRow("centred") << int(Qt::AlignHCenter) << -1 << 1;
    QTest::newRow("trailing: at the left") << int(Qt::AlignTrailing) << 200 << 1;
    QTest::newRow("cut to two lines") << int(Qt::AlignLeading) << 0 << 2;
}

void LedgerElementsTest::textsRunFromTheRight() {
    QFETCH(int, alignment);
    QFETCH(int, gapRight);
    QFETCH(int, lines);
    // In a right-to-left page; the text's ink found by its colour.
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    const QString text = lines == 1
                             ? QStringLiteral("مانده حساب")
                             : QStringLiteral("گردش حساب از ابتدای سال تا امروز همراه با مانده هر ردیف و جمع "
                                              "بدهکار و بستانکار و یادداشت هر سند")
                                   .repeated(3);
    auto* block = new TextBlock(text, &page);
    block->setColor(Qt::red);
    block->setHorizontalAlignment(Qt::Alignment(alignment));
    block->setMaxLines(lines);
    block->resize(300, block->heightForWidth(300));
    const QImage image = block->grab().toImage();
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.alpha() > 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    QVERIFY(right >= 0);
    const int gapAtRight = image.width() - 1 - right;
    if (gapRight < 0)
        QVERIFY(std::abs(gapAtRight - left) <= 3);
    else if (gapRight == 0)
        QVERIFY2(gapAtRight <= 3, qPrintable(QString::number(gapAtRight)));
    else
        QVERIFY2(left <= 3 && gapAtRight > 100, qPrintable(QString::number(left)));
    const QStringList shown = block->lines(300);
    QCOMPARE(shown.size(), lines);
    if (lines > 1) QVERIFY(shown.last().endsWith(QChar(0x2026)));
}

void LedgerElementsTest::phoneWidthIsBelow600_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("phone");
    QTest::newRow("599") << 599.0 << true;
    QTest::newRow("599.9") << 599.9 << true;
    QTest::newRow("600") << 600.0 << false;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
}

void LedgerElementsTest::phoneWidthIsBelow600() {
    QFETCH(double, width);
    QFETCH(bool, phone);
    QCOMPARE(LedgerUi::isPhoneWidth(width), phone);
    if (std::isnan(width) || width != std::floor(width)) return;
    // Through a widget: its window's width counts.
    QWidget window;
    auto* inner = new QWidget(&window);
    window.resize(int(width), 300);
    QCOMPARE(LedgerUi::isPhoneWidth(inner), phone);
}

void LedgerElementsTest::cardsShareTheirRunOnNarrowWindows_data() {
    // Children of one wrap container (spacing 10): 'U' a card with a unit, 'N'
    // one without, 'W' a card with a unit inside a wrapper, 'x' no card, 'S'
    // a card with a one-digit figure, 'L' one with a long figure and unit.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("children");
    QTest::addColumn<QList<int>>("widths"); // of the cards, in order
    QTest::newRow("four: two per run") << 380 << "UUUU" << QList<int>{185, 185, 185, 185};
    QTest::newRow("five: three, then two") << 380 << "UUUUU" << QList<int>{120, 120, 120, 125, 125};
    QTest::newRow("a card without unit weighs less") << 380 << "UNU" << QList<int>{142, 74, 142};
    QTest::newRow("six: three per run") << 380 << "UUUUUU" << QList<int>{120, 120, 120, 120, 120, 120};
    QTest::newRow("seven: thirds whatever the units")
        << 380 << "UUUNUUU" << QList<int>{120, 120, 120, 120, 120, 120, 120};
    QTest::newRow("one alone: each missing slot weighs 1") << 380 << "U" << QList<int>{131};
    QTest::newRow("two alone") << 380 << "UU" << QList<int>{125, 125};
    QTest::newRow("found through a wrapper") << 380 << "WNU" << QList<int>{142, 74, 142};
    QTest::newRow("a child that is no card weighs 1") << 380 << "xUU" << QList<int>{125, 125};
    QTest::newRow("from 240 the run is shared") << 240 << "SSS" << QList<int>{73, 73, 73};
    // Where a figure would be drawn smaller than the card's label, the card
    // takes a run of its own and the cards between such cards share theirs.
    QTest::newRow("a figure that does not read stands alone") << 240 << "UUU" << QList<int>{240, 240, 240};
    QTest::newRow("a long figure last") << 380 << "UUL" << QList<int>{185, 185, 380};
    QTest::newRow("a long figure first") << 380 << "LUUUU" << QList<int>{380, 185, 185, 185, 185};
    QTest::newRow("a long figure between") << 380 << "ULU" << QList<int>{380, 380, 380};
    QTest::newRow("below 240 each takes the whole width") << 239 << "UUUU" << QList<int>{239, 239, 239, 239};
}

void LedgerElementsTest::cardsShareTheirRunOnNarrowWindows() {
    QFETCH(int, width);
    QFETCH(QString, children);
    QFETCH(QList<int>, widths);
    QWidget window;
    auto* wrap = new WrapLayout(&window, 10, 10);
    QList<LedgerStat*> cards;
    for (QChar kind : children) {
        if (kind == u'x') {
            auto* other = new QWidget;
            other->setFixedSize(40, 40);
            wrap->addWidget(other);
            continue;
        }
        LedgerStat* stat = kind == u'S'   ? new LedgerStat(QStringLiteral("تعداد"), QStringLiteral("7"), QString(),
                                                           0xE8E5, QColor(0xFF388E3C))
                           : kind == u'L' ? new LedgerStat(QStringLiteral("جمع بهای تولید"),
                                                           QStringLiteral("98,765,432,100"),
                                                           QStringLiteral("تومان ایران"), 0xE8E5, QColor(0xFF388E3C))
                                          : card(kind != u'N');
        cards << stat;
        if (kind == u'W') {
            auto* wrapper = new QWidget;
            auto* inside = new QVBoxLayout(wrapper);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(stat);
            wrap->addWidget(wrapper);
        } else {
            wrap->addWidget(stat);
        }
    }
    showAt(window, width);

    QList<int> shown;
    for (const LedgerStat* stat : cards) {
        QCOMPARE(stat->form(), LedgerStat::Form::phone);
        shown << stat->width();
    }
    QCOMPARE(shown, widths);
}

void LedgerElementsTest::cardFormFollowsItsPlace_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<int>("width"); // -1: as wide as its content, at least 150
    QTest::newRow("wide window") << 600 << "wrap" << false << -1;
    QTest::newRow("narrow window") << 599 << "wrap" << true << 211; // 1.15 / 3.15 of 579
    QTest::newRow("outside any wrap container") << 380 << "column" << true << 120;
    QTest::newRow("inside a sideways scroller") << 380 << "sideways" << false << -1;
    QTest::newRow("inside a scroller with edge arrows") << 380 << "arrows" << false << -1;
}

void LedgerElementsTest::cardFormFollowsItsPlace() {
    QFETCH(int, windowWidth);
    QFETCH(QString, place);
    QFETCH(bool, phone);
    QFETCH(int, width);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    LedgerStat* stat = card(true);
    if (place == QLatin1String("wrap")) {
        auto* flow = new QWidget;
        (new WrapLayout(flow, 10, 10))->addWidget(stat);
        column->addWidget(flow);
    } else if (place == QLatin1String("column")) {
        column->addWidget(stat);
    } else if (place == QLatin1String("sideways")) {
        auto* row = new QWidget;
        (new QVBoxLayout(row))->addWidget(stat);
        column->addWidget(new SidewaysScroll(row, 900));
    } else {
        column->addWidget(new ScrollEdgeArrows([stat](QScrollBar* controller) {
            auto* area = new QScrollArea;
            area->setHorizontalScrollBar(controller);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setSizeConstraint(QLayout::SetFixedSize);
            line->addWidget(stat);
            area->setWidget(row);
            return area;
        }));
    }
    column->addStretch();
    showAt(window, windowWidth);

    QCOMPARE(stat->form(), phone ? LedgerStat::Form::phone : LedgerStat::Form::wide);
    if (width >= 0)
        QCOMPARE(stat->width(), width);
    else
        QCOMPARE(stat->width(), std::max(LedgerStat::kMinWideWidth, stat->sizeHint().width()));

    // Narrowing the window switches the form without rebuilding.
    if (!phone && place == QLatin1String("wrap")) {
        window.resize(380, 400);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(stat->form(), LedgerStat::Form::phone);
        QCOMPARE(stat->width(), 131);
    }
}

void LedgerElementsTest::signedAmountShowsItsSignLeftToRight_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("showPlus");
    QTest::addColumn<QColor>("colour"); // invalid: none given
    QTest::addColumn<SignedAmount::Sign>("sign");
    QTest::addColumn<QString>("number");
    const QColor none;
    const QColor red(0xFFD32F2F);
    QTest::newRow("zero") << 0.0 << true << none << SignedAmount::Sign::none << "0";
    QTest::newRow("negative") << -1250.0 << false << red << SignedAmount::Sign::minus << "1,250";
    QTest::newRow("positive with plus") << 1250.0 << true << none << SignedAmount::Sign::plus << "1,250";
    QTest::newRow("positive without plus") << 1250.0 << false << red << SignedAmount::Sign::none << "1,250";
    QTest::newRow("negative fraction")
        << -1234567.891 << false << none << SignedAmount::Sign::minus << "1,234,567.89";
    QTest::newRow("negative that shows as 0") << -0.004 << true << none << SignedAmount::Sign::none << "0";
}

void LedgerElementsTest::signedAmountShowsItsSignLeftToRight() {
    QFETCH(double, value);
    QFETCH(bool, showPlus);
    QFETCH(QColor, colour);
    QFETCH(SignedAmount::Sign, sign);
    QFETCH(QString, number);

    // In a right-to-left page whose text colour is known.
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    QPalette palette = page.palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF123456));
    page.setPalette(palette);
    SignedAmount::Style style;
    if (colour.isValid()) style.colour = colour;
    auto* amount = new SignedAmount(value, style, showPlus, &page);
    amount->resize(amount->sizeHint() + QSize(60, 0)); // more room than it needs

    QCOMPARE(amount->sign(), sign);
    QCOMPARE(amount->numberText(), AmountText::localizeFigure(number)); // Persian figures in any font
    QCOMPARE(amount->colour(), colour.isValid() ? colour : QColor(0xFF123456));
    const QRectF icon = amount->iconRect();
    const QRectF text = amount->numberRect();
    // The pair stands at the start (the right), the sign straight left of
    // the number, written as the figures' own "-" or "+".
    QVERIFY(std::abs(text.right() - amount->width()) < 1.0);
    if (sign == SignedAmount::Sign::none) {
        QVERIFY(icon.isEmpty());
    } else {
        QCOMPARE(icon.right(), text.left());
        QCOMPARE(amount->shownText(),
                 (sign == SignedAmount::Sign::minus ? QStringLiteral("-") : QStringLiteral("+")) + amount->numberText());
    }
}

void LedgerElementsTest::edgeArrowsShowWhereMoreContentLies() {
    AnimationClock clock;
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    QWidget* content = nullptr;
    auto* arrows = new ScrollEdgeArrows([&content](QScrollBar* controller) {
        auto* area = new QScrollArea;
        area->setHorizontalScrollBar(controller);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setFrameShape(QFrame::NoFrame);
        content = new QWidget;
        content->setFixedSize(1000, 40);
        area->setWidget(content);
        return area;
    });
    (new QVBoxLayout(&window))->addWidget(arrows);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    showAt(window, 300);
    QScrollBar* bar = arrows->controller();
    QCOMPARE(arrows->scroller()->horizontalScrollBar(), bar);
    auto shown = [&] {
        return QPair<bool, bool>(arrows->startButton()->isVisible(), arrows->endButton()->isVisible());
    };

    // At the start: only the far end's arrow.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(shown(), qMakePair(false, true));

    // A click scrolls 70 % of the visible width, animated over 280 ms.
    const int step = int(std::lround(0.7 * arrows->scroller()->viewport()->width()));
    QTest::mouseClick(arrows->endButton(), Qt::LeftButton);
    clock.advance(140);
    QVERIFY(bar->value() > 0 && bar->value() < step);
    clock.advance(160);
    QCOMPARE(bar->value(), step);
    QCOMPARE(shown(), qMakePair(true, true));

    // Clicks near the end stop exactly at the end: only the start arrow stays.
    for (int i = 0; i < 6; ++i) {
        if (!arrows->endButton()->isVisible()) break;
        QTest::mouseClick(arrows->endButton(), Qt::LeftButton);
        clock.advance(300);
    }
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(shown(), qMakePair(true, false));
    // The start arrow stands at the right in right-to-left.
    QVERIFY(arrows->startButton()->geometry().center().x() > arrows->width() / 2);

    // Content that fits shows no arrows.
    content->setFixedSize(200, 40);
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(shown(), qMakePair(false, false));
}

QTEST_MAIN(LedgerElementsTest)
// A statistic card's sign is the figures' own "-" or "+", in the same run as
// the number, as every other figure writes it; never an icon beside it.
void LedgerElementsTest::aStatCardWritesItsSignBeforeTheNumber() {
    for (const int sign : {-1, 1, 0}) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        auto* stat = new LedgerStat(QStringLiteral("جمع کسورات"), QStringLiteral("7,661,000"), QStringLiteral("تومان"),
                                    0xE8E5, QColor(0xFFD32F2F), sign);
        layout->addWidget(stat);
        window.resize(400, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString expected = sign < 0 ? QStringLiteral("-7,661,000")
                                 : sign > 0 ? QStringLiteral("+7,661,000")
                                            : QStringLiteral("7,661,000");
        QStringList texts;
        for (const LayoutAuditing::DrawnText& item : LayoutAuditing::drawnTextsOf(&window).value(stat))
            texts << item.text;
        QVERIFY2(texts.contains(expected), qPrintable(texts.join(QStringLiteral(" | "))));
    }
}

#include "LedgerElementsTest.moc"
