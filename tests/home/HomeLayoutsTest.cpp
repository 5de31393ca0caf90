// The arrangements' rules as tables: the tile width, the table's columns, the
// dock's magnification, panel position and state transitions; and the
// animated highlights of rows and header buttons, in animation time.
#include "HomeTestSupport.h"

#include "home/HomeLayouts.h"
#include "support/AnimationClock.h"

#include <QScrollArea>
#include <cmath>

using namespace HomeTest;

namespace {

QList<HomeSectionData> sampleSections(int count, int tilesEach = 2) {
    QList<HomeSectionData> sections;
    for (int s = 0; s < count; ++s) {
        HomeSectionData section{QStringLiteral("بخش %1").arg(s), 0xF17E, {}};
        for (int t = 0; t < tilesEach; ++t) {
            HomeTileData tile;
            tile.title = QStringLiteral("کاشی %1-%2").arg(s).arg(t);
            tile.icon = 0xEF6E;
            tile.color = QColor::fromRgba(0xFF009688);
            section.tiles << tile;
        }
        sections << section;
    }
    return sections;
}

struct DockState {
    int open; // -1: none
    bool pinned;
    int shown;   // -1: none
    int hovered; // -1: none
};

} // namespace

Q_DECLARE_METATYPE(DockState)

class HomeLayoutsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { run_ = std::make_unique<Run>(); }
    void cleanup() { run_.reset(); }
    void tileWidth_data();
    void tileWidth();
    void tableColumns_data();
    void tableColumns();
    void tableCardsAndRows();
    void rowHighlightFadesTheChevronIn();
    void headerButtonTintFollowsHoverAndFocus();
    void tileCardLiftsWhileHoveredOrFocused();
    void dockIconsGrowInAnimationTime();
    void dockMagnification();
    void dockPanelPosition_data();
    void dockPanelPosition();
    void dockTransitions_data();
    void dockTransitions();
    void dockTilePressClosesThePanelFirst();
    void emptyArrangementsDrawNothing();

  private:
    std::unique_ptr<Run> run_;
};

void HomeLayoutsTest::tileWidth_data() {
    QTest::addColumn<qreal>("maxWidth");
    QTest::addColumn<qreal>("spacing");
    QTest::addColumn<qreal>("width");
    QTest::newRow("1000") << 1000.0 << 12.0 << 185.0;
    QTest::newRow("472: still fixed") << 472.0 << 12.0 << 185.0;
    QTest::newRow("471: two share the row") << 471.0 << 12.0 << 229.5;
    QTest::newRow("312: two of 150") << 312.0 << 12.0 << 150.0;
    QTest::newRow("311: one, at most 230") << 311.0 << 12.0 << 230.0;
    QTest::newRow("100: one, the whole width") << 100.0 << 12.0 << 100.0;
    QTest::newRow("0") << 0.0 << 12.0 << 0.0;
    QTest::newRow("columns 478") << 478.0 << 18.0 << 185.0;
    QTest::newRow("columns 477") << 477.0 << 18.0 << 229.5;
}

void HomeLayoutsTest::tileWidth() {
    QFETCH(qreal, maxWidth);
    QFETCH(qreal, spacing);
    QFETCH(qreal, width);
    QCOMPARE(HomePage::homeTileWidth(maxWidth, spacing), width);
}

void HomeLayoutsTest::tableColumns_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<qreal>("cardWidth");
    QTest::newRow("484: two of 236") << 484.0 << 2 << 236.0;
    QTest::newRow("483: one") << 483.0 << 1 << 483.0;
    QTest::newRow("235: one") << 235.0 << 1 << 235.0;
    QTest::newRow("0: one") << 0.0 << 1 << 0.0;
    QTest::newRow("980: four") << 980.0 << 4 << 236.0;
}

void HomeLayoutsTest::tableColumns() {
    QFETCH(qreal, width);
    QFETCH(int, count);
    QFETCH(qreal, cardWidth);
    const HomeWidths::TableColumns columns = HomeWidths::tableColumns(width);
    QCOMPARE(columns.count, count);
    QCOMPARE(columns.width, cardWidth);
}

