// The wrap layout: items at their preferred widths, or all of one width from
// a rule of the room there is; runs that wrap from the start edge of the
// widget's direction; the height a width needs.
#include "widgets/WrapLayout.h"

#include <QtTest>
#include <functional>

namespace {

// A box of a fixed preferred size.
class Box final : public QWidget {
  public:
    explicit Box(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }

  private:
    QSize hint_;
};

} // namespace

class WrapLayoutTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void placesRuns_data();
    void placesRuns();
    void aWidthRuleSizesFromTheRoom();
};

void WrapLayoutTest::placesRuns_data() {
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<bool>("ruled");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QRect>>("places");
    // Three boxes 60 wide (20 high), spacing 10 and runs 5 apart; ruled: every
    // item half the room less 20, its fraction dropped.
    QTest::newRow("left to right, two then one")
        << false << false << 135 << QList<QRect>{{0, 0, 60, 20}, {70, 0, 60, 20}, {0, 25, 60, 20}};
    QTest::newRow("right to left from the right edge")
        << true << false << 135 << QList<QRect>{{75, 0, 60, 20}, {5, 0, 60, 20}, {75, 25, 60, 20}};
    QTest::newRow("all on one run") << false << false << 200
                                    << QList<QRect>{{0, 0, 60, 20}, {70, 0, 60, 20}, {140, 0, 60, 20}};
    QTest::newRow("ruled, right to left")
        << true << true << 230 << QList<QRect>{{135, 0, 95, 20}, {30, 0, 95, 20}, {135, 25, 95, 20}};
    QTest::newRow("ruled, left to right")
        << false << true << 300 << QList<QRect>{{0, 0, 130, 20}, {140, 0, 130, 20}, {0, 25, 130, 20}};
}

void WrapLayoutTest::placesRuns() {
    QFETCH(bool, rtl);
    QFETCH(bool, ruled);
    QFETCH(int, width);
    QFETCH(QList<QRect>, places);
    QWidget holder;
    holder.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    auto* wrap = new WrapLayout(&holder, 10, 5);
    if (ruled) wrap->setItemWidth([](qreal room) { return std::max(0.0, room / 2 - 20 + 0.9); });
    QList<Box*> boxes;
    for (int i = 0; i < places.size(); ++i) {
        boxes << new Box({60, 20});
        wrap->addWidget(boxes.back());
    }
    const int height = wrap->heightForWidth(width);
    wrap->setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < places.size(); ++i)
        QCOMPARE(boxes[i]->geometry(), places[i]);
    QCOMPARE(height, places.back().bottom() + 1);
}

// Under a rule the items narrow with the room, so the layout asks for none;
// its hint is one item of the rule's width for a wide window, margins
// included.
void WrapLayoutTest::aWidthRuleSizesFromTheRoom() {
    QWidget holder;
    auto* wrap = new WrapLayout(&holder, 12, 12);
    wrap->setContentsMargins(16, 8, 16, 24);
    wrap->addWidget(new Box({300, 40}));
    wrap->setItemWidth([](qreal room) { return room >= 400 ? 185.0 : room; });
    QCOMPARE(wrap->minimumSize(), QSize(32, 0));
    QCOMPARE(wrap->sizeHint(), QSize(185 + 32, 40 + 32));
}

QTEST_MAIN(WrapLayoutTest)
#include "WrapLayoutTest.moc"