// Laid out at 516 wide (484 inside the margins): two cards of 236 per run,
// the first at the right.
void HomeLayoutsTest::tableCardsAndRows() {
    QList<HomeSectionData> sections = sampleSections(3);
    sections[1].tiles.resize(1);
    HomeTableLayout table(sections);
    table.setLayoutDirection(Qt::RightToLeft);
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(516, 600);
    table.show();
    QCoreApplication::processEvents();
    const QList<QWidget*> cards = table.findChildren<QWidget*>(QStringLiteral("tableCard"));
    QCOMPARE(cards.size(), 3);
    QCOMPARE(cards[0]->width(), 236);
    QCOMPARE(cards[0]->x(), 516 - 16 - 236);
    QCOMPARE(cards[1]->y(), cards[0]->y());
    QCOMPARE(cards[1]->x(), 16);
    QVERIFY(cards[2]->y() >= cards[0]->y() + cards[0]->height() + 12);
    // A card is as high as its header band and rows.
    QCOMPARE(cards[0]->height(), cards[0]->sizeHint().height());
    QVERIFY(cards[0]->height() >= 46 + 2 * 46);
    // One divider between two rows, none for a single row.
    QCOMPARE(cards[0]->findChildren<QWidget*>(QStringLiteral("divider")).size(), 1);
    QCOMPARE(cards[1]->findChildren<QWidget*>(QStringLiteral("divider")).size(), 0);
    QCOMPARE(cards[1]->findChildren<HomeTableRow*>().size(), 1);
    int tapped = 0;
    sections[0].tiles[0].onTap = [&] { ++tapped; };
    HomeTableRow row(sections[0].tiles[0], false);
    row.click();
    QCOMPARE(tapped, 1);
}

void HomeLayoutsTest::rowHighlightFadesTheChevronIn() {
    AnimationClock animations;
    HomeTableRow row(sampleSections(1)[0].tiles[0], true);
    row.setAttribute(Qt::WA_DontShowOnScreen);
    row.show();
    QCOMPARE(row.chevronOpacity(), 0.35);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&row, &in);
    QVERIFY(row.isHighlighted());
    animations.advance(75);
    QVERIFY(row.chevronOpacity() > 0.35 && row.chevronOpacity() < 1.0);
    animations.advance(100);
    QCOMPARE(row.chevronOpacity(), 1.0);
    // The last of hover and focus wins: leaving clears it though focus stays.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    QVERIFY(!row.isHighlighted());
    animations.advance(200);
    QCOMPARE(row.chevronOpacity(), 0.35);
}

void HomeLayoutsTest::headerButtonTintFollowsHoverAndFocus() {
    AnimationClock animations;
    int pressed = 0;
    HeaderButton button(
        new QWidget, [&] { ++pressed; }, QStringLiteral("تنظیمات"), 42);
    button.setAttribute(Qt::WA_DontShowOnScreen);
    button.show();
    QCOMPARE(button.width(), 42);
    QCOMPARE(button.height(), 42);
    QCOMPARE(button.toolTip(), QStringLiteral("تنظیمات"));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    animations.advance(160);
    QCOMPARE(button.tint(), 1.0);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&button, &in);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    animations.advance(160);
    QCOMPARE(button.tint(), 1.0); // still focused
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&button, &out);
    animations.advance(160);
    QCOMPARE(button.tint(), 0.0);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&button, key);
    QCOMPARE(pressed, 3);
}

void HomeLayoutsTest::tileCardLiftsWhileHoveredOrFocused() {
    AnimationClock animations;
    HomeTileData tile = sampleSections(1)[0].tiles[0];
    int tapped = 0;
    tile.onTap = [&] { ++tapped; };
    HomeTileCard card(tile);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.show();
    QCOMPARE(card.highlight(), 0.0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&card, &enter);
    QVERIFY(card.isHighlighted());
    animations.advance(80);
    QVERIFY(card.highlight() > 0.0 && card.highlight() < 1.0);
    animations.advance(100);
    QCOMPARE(card.highlight(), 1.0);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&card, &in);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    animations.advance(200);
    QCOMPARE(card.highlight(), 1.0); // focus keeps it
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&card, &out);
    animations.advance(200);
    QCOMPARE(card.highlight(), 0.0);
    card.click();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&card, key);
    QCOMPARE(tapped, 4);
}

void HomeLayoutsTest::dockIconsGrowInAnimationTime() {
    AnimationClock animations;
    QWidget page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1000, 700);
    HomeDock dock(sampleSections(6), &page);
    dock.setGeometry(page.rect());
    page.show();
    const int restWidth = dock.icon(3)->width();
    dock._openByHover(3);
    animations.advance(70);
    QVERIFY(dock.icon(3)->width() > restWidth);
    animations.advance(100);
    QCOMPARE(dock.icon(3)->width(), int(std::ceil(52 * 1.45)) + 10);
    QCOMPARE(dock.icon(2)->width(), int(std::ceil(52 * 1.2)) + 10);
    QCOMPARE(dock.icon(0)->width(), restWidth);
    // The panel rises over its icon: its bottom centre above the icon's.
    QCOMPARE(dock._iconCentre(3), dock.icon(3)->mapTo(&dock, QPointF(dock.icon(3)->width() / 2.0, 0)).x());
    QVERIFY(dock.panel()->geometry().bottom() < dock.bar()->geometry().top() + 10);
    QVERIFY(std::abs(dock.panel()->geometry().center().x() - dock._iconCentre(3)) <= 1.0);
}

void HomeLayoutsTest::dockMagnification() {
    const QList<qreal> hoveringThree = {1.0, 1.06, 1.2, 1.45, 1.2, 1.06};
    for (int i = 0; i < hoveringThree.size(); ++i) {
        QCOMPARE(HomeDock::scaleFor(i, 3), hoveringThree[i]);
        QCOMPARE(HomeDock::scaleFor(i, std::nullopt), 1.0);
    }
}

void HomeLayoutsTest::dockPanelPosition_data() {
    QTest::addColumn<qreal>("centre");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("left");
    QTest::newRow("in the middle") << 500.0 << 1000.0 << 395.5;
    QTest::newRow("at the left edge") << 20.0 << 1000.0 << 8.0;
    QTest::newRow("at the right edge") << 990.0 << 1000.0 << 783.0;
    QTest::newRow("narrower than the panel") << 100.0 << 150.0 << 8.0;
}

void HomeLayoutsTest::dockPanelPosition() {
    QFETCH(qreal, centre);
    QFETCH(qreal, width);
    QFETCH(qreal, left);
    QCOMPARE(HomeDock::panelLeft(centre, width), left);
}

// Each row runs a script of events from the closed dock and checks the
// state it ends in. Events: hover i, click i, leave (then the 220 ms timer
// fires), keep (the pointer came back within 220 ms), escape, outside (a tap
// on the outside layer), finish (the closing animation ends).
void HomeLayoutsTest::dockTransitions_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<DockState>("state");

    QTest::newRow("closed") << QStringList() << DockState{-1, false, -1, -1};
    QTest::newRow("hover opens") << QStringList{"hover 2"} << DockState{2, false, 2, 2};
    QTest::newRow("hover moves to another icon")
        << QStringList{"hover 2", "hover 4"} << DockState{4, false, 4, 4};
    QTest::newRow("click pins") << QStringList{"click 1"} << DockState{1, true, 1, -1};
    QTest::newRow("click pins a hover-opened panel")
        << QStringList{"hover 1", "click 1"} << DockState{1, true, 1, 1};
    QTest::newRow("second click closes") << QStringList{"click 1", "click 1"} << DockState{-1, false, 1, -1};
    QTest::newRow("closing ends") << QStringList{"click 1", "click 1", "finish"}
                                  << DockState{-1, false, -1, -1};
    QTest::newRow("click on another icon moves the pin")
        << QStringList{"click 1", "click 3"} << DockState{3, true, 3, -1};
    QTest::newRow("hover over a pinned panel only magnifies")
        << QStringList{"click 1", "hover 3"} << DockState{1, true, 1, 3};
    QTest::newRow("leaving a hover-opened panel closes it")
        << QStringList{"hover 2", "leave"} << DockState{-1, false, 2, -1};
    QTest::newRow("coming back within 220 ms keeps it")
        << QStringList{"hover 2", "leave-early", "keep", "wait"} << DockState{2, false, 2, 2};
    QTest::newRow("leaving a pinned panel keeps it, unmagnified")
        << QStringList{"click 1", "hover 3", "leave"} << DockState{1, true, 1, -1};
    QTest::newRow("escape closes a pinned panel")
        << QStringList{"click 1", "escape"} << DockState{-1, false, 1, -1};
    QTest::newRow("escape closes a hover-opened panel")
        << QStringList{"hover 0", "escape", "finish"} << DockState{-1, false, -1, 0};
    QTest::newRow("a tap outside closes a pinned panel")
        << QStringList{"click 2", "outside", "finish"} << DockState{-1, false, -1, -1};
    QTest::newRow("hover during closing reopens")
        << QStringList{"click 2", "click 2", "hover 5"} << DockState{5, false, 5, 5};
    QTest::newRow("click during closing pins")
        << QStringList{"hover 2", "leave", "click 2"} << DockState{2, true, 2, -1};
}

void HomeLayoutsTest::dockTransitions() {
    QFETCH(QStringList, script);
    QFETCH(DockState, state);

    AnimationClock animations;
    QWidget page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1000, 700);
    HomeDock dock(sampleSections(6), &page);
    dock.setGeometry(page.rect());
    page.show();
    QCoreApplication::processEvents();
    for (const QString& step : script) {
        const QStringList parts = step.split(QLatin1Char(' '));
        const int index = parts.size() > 1 ? parts[1].toInt() : -1;
        if (parts[0] == QLatin1String("hover")) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(dock.icon(index), &enter);
        } else if (parts[0] == QLatin1String("click")) {
            dock.icon(index)->click();
        } else if (parts[0] == QLatin1String("leave") || parts[0] == QLatin1String("leave-early")) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(dock.bar(), &leave);
            QVERIFY(dock.closeTimer()->isActive());
            QCOMPARE(dock.closeTimer()->interval(), HomeDock::kCloseDelayMs);
            if (parts[0] == QLatin1String("leave")) QMetaObject::invokeMethod(dock.closeTimer(), "timeout");
        } else if (parts[0] == QLatin1String("keep")) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(dock.panel(), &enter);
            QVERIFY(!dock.closeTimer()->isActive());
        } else if (parts[0] == QLatin1String("wait")) {
            animations.advance(300);
        } else if (parts[0] == QLatin1String("escape")) {
            QTest::keyClick(dock.icon(0), Qt::Key_Escape);
        } else if (parts[0] == QLatin1String("outside")) {
            QVERIFY(dock.mask().contains(QPoint(5, 5))); // the layer covers the page
            QTest::mouseClick(&dock, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (parts[0] == QLatin1String("finish")) {
            animations.advance(200);
        }
    }
    auto asInt = [](std::optional<int> value) { return value.value_or(-1); };
    QCOMPARE(asInt(dock.openIndex()), state.open);
    QCOMPARE(dock.pinned(), state.pinned);
    QCOMPARE(asInt(dock.shownIndex()), state.shown);
    QCOMPARE(asInt(dock.hoveredIndex()), state.hovered);
    QCOMPARE(dock.panel()->isVisible(), state.shown >= 0);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(dock.icon(i)->isOpenDot(), i == state.open);
    // Only a pinned panel covers the page; elsewhere the pointer goes through.
    QCOMPARE(dock.mask().contains(QPoint(5, 5)), state.pinned);
}

void HomeLayoutsTest::dockTilePressClosesThePanelFirst() {
    AnimationClock animations;
    QList<HomeSectionData> sections = sampleSections(2);
    std::optional<int> openWhenTapped = 99;
    HomeDock* seen = nullptr;
    sections[1].tiles[0].onTap = [&] { openWhenTapped = seen->openIndex().value_or(-1); };
    QWidget page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(800, 600);
    HomeDock dock(sections, &page);
    seen = &dock;
    dock.setGeometry(page.rect());
    page.show();
    dock._toggle(1);
    QCoreApplication::processEvents();
    QList<HomeTileCard*> cards = dock.panel()->findChildren<HomeTileCard*>();
    QCOMPARE(cards.size(), 2);
    // Stacked from the bottom up: the first tile lowest.
    auto first = std::find_if(cards.begin(), cards.end(),
                              [&](HomeTileCard* c) { return c->tile().title == sections[1].tiles[0].title; });
    auto second = std::find_if(cards.begin(), cards.end(), [&](HomeTileCard* c) {
        return c->tile().title == sections[1].tiles[1].title;
    });
    QVERIFY((*first)->mapTo(dock.panel(), QPoint()).y() > (*second)->mapTo(dock.panel(), QPoint()).y());
    QVERIFY(dock.panel()->width() == HomeDock::kPanelWidth);
    (*first)->click();
    QCOMPARE(*openWhenTapped, -1);
}

void HomeLayoutsTest::emptyArrangementsDrawNothing() {
    QWidget page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(800, 600);
    HomeDock dock({}, &page);
    page.show();
    QVERIFY(!dock.isVisible());
    HomeTableLayout table({});
    HomeColumnsLayout columns({});
    QCOMPARE(table.findChildren<QWidget*>().size(), 0);
    QCOMPARE(columns.findChildren<QWidget*>().size(), 0);
}

QTEST_MAIN(HomeLayoutsTest)
#include "HomeLayoutsTest.moc"
